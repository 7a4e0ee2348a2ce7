/*
 * Serves page-origin addresses from the embedded files. requested_path strips the query, fragment,
 * origin and trailing "/" and decodes escapes. answer_page_request then tries the path as a file,
 * as a ".html" file, as a folder index, and finally the root index. The type comes from sniffing
 * the first bytes, then from the extension, and HTML documents are made valid UTF-8 before being
 * returned.
 */
#include "shell/page_origin.h"

#include "shell/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace vardeko {

namespace {

// A prefix longer than the text yields the whole text from substr, which compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes "%XX" escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test i + 2 < size needs two characters after the "%", so a "%4" at the end is kept
        // literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2*16+15 = 47, which is "/".
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The path of an address of the origin, as the lookup wants it (no leading "/", "index.html" for the root).
std::string requested_path(const std::string& url) {
    std::string_view address(url);
    address = address.substr(0, address.find_first_of("?#"));
    // An address outside the origin yields an empty path, which becomes "index.html".
    std::string_view path = starts_with(address, kPageOrigin) ? address.substr(std::strlen(kPageOrigin)) : "";
    if (ends_with(path, "/")) path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    if (decoded.empty()) return "index.html";
    // Drops the leading "/": "/docs" becomes "docs".
    return decoded.substr(1);
}

// Compares byte for byte, and content too short for the offset plus the magic fails rather than
// reading past its end.
bool matches_at(const Bytes& content, std::size_t offset, std::string_view magic) {
    return content.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), content.begin() + static_cast<long>(offset),
                      [](char m, std::uint8_t c) { return static_cast<std::uint8_t>(m) == c; });
}

bool looks_like_html(const Bytes& content) {
    static constexpr std::array<std::string_view, 17> kOpenings = {
        "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
        "<A", "<STYLE", "<TITLE", "<B", "<BODY", "<BR", "<P", "<!--"};
    std::size_t start = 0;
    while (start < content.size() && std::strchr(" \t\r\n\f", content[start]) && content[start] != 0) ++start;
    for (auto opening : kOpenings) {
        // One byte beyond the opening must exist, for the terminator test below.
        if (content.size() < start + opening.size() + 1) continue;
        bool same = true;
        for (std::size_t i = 0; i < opening.size() && same; ++i)
            same = std::toupper(content[start + i]) == static_cast<unsigned char>(opening[i]);
        const auto next = content[start + opening.size()];
        // The next byte must be a space or ">", so "<BODY>" does not stop at "<B", and "<HTMLX"
        // matches nothing.
        if (same && (next == ' ' || next == '>')) return true;
    }
    return false;
}

}  // namespace

bool is_page_origin_url(const std::string& url) {
    std::string_view address(url);
    if (!starts_with(address, kPageOrigin)) return false;
    const auto rest = address.substr(std::strlen(kPageOrigin));
    return rest.empty() || std::strchr("/?#", rest.front());
}

std::string content_type_by_extension(const std::string& path) {
    static const std::array<std::pair<std::string_view, std::string_view>, 11> kTypes = {{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".ico", "image/vnd.microsoft.icon"},
        {".txt", "text/plain"},
        {".png", "image/png"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
        {".map", "application/json"},
    }};
    // The first suffix in table order wins, and an unknown extension falls back to "text/html".
    for (auto [extension, type] : kTypes)
        if (ends_with(path, extension)) return std::string(type);
    return "text/html";
}

std::optional<std::string> sniff_content_type(const Bytes& content) {
    struct Signature {
        std::size_t offset;
        std::string_view magic;
        std::string_view type;
    };
    using namespace std::string_view_literals;
    static const std::array<Signature, 12> kSignatures = {{
        {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
        {0, "\xff\xd8\xff"sv, "image/jpeg"},
        {0, "GIF8"sv, "image/gif"},
        {8, "WEBP"sv, "image/webp"},
        {0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
        {0, "OggS"sv, "audio/ogg"},
        {0, "PK\x03\x04"sv, "application/zip"},
        {0, "\x1f\x8b"sv, "application/gzip"},
        {0, "%PDF"sv, "application/pdf"},
        {0, "wOF2"sv, "font/woff2"},
        {0, "\x7f" "ELF"sv, "application/x-executable"},
        {0, "\x00" "asm"sv, "application/wasm"},
    }};
    // Binary signatures are checked before the HTML test, and XML and shell scripts only after it.
    for (const auto& s : kSignatures)
        if (matches_at(content, s.offset, s.magic)) return std::string(s.type);
    if (looks_like_html(content)) return "text/html";
    if (matches_at(content, 0, "<?xml")) return "text/xml";
    if (matches_at(content, 0, "#!/")) return "text/x-shellscript";
    return std::nullopt;
}

std::optional<PageAnswer> answer_page_request(const EmbeddedFiles& files, const std::string& url) {
    const std::string path = requested_path(url);
    // For "docs" the keys are "/docs", "/docs.html", "/docs/index.html", then "/index.html".
    for (const std::string& key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                   std::string("/index.html")}) {
        auto body = files.get(key);
        if (!body) continue;
        std::string type;
        // An SVG beginning "<?xml" would sniff as text/xml, so SVG always takes its extension
        // type.
        if (ends_with(path, ".svg")) {
            type = content_type_by_extension(path);
        } else {
            auto sniffed = sniff_content_type(*body);
            type = sniffed && *sniffed != "text/plain" ? *sniffed : content_type_by_extension(path);
        }
        // Whether it is a document depends on the key that answered. For "logo.png" missing,
        // "/index.html" answers, so its sniffed HTML is sent as text/html and converted to UTF-8.
        const bool document = ends_with(key, ".html");
        if (document) *body = to_valid_utf8(*body);
        return PageAnswer{key, type, std::move(*body), document};
    }
    return std::nullopt;
}

}  // namespace vardeko
