/*
 * Wraps one prepared sqlite3_stmt so that its owner finalizes it, moves by handing the pointer
 * over, and turns each SQLite failure into an SqlFailure carrying the connection's extended code
 * and message.
 */
#include "services/sql/sqlite_statement.h"

#include <fmt/format.h>

#include <utility>

namespace vardeko {

void throw_database_error(sqlite3* db) {
    throw SqlFailure(fmt::format("error returned from database: (code: {}) {}", sqlite3_extended_errcode(db),
                                 sqlite3_errmsg(db)));
}

Statement::Statement(sqlite3* db, std::string_view text, std::size_t* used, unsigned flags) {
    const char* tail = nullptr;
    // Passing the length means text needs no closing NUL; tail lands just past the first
    // statement, and text of only white space or comments leaves stmt_ null with SQLITE_OK.
    if (sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), flags, &stmt_, &tail) != SQLITE_OK)
        throw_database_error(db);
    // For "SELECT 1; SELECT 2", used becomes 9, the bytes through the first semicolon.
    if (used != nullptr) *used = static_cast<std::size_t>(tail - text.data());
}

// Finalizing null does nothing, so empty and moved-from statements need no check.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // The old statement passes to other and is finalized when other is destroyed.
    std::swap(stmt_, other.stmt_);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw_database_error(sqlite3_db_handle(stmt_));
}

void Statement::reset() {
    // The result of reset repeats the last step's failure, which was reported already.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) throw_database_error(sqlite3_db_handle(stmt_));
}

void Statement::bind(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }

void Statement::bind(int index, double value) { check(sqlite3_bind_double(stmt_, index, value)); }

void Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the statement's
    // run.
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_blob(int index, const Bytes& bytes) {
    check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

Bytes Statement::column_blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return Bytes(data, data + sqlite3_column_bytes(stmt_, column));
}

std::string Statement::column_text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL value gives an empty string; the length comes from SQLite, so embedded NUL bytes are
    // kept.
    return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace vardeko
