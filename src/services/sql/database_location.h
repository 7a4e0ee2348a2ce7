#pragma once
// Where the database of an address lies: "sqlite:" and a file name, in the application
// configuration folder. An absolute name must lie directly in that folder too, so that the page
// can neither open nor make a database anywhere else, nor take one of the host's own files there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardeko {

// The database file. Throws SqlFailure with the page's text when the address is no SQLite address,
// names a file outside the folder or a database's journal, or the folder is unknown.
std::filesystem::path database_path(const std::string& address,
                                    const std::optional<std::filesystem::path>& config_folder);
// The same, and makes the configuration folder when missing; throws when it cannot be made.
std::filesystem::path database_file(const std::string& address,
                                    const std::optional<std::filesystem::path>& config_folder);

// The database file and the journals SQLite keeps beside it.
std::vector<std::filesystem::path> database_files(const std::filesystem::path& file);

}  // namespace vardeko
