#include <gtest/gtest.h>

#include "services/opener/opener_service.h"

namespace vardeko {
namespace {

TEST(Opener, HandsOnlyMailTelephoneAndWebAddressesToTheDesktop) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.com/", true}, {"http://a.b", true},  {"mailto:x@example.com", true},
        {"tel:123", true},              {"https://", false},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"ftp://x.y", false},  {"https:///x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.url), c.openable) << c.url;
}

}  // namespace
}  // namespace vardeko
