#pragma once
// The shell's own services: application identity, paths, events and the page's window.

#include "shell/app_builder.h"

namespace vardeko {

void add_shell_services(AppBuilder& builder);

}  // namespace vardeko
