#include "shell/address_for_log.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vardeko {

namespace {

// GLib decodes a host whatever it is asked: "%0a" in it would put a line break into the log.
bool is_plain_host(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':';
    });
}

}  // namespace

std::string address_for_log(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());
    if (scheme == nullptr) return "(no scheme)";
    g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    const std::string host = uri != nullptr && g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
    return std::string(scheme) + (is_plain_host(host) ? "://" + host : ":");
}

}  // namespace vardeko
