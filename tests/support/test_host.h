#pragma once
// A host for tests: the real services and dispatch, a temporary home with its own XDG folders,
// and synchronous calls through the same dispatch entry the web view uses.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless_windows.h"
#include "headless/scripted_dialogs.h"
#include "shell/app_builder.h"
#include "shell/host.h"

namespace vardeko::testing {

// A folder under the system's temporary folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// The page in window "main".
Caller main_page();

struct Event {
    std::string webview;
    std::uint64_t handler;
    Json event;
};

class TestHost {
public:
    // Sets HOME and the XDG folders to a fresh temporary home before the services are made;
    // `environment` may change those variables before the host reads them; `prepare` may lay files
    // into that home before the services are set up.
    explicit TestHost(std::function<void(AppBuilder&)> register_services,
                      std::function<void(const KnownFolders&)> prepare = {},
                      std::function<void(const std::filesystem::path& home)> environment = {});
    ~TestHost();

    Host& host() { return *host_; }
    headless::HeadlessWindows& windows() { return windows_; }
    const std::filesystem::path& home() const { return home_.path(); }
    const KnownFolders& folders() const { return host_->folders(); }
    // Answers the file dialogs with scripted choices and records every dialog shown.
    headless::ScriptedDialogs& dialogs() { return dialogs_; }

    // Runs every service's set-up; done by the constructor unless it is told otherwise.
    void setup();
    // Sends a request and waits for its outcome (at most 10 s).
    Outcome call(const std::string& name, Json args = Json::object(), Caller caller = main_page());
    Outcome call(Request request);
    // The outcome as the service gave it, rows in table form as the channel takes them.
    Outcome answer(Request request);
    // The JSON answer; fails the test on any other outcome.
    Json ok(const std::string& name, Json args = Json::object());
    // The failure text; fails the test on success.
    std::string error(const std::string& name, Json args = Json::object(), Caller caller = main_page());

    std::vector<Event> events() const;
    void exit();

private:
    TempDir home_;
    AppContext context_;
    headless::HeadlessWindows windows_;
    headless::ScriptedDialogs dialogs_;
    std::unique_ptr<Host> host_;
    mutable std::mutex events_lock_;
    std::vector<Event> events_;
    bool exited_ = false;
};

}  // namespace vardeko::testing
