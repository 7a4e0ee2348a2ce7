/*
 * Ids come from one counter under a mutex, and each id maps to its close callback until close
 * removes it. resource_id_arg checks a request's "rid" before it is used as a key.
 */
#include "shell/resource_table.h"

#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace vardeko {

std::string invalid_resource_text(ResourceId id) { return fmt::format("The resource id {} is invalid.", id); }

ResourceId resource_id_arg(const Json& args) {
    const Json rid = args.is_object() ? args.value("rid", Json()) : Json();
    // JSON parsers keep small whole numbers as signed integers.
    if (!rid.is_number_integer() || rid.get<std::int64_t>() < 0 ||
        rid.get<std::int64_t>() > std::int64_t{std::numeric_limits<ResourceId>::max()})
        throw std::runtime_error("missing or invalid argument `rid`");
    return rid.get<ResourceId>();
}

ResourceId ResourceTable::add(Close close) {
    std::lock_guard guard(lock_);
    const ResourceId id = next_id_++;
    held_.emplace(id, std::move(close));
    return id;
}

bool ResourceTable::close(ResourceId id) {
    Close close;
    {
        std::lock_guard guard(lock_);
        auto it = held_.find(id);
        if (it == held_.end()) return false;
        close = std::move(it->second);
        held_.erase(it);
    }
    // The callback runs after the lock is released, so a close that adds or closes another
    // resource does not block on lock_.
    close(id);
    return true;
}

}  // namespace vardeko
