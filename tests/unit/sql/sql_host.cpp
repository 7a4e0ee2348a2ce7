#include "sql_host.h"

#include <gtest/gtest.h>

#include "app/report_schema.h"
#include "services/sql/sql_service.h"
#include "services/sql/sqlite_connection.h"

namespace vardeko::testing {

namespace {

std::string address_of(const std::filesystem::path& file) {
    return file.empty() ? std::string(kReportDatabaseUrl) : "sqlite:" + file.filename().string();
}

// Databases lie in the configuration folder, which goes with its test host; a link there lets the
// file itself outlive the host. SQLite follows the link, so its log files lie beside the file. The
// service makes no database through a link to nothing, so a new file is made here the same way.
void link_into_config_folder(const std::filesystem::path& file, const KnownFolders& folders) {
    if (file.empty()) return;
    if (!std::filesystem::exists(file)) SqliteConnection::create_file(file);
    std::filesystem::create_directories(*folders.app_config);
    std::filesystem::create_symlink(file, *folders.app_config / file.filename());
}

}  // namespace

SqlHost::SqlHost(const std::filesystem::path& file, std::size_t max_answer_bytes,
                 DatabaseQueue::Clock::duration request_bound)
    : address_(address_of(file)),
      test_(
          [this, max_answer_bytes, request_bound](AppBuilder& b) {
              b.service<SqlService>(MigrationRegistry{{address_, report_database_migrations()}},
                                    SchemaAdditions{{address_, report_database_additions()}}, max_answer_bytes,
                                    request_bound);
          },
          [file](const KnownFolders& folders) { link_into_config_folder(file, folders); }) {}

void SqlHost::load() { EXPECT_EQ(test_.ok("sql|load", {{"db", address_}}), address_); }

Json SqlHost::execute(const std::string& query, Json values) {
    return test_.ok("sql|execute", {{"db", address_}, {"query", query}, {"values", std::move(values)}});
}

RowTable SqlHost::select_rows(const std::string& query) {
    Request request;
    request.name = "sql|select";
    request.args = {{"db", address_}, {"query", query}, {"values", Json::array()}};
    request.caller = main_page();
    Outcome outcome = test_.answer(std::move(request));
    if (auto* rows = std::get_if<RowTable>(&outcome)) return std::move(*rows);
    ADD_FAILURE() << "sql|select gave no rows";
    return {};
}

std::string SqlHost::select_text(const std::string& query) { return select_rows(query).json(); }

Json SqlHost::select(const std::string& query, Json values) {
    return test_.ok("sql|select", {{"db", address_}, {"query", query}, {"values", std::move(values)}});
}

std::string SqlHost::error(const std::string& operation, const std::string& query, Json values) {
    return test_.error("sql|" + operation, {{"db", address_}, {"query", query}, {"values", std::move(values)}});
}

}  // namespace vardeko::testing
