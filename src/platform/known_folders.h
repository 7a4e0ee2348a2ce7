#pragma once
// The folders the program keeps its files in, and the user's own folders, on this desktop.

#include <filesystem>
#include <optional>
#include <string>

namespace vardeko {

struct KnownFolders {
    std::optional<std::filesystem::path> app_config;  // database, window state
    std::optional<std::filesystem::path> app_data;    // settings, scope file
    std::optional<std::filesystem::path> app_log;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> documents;
    std::optional<std::filesystem::path> program;     // the running program's file
    std::optional<std::filesystem::path> resource;    // the folder of the running program
    std::optional<std::filesystem::path> runtime;     // single-instance lock and socket

    // Looks the folders up for the application identifier; none is created.
    static KnownFolders for_identifier(const std::string& identifier);
};

}  // namespace vardeko
