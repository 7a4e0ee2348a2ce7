/*
 * These tests show how the SQL service binds JSON values as SQLite parameters and writes result
 * columns back as JSON. They cover what a column's type makes of each bound value, how every
 * storage class reads and how the answer text escapes and prints numbers. They also cover the
 * table form that holds each value once, very long answers, parameter numbering and texts that
 * hold several statements. Where a test needs a table of its own, it makes it over a direct
 * connection before the host loads the file.
 */
#include <gtest/gtest.h>

#include "sql_host.h"
#include "support/report_statements.h"

namespace vardeko {
namespace {

using testing::run_directly;
using testing::SqlHost;
using testing::TempDir;

TEST(SqlValues, BindsByJsonTypeAndTheColumnDecidesWhatIsStored) {
    TempDir folder;
    const std::filesystem::path file = folder / "values.db";
    // Table v has one column for each affinity: TEXT, INTEGER, REAL and none.
    run_directly(file, "PRAGMA journal_mode = WAL; CREATE TABLE v (t TEXT, i INTEGER, r REAL, a)");
    SqlHost sql(file);
    sql.load();
    struct Case {
        const char* column;
        Json sent;
        Json read;
        const char* stored_as;
    };
    // Each JSON number is bound as a floating-point value, so the TEXT column writes 5 as "5.0",
    // the INTEGER column turns 5.0 into 5 but keeps 2.5, and the untyped column keeps 7.0 as REAL.
    // Booleans, lists and objects go in as their JSON text, and the INTEGER column turns a
    // whole-number text, spaces and all, into an integer.
    const Case cases[] = {
        {"t", 5, "5.0", "text"},
        {"t", 2.5, "2.5", "text"},
        {"t", "5", "5", "text"},
        {"t", true, "true", "text"},
        {"t", false, "false", "text"},
        {"t", Json::parse(R"([1, "a", null])"), R"([1,"a",null])", "text"},
        {"t", Json::parse(R"({"domain": "x.org", "result": "pass"})"), R"({"domain":"x.org","result":"pass"})", "text"},
        {"t", "grüße ✓", "grüße ✓", "text"},
        {"t", nullptr, nullptr, "null"},
        {"i", 5, 5, "integer"},
        {"i", 2.5, 2.5, "real"},
        {"i", "1700000000", 1700000000, "integer"},
        {"i", " 42 ", 42, "integer"},
        {"i", "12abc", "12abc", "text"},
        {"i", true, "true", "text"},
        {"r", 3, 3.0, "real"},
        {"a", 7, 7.0, "real"},
        {"a", "7", "7", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.sent.dump());
        // Each case starts from an empty table, so the select returns only its own row.
        run_directly(file, "DELETE FROM v");
        sql.execute(std::string("INSERT INTO v (") + c.column + ") VALUES ($1)", {c.sent});
        const Json rows = sql.select(std::string("SELECT ") + c.column + " AS value, typeof(" + c.column + ") AS type FROM v");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("value"), c.read);
        EXPECT_EQ(rows[0].at("type"), c.stored_as);
    }
    // A whole number stored as REAL still reads as a floating-point number, never as a text.
    EXPECT_TRUE(sql.select("SELECT a FROM v")[0]["a"].is_string());
    run_directly(file, "DELETE FROM v");
    sql.execute("INSERT INTO v (a) VALUES ($1)", {7});
    EXPECT_TRUE(sql.select("SELECT a FROM v")[0]["a"].is_number_float());
}

TEST(SqlValues, ReadsEachStorageClass) {
    SqlHost sql;
    sql.load();
    struct Case {
        const char* expression;
        Json read;
    };
    // The full 64-bit integer range reads exactly, blobs read as lists of their bytes, and values
    // that JSON cannot carry read as null.
    const Case cases[] = {
        {"NULL", nullptr},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775807 - 1", -9223372036854775807LL - 1},
        {"0.5", 0.5},
        {"1e999", nullptr},           // infinity
        {"-1e999", nullptr},
        {"x''", Json::array()},
        {"x'00ff10'", Json::array({0, 255, 16})},
        {"'text'", "text"},
        {"CAST(x'c328' AS TEXT)", nullptr},  // not UTF-8
        {"CAST(x'c3a9' AS TEXT)", "é"},
    };
    for (const auto& c : cases) {
        const Json rows = sql.select(std::string("SELECT ") + c.expression + " AS value");
        ASSERT_EQ(rows.size(), 1u) << c.expression;
        // Checking the member first tells a missing member apart from a null value.
        ASSERT_TRUE(rows[0].contains("value")) << c.expression;
        EXPECT_EQ(rows[0]["value"], c.read) << c.expression;
    }
}

TEST(SqlValues, TheReportInsertStoresEpochTextsAsNumbersAndKeepsNullColumns) {
    SqlHost sql;
    sql.load();
    // These are fifteen values for kReportFileInsert: the epoch texts go into number columns, and
    // the version 5 reads back as "5.0", so that column holds text.
    const Json values = {"report.xml", 5, "Mail Org", "dmarc@mail.example", "r-1", "1700000000", "1700086399",
                         "example.org", "r", "r", "none", nullptr, "100", "0", "2025-03-03T12:00:00.000Z"};
    EXPECT_EQ(sql.execute(testing::kReportFileInsert, values), Json::array({1, 1}));
    // The same values insert again with row id 2, so no key refuses a repeated report file.
    EXPECT_EQ(sql.execute(testing::kReportFileInsert, values), Json::array({1, 2}));

    const Json rows = sql.select("SELECT f.id_file, f.version, f.meta_begin, meta_end, policy_sp FROM report_file f"
                                 " WHERE id_file = $1",
                                 {2});
    EXPECT_EQ(rows, Json::parse(R"([{"id_file": 2, "version": "5.0", "meta_begin": 1700000000,
                                     "meta_end": 1700086399, "policy_sp": null}])"));
    EXPECT_TRUE(rows[0]["meta_begin"].is_number_integer());
    // Were the epochs stored as text, every row would compare greater than the bound number and be
    // returned; the empty answer shows that they are integers.
    EXPECT_EQ(sql.select("SELECT * FROM report_file WHERE meta_begin > $1", {1800000000}), Json::array());
}

