#pragma once
// The configuration files of config/, compiled in by the build.

#include <cstddef>
#include <cstdint>

namespace vardeko::compiled {

extern const char* const kAppConfigJson;
extern const char* const kPermissionsJson;
extern const std::uint8_t kWindowIconRgba[];
extern const std::size_t kWindowIconRgbaSize;

}  // namespace vardeko::compiled
