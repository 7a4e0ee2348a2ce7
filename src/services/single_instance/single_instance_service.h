#pragma once
// One running instance per user: a later start hands its working folder and command line to the
// running instance and ends with exit code 0 during its set-up, before any window exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/single_instance.h"
#include "services/single_instance/hand_over.h"
#include "shell/service.h"

namespace vardeko {

class SingleInstanceService final : public Service {
public:
    // Called on the event loop's thread for every start handed over to this instance.
    using StartCallback =
        std::function<void(Host&, const std::vector<std::string>& arguments, const std::string& working_folder)>;

    explicit SingleInstanceService(StartCallback on_start);
    ~SingleInstanceService() override;

    // Takes the instance lock and serves the hand-over socket; when another instance holds the lock and
    // answers, hands this start over and throws SetupExit{0}. When none answers, this start goes on as
    // an ordinary instance.
    void setup(Host& host) override;
    // Releases the socket and the lock.
    void exit() override;

private:
    struct Forward;
    void received(const HandOverMessage& message);

    StartCallback on_start_;
    std::optional<InstanceLock> lock_;
    std::unique_ptr<HandOverEndpoint> endpoint_;
    // Hand-overs queued for the event loop reach the callback only while this is set.
    std::shared_ptr<std::function<void(const HandOver&)>> deliver_;
};

}  // namespace vardeko
