/*
 * Keeps one instance per runtime folder and identifier. setup either takes the "-sim" lock and
 * serves hand-overs on the "-siw" socket, or sends this start to the lock's holder and exits.
 * Received hand-overs are parsed and queued to the main context as a Forward, which calls
 * on_start_ only while deliver_ is set.
 */
#include "services/single_instance/single_instance_service.h"

#include <glib.h>

#include <system_error>

#include "platform/process_info.h"
#include "shell/host.h"
#include "shell/logging.h"

namespace vardeko {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "vardeko::single_instance";

}  // namespace

struct SingleInstanceService::Forward {
    std::weak_ptr<std::function<void(const HandOver&)>> deliver;
    HandOver hand_over;

    // The unique_ptr takes back the Forward allocated in received, so it is freed after it runs
    // whether deliver_ was still alive or not. G_SOURCE_REMOVE makes it run only once.
    static gboolean run(gpointer data) {
        std::unique_ptr<Forward> forward(static_cast<Forward*>(data));
        if (auto deliver = forward->deliver.lock()) (*deliver)(forward->hand_over);
        return G_SOURCE_REMOVE;
    }
};

SingleInstanceService::SingleInstanceService(StartCallback on_start)
    : Service("single_instance"), on_start_(std::move(on_start)) {}

SingleInstanceService::~SingleInstanceService() { exit(); }

void SingleInstanceService::setup(Host& host) {
    const auto& folder = host.folders().runtime;
    if (!folder) {
        log_at(LogLevel::Warn, kTarget, "no runtime folder is known: running without the single-instance check");
        return;
    }
    const std::string& identifier = host.context().config.identifier;
    const fs::path socket = *folder / (identifier + "-siw");
    // An exception from making the folder, taking the lock or opening the socket leaves this start
    // running without the check.
    try {
        fs::create_directories(*folder);
        lock_ = InstanceLock::try_acquire(*folder / (identifier + "-sim"));
        if (lock_) {
            deliver_ = std::make_shared<std::function<void(const HandOver&)>>([this, &host](const HandOver& h) {
                on_start_(host, h.arguments, h.working_folder);
            });
            endpoint_ = std::make_unique<HandOverEndpoint>(socket, [this](const HandOverMessage& m) { received(m); });
            return;
        }
    } catch (const std::exception& error) {
        log_at(LogLevel::Warn, kTarget, "running without the single-instance check: {}", error.what());
        return;
    }
    const HandOverMessage message{kHandOverTag, hand_over_data(working_folder(), command_line())};
    if (send_hand_over(socket, message)) throw SetupExit{0};
    // The running instance is still starting or already ending: this start runs beside it.
}

void SingleInstanceService::exit() {
    // The endpoint goes first, so no new message arrives. deliver_ goes next, so queued Forwards
    // find nothing to call, and the lock goes last. A repeated call, such as the destructor's
    // after exit(), finds everything already reset.
    endpoint_.reset();
    deliver_.reset();
    lock_.reset();
}

void SingleInstanceService::received(const HandOverMessage& message) {
    if (message.tag != kHandOverTag) return;
    try {
        // The windows belong to the event loop's thread; with no loop running (the headless host) the
        // call is made here at once.
        g_main_context_invoke(nullptr, &Forward::run, new Forward{deliver_, parse_hand_over(message.data)});
    } catch (const std::exception& error) {
        log_at(LogLevel::Error, kTarget, "a handed-over start was lost: {}", error.what());
    }
}

}  // namespace vardeko
