/*
 * Checks where numbered_name puts the number into a file name, case by case against the expected
 * names.
 */
#include <gtest/gtest.h>

#include "platform/numbered_name.h"

namespace vardeko {
namespace {

TEST(NumberedName, GoesBeforeAtMostTwoShortSuffixesAndNeverTakesTheWholeName) {
    // A name that is only a dot-led suffix, as ".gz", gets the number at its end, while
    // "a.b.c.xml.gz" keeps just ".xml.gz" after it.
    const std::pair<const char*, const char*> cases[] = {
        {"a.xml.gz", "a (1).xml.gz"},
        {"google.com!x.org!17!18.xml", "google.com!x.org!17!18 (1).xml"},
        {"report", "report (1)"},
        {"a.b.c.xml.gz", "a.b.c (1).xml.gz"},
        {"report.2024.xml", "report (1).2024.xml"},
        {"a.xml.backup", "a.xml.backup (1)"},
        {"a.tar_gz", "a.tar_gz (1)"},
        {"a..gz", "a. (1).gz"},
        {".gz", ".gz (1)"},
        {".xml.gz", ".xml (1).gz"},
        {"a.", "a. (1)"},
    };
    for (const auto& [name, numbered] : cases) EXPECT_EQ(numbered_name(name, 1), numbered) << name;
    EXPECT_EQ(numbered_name("a.xml", 12), "a (12).xml");
}

}  // namespace
}  // namespace vardeko
