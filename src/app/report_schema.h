#pragma once
// The report database's schema: one migration, whose text is fixed byte for byte because its
// digest is recorded in every database created with it.

#include "services/sql/migration.h"

namespace vardeko {

inline constexpr const char* kReportDatabaseUrl = "sqlite:vardeko.db";

MigrationList report_database_migrations();

// Run after the migrations at every open, recorded nowhere: the index that serves the duplicate
// query (report id equality), which migration 1 lacks and whose text may not change.
const char* report_database_additions();

}  // namespace vardeko
