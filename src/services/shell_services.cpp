/*
 * Registers the shell's five services on one builder in a single chain, with each service<T>()
 * call's result taking the next.
 */
#include "services/shell_services.h"

#include "services/app/app_service.h"
#include "services/event/event_service.h"
#include "services/path/path_service.h"
#include "services/resources/resources_service.h"
#include "services/window/window_service.h"

namespace vardeko {

void add_shell_services(AppBuilder& builder) {
    builder.service<AppService>()
        .service<PathService>()
        .service<EventService>()
        .service<WindowService>()
        .service<ResourcesService>();
}

}  // namespace vardeko
