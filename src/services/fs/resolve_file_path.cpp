/*
 * Turns a page's path argument into an absolute path plus a check that runs later. A "file" URL is
 * first decoded to a path, any ".." segment is refused, and a relative path is joined to the base
 * folder numbered by options.baseDir or, without one, made absolute against the working folder.
 * The check is a closure that refuses the path unless the place it actually leads is allowed for
 * the request's grants and the given use; it holds the access and the grants by reference.
 */
#include "services/fs/resolve_file_path.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>

#include "services/path/path_service.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

// A URL names a path only with the "file" scheme.
std::string path_of_argument(const std::string& argument) {
    // Null when the argument has no scheme, so a plain path passes through unchanged; any other
    // scheme, or a file URL GLib cannot turn into a filename, throws.
    gchar* scheme = g_uri_parse_scheme(argument.c_str());
    if (scheme == nullptr) return argument;
    const bool is_file = g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    gchar* filename = is_file ? g_filename_from_uri(argument.c_str(), nullptr, nullptr) : nullptr;
    if (filename == nullptr) throw std::runtime_error("URL is not a valid path");
    std::string path(filename);
    g_free(filename);
    return path;
}

void refuse_parent_steps(const std::string& path) {
    std::size_t start = 0;
    // "<=" keeps the segment after the last slash, so "a/.." is caught; only a segment that is
    // exactly ".." counts, so "a..b" passes.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            throw std::runtime_error("cannot traverse directory, rewrite the path without the use of `../`");
        start = end + 1;
    }
}

fs::path against_base_folder(const fs::path& path, const Json& options, const KnownFolders& folders) {
    if (path.empty()) throw std::runtime_error("forbidden path: ");
    if (!options.is_object() || !options.contains("baseDir") || !options.at("baseDir").is_number_integer())
        return fs::absolute(path);
    return base_folder(folders, options.at("baseDir").get<int>()) / path;
}

}  // namespace

RequestedPath resolve_file_path(const std::string& argument, const Json& options, const Request& request,
                                const FileAccess& access, FileUse use) {
    // "\\" is a character of a name here, as for the system: a path is checked as the system reads it.
    const std::string plain = path_of_argument(argument);
    refuse_parent_steps(plain);
    fs::path path = against_base_folder(plain, options, access.folders());
    PathCheck check = [&access, &grants = request.grants, use](const fs::path& given,
                                                               const std::optional<fs::path>& where) {
        if (!where || !access.allows(where->string(), grants, use))
            throw std::runtime_error("forbidden path: " + given.string());
    };
    return {std::move(path), std::move(check)};
}

}  // namespace vardeko
