#include "shell/request.h"

#include <mutex>

namespace vardeko {

Json json_of(const Outcome& outcome) {
    if (auto* text = std::get_if<JsonText>(&outcome)) return Json::parse(text->text);
    return std::get<Json>(outcome);
}

void Reply::finish(Outcome outcome) const {
    std::call_once(state_->once, [&] { state_->sink(std::move(outcome)); });
}

}  // namespace vardeko
