/*
 * Tests the embedded page files and how page addresses are answered from them. compiled_page_files
 * gives the built-in table, and answer_page_request maps a full address to a key, a body and a
 * content type. Any address without a file falls back to the document. A hand-made table shows
 * that a stream that does not unpack counts as absent, and the sniffing and extension rules are
 * checked on their own.
 */
#include <gtest/gtest.h>

#include "shell/page_origin.h"

namespace vardeko {
namespace {

TEST(PageOrigin, ServesTheFourPageFilesWithTheirTypes) {
    const EmbeddedFiles& files = compiled_page_files();
    // Exactly four files: the document, one script, one style sheet and one icon. Asset names
    // carry a part between the fixed prefix and suffix, so keys are found by prefix and suffix.
    ASSERT_EQ(files.keys().size(), 4u);
    struct Case {
        std::string key_prefix, suffix, type;
    };
    const Case cases[] = {{"/index.html", "", "text/html"},
                          {"/assets/index-", ".js", "text/javascript"},
                          {"/assets/index-", ".css", "text/css"},
                          {"/assets/icon-", ".svg", "image/svg+xml"}};
    for (const auto& c : cases) {
        std::string key;
        for (const auto& k : files.keys())
            if (k.rfind(c.key_prefix, 0) == 0 && k.size() >= c.suffix.size() &&
                k.compare(k.size() - c.suffix.size(), c.suffix.size(), c.suffix) == 0)
                key = k;
        ASSERT_FALSE(key.empty()) << c.key_prefix << c.suffix;
        // The query part is appended to show it plays no part in finding the key.
        auto answer = answer_page_request(files, std::string(kPageOrigin) + key + "?0_1_0");
        ASSERT_TRUE(answer) << key;
        EXPECT_EQ(answer->key, key);
        EXPECT_EQ(answer->content_type, c.type) << key;
        EXPECT_EQ(answer->body, files.get(key).value());
    }
}

TEST(PageOrigin, FallsBackToTheDocumentForAddressesWithoutAFile) {
    const EmbeddedFiles& files = compiled_page_files();
    for (const char* path : {"/", "", "/config", "/config/", "/assets/x.js", "/index", "/%69ndex.html#top"}) {
        auto answer = answer_page_request(files, std::string(kPageOrigin) + path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->key, "/index.html") << path;
        EXPECT_EQ(answer->content_type, "text/html") << path;
    }
    // Even an address from another origin is answered, and with the document.
    EXPECT_EQ(answer_page_request(files, "https://elsewhere/assets/x.js")->key, "/index.html");
}

TEST(PageOrigin, TheDocumentNamesTheScriptWhoseDigestIsRecorded) {
    const EmbeddedFiles& files = compiled_page_files();
    const auto digests = files.script_digests("/index.html");
    ASSERT_EQ(digests.size(), 1u);
    // The digest is in source-expression form: 8 characters of "'sha256-", 44 base64 characters
    // for a 32-byte digest and the closing quote make 53.
    EXPECT_EQ(digests[0].size(), 53u);
    EXPECT_EQ(digests[0].rfind("'sha256-", 0), 0u);
    const auto html = files.get("/index.html").value();
    const std::string text(html.begin(), html.end());
    EXPECT_NE(text.find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_EQ(text.find("Content-Security-Policy"), std::string::npos);
}

TEST(PageOrigin, ADamagedStreamCountsAsMissing) {
    static const std::uint8_t kGarbage[] = {0x1b, 0xff, 0x00, 0x42, 0x13};
    static const std::uint8_t kDocument[] = {0x0b, 0x01, 0x80, 0x3c, 0x70, 0x3e, 0x03};  // "<p>" as a Brotli stream
    const EmbeddedFile table[] = {{"/app.js", kGarbage, sizeof kGarbage}, {"/index.html", kDocument, sizeof kDocument}};
    const EmbeddedFiles files(table, 2, {});
    // get yields nothing for an entry whose stream cannot be unpacked, so a request for it gets
    // the document instead.
    EXPECT_FALSE(files.get("/app.js"));
    auto answer = answer_page_request(files, std::string(kPageOrigin) + "/app.js");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->key, "/index.html");
}

TEST(PageOrigin, SniffsTheContentBeforeTheExtension) {
    struct Case {
        std::string content;
        std::optional<std::string> type;
    };
    // "<p>" counts as markup but "<pre>" does not, and style sheet text gets no sniffed type, so
    // the extension decides.
    const Case cases[] = {{"  \n<!DOCTYPE html>", "text/html"},
                          {"<p>x", "text/html"},
                          {"<pre>", std::nullopt},
                          {"\x89PNG\r\n\x1a\n....", "image/png"},
                          {"<?xml version=\"1.0\"?>", "text/xml"},
                          {"body { }", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(sniff_content_type(Bytes(c.content.begin(), c.content.end())), c.type) << c.content;
    EXPECT_EQ(content_type_by_extension("a/b.ico"), "image/vnd.microsoft.icon");
    // A name without an extension is served as a document.
    EXPECT_EQ(content_type_by_extension("config"), "text/html");
}

}  // namespace
}  // namespace vardeko
