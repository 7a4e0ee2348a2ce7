/*
 * Works out the program's folders and the user's from XDG variables and HOME, falls back to fixed
 * paths below the home folder, and asks GLib for the documents folder. Nothing is created or
 * checked.
 */
#include "platform/known_folders.h"

#include <glib.h>

#include <cstdlib>
#include <system_error>

namespace vardeko {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> env_folder(const char* name) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as not set.
    if (value == nullptr || *value == '\0' || !fs::path(value).is_absolute()) return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> home_folder() {
    if (auto home = env_folder("HOME")) return home;
    // Used when HOME is not a usable absolute path.
    const char* glib_home = g_get_home_dir();
    if (glib_home == nullptr || *glib_home == '\0') return std::nullopt;
    return fs::path(glib_home);
}

std::optional<fs::path> xdg_folder(const char* variable, const char* fallback_below_home) {
    if (auto folder = env_folder(variable)) return folder;
    // With XDG_CONFIG_HOME unset and HOME at /home/u, the config base is /home/u/.config.
    if (auto home = home_folder()) return *home / fallback_below_home;
    return std::nullopt;
}

std::optional<fs::path> documents_folder(const std::optional<fs::path>& home) {
    // GLib reads user-dirs.dirs itself; it answers the home folder when no documents folder is set.
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // A documents folder equal to home counts as unset, which gives home/Documents.
    if (docs != nullptr && *docs != '\0' && (!home || fs::path(docs) != *home)) return fs::path(docs);
    if (home) return *home / "Documents";
    return std::nullopt;
}

std::optional<fs::path> program_file() {
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    // Without a readable /proc/self/exe, program and resource both stay empty.
    if (error) return std::nullopt;
    return exe;
}

}  // namespace

KnownFolders KnownFolders::for_identifier(const std::string& identifier) {
    KnownFolders f;
    f.home = home_folder();
    if (auto config = xdg_folder("XDG_CONFIG_HOME", ".config")) f.app_config = *config / identifier;
    if (auto data = xdg_folder("XDG_DATA_HOME", ".local/share")) {
        f.app_data = *data / identifier;
        f.app_log = *data / identifier / "logs";
    }
    f.documents = documents_folder(f.home);
    f.program = program_file();
    if (f.program) f.resource = f.program->parent_path();
    if (auto runtime = env_folder("XDG_RUNTIME_DIR")) {
        f.runtime = runtime;
    } else {
        // Without a runtime folder, the cache folder serves instead.
        f.runtime = xdg_folder("XDG_CACHE_HOME", ".cache");
    }
    return f;
}

}  // namespace vardeko
