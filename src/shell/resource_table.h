#pragma once
// What the host holds for the page under an id that the page sends back (an open settings store, say).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "shell/request.h"

namespace vardeko {

using ResourceId = std::uint32_t;

// The failure of a request whose id names nothing held.
std::string invalid_resource_text(ResourceId id);

// The request's "rid"; anything but a whole number in the id range fails rather than naming
// another resource by wrapping around.
ResourceId resource_id_arg(const Json& args);

// One id space for every service, so that a single release request serves them all.
class ResourceTable {
public:
    using Close = std::function<void(ResourceId)>;

    // A new id; `close` runs once, with the id, when the page releases it.
    ResourceId add(Close close);
    // Forgets the id and runs its close; false when it names nothing held.
    bool close(ResourceId id);

private:
    std::mutex lock_;
    std::map<ResourceId, Close> held_;
    ResourceId next_id_ = 1;
};

}  // namespace vardeko
