#pragma once
// The failure texts that file requests share.

#include <filesystem>
#include <string>
#include <system_error>

namespace vardeko {

inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

// "failed to open file at path: <path> with error: <error>"
std::string open_failure_text(const std::filesystem::path& path, const std::error_code& error);
std::string open_failure_text(const std::filesystem::path& path, const std::string& error);
// "failed to read file as text at path: <path> with error: <error>"
std::string read_failure_text(const std::filesystem::path& path, const std::string& error);

}  // namespace vardeko
