#pragma once
// One page request as the shell hands it to a service, and the one-shot reply it answers with.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/row_table.h"

namespace vardeko {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Who sent a request. Filled in by the channel from the sending web view, never from the request.
struct Caller {
    std::string window;   // window label
    std::string webview;  // web view label
    std::string url;      // the web view's current address
};

struct RequestGrant;

struct Request {
    std::string name;                          // "<service>|<operation>"
    Json args = Json::object();                // JSON arguments (empty object with a raw body)
    std::optional<Bytes> body;                 // raw body, when the page sent one
    std::map<std::string, std::string> headers;
    Caller caller;
    std::vector<const RequestGrant*> grants;   // the grants that let the request through

    std::string_view service() const { return std::string_view(name).substr(0, name.find('|')); }
    std::string_view operation() const {
        auto bar = name.find('|');
        return bar == std::string::npos ? std::string_view() : std::string_view(name).substr(bar + 1);
    }
};

struct Failure {
    std::string message;
};

// A request ends with a JSON value, raw bytes, a failure text or rows in table form.
using Outcome = std::variant<Json, Bytes, Failure, RowTable>;

// The JSON value of an outcome that answered with JSON or rows.
Json json_of(const Outcome& outcome);

// What a request answers when every copy of its reply is gone unanswered: a task dropped by a service,
// a worker pool or a task thread that had stopped taking work.
inline constexpr const char* kDroppedRequestText = "the request was dropped: its service is stopping";

// The one-shot answer of a request; safe to call from any thread, and to copy into a task. A request
// ends exactly once: with the first answer given, or, when the last copy goes without one, with the
// failure kDroppedRequestText.
class Reply {
public:
    using Sink = std::function<void(Outcome)>;

    explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

    void ok(Json value = nullptr) const { finish(Outcome(std::in_place_index<0>, std::move(value))); }
    void bytes(Bytes data) const { finish(Outcome(std::in_place_index<1>, std::move(data))); }
    void fail(std::string message) const { finish(Failure{std::move(message)}); }
    void finish(Outcome outcome) const { state_->finish(std::move(outcome)); }

private:
    class State {
    public:
        explicit State(Sink sink) : sink_(std::move(sink)) {}
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        void finish(Outcome outcome);

    private:
        Sink sink_;
        std::atomic<bool> answered_ = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace vardeko
