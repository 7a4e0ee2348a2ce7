/*
 * Answers resources|close: the host's resource table releases the id, and an id it does not hold
 * fails with the invalid-resource text.
 */
#include "services/resources/resources_service.h"

#include "shell/host.h"

namespace vardeko {

ResourcesService::ResourcesService() : Service("resources") {
    on("close", [this](Request& request, const Reply& reply) {
        const auto id = resource_id_arg(request.args);
        if (host_->resources().close(id)) {
            reply.ok();
        } else {
            reply.fail(invalid_resource_text(id));
        }
    });
}

}  // namespace vardeko
