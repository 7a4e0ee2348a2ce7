#include "platform/numbered_name.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vardeko {

namespace {

constexpr int kMaxSuffixes = 2;
constexpr std::size_t kMaxSuffixLength = 4;

bool is_suffix_text(std::string_view text) {
    return !text.empty() && text.size() <= kMaxSuffixLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Where the suffixes begin; the name's length when it has none.
std::size_t suffix_start(std::string_view name) {
    std::size_t start = name.size();
    for (int taken = 0; taken < kMaxSuffixes && start > 0; ++taken) {
        const std::size_t dot = name.rfind('.', start - 1);
        // A dot at the very start would leave no stem.
        if (dot == std::string_view::npos || dot == 0 || !is_suffix_text(name.substr(dot + 1, start - dot - 1))) break;
        start = dot;
    }
    return start;
}

}  // namespace

std::string numbered_name(const std::string& name, int number) {
    const std::size_t start = suffix_start(name);
    return name.substr(0, start) + " (" + std::to_string(number) + ")" + name.substr(start);
}

}  // namespace vardeko
