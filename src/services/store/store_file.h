#pragma once
// Reading a settings store's entries from its file and writing them back.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>

#include "shell/request.h"

namespace vardeko {

// A store file that cannot be read or written; the text is what the page gets.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that a store must never read, move or write: SQLite's (a database, by the first bytes of its
// header, or its journals, by their names), which may share the store's folder.
struct DatabaseFileError : StoreError {
    using StoreError::StoreError;
};

// Throws DatabaseFileError for a path that names or holds one of SQLite's files.
void refuse_database_file(const std::filesystem::path& path);

// The file's top-level object. Throws StoreError when the file is missing or unreadable, or does not
// hold exactly one JSON object (a leading byte-order mark included) within kStoreMaxDepth levels,
// and DatabaseFileError for one of SQLite's files.
Json read_store_file(const std::filesystem::path& path);

// Creates the folder when missing and replaces the file with the entries in the file's layout.
// Throws StoreError with the system's message and code, DatabaseFileError when one of SQLite's
// files has taken the place meanwhile; the file is then as it was.
void write_store_file(const std::filesystem::path& path, const Json& entries);

// Puts a file that could not be used out of the way of the next save, as the one kept copy beside
// it (its name and ".broken", replacing an older copy). The kept path, or the system's message.
std::variant<std::filesystem::path, std::string> keep_aside(const std::filesystem::path& path);

}  // namespace vardeko
