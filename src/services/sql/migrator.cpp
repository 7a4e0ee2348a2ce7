/*
 * Brings a database up to an ordered list of migrations and refuses to go on when its records
 * disagree with that list. apply_migrations first reads the record table, if there is one: a row
 * marked unsuccessful stops the run, and so does a recorded version the list no longer has. It
 * then walks the list in its given order. Each unrecorded migration is applied in a transaction of
 * its own, and each recorded one must still hash to its stored digest. The record table is created
 * only inside the first applied migration's transaction.
 */
#include "services/sql/migrator.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace vardeko {

namespace {

using Checksums = std::map<std::int64_t, Bytes>;

// execution_time starts as -1 at insert and gets its real value only after the commit.
const std::string kCreateRecordTable = fmt::format(
        "CREATE TABLE IF NOT EXISTS {} (\n"
        "    version BIGINT PRIMARY KEY,\n"
        "    description TEXT NOT NULL,\n"
        "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
        "    success BOOLEAN NOT NULL,\n"
        "    checksum BLOB NOT NULL,\n"
        "    execution_time BIGINT NOT NULL\n"
        ")",
        kMigrationTable);

bool record_table_exists(SqliteConnection& connection) {
    Statement query = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    query.bind(1, std::string_view(kMigrationTable));
    // A row comes back only if the table exists, so step() alone answers the question.
    return query.step();
}

Checksums recorded_checksums(SqliteConnection& connection) {
    Statement half_applied = connection.prepare(
            fmt::format("SELECT version FROM {} WHERE success = FALSE ORDER BY version LIMIT 1", kMigrationTable));
    // Rows written by apply always carry TRUE, so a FALSE row stops every later run until someone
    // removes it.
    if (half_applied.step())
        throw SqlFailure(fmt::format("migration {} is partially applied; fix and remove row from `{}` table",
                                     half_applied.column_int64(0), kMigrationTable));
    Statement rows = connection.prepare(fmt::format("SELECT version, checksum FROM {} ORDER BY version", kMigrationTable));
    Checksums checksums;
    while (rows.step()) checksums.emplace(rows.column_int64(0), rows.column_blob(1));
    return checksums;
}

void check_recorded(const Checksums& recorded, const MigrationList& migrations) {
    for (const auto& [version, checksum] : recorded) {
        // This scans the whole list for each recorded version, so the cost is recorded rows times
        // migrations.
        const bool known = std::ranges::any_of(migrations, [&](const Migration& m) { return m.version == version; });
        if (!known)
            throw SqlFailure(
                    fmt::format("migration {} was previously applied but is missing in the resolved migrations", version));
    }
}

void roll_back(SqliteConnection& connection) {
    // Nothing is open when the failure came from BEGIN itself, so there is nothing to undo.
    if (!connection.in_transaction()) return;
    try {
        connection.exec("ROLLBACK");
    } catch (const SqlFailure&) {
        // The failure that led here is the one to report; closing the connection ends the transaction.
    }
}

// Runs the migration and its record row in one transaction, and fills in its time after the commit.
void apply(SqliteConnection& connection, const Migration& migration, bool create_record_table) {
    const auto started = std::chrono::steady_clock::now();
    connection.exec("BEGIN");
    try {
        // Made inside the transaction, so that a failed first migration leaves no trace either.
        if (create_record_table) connection.exec(kCreateRecordTable);
        try {
            connection.exec(migration.sql);
        } catch (const SqlFailure& failure) {
            // The version goes into the message, so the report says which migration's SQL failed.
            throw SqlFailure(fmt::format("while executing migration {}: {}", migration.version, failure.what()));
        }
        Statement record = connection.prepare(fmt::format(
                "INSERT INTO {} (version, description, success, checksum, execution_time) VALUES (?1, ?2, TRUE, ?3, -1)",
                kMigrationTable));
        record.bind(1, migration.version);
        record.bind(2, std::string_view(migration.description));
        // The digest covers the exact text, so even a changed space counts as a modified migration
        // on the next run.
        record.bind_blob(3, sha384(migration.sql));
        record.step();
        connection.exec("COMMIT");
    } catch (...) {
        roll_back(connection);
        throw;
    }
    // The elapsed time includes the commit. If this update fails, the committed row keeps
    // execution_time -1.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    Statement timing =
            connection.prepare(fmt::format("UPDATE {} SET execution_time = ?1 WHERE version = ?2", kMigrationTable));
    timing.bind(1, static_cast<std::int64_t>(elapsed.count()));
    timing.bind(2, migration.version);
    timing.step();
}

}  // namespace

Bytes sha384(std::string_view text) {
    // The buffer is sized for any digest and then cut to the length OpenSSL reports, which is 48
    // bytes for SHA-384.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha384(), nullptr) != 1)
        throw SqlFailure("cannot compute the SHA-384 digest of a migration");
    digest.resize(size);
    return digest;
}

void apply_migrations(SqliteConnection& connection, const MigrationList& migrations) {
    bool has_record_table = record_table_exists(connection);
    const Checksums recorded = has_record_table ? recorded_checksums(connection) : Checksums{};
    check_recorded(recorded, migrations);
    for (const auto& migration : migrations) {
        auto found = recorded.find(migration.version);
        if (found == recorded.end()) {
            // Only the first applied migration creates the record table; after that the flag stays
            // true.
            apply(connection, migration, !has_record_table);
            has_record_table = true;
        } else if (found->second != sha384(migration.sql)) {
            // Migrations earlier in the list that were applied during this run stay committed when
            // this one is refused.
            throw SqlFailure(fmt::format("migration {} was previously applied but has been modified", migration.version));
        }
    }
}

}  // namespace vardeko
