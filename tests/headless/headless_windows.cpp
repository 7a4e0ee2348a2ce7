#include "headless/headless_windows.h"

#include "shell/host.h"

namespace vardeko::headless {

std::vector<std::string> HeadlessWindows::labels() const {
    std::lock_guard guard(lock_);
    if (!open_) return {};
    return {"main"};
}

std::optional<std::string> HeadlessWindows::title(const std::string& label) const {
    std::lock_guard guard(lock_);
    if (!open_ || label != "main") return std::nullopt;
    return title_;
}

bool HeadlessWindows::set_title(const std::string& label, const std::string& title) {
    std::lock_guard guard(lock_);
    if (!open_ || label != "main") return false;
    title_ = title;
    return true;
}

bool HeadlessWindows::request_close(const std::string& label) {
    {
        std::lock_guard guard(lock_);
        if (!open_ || label != "main") return false;
    }
    if (!host_->close_requested(label)) return true;
    {
        std::lock_guard guard(lock_);
        open_ = false;
    }
    if (on_closed_) on_closed_(label);
    return true;
}

std::optional<WindowGeometry> HeadlessWindows::geometry(const std::string& label) const {
    std::lock_guard guard(lock_);
    if (!open_ || label != "main") return std::nullopt;
    return WindowGeometry{800, 600, 0, 0, 0, 0, false, true, true, false};
}

}  // namespace vardeko::headless
