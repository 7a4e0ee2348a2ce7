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
    // Whether the file is first tried without a name, or made under a temporary name at once.
    enum class Kind { UnnamedWherePossible, Named };

    // Made in the held folder with `mode` (less the umask's bits); `name` is the name it is meant
    // for, which a temporary name is made from. On failure file() is invalid and `error` says why.
    UnplacedFile(const Descriptor& folder, const std::string& name, unsigned mode, std::error_code& error,
                 Kind kind = Kind::UnnamedWherePossible);
    ~UnplacedFile();
    UnplacedFile(const UnplacedFile&) = delete;
    UnplacedFile& operator=(const UnplacedFile&) = delete;

    const Descriptor& file() const { return file_; }

    // Gives a file without a name its temporary one; a no-op for a file that has one. Some file
    // systems make unnamed files but refuse to link them (and a system without /proc cannot).
    std::error_code name_temporarily();
    // Under `name`, never replacing: EEXIST when the name is taken.
    std::error_code place(const std::string& name);
    // Under `name`, in place of what is there, in one rename of the temporary name.
    std::error_code replace(const std::string& name);

    // Whether `entry` is a temporary name made for a file meant for `name`.
    static bool is_temporary_for(const std::string& entry, const std::string& name);

private:
    void make_named(unsigned mode, std::error_code& error);

    const Descriptor& folder_;
    std::string name_;
    Descriptor file_;
    std::string temporary_;  // empty for a file without a name
    bool placed_ = false;
};

// Flushes the names in the held folder, so that a name just made stays after a crash.
std::error_code sync_folder(const Descriptor& held);

}  // namespace vardeko
