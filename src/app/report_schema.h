#pragma once
// The report database's schema: one migration, whose text is fixed byte for byte because its
// digest is recorded in every database created with it.

#include "services/sql/migration.h"

namespace vardeko {

inline constexpr const char* kReportDatabaseUrl = "sqlite:vardeko.db";

MigrationList report_database_migrations();

}  // namespace vardeko
