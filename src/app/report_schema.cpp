#include "app/report_schema.h"

#include <sqlite3.h>

namespace vardeko {

namespace {

// Mixed TABs and spaces, and the twelve trailing blanks, are part of the recorded text.
const char* const kCreateInitialTables =
        "CREATE TABLE \"report_file\" (\n"
        "\t\"id_file\" INTEGER,\n"
        "\t\"file_name\" TEXT,\n"
        "\t\"version\" TEXT,\n"
        "\t\"meta_org_name\" TEXT,\n"
        "\t\"meta_email\" TEXT,\n"
        "\t\"meta_report_id\" TEXT,\n"
        "\t\"meta_begin\" INTEGER,\n"
        "\t\"meta_end\" INTEGER,\n"
        "\t\"policy_domain\" TEXT,\n"
        "\t\"policy_adkim\" TEXT,\n"
        "\t\"policy_aspf\" TEXT,\n"
        "\t\"policy_p\" TEXT,\n"
        "\t\"policy_sp\" TEXT,\n"
        "\t\"policy_pct\" TEXT,\n"
        "\t\"policy_fo\" TEXT,\n"
        "\t\"created\" TEXT,\n"
        "\tPRIMARY KEY(\"id_file\" AUTOINCREMENT)\n"
        ");\n"
        "CREATE TABLE \"report_record\" (\n"
        "\t\"id_file\" INTEGER,\n"
        "\t\"id_record\" INTEGER,\n"
        "    \"row_source_ip\" TEXT,\n"
        "\t\"row_count\" TEXT,\n"
        "\t\"eval_disposition\" TEXT,\n"
        "\t\"eval_dkim\" TEXT,\n"
        "\t\"eval_spf\" TEXT,\n"
        "\t\"eval_reason\" TEXT,\n"
        "\t\"ids_header_from\" TEXT,\n"
        "\t\"ids_envelope_to\" TEXT,\n"
        "\t\"ids_envelope_from\" TEXT,\n"
        "\t\"results_dkim_json\" TEXT,\n"
        "\t\"results_spf_json\" TEXT,\n"
        "\tPRIMARY KEY(\"id_file\",\"id_record\")\n"
        ");\n"
        "CREATE INDEX \"end_reporid_index\" ON \"report_file\" (\n"
        "\t\"meta_begin\",\n"
        "    \"report_id\"\n"
        ");\n"
        "CREATE INDEX \"id_file_index\" ON \"report_record\" (\n"
        "\t\"id_file\"\n"
        ");\n"
        "            ";

const char* const kReportIdIndex =
        "CREATE INDEX IF NOT EXISTS \"report_file_meta_report_id_index\" ON \"report_file\" (\"meta_report_id\");";

}  // namespace

const char* report_database_additions() { return kReportIdIndex; }

SqliteMessage report_schema_warning() { return {SQLITE_WARNING, "double-quoted string literal: \"report_id\""}; }

MigrationList report_database_migrations() {
    return {Migration{1, "create_initial_tables", kCreateInitialTables, MigrationKind::Up}};
}

}  // namespace vardeko
