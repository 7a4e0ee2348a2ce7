#pragma once
// Names of the events the shell itself sends to the page.

namespace vardeko {

// Sent instead of closing while the page listens for it.
inline constexpr const char* kCloseRequestedEvent = "window://close-requested";

}  // namespace vardeko
