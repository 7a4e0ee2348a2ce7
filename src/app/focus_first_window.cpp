#include "app/focus_first_window.h"

#include "shell/logging.h"

namespace vardeko {

void focus_first_window(Host& host, const std::vector<std::string>& /*arguments*/,
                        const std::string& /*working_folder*/) {
    // Before the window exists at start, or after it has closed at exit.
    if (host.windows().labels().empty()) {
        log_at(LogLevel::Warn, "vardeko::single_instance", "Sorry, no window found.");
        return;
    }
    host.windows().focus_first_window();
}

}  // namespace vardeko
