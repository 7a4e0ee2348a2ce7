/*
 * Keeps each window's geometry by label in memory, loading it from a JSON file in the app config
 * folder at setup and writing it back at exit or on request. Creating a window restores its saved
 * state, clipped and moved to fit the work area it overlaps most. Destroying a window and exit
 * record the host's current geometry. states_ is guarded by lock_, and save writes the file whole
 * through replace_file.
 */
#include "services/window_state/window_state_service.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <sstream>

#include "platform/os_error.h"
#include "platform/whole_file.h"
#include "shell/host.h"
#include "shell/logging.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "vardeko::window_state";

// Field order of the file, which nlohmann's sorted objects would not keep.
using OrderedJson = nlohmann::ordered_json;

OrderedJson to_file_form(const WindowGeometry& s) {
    return OrderedJson{{"width", s.width},     {"height", s.height},   {"x", s.x},
                       {"y", s.y},             {"prev_x", s.prev_x},   {"prev_y", s.prev_y},
                       {"maximized", s.maximized}, {"visible", s.visible}, {"decorated", s.decorated},
                       {"fullscreen", s.fullscreen}};
}

// nlohmann converts numbers silently; a value outside the field's type makes the file malformed.
template <typename Int>
Int integer_field(const Json& j, const char* name) {
    const Json& value = j.at(name);
    // Only JSON integers are accepted. The value is read as 64 bits and checked against Int's
    // range, so a width of -1 or an x beyond 32 bits throws instead of wrapping.
    if (!value.is_number_integer()) throw std::out_of_range(name);
    const auto wide = value.get<std::int64_t>();
    if (wide < std::numeric_limits<Int>::min() || wide > std::numeric_limits<Int>::max()) throw std::out_of_range(name);
    return static_cast<Int>(wide);
}

// A missing field or a wrong type throws, from at() and get<bool>() as well as from integer_field,
// and parse_window_states turns that into no states at all.
WindowGeometry from_file_form(const Json& j) {
    WindowGeometry s;
    s.width = integer_field<std::uint32_t>(j, "width");
    s.height = integer_field<std::uint32_t>(j, "height");
    s.x = integer_field<std::int32_t>(j, "x");
    s.y = integer_field<std::int32_t>(j, "y");
    s.prev_x = integer_field<std::int32_t>(j, "prev_x");
    s.prev_y = integer_field<std::int32_t>(j, "prev_y");
    s.maximized = j.at("maximized").get<bool>();
    s.visible = j.at("visible").get<bool>();
    s.decorated = j.at("decorated").get<bool>();
    s.fullscreen = j.at("fullscreen").get<bool>();
    return s;
}

std::int64_t shared_length(std::int64_t start, std::int64_t length, std::int64_t other_start, std::int64_t other_length) {
    // Overlap of two spans, never negative. Spans 0+100 and 50+100 share min(100,150) - max(0,50)
    // = 50, and spans that do not meet give 0.
    return std::max<std::int64_t>(0, std::min(start + length, other_start + other_length) - std::max(start, other_start));
}

std::int64_t shared_area(const WindowGeometry& s, const MonitorArea& m) {
    return shared_length(s.x, s.width, m.x, m.width) * shared_length(s.y, s.height, m.y, m.height);
}

// The start that puts a span of `length` inside the extent, as near to `start` as it can be.
std::int32_t moved_inside(std::int32_t start, std::uint32_t length, std::int32_t extent_start, std::uint32_t extent) {
    // last is the highest start that keeps the span's end inside. For start 1900 and length 400 in
    // an extent 0+1920, last is 1520 and the clamp gives 1520. When the span is longer than the
    // extent, last falls below extent_start and the start becomes extent_start.
    const std::int64_t last = std::int64_t(extent_start) + extent - length;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(start, extent_start, std::max<std::int64_t>(extent_start, last)));
}

}  // namespace

