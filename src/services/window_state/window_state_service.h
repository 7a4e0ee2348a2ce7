#pragma once
// Keeps each window's size, position and state in ".window-state.json" between runs.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "shell/request.h"
#include "shell/service.h"
#include "shell/window_backend.h"

namespace vardeko {

inline constexpr const char* kWindowStateFile = ".window-state.json";

// The file's form of the states, by window label; nothing when the text is not that form.
std::optional<std::map<std::string, WindowGeometry>> parse_window_states(const std::string& text);
std::string format_window_states(const std::map<std::string, WindowGeometry>& states);
bool is_default_state(const WindowGeometry& state);
bool meets_a_monitor(const WindowGeometry& state, const std::vector<MonitorArea>& monitors);
// A saved state made to fit the work areas as they are now (a state saved on a larger screen, or
// written by hand): no side longer than the work area of the monitor that the window meets most (the
// first one when it meets none), and, when it meets one, its positions moved so that the window lies
// inside that work area. A side of 0 stays 0: such a state gives no size.
WindowGeometry fit_to_work_areas(WindowGeometry state, const std::vector<MonitorArea>& work_areas);

class WindowStateService final : public Service {
public:
    WindowStateService();

    void setup(Host& host) override;
    void exit() override;
    void window_created(const std::string& label) override;
    void window_destroying(const std::string& label) override;

private:
    void restore(const std::string& label);
    void remember(const std::string& label);
    void save();

    Host* host_ = nullptr;
    std::optional<std::filesystem::path> file_;
    std::mutex lock_;
    std::map<std::string, WindowGeometry> states_;
};

}  // namespace vardeko
