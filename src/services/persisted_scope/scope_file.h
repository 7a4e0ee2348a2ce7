#pragma once
// The layout of the scope file ".persisted-scope": the run-time grants, kept across runs.
//
// Little-endian throughout, no header: the count of allowed paths (u64), each path as its byte
// length (u64) and its bytes; then the denied paths the same way. Bytes after them are ignored.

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

// Older scope files may hold paths in an escaped pattern form ("[[]" for "[" and the like): turns
// them back into plain characters.
std::string repair_scope_entry(std::string entry);

}  // namespace vardeko
