#pragma once
// The layout of the scope file ".persisted-scope": the run-time grants, kept across runs.
//
// Little-endian throughout, no header: the count of allowed paths (u64), each path as its byte
// length (u64) and its bytes; then the denied paths the same way. Bytes after them are ignored.
// Paths are stored plain, exactly as granted: "[", "]", "?" and "*" in a name stand for themselves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardeko {

struct PersistedScope {
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
};

std::string encode_scope(const PersistedScope& scope);
// Nothing when the bytes end before both lists are complete.
std::optional<PersistedScope> decode_scope(std::string_view bytes);

}  // namespace vardeko
