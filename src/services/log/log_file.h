#pragma once
// The log file: moved aside at start once it has grown too large, then opened for appending.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace vardeko {

// Decimal, not 1 MiB: a file of exactly this size stays.
inline constexpr std::uintmax_t kLogFileLimit = 1'000'000;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// Creates the folder, moves "<name>.log" aside when it is over the limit (an earlier file of the
// moved-aside name goes to that name plus ".bak"; nothing is ever deleted), and opens it for appending.
// Throws std::runtime_error with the reason.
FileHandle open_log_file(const std::filesystem::path& folder, const std::string& name, const std::tm& now);

}  // namespace vardeko