std::optional<std::map<std::string, WindowGeometry>> parse_window_states(const std::string& text) {
    try {
        // Json::parse throws on bad text, and from_file_form throws on a bad entry. Either way the
        // whole file yields nullopt, not just the entries that did parse.
        const Json j = Json::parse(text);
        if (!j.is_object()) return std::nullopt;
        std::map<std::string, WindowGeometry> states;
        for (const auto& [label, state] : j.items()) states.emplace(label, from_file_form(state));
        return states;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string format_window_states(const std::map<std::string, WindowGeometry>& states) {
    OrderedJson j = OrderedJson::object();
    for (const auto& [label, state] : states) j[label] = to_file_form(state);
    // Labels come out in the std::map's order, each with its fields in file order, indented by two
    // blanks.
    return j.dump(2);
}

// The all-zero, visible, decorated state counts as nothing saved, so restore leaves such a window
// as configured.
bool is_default_state(const WindowGeometry& s) {
    return s.width == 0 && s.height == 0 && s.x == 0 && s.y == 0 && s.prev_x == 0 && s.prev_y == 0 &&
           !s.maximized && s.visible && s.decorated && !s.fullscreen;
}

bool meets_a_monitor(const WindowGeometry& s, const std::vector<MonitorArea>& monitors) {
    return std::any_of(monitors.begin(), monitors.end(), [&](const MonitorArea& m) { return shared_area(s, m) > 0; });
}

WindowGeometry fit_to_work_areas(WindowGeometry s, const std::vector<MonitorArea>& work_areas) {
    if (work_areas.empty()) return s;
    // max_element keeps the first of equal overlaps, so when nothing overlaps, the first work area
    // is chosen.
    const auto home = std::max_element(work_areas.begin(), work_areas.end(), [&](const auto& a, const auto& b) {
        return shared_area(s, a) < shared_area(s, b);
    });
    const bool placed = shared_area(s, *home) > 0;
    s.width = std::min(s.width, home->width);
    s.height = std::min(s.height, home->height);
    // A window that meets no work area keeps its position and only has its size cut to the chosen
    // area. meets_a_monitor then skips positioning in restore.
    if (!placed) return s;
    s.x = moved_inside(s.x, s.width, home->x, home->width);
    s.y = moved_inside(s.y, s.height, home->y, home->height);
    s.prev_x = moved_inside(s.prev_x, s.width, home->x, home->width);
    s.prev_y = moved_inside(s.prev_y, s.height, home->y, home->height);
    return s;
}

WindowStateService::WindowStateService() : Service("window_state") {
    on("save_window_state", [this](Request&, const Reply& reply) {
        // Reuses exit, which records every open window and then writes the file.
        exit();
        reply.ok();
    });
    on("restore_state", [this](Request& request, const Reply& reply) {
        restore(request.args.value("label", request.caller.window));
        reply.ok();
    });
}

void WindowStateService::setup(Host& host) {
    host_ = &host;
    // Without a config folder file_ stays empty, and save does nothing.
    if (!host.folders().app_config) return;
    file_ = *host.folders().app_config / kWindowStateFile;
    std::ifstream in(*file_, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // An unreadable or malformed file counts as none and is overwritten at exit.
    if (auto states = parse_window_states(text.str())) states_ = std::move(*states);
}

void WindowStateService::window_created(const std::string& label) { restore(label); }

void WindowStateService::window_destroying(const std::string& label) { remember(label); }

void WindowStateService::exit() {
    for (const auto& label : host_->windows().labels()) remember(label);
    save();
}

void WindowStateService::restore(const std::string& label) {
    WindowGeometry saved;
    {
        std::lock_guard guard(lock_);
        auto it = states_.find(label);
        // The lock covers only the copy, so the host calls below run without it.
        if (it == states_.end() || is_default_state(it->second)) return;
        saved = it->second;
    }
    auto& windows = host_->windows();
    const auto work_areas = windows.monitors();
    const WindowGeometry s = fit_to_work_areas(saved, work_areas);
    windows.set_decorated(label, s.decorated);
    // A window has no side of 0: such a state keeps the configured size.
    if (s.width > 0 && s.height > 0) windows.set_size(label, s.width, s.height);
    // A maximized window is placed at prev_x and prev_y before the maximize below. A position that
    // meets no work area is not applied at all.
    if (meets_a_monitor(s, work_areas)) {
        if (s.maximized) {
            windows.set_position(label, s.prev_x, s.prev_y);
        } else {
            windows.set_position(label, s.x, s.y);
        }
    }
    if (s.maximized) windows.maximize(label);
    windows.set_fullscreen(label, s.fullscreen);
    if (s.visible) windows.show(label);
}

void WindowStateService::remember(const std::string& label) {
    // A label the host does not know gives no geometry, and any state already saved for it stays.
    auto state = host_->windows().geometry(label);
    if (!state) return;
    std::lock_guard guard(lock_);
    states_[label] = *state;
}

void WindowStateService::save() {
    if (!file_) return;
    // The lock is held across formatting and writing, so a remember on another thread waits until
    // the save is done.
    std::lock_guard guard(lock_);
    // Replaced whole, so that a full disk or a crash leaves the last state, never a part of one.
    try {
        fs::create_directories(file_->parent_path());
        if (const auto written = replace_file(*file_, format_window_states(states_)); written.folder_unflushed)
            log_at(LogLevel::Warn, kLogTarget,
                   "the window state is written to {}, but its folder could not be flushed: {}", file_->string(),
                   os_error_text(written.folder_unflushed));
    } catch (const std::system_error& error) {
        log_at(LogLevel::Warn, kLogTarget, "cannot write the window state to {}: {}", file_->string(),
               os_error_text(error.code()));
    }
}

}  // namespace vardeko
