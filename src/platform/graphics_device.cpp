/*
 * Looks for an entry of /dev/dri whose name begins with "renderD"; a missing or unreadable folder,
 * or a failing step, answers false.
 */
#include "platform/graphics_device.h"

#include <filesystem>
#include <string_view>

namespace vardeko {

bool has_render_node() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        if (std::string_view(entry->path().filename().native()).starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace vardeko
