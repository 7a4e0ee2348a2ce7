#pragma once
// The windows of the headless host: one window "main" that exists only as its state. A close
// request, the page's or one standing for the person's, goes through the host's close handling.

#include <atomic>
#include <functional>
#include <mutex>

#include "shell/window_backend.h"

namespace vardeko {
class Host;
}

namespace vardeko::headless {

class HeadlessWindows final : public WindowBackend {
public:
    // Called when the window really closes.
    explicit HeadlessWindows(std::function<void(const std::string&)> on_closed = nullptr)
        : on_closed_(std::move(on_closed)) {}
    // The host whose close handling decides on close requests; set before the first one.
    void attach(Host& host) { host_ = &host; }

    std::vector<std::string> labels() const override;
    std::optional<std::string> title(const std::string& label) const override;
    bool set_title(const std::string& label, const std::string& title) override;
    bool request_close(const std::string& label) override;
    void focus_first_window() override { ++focus_requests_; }
    std::optional<WindowGeometry> geometry(const std::string& label) const override;
    std::vector<MonitorArea> monitors() const override { return {{0, 0, 1920, 1080}}; }
    void set_decorated(const std::string& label, bool decorated) override;
    void set_size(const std::string& label, std::uint32_t width, std::uint32_t height) override;
    void set_position(const std::string& label, std::int32_t x, std::int32_t y) override;
    void maximize(const std::string& label) override;
    void set_fullscreen(const std::string& label, bool fullscreen) override;
    void show(const std::string& label) override;

    // How often the window was asked to come forward.
    int focus_requests() const { return focus_requests_; }

private:
    // Changes the open window "main"'s state under the lock.
    template <typename Change>
    void change(const std::string& label, Change change);

    mutable std::mutex lock_;
    bool open_ = true;
    std::string title_ = "vardeko";
    // What a real window would report after the same requests; it starts with the configured size.
    WindowGeometry geometry_{800, 600, 0, 0, 0, 0, false, true, true, false};
    Host* host_ = nullptr;
    std::function<void(const std::string&)> on_closed_;
    std::atomic<int> focus_requests_ = 0;
};

}  // namespace vardeko::headless
