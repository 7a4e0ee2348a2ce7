/*
 * Writes a JSON value as the store file's text by recursing through append_value, which passes
 * objects and arrays to append_container for brackets, commas and indentation. Floating-point
 * numbers go through to_chars. nested_deeper_than walks a value with an explicit stack, so callers
 * can reject values too deep for that recursion before formatting.
 */
#include "services/store/store_format.h"

#include <charconv>
#include <utility>
#include <vector>

namespace vardeko {

namespace {

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

// nlohmann's own form may keep more digits or add ".0"; the shortest round-trip form never does.
void append_float(std::string& out, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_value(std::string& out, const Json& value, int level);

template <typename Items, typename AppendItem>
void append_container(std::string& out, Items&& items, char open, char close, int level, AppendItem append_item) {
    out += open;
    if (items.begin() == items.end()) {
        out += close;
        return;
    }
    bool first = true;
    for (const auto& item : items) {
        out += first ? "\n" : ",\n";
        first = false;
        indent(out, level + 1);
        append_item(item);
    }
    out += '\n';
    indent(out, level);
    out += close;
}

void append_value(std::string& out, const Json& value, int level) {
    switch (value.type()) {
        case Json::value_t::object:
            // The object's own map already keeps its members in byte order of their names.
            append_container(out, value.items(), '{', '}', level, [&](const auto& member) {
                // Dumping the key as a JSON string gives it the same escapes as text values.
                out += Json(member.key()).dump();
                out += ": ";
                append_value(out, member.value(), level + 1);
            });
            break;
        case Json::value_t::array:
            append_container(out, value, '[', ']', level,
                             [&](const Json& element) { append_value(out, element, level + 1); });
            break;
        case Json::value_t::number_float:
            append_float(out, value.get<double>());
            break;
        default:
            // Text with JSON's escapes and non-ASCII as is, integers, booleans, null.
            out += value.dump();
    }
}

}  // namespace

bool nested_deeper_than(const Json& value, std::size_t limit) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [next, depth] = pending.back();
        pending.pop_back();
        if (!next->is_structured()) continue;
        // Plain values are skipped before this check, so only objects and arrays count. With limit
        // 1, {"a":[]} puts the array at depth 2 and returns true, while {"a":1} returns false.
        if (depth > limit) return true;
        for (const Json& element : *next) pending.emplace_back(&element, depth + 1);
    }
    return false;
}

std::string format_store(const Json& entries) {
    std::string out;
    append_value(out, entries, 0);
    return out;
}

}  // namespace vardeko
