/*
 * Owns one system file descriptor and closes it when destroyed or overwritten; a move hands it
 * over and leaves the source at -1, and copies are not allowed.
 */
#pragma once
// One of the system's file descriptors, closed with its owner.

#include <unistd.h>

#include <utility>

namespace vardeko {

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // The descriptor leaves this owner's care: it is returned, and -1 stays behind so the
    // destructor will not close it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace vardeko
