#pragma once
// Opens a link that the person clicked, to a mail, telephone or web address, in the desktop's
// default handler instead of the web view. The page's scripts cannot ask for it: no request of the
// channel opens an address, and a click they make up is not the person's.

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
