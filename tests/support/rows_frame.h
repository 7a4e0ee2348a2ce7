#pragma once
// A rows answer's frame as the host writes it: its head, the two texts, the cells.

#include <cstdint>
#include <string_view>
#include <vector>

#include "web_extension/channel_frames.h"

namespace vardeko::testing {

inline channel::Bytes rows_frame(std::string_view values, std::string_view shapes,
                                 const std::vector<std::uint32_t>& cells) {
    channel::Bytes frame = channel::encode_rows_head(3, values.size(), shapes.size(), cells.size());
    frame.insert(frame.end(), values.begin(), values.end());
    frame.insert(frame.end(), shapes.begin(), shapes.end());
    const auto* cell_bytes = reinterpret_cast<const std::uint8_t*>(cells.data());
    frame.insert(frame.end(), cell_bytes, cell_bytes + cells.size() * sizeof(std::uint32_t));
    return frame;
}

}  // namespace vardeko::testing
