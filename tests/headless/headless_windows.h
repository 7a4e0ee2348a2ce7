#pragma once
// The windows of the headless host: one window "main" that exists only as its state.

#include <functional>
#include <mutex>

#include "shell/window_backend.h"

namespace vardeko::headless {

class HeadlessWindows final : public WindowBackend {
public:
    // Called when the window really closes.
    explicit HeadlessWindows(std::function<void(const std::string&)> on_close) : on_close_(std::move(on_close)) {}

    std::vector<std::string> labels() const override;
    std::optional<std::string> title(const std::string& label) const override;
    bool set_title(const std::string& label, const std::string& title) override;
    bool request_close(const std::string& label) override;
    void focus_first_window() override {}
    std::optional<WindowGeometry> geometry(const std::string& label) const override;
    std::vector<MonitorArea> monitors() const override { return {{0, 0, 1920, 1080}}; }
    void set_decorated(const std::string&, bool) override {}
    void set_size(const std::string&, std::uint32_t, std::uint32_t) override {}
    void set_position(const std::string&, std::int32_t, std::int32_t) override {}
    void maximize(const std::string&) override {}
    void set_fullscreen(const std::string&, bool) override {}
    void show(const std::string&) override {}

private:
    mutable std::mutex lock_;
    bool open_ = true;
    std::string title_ = "vardeko";
    std::function<void(const std::string&)> on_close_;
};

}  // namespace vardeko::headless
