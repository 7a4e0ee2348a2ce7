#pragma once
// A new file in a folder that no name leads to yet (O_TMPFILE), or, on a file system that makes
// none, one under a hidden temporary name: ".<name>.<six letters or digits>". Either is gone unless
// it is put in place, so a file written there whole shows under its name whole or not at all.

#include <string>
#include <system_error>

#include "platform/descriptor.h"

namespace vardeko {

class UnplacedFile {
public:
    // Made in the held folder with `mode` (less the umask's bits); `name` is the name it is meant
    // for, which a temporary name is made from. On failure file() is invalid and `error` says why.
    UnplacedFile(const Descriptor& folder, const std::string& name, unsigned mode, std::error_code& error);
    ~UnplacedFile();
    UnplacedFile(const UnplacedFile&) = delete;
    UnplacedFile& operator=(const UnplacedFile&) = delete;

    const Descriptor& file() const { return file_; }

    // Under `name`, never replacing: EEXIST when the name is taken.
    std::error_code place(const std::string& name);
    // Under `name`, in place of what is there, in one rename.
    std::error_code replace(const std::string& name);

private:
    void make_named(const std::string& name, unsigned mode, std::error_code& error);
    // Names the unnamed file with a temporary name; a no-op for a file that has one.
    std::error_code name_temporarily(const std::string& name);

    const Descriptor& folder_;
    Descriptor file_;
    std::string temporary_;  // empty for a file without a name
    bool placed_ = false;
};

// Flushes the names in the held folder, so that a name just made stays after a crash.
std::error_code sync_folder(const Descriptor& held);

}  // namespace vardeko
