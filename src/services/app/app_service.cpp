/*
 * Answers app requests with the package's name and version, read through the host that setup must
 * set first, and the fixed shell version.
 */
#include "services/app/app_service.h"

#include "shell/host.h"

namespace vardeko {

AppService::AppService() : Service("app") {
    on("name", [this](Request&, const Reply& reply) { reply.ok(host_->context().package.name); });
    on("version", [this](Request&, const Reply& reply) { reply.ok(host_->context().package.version.text()); });
    on("shell_version", [](Request&, const Reply& reply) { reply.ok(kShellVersion); });
}

}  // namespace vardeko
