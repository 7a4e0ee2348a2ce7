/*
 * Pins the report database's single migration byte for byte. The SQL must equal a text rebuilt
 * line by line, with its mixed tab and four-space indents and its trailing spaces. Its SHA-384
 * must also equal the recorded digest, because each database records the digest of the migration
 * text it was created with.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/report_schema.h"
#include "services/sql/migrator.h"

namespace vardeko {
namespace {

// The migration's lines by their leading white space and the rest of the line, as the schema is
// documented; every database created by the program records the digest of exactly this text.
std::string documented_migration_text() {
    // The two indent kinds and no indent; the mix is part of the exact bytes.
    const std::string tab = "\t", four = "    ", none;
    const std::pair<std::string, std::string> lines[] = {
        {none, R"(CREATE TABLE "report_file" ()"},
        {tab, R"("id_file" INTEGER,)"},
        {tab, R"("file_name" TEXT,)"},
        {tab, R"("version" TEXT,)"},
        {tab, R"("meta_org_name" TEXT,)"},
        {tab, R"("meta_email" TEXT,)"},
        {tab, R"("meta_report_id" TEXT,)"},
        {tab, R"("meta_begin" INTEGER,)"},
        {tab, R"("meta_end" INTEGER,)"},
        {tab, R"("policy_domain" TEXT,)"},
        {tab, R"("policy_adkim" TEXT,)"},
        {tab, R"("policy_aspf" TEXT,)"},
        {tab, R"("policy_p" TEXT,)"},
        {tab, R"("policy_sp" TEXT,)"},
        {tab, R"("policy_pct" TEXT,)"},
        {tab, R"("policy_fo" TEXT,)"},
        {tab, R"("created" TEXT,)"},
        {tab, R"(PRIMARY KEY("id_file" AUTOINCREMENT))"},
        {none, R"();)"},
        {none, R"(CREATE TABLE "report_record" ()"},
        {tab, R"("id_file" INTEGER,)"},
        {tab, R"("id_record" INTEGER,)"},
        {four, R"("row_source_ip" TEXT,)"},
        {tab, R"("row_count" TEXT,)"},
        {tab, R"("eval_disposition" TEXT,)"},
        {tab, R"("eval_dkim" TEXT,)"},
        {tab, R"("eval_spf" TEXT,)"},
        {tab, R"("eval_reason" TEXT,)"},
        {tab, R"("ids_header_from" TEXT,)"},
        {tab, R"("ids_envelope_to" TEXT,)"},
        {tab, R"("ids_envelope_from" TEXT,)"},
        {tab, R"("results_dkim_json" TEXT,)"},
        {tab, R"("results_spf_json" TEXT,)"},
        {tab, R"(PRIMARY KEY("id_file","id_record"))"},
        {none, R"();)"},
        {none, R"(CREATE INDEX "end_reporid_index" ON "report_file" ()"},
        {tab, R"("meta_begin",)"},
        {four, R"("report_id")"},
        {none, R"();)"},
        {none, R"(CREATE INDEX "id_file_index" ON "report_record" ()"},
        {tab, R"("id_file")"},
        {none, R"();)"},
        {std::string(12, ' '), none},
    };
    std::string text;
    // Lines are joined with a newline before each line but the first, so the text ends in the last
    // line's twelve spaces, with no newline after them.
    for (const auto& [indent, rest] : lines) text += (text.empty() ? "" : "\n") + indent + rest;
    return text;
}

std::string hex(const Bytes& bytes) {
    std::string text;
    // Two lowercase hex digits per byte, so a 48-byte SHA-384 digest gives 96 characters.
    for (auto byte : bytes) text += fmt::format("{:02x}", byte);
    return text;
}

TEST(ReportSchema, IsTheOneDocumentedMigrationByteForByte) {
    const MigrationList migrations = report_database_migrations();
    ASSERT_EQ(migrations.size(), 1u);
    EXPECT_EQ(migrations[0].version, 1);
    EXPECT_EQ(migrations[0].description, "create_initial_tables");
    EXPECT_STREQ(kReportDatabaseUrl, "sqlite:vardeko.db");

    const std::string documented = documented_migration_text();
    // The length is checked on its own so that a stray or missing character shows even before the
    // texts are compared.
    EXPECT_EQ(documented.size(), 929u);
    EXPECT_EQ(migrations[0].sql, documented);
    EXPECT_EQ(hex(sha384(migrations[0].sql)),
              "25098b5852786c5677fa6392310490668ee32ab2cfea64741d8c323d52ea9effe64f95852d325fc7c5fbc29d72453531");
}

}  // namespace
}  // namespace vardeko
