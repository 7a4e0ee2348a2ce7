#include "shell/request.h"

#include <mutex>

namespace vardeko {

void Reply::finish(Outcome outcome) const {
    std::call_once(state_->once, [&] { state_->sink(std::move(outcome)); });
}

}  // namespace vardeko
