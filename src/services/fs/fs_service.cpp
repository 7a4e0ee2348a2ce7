#include "services/fs/fs_service.h"

#include <glib.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/file_move.h"
#include "platform/file_ops.h"
#include "platform/no_replace_rename.h"
#include "platform/os_error.h"
#include "platform/whole_file.h"
#include "services/fs/file_texts.h"
#include "services/fs/resolve_file_path.h"
#include "shell/host.h"
#include "shell/logging.h"
#include "shell/utf8.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogTarget = "vardeko::fs";

std::string string_argument(const Json& args, const char* name) {
    if (!args.is_object() || !args.contains(name) || !args.at(name).is_string())
        throw std::runtime_error(std::string("missing or invalid argument `") + name + "`");
    return args.at(name).get<std::string>();
}

Json options_of(const Json& args) { return args.is_object() ? args.value("options", Json()) : Json(); }

std::string error_suffix(const std::error_code& error) { return " with error: " + os_error_text(error); }

Json list_directory(const RequestedPath& target) {
    const fs::path& path = target.path;
    auto listed = list_folder(path, target.check);
    if (auto* error = std::get_if<std::error_code>(&listed))
        throw std::runtime_error("failed to read directory at path: " + path.string() + error_suffix(*error));
    Json entries = Json::array();
    for (const auto& entry : std::get<0>(listed))
        entries.push_back({{"name", to_valid_utf8(entry.name)},
                           {"isDirectory", entry.is_directory},
                           {"isFile", entry.is_file},
                           {"isSymlink", entry.is_symlink}});
    return entries;
}

// The most a file read whole may hold. The largest files the page reads are report files, which it
// refuses past the same 64 MiB; a larger one is refused before its bytes cross to the page.
constexpr std::size_t kMaxWholeFileBytes = std::size_t{64} << 20;

std::string read_contents(const RequestedPath& target) {
    const fs::path& path = target.path;
    try {
        return read_whole_file(path, target.check, kMaxWholeFileBytes);
    } catch (const FileError& error) {
        if (error.stage() == FileError::Stage::Open) throw std::runtime_error(open_failure_text(path, error.code()));
        if (error.code().value() == EFBIG)
            throw std::runtime_error(read_failure_text(path, "the file holds more than " +
                                                                 std::to_string(kMaxWholeFileBytes) +
                                                                 " bytes, the most a file read whole may hold"));
        throw std::runtime_error(read_failure_text(path, os_error_text(error.code())));
    }
}

Bytes read_bytes(const RequestedPath& target) {
    const std::string contents = read_contents(target);
    return Bytes(contents.begin(), contents.end());
}

Json read_text(const RequestedPath& target) {
    std::string text = read_contents(target);
    if (!is_valid_utf8(text)) throw std::runtime_error(read_failure_text(target.path, kNotUtf8));
    return text;
}

// Size and modification time, by which the page tells a file still being written, or one that
// changed while the page handled it.
Json stat_file(const RequestedPath& target) {
    const auto status = file_status(target.path, target.check);
    if (auto* error = std::get_if<std::error_code>(&status)) throw std::runtime_error(open_failure_text(target.path, *error));
    const FileStatus& file = std::get<FileStatus>(status);
    return {{"size", file.size}, {"mtimeMs", file.modified_ms}};
}

// The answer is the path the file now has, which differs from the one asked for when that name was
// taken.
Json rename_file(const RequestedPath& source, const RequestedPath& target) {
    const fs::path& from = source.path;
    const fs::path& to = target.path;
    const MoveOutcome moved = move_file(from, to, source.check, target.check);
    if (auto* error = std::get_if<std::error_code>(&moved))
        throw std::runtime_error("failed to rename old path: " + from.string() + " to new path: " + to.string() +
                                 error_suffix(*error));
    return std::get<fs::path>(moved).string();
}

// The program's own files are never changed by the page: a file put there could be taken for part
// of the program. The folders beside them are the user's, who may keep reports or exports there.
void protect_program_files(FileGrants& grants, const KnownFolders& folders) {
    if (folders.program) grants.protect_file(*folders.program);
    if (!folders.resource) return;
    for (const char* loaded : {"web-extensions", "lang"}) grants.protect_folder(*folders.resource / loaded);
}

// The text write's path travels URI-encoded in a header, beside the raw body.
std::string header_path(const Request& request) {
    auto header = request.headers.find("path");
    if (header == request.headers.end()) throw std::runtime_error("missing file path");
    gchar* decoded = g_uri_unescape_string(header->second.c_str(), nullptr);
    const bool valid = decoded != nullptr && is_valid_utf8(decoded);
    std::string path = valid ? decoded : "";
    g_free(decoded);
    if (!valid) throw std::runtime_error("path is not a valid UTF-8");
    return path;
}

