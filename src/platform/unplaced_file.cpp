/*
 * Makes a file that stays invisible until placed: an O_TMPFILE file where the file system offers
 * one, or else a file created exclusively under "." plus the name, a dot and six random letters or
 * digits. place links the unnamed file through /proc/self/fd, or renames the temporary name
 * without replacing. replace first gives an unnamed file a temporary name and then renames it over
 * the target. The destructor removes a temporary name that was never placed, and is_temporary_for
 * lets a later run find such leftovers. The folder is kept by reference, so it must outlive the
 * object.
 */
#include "platform/unplaced_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <random>

#include "platform/located_path.h"
#include "platform/no_replace_rename.h"
#include "platform/os_error.h"

namespace vardeko {

namespace {

// A temporary name is tried this often before the file gives up.
constexpr int kMaxTemporaryNames = 100;

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;

std::string temporary_prefix(const std::string& name) { return "." + name + "."; }

std::string temporary_name(const std::string& name) {
    std::random_device random;
    // The bound is sizeof minus 2 because the array also holds its closing NUL: 36 characters give
    // indices 0 to 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string tried = temporary_prefix(name);
    // Six picks from 36 characters give 36^6, about 2.2 billion, names per target name.
    for (std::size_t i = 0; i < kRandomLetters; ++i) tried += kLetters[pick(random)];
    return tried;
}

std::error_code link_open_file(const Descriptor& file, const Descriptor& folder, const std::string& name) {
    const std::string open_file = "/proc/self/fd/" + std::to_string(file.get());
    // Linking the /proc entry with AT_SYMLINK_FOLLOW links the open file itself, which is how an
    // O_TMPFILE file gets a name; a taken name fails with EEXIST.
    if (::linkat(AT_FDCWD, open_file.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return last_os_error();
    return {};
}

}  // namespace

UnplacedFile::UnplacedFile(const Descriptor& folder, const std::string& name, unsigned mode, std::error_code& error,
                           Kind kind)
    : folder_(folder), name_(name) {
    if (kind == Kind::UnnamedWherePossible) {
        file_ = Descriptor(::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (file_.valid()) return;
        // EOPNOTSUPP or EISDIR means no unnamed file can be made here, so a named one is made
        // instead; any other failure is final.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            error = last_os_error();
            return;
        }
    }
    make_named(mode, error);
}

UnplacedFile::~UnplacedFile() {
    // Only a named file needs removing; an unnamed one is gone once its descriptor closes.
    if (!temporary_.empty() && !placed_) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
}

std::error_code UnplacedFile::place(const std::string& name) {
    const std::error_code error = temporary_.empty()
                                      ? link_open_file(file_, folder_, name)
                                      : rename_without_replacing(folder_.get(), temporary_.c_str(), folder_.get(),
                                                                 name.c_str());
    // A failed place leaves placed_ false, so the destructor still removes the temporary name.
    placed_ = !error;
    return error;
}

std::error_code UnplacedFile::replace(const std::string& name) {
    if (auto error = name_temporarily()) return error;
    // renameat replaces whatever stands under the name in one step, within the same folder.
    if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name.c_str()) != 0) return last_os_error();
    placed_ = true;
    return {};
}

// An unnamed file can only be linked under a free name, so a rename that replaces needs it named first.
std::error_code UnplacedFile::name_temporarily() {
    // The loop stops once a name is taken, so a file that already has one returns at once; EEXIST
    // only moves on to another random name.
    for (int attempt = 0; temporary_.empty() && attempt < kMaxTemporaryNames; ++attempt) {
        const std::string tried = temporary_name(name_);
        const std::error_code error = link_open_file(file_, folder_, tried);
        if (!error) temporary_ = tried;
        else if (error != std::errc::file_exists) return error;
    }
    // After 100 names that were all taken, EEXIST is given.
    return temporary_.empty() ? std::make_error_code(std::errc::file_exists) : std::error_code();
}

bool UnplacedFile::is_temporary_for(const std::string& entry, const std::string& name) {
    const std::string prefix = temporary_prefix(name);
    // Only the exact shape counts: for "a.xml", ".a.xml.k3z9q1" (7 + 6 = 13 characters) matches,
    // while ".a.xml.tmp" does not.
    if (entry.size() != prefix.size() + kRandomLetters || !entry.starts_with(prefix)) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void UnplacedFile::make_named(unsigned mode, std::error_code& error) {
    for (int attempt = 0; attempt < kMaxTemporaryNames; ++attempt) {
        const std::string tried = temporary_name(name_);
        file_ = Descriptor(
            ::openat(folder_.get(), tried.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file_.valid()) {
            temporary_ = tried;
            return;
        }
        // Any failure but a taken name stops at once; after 100 taken names, errno still says
        // EEXIST.
        if (errno != EEXIST) break;
    }
    error = last_os_error();
}

std::error_code sync_folder(const Descriptor& held) {
    // fsync needs a descriptor opened with access, so the held folder is opened again read-only.
    const Descriptor folder = reopen(held, O_RDONLY | O_DIRECTORY);
    if (!folder.valid()) return last_os_error();
    // A file system that cannot sync a folder (EINVAL) keeps its names as it keeps them anyway.
    if (::fsync(folder.get()) != 0 && errno != EINVAL) return last_os_error();
    return {};
}

}  // namespace vardeko
