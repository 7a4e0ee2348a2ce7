#pragma once
// The program's services in their fixed registration order, followed by the shell's own.

#include "services/sql/migration.h"
#include "shell/app_builder.h"

namespace vardeko {

void register_app_services(AppBuilder& builder, MigrationList migrations);

}  // namespace vardeko
