#pragma once
// Paths the page cannot know by itself: its resource folder and the host's other base folders.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/known_folders.h"
#include "shell/service.h"

namespace vardeko {

// The host's numbers of the base folders it knows.
inline constexpr int kDocumentDirectory = 6;
inline constexpr int kResourceDirectory = 11;
inline constexpr int kAppConfigDirectory = 13;
inline constexpr int kAppDataDirectory = 14;
inline constexpr int kAppLogDirectory = 17;
inline constexpr int kHomeDirectory = 21;

// A base folder by its number; throws with the page's failure text for an unknown number or a folder
// that cannot be determined on this machine.
std::filesystem::path base_folder(const KnownFolders& folders, int number);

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
