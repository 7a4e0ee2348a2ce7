/*
 * Guards, reads, writes and sets aside a store's JSON file. Every read and write first passes
 * refuse_database_file, which rejects SQLite journals by name and databases by their header bytes.
 * Reading then checks the text for a leading mark, a single object and its nesting depth. Writing
 * replaces the whole file with format_store's text. System errors become StoreError carrying the
 * system's message.
 */
#include "services/store/store_file.h"

#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/os_error.h"
#include "platform/whole_file.h"
#include "services/store/store_format.h"
#include "shell/logging.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kKeptSuffix = ".broken";
constexpr std::string_view kDatabaseHeader{"SQLite format 3\0", 16};
constexpr std::string_view kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

bool holds_database(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    char head[kDatabaseHeader.size()];
    // False when the file cannot be opened or holds fewer bytes than the header, so short and
    // missing files do not count as databases.
    return file.read(head, sizeof head) && std::string_view(head, sizeof head) == kDatabaseHeader;
}

}  // namespace

void refuse_database_file(const fs::path& path) {
    const std::string name = path.filename().string();
    for (const auto suffix : kJournalSuffixes)
        if (name.ends_with(suffix)) throw DatabaseFileError("a store never takes a database journal: " + name);
    if (holds_database(path)) throw DatabaseFileError("a store never takes a database file: " + name);
}

Json read_store_file(const fs::path& path) {
    refuse_database_file(path);
    std::string text;
    try {
        text = read_file(path);
    } catch (const std::system_error& error) {
        throw StoreError(os_error_text(error.code()));
    }
    // The JSON reader would skip the mark; the file format has none, so such a file is not a store.
    if (text.starts_with(kByteOrderMark)) throw StoreError("the store file begins with a byte-order mark");
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object and so fails the check below.
    Json entries = Json::parse(text, nullptr, false);
    if (!entries.is_object()) throw StoreError("the store file does not hold a JSON object");
    if (nested_deeper_than(entries, kStoreMaxDepth))
        throw StoreError("the store file nests its values deeper than " + std::to_string(kStoreMaxDepth) + " levels");
    return entries;
}

void write_store_file(const fs::path& path, const Json& entries) {
    refuse_database_file(path);
    try {
        fs::create_directories(path.parent_path());
        // A folder that could not be flushed only warns, since the file itself has already been
        // replaced.
        if (const auto written = replace_file(path, format_store(entries)); written.folder_unflushed)
            log_at(LogLevel::Warn, "vardeko::store", "store {} is written, but its folder could not be flushed: {}",
                   path.string(), os_error_text(written.folder_unflushed));
    } catch (const std::system_error& error) {
        throw StoreError(os_error_text(error.code()));
    }
}

std::variant<fs::path, std::string> keep_aside(const fs::path& path) {
    fs::path kept = path;
    kept += kKeptSuffix;
    std::error_code error;
    // std::filesystem::rename replaces an existing file at the target, so an older kept copy is
    // overwritten. A failure comes back as text rather than as a throw.
    fs::rename(path, kept, error);
    if (error) return os_error_text(error);
    return kept;
}

}  // namespace vardeko
