#pragma once
// Brings a database up to the migrations registered for its address. Every applied migration is
// recorded with the SHA-384 digest of its text, so a database never runs against a changed schema.

#include <string_view>

#include "services/sql/migration.h"
#include "services/sql/sqlite_connection.h"

namespace vardeko {

inline constexpr const char* kMigrationTable = "_schema_migrations";

// Throws SqlFailure with the reason when the database does not agree with the list; a failed
// migration leaves the database as it was.
void apply_migrations(SqliteConnection& connection, const MigrationList& migrations);

Bytes sha384(std::string_view text);

}  // namespace vardeko
