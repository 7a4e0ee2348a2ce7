#pragma once
// Where the database of an address lies: "sqlite:" and a file name, in the application
// configuration folder. An absolute name must lie directly in that folder too, so that the page
// can neither open nor make a database anywhere else, nor take one of the host's own files there.

#include <filesystem>
#include <optional>
#include <string>

namespace vardeko {

// The database file; makes the configuration folder when missing. Throws SqlFailure with the
// page's text when the address is no SQLite address, names a file outside the folder, or the folder
// is missing or cannot be made.
std::filesystem::path database_file(const std::string& address,
                                    const std::optional<std::filesystem::path>& config_folder);

}  // namespace vardeko