// A header that is not JSON counts as no options.
Json header_options(const Request& request) {
    auto header = request.headers.find("options");
    if (header == request.headers.end()) return nullptr;
    Json options = Json::parse(header->second, nullptr, false);
    return options.is_discarded() ? Json() : options;
}

// Raw bytes, or, where a channel carries JSON only, an array of numbers 0 to 255.
Bytes body_bytes(const Request& request) {
    if (request.body) return *request.body;
    if (!request.args.is_array()) throw std::runtime_error("unexpected invoke body");
    Bytes bytes;
    bytes.reserve(request.args.size());
    for (const auto& value : request.args) {
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255)
            throw std::runtime_error("unexpected invoke body");
        bytes.push_back(static_cast<std::uint8_t>(value.get<std::int64_t>()));
    }
    return bytes;
}

}  // namespace

FsService::FsService() : Service("fs") {
    handle_on_any_thread();
    on_worker("exists", [this](const Request& request) -> Outcome {
        const RequestedPath target = requested(request, "path");
        return Json(path_exists(target.path, target.check));
    });
    on_worker("read_dir", [this](const Request& request) -> Outcome {
        return list_directory(requested(request, "path"));
    });
    on_worker("read_file", [this](const Request& request) -> Outcome {
        return read_bytes(requested(request, "path"));
    });
    on_worker("read_text_file", [this](const Request& request) -> Outcome {
        return read_text(requested(request, "path"));
    });
    on_worker("stat", [this](const Request& request) -> Outcome { return stat_file(requested(request, "path")); });
    on_worker("rename", [this](const Request& request) -> Outcome {
        return rename_file(requested(request, "oldPath", FileUse::Move), requested(request, "newPath", FileUse::MoveInto));
    });
    on_worker("write_text_file", [this](const Request& request) { return write_text_file(request); });
    on_worker("read_text_file_lines", [this](const Request& request) -> Outcome {
        const RequestedPath target = requested(request, "path");
        return Json(line_readers_.open(target.path, target.check, request.caller.webview));
    });
    on_worker("read_text_file_lines_next", [this](const Request& request) -> Outcome {
        return line_readers_.next(resource_id_arg(request.args));
    });
}

void FsService::setup(Host& host) {
    host_ = &host;
    access_.emplace(host.context().permissions, name(), host.folders(), host.file_grants());
    // The program's log lies inside the application data folder that the page may change; a log
    // moved aside or replaced by the page would hide what happened.
    if (const auto& logs = host.folders().app_log) host.file_grants().protect_folder(*logs);
    protect_program_files(host.file_grants(), host.folders());
    on_first_checked_rename([](const fs::path& folder) {
        log_at(LogLevel::Warn, kLogTarget,
               "the file system of {} has neither no-replace renames nor hard links: a move into it checks "
               "that the name is free just before it renames",
               folder.string());
    });
    line_readers_.attach(host.resources());
}

void FsService::on_worker(const std::string& operation, Work work) {
    on(operation, [this, work = std::move(work)](Request& request, const Reply& reply) {
        host_->workers().post([work, request = std::move(request), reply] {
            try {
                reply.finish(work(request));
            } catch (const std::exception& error) {
                reply.fail(error.what());
            }
        });
    });
}

RequestedPath FsService::requested(const Request& request, const char* name, FileUse use) const {
    return resolve_file_path(string_argument(request.args, name), options_of(request.args), request, *access_, use);
}

Outcome FsService::write_text_file(const Request& request) const {
    const RequestedPath target =
        resolve_file_path(header_path(request), header_options(request), request, *access_, FileUse::Write);
    const fs::path& path = target.path;
    const Bytes bytes = body_bytes(request);
    WrittenFile written;
    try {
        const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        written = write_whole_file(path, contents, target.check);
    } catch (const FileError& error) {
        if (error.stage() == FileError::Stage::Open) throw std::runtime_error(open_failure_text(path, error.code()));
        throw std::runtime_error("failed to write bytes to file at path: " + path.string() + error_suffix(error.code()));
    }
    if (written.folder_unflushed)
        log_at(LogLevel::Warn, kLogTarget, "{} is written, but its folder could not be flushed: {}", path.string(),
               os_error_text(written.folder_unflushed));
    return Json(nullptr);
}

}  // namespace vardeko
