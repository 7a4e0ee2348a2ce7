#include "support/direct_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vardeko::testing {

namespace {

struct Direct {
    explicit Direct(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db);
    }
    ~Direct() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

void run_directly(const std::filesystem::path& file, const std::string& sql) {
    Direct direct(file);
    char* message = nullptr;
    if (sqlite3_exec(direct.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (message ? message : "");
    sqlite3_free(message);
}

std::string read_directly(const std::filesystem::path& file, const std::string& sql) {
    Direct direct(file);
    sqlite3_stmt* stmt = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(direct.db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(stmt, 0)) value = reinterpret_cast<const char*>(text);
    } else {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(direct.db);
    }
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace vardeko::testing
