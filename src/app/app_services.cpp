/*
 * Registers the program's services on the builder in a fixed order and then adds the shell's own.
 * The SQL service receives the migrations passed in, together with the report schema additions,
 * both under the report database URL. The log service is given the report schema warning. The
 * single-instance service is given focus_first_window for later starts of the program.
 */
#include "app/app_services.h"

#include "app/focus_first_window.h"
#include "app/report_schema.h"
#include "services/dialog/dialog_service.h"
#include "services/fs/fs_service.h"
#include "services/log/log_service.h"
#include "services/persisted_scope/persisted_scope_service.h"
#include "services/shell_services.h"
#include "services/single_instance/single_instance_service.h"
#include "services/sql/sql_service.h"
#include "services/store/store_service.h"
#include "services/window_state/window_state_service.h"

namespace vardeko {

void register_app_services(AppBuilder& builder, MigrationList migrations) {
    builder.service<DialogService>();
    builder.service<WindowStateService>();
    builder.service<StoreService>();
    builder.service<SingleInstanceService>(focus_first_window);
    builder.service<LogService>(std::vector{report_schema_warning()});
    builder.service<SqlService>(MigrationRegistry{{kReportDatabaseUrl, std::move(migrations)}},
                                SchemaAdditions{{kReportDatabaseUrl, report_database_additions()}});
    builder.service<FsService>();
    builder.service<PersistedScopeService>();
    add_shell_services(builder);
}

}  // namespace vardeko
