#include <gtest/gtest.h>

#include <string>

#include "services/opener/opener_service.h"

namespace vardeko {
namespace {

TEST(Opener, HandsOnlyMailTelephoneAndWebAddressesToTheDesktop) {
    struct Case {
        std::string url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.com/", true}, {"http://a.b", true},  {"mailto:x@example.com", true},
        {"tel:123", true},              {"https://", false},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"ftp://x.y", false},  {"https:///x", false},
        {"tel:1", false},               {"tel:1\n2", false},
        // A page decides how long the address of its link is.
        {"https://example.com/?q=" + std::string(1 << 20, 'a'), true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.url), c.openable) << c.url.substr(0, 40);
}

}  // namespace
}  // namespace vardeko
