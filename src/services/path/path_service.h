#pragma once
// Paths the page cannot know by itself: its resource folder.

#include <filesystem>
#include <string>

#include "shell/service.h"

namespace vardeko {

// The host's number of the resource folder among its base folders.
inline constexpr int kResourceDirectory = 11;

// Appends a relative path below a folder so that the result always stays inside it.
std::filesystem::path path_inside(const std::filesystem::path& folder, const std::string& relative);

class PathService final : public Service {
public:
    PathService();
    void setup(Host& host) override { host_ = &host; }

private:
    Host* host_ = nullptr;
};

}  // namespace vardeko
