#pragma once
// The page's own window: its title, and closing it under the page's close handling.

#include "shell/service.h"

namespace vardeko {

class WindowService final : public Service {
public:
    WindowService();
    void setup(Host& host) override { host_ = &host; }

private:
    Host* host_ = nullptr;
};

}  // namespace vardeko
