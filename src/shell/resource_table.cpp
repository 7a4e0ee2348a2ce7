#include "shell/resource_table.h"

#include <fmt/format.h>

namespace vardeko {

std::string invalid_resource_text(ResourceId id) { return fmt::format("The resource id {} is invalid.", id); }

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
    close(id);
    return true;
}

}  // namespace vardeko
