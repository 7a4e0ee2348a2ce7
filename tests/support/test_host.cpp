/*
 * Builds a real Host over headless windows and scripted dialogs inside a temporary home folder, so
 * a test can call the program's services in-process and inspect their answers and events. The
 * constructor points the environment at the temporary home before the app context is read,
 * registers the test's services and runs their setup; the destructor runs their exit work once,
 * stops the workers and only then cuts off event delivery. call and answer turn the host's
 * asynchronous reply into a blocking result, and ok and error check which kind of result came.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "shell/page_origin.h"

namespace vardeko::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vardeko-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    // canonical leaves path_ with no symbolic links in it.
    path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code error;
    // Restoring the owner's permissions first lets remove_all enter folders a test made read-only;
    // the error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Caller main_page() { return {"main", "main", std::string(kPageOrigin) + "/"}; }

namespace {

// Every XDG base folder is derived from the given home, so for a home /tmp/vardeko-test-ab12 the
// config folder is /tmp/vardeko-test-ab12/.config; only the runtime folder is created here. The
// optional change runs last and may override any of these.
void point_environment_at(const fs::path& home, const std::function<void(const fs::path&)>& change) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    fs::create_directories(home / "run");
    if (change) change(home);
}

}  // namespace

TestHost::TestHost(std::function<void(AppBuilder&)> register_services,
                   std::function<void(const KnownFolders&)> prepare,
                   std::function<void(const fs::path& home)> environment)
    : context_((point_environment_at(home_.path(), environment), build_app_context())) {
    host_ = std::make_unique<Host>(context_, KnownFolders::for_identifier(context_.config.identifier), windows_,
                                   dialogs_);
    windows_.attach(*host_);
    host_->events().set_delivery([this](const std::string& webview, std::uint64_t handler, const Json& event) {
        std::lock_guard guard(events_lock_);
        events_.push_back({webview, handler, event});
    });
    AppBuilder builder;
    register_services(builder);
    for (auto& service : builder.take_services()) host_->add_service(std::move(service));
    // prepare sees the host's folders after the services are added but before their setup, so it
    // can place files they will find there.
    if (prepare) prepare(host_->folders());
    setup();
}

TestHost::~TestHost() {
    exit();
    // Queued tasks may still deliver events: end them before the members they write to go.
    host_->stop_workers();
    host_->events().set_delivery(nullptr);
}

void TestHost::setup() { host_->setup_services(); }

// exited_ makes a call from a test and the later one from the destructor run the exit work only
// once.
void TestHost::exit() {
    if (exited_) return;
    exited_ = true;
    host_->exit_services();
}

Outcome TestHost::call(const std::string& name, Json args, Caller caller) {
    Request request;
    request.name = name;
    request.args = std::move(args);
    request.caller = std::move(caller);
    return call(std::move(request));
}

Outcome TestHost::answer(Request request) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    host_->dispatch(std::move(request), Reply([promise](Outcome outcome) { promise->set_value(std::move(outcome)); }));
    // A reply that never comes turns into a Failure after 10 seconds instead of hanging the test;
    // the promise is shared, so a late reply still has a live target.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return Failure{"test host: no answer within 10 s"};
    return future.get();
}

Outcome TestHost::call(Request request) {
    Outcome outcome = answer(std::move(request));
    // A rows answer is converted to JSON so callers see one shape; answer keeps the RowTable for
    // tests that check it.
    if (std::holds_alternative<RowTable>(outcome)) return json_of(outcome);
    return outcome;
}

Json TestHost::ok(const std::string& name, Json args) {
    Outcome outcome = call(name, std::move(args));
    if (auto* failure = std::get_if<Failure>(&outcome)) {
        ADD_FAILURE() << name << " failed: " << failure->message;
        // Null after recording the failure lets the test go on; a bytes answer is refused the same
        // way, since only JSON is expected.
        return nullptr;
    }
    if (std::holds_alternative<Bytes>(outcome)) {
        ADD_FAILURE() << name << " answered bytes";
        return nullptr;
    }
    return std::get<Json>(outcome);
}

std::string TestHost::error(const std::string& name, Json args, Caller caller) {
    Outcome outcome = call(name, std::move(args), std::move(caller));
    if (auto* failure = std::get_if<Failure>(&outcome)) return failure->message;
    // A success is a test failure here, and the empty text matches no expected message.
    ADD_FAILURE() << name << " succeeded where it should fail";
    return {};
}

std::vector<Event> TestHost::events() const {
    std::lock_guard guard(events_lock_);
    return events_;
}

}  // namespace vardeko::testing
