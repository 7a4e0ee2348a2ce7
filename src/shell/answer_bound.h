#pragma once
// The most one answer may carry on the request channel, and the failure the page gets in place of
// a larger one. A service that builds a large answer counts its bytes against the bound as it
// builds, so that it never holds much more than the channel would refuse anyway.

#include <cstddef>

#include "web_extension/channel_frames.h"

namespace vardeko {

// Room for the frame's own numbers beside the data.
inline constexpr std::size_t kMaxAnswerBytes = channel::kMaxFrame - 64;
inline constexpr const char* kAnswerTooLargeText = "the answer is too large for the request channel";

}  // namespace vardeko
