/*
 * Keeps the one window "main" as plain state behind a mutex: every getter and setter checks, under
 * the lock, that the window is still open and that the label is "main", and otherwise does nothing
 * or answers empty. The geometry setters all go through change(), which applies a small edit to
 * geometry_ while holding the lock. request_close asks the attached host first, and only then
 * marks the window closed and calls the closed listener, so attach must come before any close
 * request.
 */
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

// The lock is not held while the host decides or while on_closed_ runs, so either may call back
// into this object without deadlocking on the non-recursive mutex.
bool HeadlessWindows::request_close(const std::string& label) {
    {
        std::lock_guard guard(lock_);
        if (!open_ || label != "main") return false;
    }
    // A host that refuses the close leaves the window open, yet the request still counts as
    // handled and returns true.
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
    return geometry_;
}

template <typename Change>
void HeadlessWindows::change(const std::string& label, Change change) {
    std::lock_guard guard(lock_);
    // A closed window or another label drops the edit silently.
    if (open_ && label == "main") change(geometry_);
}

void HeadlessWindows::set_decorated(const std::string& label, bool decorated) {
    change(label, [&](WindowGeometry& g) { g.decorated = decorated; });
}

void HeadlessWindows::set_size(const std::string& label, std::uint32_t width, std::uint32_t height) {
    change(label, [&](WindowGeometry& g) { g.width = width, g.height = height; });
}

void HeadlessWindows::set_position(const std::string& label, std::int32_t x, std::int32_t y) {
    change(label, [&](WindowGeometry& g) { g.x = x, g.y = y; });
}

void HeadlessWindows::maximize(const std::string& label) {
    change(label, [](WindowGeometry& g) { g.maximized = true; });
}

void HeadlessWindows::set_fullscreen(const std::string& label, bool fullscreen) {
    change(label, [&](WindowGeometry& g) { g.fullscreen = fullscreen; });
}

void HeadlessWindows::show(const std::string& label) {
    change(label, [](WindowGeometry& g) { g.visible = true; });
}

}  // namespace vardeko::headless
