#pragma once
// The application's name and version, and the shell's own version.

#include "shell/service.h"

namespace vardeko {

inline constexpr const char* kShellVersion = "1.0.0";

class AppService final : public Service {
public:
    AppService();
    void setup(Host& host) override { host_ = &host; }

private:
    Host* host_ = nullptr;
};

}  // namespace vardeko
