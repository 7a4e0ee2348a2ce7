#pragma once
// The page's registrations for host events, and events the page sends itself.

#include "shell/service.h"

namespace vardeko {

class EventService final : public Service {
public:
    EventService();
    void setup(Host& host) override { host_ = &host; }

private:
    Host* host_ = nullptr;
};

}  // namespace vardeko
