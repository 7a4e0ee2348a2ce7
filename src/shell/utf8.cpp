#include "shell/utf8.h"

#include <glib.h>

namespace vardeko {

bool is_valid_utf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

Bytes to_valid_utf8(const Bytes& bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (is_valid_utf8(text)) return bytes;
    const std::string valid = to_valid_utf8(text);
    return Bytes(valid.begin(), valid.end());
}

}  // namespace vardeko
