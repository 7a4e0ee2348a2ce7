#pragma once
// Opens links that ask for a new window in the desktop's default handler instead of the web view.

#include <string>

#include "shell/service.h"

namespace vardeko {

// Only mail, telephone and web addresses are handed to the desktop.
bool is_openable_link(const std::string& url);

class OpenerService final : public Service {
public:
    OpenerService();
    void setup(Host& host) override;
};

}  // namespace vardeko
