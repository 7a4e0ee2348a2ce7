// A select whose answer would pass its bound (the channel's, or a tighter one here, so that the rows
// are few) is refused while its rows are read, so the host never holds much more than that bound
// for it, whatever the rows are made of.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "shell/answer_bound.h"
#include "sql_host.h"

namespace vardeko {
namespace {

using testing::SqlHost;

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kBound = 64 * kMiB;

// A figure of the process's memory in /proc/self/status ("VmRSS", "VmHWM"), in bytes.
std::size_t memory_figure(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1)) * 1024;
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

// How far the process's resident memory rose above where it stood before the call, at its peak.
template <typename Call>
std::size_t peak_growth(Call call) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    const std::size_t before = memory_figure("VmRSS");
    call();
    return memory_figure("VmHWM") - before;
}

// Rows from a counter that runs to `rows`.
std::string counted(const std::string& columns, std::size_t rows) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
           ") SELECT " + columns + " FROM n";
}

// Columns of `value`, each named apart; "#" in it stands for the column's number.
std::string columns_of(const std::string& value, int count) {
    std::string columns;
    for (int column = 0; column < count; ++column) {
        std::string text = value;
        if (const auto at = text.find('#'); at != std::string::npos) text.replace(at, 1, std::to_string(column));
        columns += (column > 0 ? ", " : "") + text + " AS c" + std::to_string(column);
    }
    return columns;
}

TEST(SqlAnswerBound, RefusesASelectPastItsBoundBeforeHoldingMuchMoreThanIt) {
    SqlHost sql({}, kBound);
    sql.load();
    struct Case {
        const char* what;
        std::string query;
    };
    // Each query would give four times the bound and more.
    const Case cases[] = {
        // Each value a text of its own: the answer's values and what tells them apart.
        {"rows of 64 KiB of distinct text", counted("i || hex(zeroblob(32768)) AS t", 4 * kBound / (64 * 1024))},
        // Small values cost the host far more than their text: their places and the table of values seen.
        {"distinct numbers", counted(columns_of("i * 8 + #", 8), 4 * kBound / 8 / 8)},
        // One value in every cell: the answer is its cells.
        {"one value in many columns", counted(columns_of("1", 16), 4 * kBound / 4 / 16)},
        // One value larger than the bound is not even copied: a blob's answer is some times its size.
        {"one blob past the bound", counted("zeroblob(" + std::to_string(kBound + 1) + ") AS b", 1)},
        // Values within the bound as bytes whose JSON is not: four letters a blob's byte, six a control character.
        {"one blob whose JSON passes the bound", counted("randomblob(" + std::to_string(9 * kBound / 10) + ") AS b", 1)},
        {"one text of control characters", counted("CAST(zeroblob(" + std::to_string(9 * kBound / 10) + ") AS TEXT) AS t", 1)},
    };
    for (const auto& c : cases) {
        std::string failure;
        const std::size_t growth = peak_growth([&] { failure = sql.error("select", c.query); });
        EXPECT_EQ(failure, kAnswerTooLargeText) << c.what;
        EXPECT_LT(growth, 3 * kBound) << c.what << ": the host held " << growth / kMiB << " MiB";
    }
    // Within the bound the same rows come whole, and the connection is free for them.
    EXPECT_EQ(sql.select(counted(columns_of("i * 8 + #", 8), 2)),
              Json::parse(R"([{"c0": 8, "c1": 9, "c2": 10, "c3": 11, "c4": 12, "c5": 13, "c6": 14, "c7": 15},
                              {"c0": 16, "c1": 17, "c2": 18, "c3": 19, "c4": 20, "c5": 21, "c6": 22, "c7": 23}])"));
}

}  // namespace
}  // namespace vardeko
