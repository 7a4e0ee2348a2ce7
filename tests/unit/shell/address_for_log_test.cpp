#include <gtest/gtest.h>

#include "shell/address_for_log.h"

namespace vardeko {
namespace {

TEST(AddressForLog, KeepsSchemeAndHostOnly) {
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"https://collector.example/?k=c2VjcmV0", "https://collector.example"},
        {"HTTPS://collector.example:8443/path#frag", "https://collector.example"},
        {"https://user:secret@collector.example/", "https://collector.example"},
        {"mailto:secret@collector.example?body=key", "mailto:"},
        {"data:text/plain,secret", "data:"},
        {"file:///home/user/.ssh/id_ed25519", "file:"},
        {"https://collector.example/a b\nc", "https://collector.example"},
        {"https://[::1]:8080/", "https://::1"},
        // A host that would not read as one line.
        {"https://collector%0a.example/", "https:"},
        {"https://collector%20x.example/", "https:"},
        {"https:// /", "https:"},
        {"no scheme at all", "(no scheme)"},
        {"", "(no scheme)"},
    };
    for (const auto& c : cases) EXPECT_EQ(address_for_log(c.url), c.logged) << c.url;
}

}  // namespace
}  // namespace vardeko
