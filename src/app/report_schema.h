#pragma once
// The report database's schema: one migration, whose text is fixed byte for byte because its
// digest is recorded in every database created with it.

#include "services/log/library_logs.h"
#include "services/sql/migration.h"

namespace vardeko {

inline constexpr const char* kReportDatabaseUrl = "sqlite:vardeko.db";

MigrationList report_database_migrations();

// Beside the migration, recorded nowhere: the index that serves the duplicate query (report id
// equality), which migration 1 lacks and whose text may not change; and the rules that keep what
// the page adds from stopping a later import.
DatabaseAdditions report_database_additions();

// SQLite's warning each time a connection reads the schema: migration 1's index names "report_id"
// in double quotes, which is no column, so SQLite takes it as a text. Known, harmless and fixed
// with the text.
SqliteMessage report_schema_warning();

}  // namespace vardeko