TEST(SqlValues, RowMembersKeepColumnOrderAndARepeatedNameTakesItsLastColumn) {
    SqlHost sql;
    sql.load();
    // Members keep the place where a name first appears but take the value of its last column, so
    // b stays before a and holds 3.
    EXPECT_EQ(sql.select_text("SELECT 1 AS b, 2 AS a, 3 AS b"), R"([{"b":3,"a":2}])");
    EXPECT_EQ(sql.select_text("SELECT 1 AS x WHERE 0"), "[]");
    // Each statement of a text gives its rows with its own columns.
    EXPECT_EQ(sql.select_text("SELECT 1 AS a, 2 AS a UNION ALL SELECT 3, 4; SELECT 'z' AS b"),
              R"([{"a":2},{"a":4},{"b":"z"}])");
}

// The answer is written as text straight from SQLite's values: every escape JSON needs, numbers
// that read back exactly and keep their kind, the rest as it stands.
TEST(SqlValues, WritesTheAnswerTextAsJsonReadsIt) {
    SqlHost sql;
    sql.load();
    struct Case {
        const char* expression;
        const char* text;
    };
    const Case cases[] = {
        {R"('say "hi" \ bye')", R"("say \"hi\" \\ bye")"},
        {"CAST(x'01091f0a0d080c7f' AS TEXT)", "\"\\u0001\\t\\u001f\\n\\r\\b\\f\x7f\""},
        {"CAST(x'610062' AS TEXT)", R"("a\u0000b")"},
        {"'grüße ✓ /'", R"("grüße ✓ /")"},
        {"''", R"("")"},
        {"5.0", "5.0"},
        {"0.1", "0.1"},
        {"-2.5e-7", "-2.5e-07"},
        {"1e300", "1e+300"},
        {"9007199254740993.0", "9007199254740992.0"},
        {"-9223372036854775807 - 1", "-9223372036854775808"},
        {"x'00ff'", "[0,255]"},
        {"NULL", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sql.select_text(std::string("SELECT ") + c.expression + " AS v"), std::string(R"([{"v":)") + c.text + "}]")
            << c.expression;
    // Column names are escaped the same way as values.
    EXPECT_EQ(sql.select_text(R"(SELECT 1 AS "say ""x""")"), R"([{"say \"x\"":1}])");
}

// The page builds its rows from each distinct value once. Values that read back differently stay
// apart, and every blob is a list of its own, so that a row whose list the page changes changes alone.
TEST(SqlValues, TheTableFormHoldsEachValueOnce) {
    SqlHost sql;
    sql.load();
    const RowTable rows = sql.select_rows(
        "SELECT 1 AS a, '1' AS b, 1.0 AS c, NULL AS d, x'01' AS e, 'x' AS f"
        " UNION ALL SELECT 1, '1', 1.0, NULL, x'01', 'y' UNION ALL SELECT 1, 'x', 2, NULL, x'01', 'x'; SELECT 'y' AS a");
    // The values list holds each distinct value once, in the order first seen. 1, "1" and 1.0 stay
    // apart, but x'01' gets a new entry on each row. The cells index the values row after row: the
    // second row reuses 0 to 3 and adds blob 6 and "y" 7, the third adds 2 as 8 and blob 9, and
    // the last statement's "y" reuses 7.
    EXPECT_EQ(rows.values, R"([1,"1",1.0,null,[1],"x",[1],"y",2,[1]])");
    // Each shape pairs a statement's column names with its number of rows.
    EXPECT_EQ(rows.shapes_text(), R"([[["a","b","c","d","e","f"],3],[["a"],1]])");
    EXPECT_EQ(rows.cells, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 6, 7, 0, 5, 8, 3, 9, 5, 7}));
}

// A long answer grows its text many times over, with rows longer than the room kept for the next one.
TEST(SqlValues, WritesALongAnswerWhole) {
    SqlHost sql;
    sql.load();
    // There are sixty thousand rows. Every 20000th holds a 200000-character hex text, two digits
    // for each of 100000 zero bytes; the rest hold short texts with quotes that need escaping.
    const Json rows = sql.select(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)"
        " SELECT i, CASE WHEN i % 20000 = 0 THEN hex(zeroblob(100000)) ELSE 'row \"' || i || '\"' END AS t FROM n");
    ASSERT_EQ(rows.size(), 60000u);
    for (int i = 1; i <= 60000; ++i) {
        const Json& row = rows[i - 1];
        ASSERT_EQ(row.at("i"), i);
        if (i % 20000 == 0) ASSERT_EQ(row.at("t"), std::string(200000, '0')) << i;
        else ASSERT_EQ(row.at("t"), "row \"" + std::to_string(i) + "\"") << i;
    }
}

// "$N" and "?N" name the N-th value, a plain "?" the next one; values left over are ignored.
TEST(SqlValues, TakesNumberedAndPlainParameters) {
    SqlHost sql;
    sql.load();
    struct Case {
        const char* query;
        Json values;
        Json row;
    };
    // $10 shows that a two-digit number picks the tenth value, and a number past the values given
    // binds null.
    const Case cases[] = {
        {"SELECT $1 AS a, $2 AS b", {"x", "y"}, {{"a", "x"}, {"b", "y"}}},
        {"SELECT $2 AS a, $1 AS b", {"x", "y"}, {{"a", "y"}, {"b", "x"}}},
        {"SELECT $1 AS a, $1 AS b", {"x"}, {{"a", "x"}, {"b", "x"}}},
        {"SELECT ?2 AS a, ?1 AS b", {"x", "y"}, {{"a", "y"}, {"b", "x"}}},
        {"SELECT ? AS a, ? AS b", {"x", "y"}, {{"a", "x"}, {"b", "y"}}},
        {"SELECT $10 AS a", {0, 1, 2, 3, 4, 5, 6, 7, 8, "ten"}, {{"a", "ten"}}},
        {"SELECT $1 AS a", {"x", "unused"}, {{"a", "x"}}},
        {"SELECT $2 AS a", {"x"}, {{"a", nullptr}}},
    };
    for (const auto& c : cases) EXPECT_EQ(sql.select(c.query, c.values), Json::array({c.row})) << c.query;

    // A prepared statement is reused: a value given before must not linger when none is given now.
    EXPECT_EQ(sql.select("SELECT $2 AS a", {"x", "y"}), Json::parse(R"([{"a": "y"}])"));
    EXPECT_EQ(sql.select("SELECT $2 AS a", {"x"}), Json::parse(R"([{"a": null}])"));
}

TEST(SqlValues, RefusesOtherParameterForms) {
    SqlHost sql;
    sql.load();
    // Named forms, a number followed by letters and $0 are each refused, with the name in the
    // message.
    for (const char* name : {":name", "@name", "$name", "$1a", "$0"})
        EXPECT_EQ(sql.error("select", std::string("SELECT ") + name + " AS a", {"x"}),
                  std::string("unsupported SQL parameter format: ") + name);
}

TEST(SqlValues, RunsEveryStatementOfAQueryText) {
    TempDir folder;
    const std::filesystem::path file = folder / "values.db";
    run_directly(file, "PRAGMA journal_mode = WAL; CREATE TABLE m (x)");
    SqlHost sql(file);
    sql.load();
    // Plain parameters count across the whole text, so the second statement's ? takes "b"; the
    // answer's 2 is that row's id.
    EXPECT_EQ(sql.execute("INSERT INTO m VALUES (?); INSERT INTO m VALUES (?);", {"a", "b"}),
              Json::array({1, 2}));
    // The empty statement between the two semicolons is skipped, and the rows of both statements
    // are joined in order.
    EXPECT_EQ(sql.select("SELECT x FROM m ORDER BY x;; SELECT count(*) AS n FROM m"),
              Json::parse(R"([{"x": "a"}, {"x": "b"}, {"n": 2}])"));
    // A text holding only a comment runs nothing and gives an empty list.
    EXPECT_EQ(sql.select("  -- nothing to run\n"), Json::array());
}

}  // namespace
}  // namespace vardeko
