#include "shell/request.h"

namespace vardeko {

Json json_of(const Outcome& outcome) {
    if (auto* rows = std::get_if<RowTable>(&outcome)) return Json::parse(rows->json());
    return std::get<Json>(outcome);
}

void Reply::State::finish(Outcome outcome) {
    if (!answered_.exchange(true)) sink_(std::move(outcome));
}

Reply::State::~State() {
    if (answered_) return;
    // A destructor must not throw; a sink that cannot take the failure leaves nothing better to do.
    try {
        sink_(Failure{kDroppedRequestText});
    } catch (...) {
    }
}

}  // namespace vardeko
