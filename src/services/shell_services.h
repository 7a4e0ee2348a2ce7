#pragma once
// The shell's own services: application identity, paths, events, the page's window and the release of
// what the host holds for the page.

#include "shell/app_builder.h"

namespace vardeko {

void add_shell_services(AppBuilder& builder);

}  // namespace vardeko
