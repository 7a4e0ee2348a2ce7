/*
 * Maps a page's "sqlite:" address to a file in the configuration folder, and lists that file
 * together with its journals.
 */
#include "services/sql/database_location.h"

#include <string_view>
#include <system_error>

#include "platform/file_in_folder.h"
#include "services/sql/sqlite_statement.h"

namespace vardeko {

namespace {

// The journals SQLite keeps beside a database, named after it.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// Opened as a database, a journal would become one of its own, and the database it belongs to would
// find it damaged or gone.
bool names_journal(const std::filesystem::path& file) {
    // Only the end of the file name is compared, so "notes.db-wal" matches, and so does any name
    // such as "x-journal".
    const std::string name = file.filename().string();
    for (std::string_view suffix : kJournalSuffixes)
        if (name.ends_with(suffix)) return true;
    return false;
}

}  // namespace

std::filesystem::path database_path(const std::string& address,
                                    const std::optional<std::filesystem::path>& config_folder) {
    // "sqlite:notes.db" splits at the colon at index 6 into the scheme "sqlite" and the name
    // "notes.db". An address with no colon, or with another scheme such as "mysql:notes.db",
    // fails.
    const auto colon = address.find(':');
    if (colon == std::string::npos || address.compare(0, colon, "sqlite") != 0)
        throw SqlFailure("invalid connection url: " + address);
    if (!config_folder) throw SqlFailure("No App config path was found!");
    const auto file = file_in_folder(*config_folder, address.substr(colon + 1));
    if (!file) throw SqlFailure("database address must name a file in the app config dir: " + address);
    if (names_journal(*file))
        throw SqlFailure("database address must name a database, not its journal (-wal, -shm, -journal): " + address);
    return *file;
}

std::filesystem::path database_file(const std::string& address,
                                    const std::optional<std::filesystem::path>& config_folder) {
    // database_path has already thrown when the folder is unknown, so the dereference below always
    // has a value. The folder is made only after the address has proved valid.
    auto file = database_path(address, config_folder);
    std::error_code error;
    std::filesystem::create_directories(*config_folder, error);
    if (error) throw SqlFailure("Couldn't create app config dir");
    return file;
}

std::vector<std::filesystem::path> database_files(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> files;
    files.push_back(file);
    for (const char* suffix : kJournalSuffixes) {
        // += extends the file name itself, so notes.db is followed by notes.db-wal, notes.db-shm
        // and notes.db-journal beside it.
        files.push_back(file);
        files.back() += suffix;
    }
    return files;
}

}  // namespace vardeko
