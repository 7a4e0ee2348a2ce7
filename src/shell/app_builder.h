#pragma once
// Records the services in their registration order; nothing is set up until the application runs.

#include <memory>
#include <vector>

#include "shell/service.h"

namespace vardeko {

class AppBuilder {
public:
    template <typename S, typename... Args>
    AppBuilder& service(Args&&... args) {
        services_.push_back(std::make_unique<S>(std::forward<Args>(args)...));
        return *this;
    }
    std::vector<std::unique_ptr<Service>> take_services() { return std::move(services_); }

private:
    std::vector<std::unique_ptr<Service>> services_;
};

}  // namespace vardeko
