#pragma once
// A connection of a test's own to a database file, outside the program's services: for what the
// page may not do or cannot see.

#include <filesystem>
#include <string>

namespace vardeko::testing {

// Runs statements on the file over a connection of its own.
void run_directly(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row, as text, read over a connection of its own.
std::string read_directly(const std::filesystem::path& file, const std::string& sql);
// Every object of the schema with its text, and every row of every table with each value's storage
// class, as one text: equal texts are equal databases.
std::string dump_directly(const std::filesystem::path& file);

}  // namespace vardeko::testing
