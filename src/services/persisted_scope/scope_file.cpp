/*
 * Writes and reads the scope file's two path lists. encode_scope puts the allowed list and then
 * the denied list, each as a count followed by length-prefixed entries. decode_scope reads them
 * back in the same order through Reader, which gives nothing rather than read past the end.
 */
#include "services/persisted_scope/scope_file.h"

#include <cstdint>
#include <utility>

namespace vardeko {

namespace {

// The lowest byte comes first, so 1 is written as 01 followed by seven zero bytes.
void put_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void put_list(std::string& out, const std::vector<std::string>& list) {
    put_u64(out, list.size());
    for (const auto& entry : list) {
        put_u64(out, entry.size());
        out += entry;
    }
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::vector<std::string>> list() {
        const auto count = u64();
        // Every entry takes at least its length field, which bounds a damaged count.
        if (!count || *count > left() / 8) return std::nullopt;
        std::vector<std::string> entries;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const auto length = u64();
            // A length beyond the remaining bytes fails the whole list rather than yielding a
            // shorter entry.
            if (!length || *length > left()) return std::nullopt;
            entries.emplace_back(bytes_.substr(at_, *length));
            at_ += *length;
        }
        return entries;
    }

private:
    std::size_t left() const { return bytes_.size() - at_; }

    std::optional<std::uint64_t> u64() {
        if (left() < 8) return std::nullopt;
        std::uint64_t value = 0;
        // Each char goes through unsigned char first, so a byte of 0x80 or more is not
        // sign-extended into the upper bits.
        for (int i = 0; i < 8; ++i) value |= std::uint64_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 8;
        return value;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encode_scope(const PersistedScope& scope) {
    std::string out;
    put_list(out, scope.allowed);
    put_list(out, scope.denied);
    return out;
}

std::optional<PersistedScope> decode_scope(std::string_view bytes) {
    Reader reader(bytes);
    auto allowed = reader.list();
    if (!allowed) return std::nullopt;
    auto denied = reader.list();
    if (!denied) return std::nullopt;
    return PersistedScope{std::move(*allowed), std::move(*denied)};
}

}  // namespace vardeko
