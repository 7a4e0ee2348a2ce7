#pragma once
// What the services may do with the program's windows, whatever toolkit shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardeko {

// A window's geometry and state, in physical pixels.
struct WindowGeometry {
    std::uint32_t width = 0, height = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t prev_x = 0, prev_y = 0;  // position to restore from the maximised state
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

// The part of a monitor that windows may take (without panels and docks), in physical pixels.
struct MonitorArea {
    std::int32_t x, y;
    std::uint32_t width, height;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    virtual std::vector<std::string> labels() const = 0;
    virtual std::optional<std::string> title(const std::string& label) const = 0;
    virtual bool set_title(const std::string& label, const std::string& title) = 0;
    // Asks the window to close, as the user's close button does.
    virtual bool request_close(const std::string& label) = 0;
    // Brings the first window forward, when it is visible and not minimised.
    virtual void focus_first_window() = 0;

    virtual std::optional<WindowGeometry> geometry(const std::string& label) const = 0;
    // The work area of each connected monitor.
    virtual std::vector<MonitorArea> monitors() const = 0;
    // Each step of restoring a saved geometry.
    virtual void set_decorated(const std::string& label, bool decorated) = 0;
    virtual void set_size(const std::string& label, std::uint32_t width, std::uint32_t height) = 0;
    virtual void set_position(const std::string& label, std::int32_t x, std::int32_t y) = 0;
    virtual void maximize(const std::string& label) = 0;
    virtual void set_fullscreen(const std::string& label, bool fullscreen) = 0;
    virtual void show(const std::string& label) = 0;
};

}  // namespace vardeko
