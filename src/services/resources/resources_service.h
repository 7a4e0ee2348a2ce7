#pragma once
// Releases what the host holds for the page, whichever service made it.

#include "shell/service.h"

namespace vardeko {

class ResourcesService final : public Service {
public:
    ResourcesService();
    void setup(Host& host) override { host_ = &host; }

private:
    Host* host_ = nullptr;
};

}  // namespace vardeko
