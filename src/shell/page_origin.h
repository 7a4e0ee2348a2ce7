#pragma once
// The page origin: the fixed address from which the embedded page files are served.

#include <optional>
#include <string>

#include "shell/embedded_files.h"
#include "shell/request.h"

namespace vardeko {

inline constexpr const char* kPageScheme = "app";
inline constexpr const char* kPageOrigin = "app://localhost";

bool is_page_origin_url(const std::string& url);

struct PageAnswer {
    std::string key;           // the table key that answered
    std::string content_type;  // without parameters
    Bytes body;
    bool utf8_text = false;    // a document, sent as UTF-8 text
};

// Answers an address of the page origin from the embedded files, falling back to "index.html".
std::optional<PageAnswer> answer_page_request(const EmbeddedFiles& files, const std::string& url);

// The type of a path by its extension; "text/html" for an unknown one.
std::string content_type_by_extension(const std::string& path);

// The type recognised from the content's first bytes, if any.
std::optional<std::string> sniff_content_type(const Bytes& content);

}  // namespace vardeko
