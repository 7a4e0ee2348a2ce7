/*
 * Validates and repairs UTF-8 with GLib while keeping NUL bytes. The text is split at each NUL and
 * each piece goes to GLib on its own. The repair rejoins the pieces with their NULs in place, so
 * "a\0b" keeps its length of 3.
 */
#include "shell/utf8.h"

#include <glib.h>

namespace vardeko {

// GLib rejects U+0000, which is valid UTF-8: check the pieces between NUL bytes.
bool is_valid_utf8(std::string_view text) {
    for (;;) {
        const auto nul = text.find('\0');
        const auto piece = text.substr(0, nul);
        if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
        if (nul == std::string_view::npos) return true;
        text.remove_prefix(nul + 1);
    }
}

std::string to_valid_utf8(std::string_view text) {
    // Valid input is copied unchanged, with no GLib allocation per piece.
    if (is_valid_utf8(text)) return std::string(text);
    std::string result;
    for (;;) {
        const auto nul = text.find('\0');
        const auto piece = text.substr(0, nul);
        gchar* valid = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
        // The returned copy ends at GLib's terminator, and since the piece holds no NUL, appending
        // it as a C string takes all of it.
        result += valid;
        g_free(valid);
        if (nul == std::string_view::npos) return result;
        result.push_back('\0');
        text.remove_prefix(nul + 1);
    }
}

Bytes to_valid_utf8(const Bytes& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Valid bytes are returned as given, without a round trip through a string.
    if (is_valid_utf8(text)) return bytes;
    const std::string valid = to_valid_utf8(text);
    return Bytes(valid.begin(), valid.end());
}

}  // namespace vardeko
