#pragma once
// A test host with the file service, the scope persistence and the dialogs as the program registers
// them, and the shell's own services.

#include <glib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/dialog/dialog_service.h"
#include "services/fs/fs_service.h"
#include "services/persisted_scope/persisted_scope_service.h"
#include "services/shell_services.h"
#include "support/test_host.h"

namespace vardeko::testing {

inline void register_file_services(AppBuilder& builder) {
    builder.service<DialogService>();
    builder.service<FsService>();
    builder.service<PersistedScopeService>();
    add_shell_services(builder);
}

// The text write as the page sends it: raw body, URI-encoded "path" header, JSON "options" header.
inline Request text_write(const std::filesystem::path& path, const std::string& text) {
    Request request;
    request.name = "fs|write_text_file";
    gchar* encoded = g_uri_escape_string(path.c_str(), nullptr, FALSE);
    request.headers = {{"path", encoded}, {"options", "{}"}};
    g_free(encoded);
    request.body = Bytes(text.begin(), text.end());
    request.caller = main_page();
    return request;
}

// The person chooses the path in the save dialog, which is what lets the page write it.
inline void choose_save_path(TestHost& test, const std::filesystem::path& path) {
    test.dialogs().script_save_path(path.string());
    test.ok("dialog|save", {{"options", Json::object()}});
}

// The person picks the folders in the folder dialog, which grants each with everything below it.
inline void pick_folders(TestHost& test, const std::vector<std::filesystem::path>& folders) {
    std::vector<std::string> picked;
    for (const auto& folder : folders) picked.push_back(folder.string());
    test.dialogs().script_folders(picked);
    test.ok("dialog|open", {{"options", {{"directory", true}, {"recursive", true}, {"multiple", true}}}});
}

inline std::string failure_of(const Outcome& outcome) {
    auto* failure = std::get_if<Failure>(&outcome);
    return failure ? failure->message : "(no failure)";
}

inline std::string forbidden(const std::filesystem::path& path) { return "forbidden path: " + path.string(); }

}  // namespace vardeko::testing
