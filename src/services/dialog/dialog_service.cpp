#include "services/dialog/dialog_service.h"

#include <stdexcept>

#include "shell/host.h"
#include "shell/readable_text.h"

namespace vardeko {

namespace {

// The web view's own alert and confirm would block the page; they become host requests instead.
// Confirm asks for a question dialog that the page is never granted, so it always fails.
constexpr const char* kAlertConfirmScript = R"JS((() => {
  const request = (name, args) => window.__VARDEKO_INVOKE__(name, JSON.stringify(args));
  const text = (args) => (args.length === 0 ? "" : String(args[0]));
  window.alert = (...args) => request("dialog|message", {message: text(args)});
  window.confirm = (...args) => request("dialog|confirm", {message: text(args)});
})();)JS";

// A member that may be missing or null, and is otherwise a text.
std::optional<std::string> optional_text(const Json& args, const char* key, const std::string& what) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument(what + " must be a text");
    return it->get<std::string>();
}

std::string lower_ascii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Any other word, and no kind at all, gives the information icon.
MessageIcon icon_of_kind(const std::optional<std::string>& kind) {
    const std::string word = lower_ascii(kind.value_or(""));
    if (word == "warning") return MessageIcon::Warning;
    if (word == "error") return MessageIcon::Error;
    return MessageIcon::Info;
}

// The file-type list is read as a whole: its names and extensions together are bounded as a message.
std::vector<DialogFilter> filters_of(const Json& args) {
    std::vector<DialogFilter> filters;
    std::string shown;
    for (const auto& f : args.value("filters", Json::array())) {
        filters.push_back({f.at("name").get<std::string>(), f.at("extensions").get<std::vector<std::string>>()});
        shown += filters.back().name;
        for (const auto& extension : filters.back().extensions) shown += extension;
        readable(shown, kMaxMessageBytes, "the list of file types");
    }
    return filters;
}

Json path_or_null(const std::optional<std::string>& path) { return path ? Json(*path) : Json(nullptr); }


// One path, or the list of them when several may be chosen; null when none was.
Json chosen_paths(const std::vector<std::string>& paths, bool multiple) {
    if (paths.empty()) return nullptr;
    return multiple ? Json(paths) : Json(paths.front());
}

}  // namespace

// Every chosen path is granted before the page hears of it, so its next request may use it.
void DialogService::open_folders(const Request& request, const Json& options, const Reply& reply) {
    const bool recursive = options.value("recursive", false);
    const bool multiple = options.value("multiple", false);
    host_->dialogs().pick_folders(request.caller.window, {options.value("canCreateDirectories", false), multiple},
                                  [host = host_, recursive, multiple, reply](std::vector<std::string> folders) {
                                      for (const auto& folder : folders) host->file_grants().allow_folder(folder, recursive);
                                      reply.ok(chosen_paths(folders, multiple));
                                  });
}

void DialogService::open_files(const Request& request, const Json& options, const Reply& reply) {
    const bool multiple = options.value("multiple", false);
    host_->dialogs().pick_files(request.caller.window, {filters_of(options), multiple},
                                [host = host_, multiple, reply](std::vector<std::string> files) {
                                    for (const auto& file : files) host->file_grants().allow_file(file);
                                    reply.ok(chosen_paths(files, multiple));
                                });
}

DialogService::DialogService() : Service("dialog") {
    on("open", [this](Request& request, const Reply& reply) {
        const Json options = request.args.value("options", Json::object());
        if (options.value("directory", false))
            open_folders(request, options, reply);
        else
            open_files(request, options, reply);
    });
    on("save", [this](Request& request, const Reply& reply) {
        const Json args = request.args.value("options", Json::object());
        SaveDialog dialog{filters_of(args), args.value("canCreateDirectories", false)};
        host_->dialogs().pick_save_path(request.caller.window, dialog,
                                        [host = host_, reply](std::optional<std::string> path) {
                                            if (path) {
                                                host->file_grants().allow_writing(*path);
                                                host->file_grants().allow_file(*path);
                                            }
                                            reply.ok(path_or_null(path));
                                        });
    });
    on("message", [this](Request& request, const Reply& reply) {
        const Json& args = request.args;
        MessageDialog dialog;
        dialog.text = readable(optional_text(args, "message", "the message").value_or(""), kMaxMessageBytes, "the message");
        dialog.title = readable(optional_text(args, "title", "the message title").value_or(host_->context().package.name),
                                kMaxLineBytes, "the message title");
        dialog.icon = icon_of_kind(optional_text(args, "kind", "the message kind"));
        dialog.button_label = optional_text(args, "okLabel", "the message button label");
        if (dialog.button_label) readable(*dialog.button_label, kMaxLineBytes, "the message button label");
        host_->dialogs().show_message(request.caller.window, dialog, [reply](bool confirmed) { reply.ok(confirmed); });
    });
}

void DialogService::setup(Host& host) {
    host_ = &host;
    host.add_page_script(kAlertConfirmScript);
}

}  // namespace vardeko
