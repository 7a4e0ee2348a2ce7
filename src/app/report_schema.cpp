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

// What the page adds must never stop a later import. A report row takes the id the database gives
// it: AUTOINCREMENT gives one past the highest of the sequence table (which SQLite updates when a
// statement ends) and the rows, and a row placed higher would move the counter on, at the largest
// id for good ("database or disk is full" at every import after). A record row names a report row,
// stored or added before it in the same transaction: one under an id still to come would take the
// first record key of the report that gets it. Checked on each row as stored; a refused row undoes
// its statement.
const char* const kReportRowRules =
        "CREATE TEMP TRIGGER IF NOT EXISTS \"report_file takes the database's id\" AFTER INSERT ON main.report_file"
        " WHEN EXISTS (SELECT 1 FROM main.report_file WHERE id_file > NEW.id_file)"
        " OR NEW.id_file <> 1 + max(coalesce((SELECT seq FROM main.sqlite_sequence WHERE name = 'report_file'), 0),"
        " coalesce((SELECT id_file FROM main.report_file WHERE id_file < NEW.id_file ORDER BY id_file DESC LIMIT 1), 0))"
        " BEGIN SELECT RAISE(ABORT, 'report_file.id_file is given by the database'); END;"
        "CREATE TEMP TRIGGER IF NOT EXISTS \"report_record needs its report\" AFTER INSERT ON main.report_record"
        " WHEN NOT EXISTS (SELECT 1 FROM main.report_file WHERE id_file = NEW.id_file)"
        " BEGIN SELECT RAISE(ABORT, 'report_record.id_file names no report_file row'); END;";

}  // namespace

DatabaseAdditions report_database_additions() { return {kReportIdIndex, kReportRowRules}; }

SqliteMessage report_schema_warning() { return {SQLITE_WARNING, "double-quoted string literal: \"report_id\""}; }

MigrationList report_database_migrations() {
    return {Migration{1, "create_initial_tables", kCreateInitialTables, MigrationKind::Up}};
}

}  // namespace vardeko
