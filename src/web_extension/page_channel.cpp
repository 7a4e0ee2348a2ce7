/*
 * Carries a page's requests to the host over a non-blocking socket and settles their promises from
 * the answers that come back. invoke numbers each request, keeps its resolve and reject under that
 * number and queues its frame; flush writes what the socket takes and waits for writability for
 * the rest, so requests made before connect wait in outgoing_. read_answers cuts arriving bytes
 * into answers, which wait in ready_ until the document's delivery function settles them inside an
 * event dispatch, or settle_ready does so directly. Once fail records a reason, every waiting and
 * later request is rejected with it and the socket is neither read nor written.
 */
#include "web_extension/page_channel.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "web_extension/js_values.h"

namespace vardeko::channel {

namespace {

// The reason given to waiting and later requests when a send or read fails or the host's end
// closes.
constexpr const char* kNotConnected = "the host's request channel is closed";

// Only a JS string gives text: a number or object passed as the name or arguments is refused, not
// converted.
std::optional<std::string> text_of(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_string(value)) return std::nullopt;
    gchar* chars = jsc_value_to_string(value);
    std::string text(chars);
    g_free(chars);
    return text;
}

// A Uint8Array (or any typed array, by its bytes) or an ArrayBuffer; nothing for anything else.
std::optional<Bytes> bytes_of(JSCValue* value) {
    if (value == nullptr) return std::nullopt;
    gsize size = 0;
    const std::uint8_t* data = nullptr;
    if (jsc_value_is_typed_array(value)) {
        // The size is taken in bytes, so a Uint16Array of 3 elements gives 6 bytes.
        data = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(value, nullptr));
        size = jsc_value_typed_array_get_size(value);
    } else if (jsc_value_is_array_buffer(value)) {
        data = static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(value, &size));
    } else {
        return std::nullopt;
    }
    // Copied out of the page's buffer, so the page may change that buffer after invoke returns
    // without touching the request.
    return Bytes(data, data + size);
}

void call(JSCValue* function, JSCValue* argument) {
    JSCValue* result = argument == nullptr ? jsc_value_function_call(function, G_TYPE_NONE)
                                           : jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
    if (result != nullptr) g_object_unref(result);
}

// Settles the answers read so far from inside an event listener. The page's continuations (the code
// after each `await`) are microtasks, which WebKit runs as soon as a listener it called returns;
// settled straight from the main loop they wait for whatever task the page gets next. The functions
// are taken before the page's own script runs, so nothing the page replaces later reaches them.
constexpr const char* kDeliveryScript = R"((settle) => {
  const target = new EventTarget();
  const dispatch = EventTarget.prototype.dispatchEvent.bind(target);
  const Answers = Event;
  target.addEventListener("answers", () => settle());
  return () => dispatch(new Answers("answers"));
})";

// An already rejected promise, so a request refused before sending fails the same way, through the
// promise, as one the host refused.
JSCValue* rejected(JSCContext* context, const std::string& reason) {
    JSCValue* promise_class = jsc_context_get_value(context, "Promise");
    JSCValue* text = jsc_value_new_string(context, reason.c_str());
    JSCValue* promise = jsc_value_object_invoke_method(promise_class, "reject", JSC_TYPE_VALUE, text, G_TYPE_NONE);
    g_object_unref(text);
    g_object_unref(promise_class);
    return promise;
}

}  // namespace

// Pending promises are dropped unsettled; the watch is removed before the socket is closed.
PageChannel::~PageChannel() {
    forget_pending();
    if (deliver_ != nullptr) g_object_unref(deliver_);
    if (context_ != nullptr) g_object_unref(context_);
    if (watch_ != 0) g_source_remove(watch_);
    if (fd_ >= 0) ::close(fd_);
}

// watch() and flush() do nothing while fd_ is negative, so frames queued before this call sit in
// outgoing_ until now.
void PageChannel::connect(int fd) {
    fd_ = fd;
    watch(!outgoing_.empty());
    flush();
}

void PageChannel::fail(const std::string& reason) {
    // Set first: flush and watch then return at once, and invoke rejects every later request with
    // this text.
    failure_ = reason;
    if (watch_ != 0) g_source_remove(watch_);
    watch_ = 0;
    outgoing_.clear();
    // Swapped out before any reject is called, so pending_ is already empty while they run.
    auto pending = std::exchange(pending_, {});
    for (auto& [id, waiting] : pending) {
        JSCValue* text = jsc_value_new_string(jsc_value_get_context(waiting.reject), reason.c_str());
        call(waiting.reject, text);
        g_object_unref(text);
        g_object_unref(waiting.resolve);
        g_object_unref(waiting.reject);
    }
}

void PageChannel::adopt_document(JSCContext* context) {
    // The old document's promises are dropped without settling; answers still on their way find no
    // entry in pending_ and are ignored by settle.
    forget_pending();
    if (deliver_ != nullptr) g_object_unref(deliver_);
    deliver_ = nullptr;
    if (context_ != nullptr) g_object_unref(context_);
    context_ = JSC_CONTEXT(g_object_ref(context));
    rows_ = std::make_unique<PageRows>(context);
    JSCValue* make = jsc_context_evaluate(context, kDeliveryScript, -1);
    // The script's listener calls this function, which runs settle_ready with this channel.
    JSCValue* settle = jsc_value_new_function(context, nullptr, G_CALLBACK(settle_ready), this, nullptr, G_TYPE_NONE, 0);
    JSCValue* deliver = jsc_value_function_call(make, JSC_TYPE_VALUE, settle, G_TYPE_NONE);
    // If the script failed or gave no function, deliver_ stays null and deliver_ready settles
    // answers straight from the main loop.
    if (deliver != nullptr && jsc_value_is_function(deliver)) {
        deliver_ = deliver;
    } else if (deliver != nullptr) {
        g_object_unref(deliver);
    }
    g_object_unref(settle);
    g_object_unref(make);
}

void PageChannel::forget_pending() {
    // Answers read but not yet settled belong to the document being left, so they go too.
    ready_.clear();
    for (auto& [id, waiting] : pending_) {
        g_object_unref(waiting.resolve);
        g_object_unref(waiting.reject);
    }
    pending_.clear();
}

JSCValue* PageChannel::invoke(JSCContext* context, JSCValue* name, JSCValue* args, JSCValue* headers,
                              JSCValue* body) {
    // After a failure no frame is encoded or numbered; the promise is rejected with the recorded
    // reason.
    if (!failure_.empty()) return rejected(context, failure_);
    RequestFrame request;
    auto request_name = text_of(name);
    auto request_args = text_of(args);
    if (!request_name || !request_args) return rejected(context, "malformed request: name and arguments must be texts");
    request.name = std::move(*request_name);
    request.args = std::move(*request_args);
    // Headers or a body of the wrong type are left out rather than refused: a number given as
    // headers sends no headers.
    request.headers = text_of(headers);
    request.body = bytes_of(body);
    // A 70 MB body, say, exceeds kMaxRequest (64 MB) and is rejected here, before it takes a
    // request number.
    if (request.size() > kMaxRequest)
        return rejected(context, "request too large: " + std::to_string(request.size()) + " bytes, at most " +
                                     std::to_string(kMaxRequest));
    request.id = next_id_++;

    Pending waiting{};
    // The executor runs before the promise is returned, so waiting holds both functions by the
    // time it is stored.
    JSCValue* promise = jsc_value_new_promise(
        context,
        [](JSCValue* resolve, JSCValue* reject, gpointer data) {
            auto* out = static_cast<Pending*>(data);
            out->resolve = JSC_VALUE(g_object_ref(resolve));
            out->reject = JSC_VALUE(g_object_ref(reject));
        },
        &waiting);
    // Stored before queueing: queue may fail the channel at once, and fail rejects only what
    // pending_ holds, so this promise is rejected too.
    pending_.emplace(request.id, waiting);
    queue(encode(request));
    return promise;
}

void PageChannel::queue(Bytes frame) {
    outgoing_.insert(outgoing_.end(), frame.begin(), frame.end());
    flush();
}

void PageChannel::flush() {
    if (fd_ < 0 || !failure_.empty()) return;
    std::size_t sent = 0;
    while (sent < outgoing_.size()) {
        // MSG_NOSIGNAL makes a closed peer an error here rather than a SIGPIPE that would end the
        // web process. With 100 KB queued and 64 KB taken, the loop stops at EAGAIN and the
        // remaining 36 KB wait for the next G_IO_OUT.
        const ssize_t n = ::send(fd_, outgoing_.data() + sent, outgoing_.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            fail(kNotConnected);
            return;
        }
    }
    // Erased once after the loop, so the buffer shifts at most once per flush.
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(sent));
    watch(!outgoing_.empty());
}

// Input is always watched; output only while bytes wait, since an idle socket is always writable
// and would wake the loop without end.
void PageChannel::watch(bool want_output) {
    if (fd_ < 0 || !failure_.empty()) return;
    // The source is replaced only when the wanted conditions change.
    if (watch_ != 0 && watching_output_ == want_output) return;
    if (watch_ != 0) g_source_remove(watch_);
    const auto condition = GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR | (want_output ? G_IO_OUT : 0));
    watch_ = g_unix_fd_add(fd_, condition, on_socket, this);
    watching_output_ = want_output;
}

gboolean PageChannel::on_socket(int, GIOCondition condition, gpointer data) {
    auto* self = static_cast<PageChannel*>(data);
    if (condition & G_IO_OUT) self->flush();
    if (condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) self->read_answers();
    // flush() and read_answers() replace or remove the watch themselves when they must.
    return G_SOURCE_CONTINUE;
}

// Reads until a short read, decodes every whole frame, settles what arrived, then fails the
// channel if the peer ended or announced an oversize frame: answers read before the end are still
// settled first.
void PageChannel::read_answers() {
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // A read that did not fill the buffer took all there was: what comes later wakes the watch
        // again, so no second read is spent to hear that nothing is left.
        if (n == static_cast<ssize_t>(sizeof buffer)) {
            incoming_.feed(buffer, sizeof buffer);
            continue;
        }
        if (n > 0) incoming_.feed(buffer, static_cast<std::size_t>(n));
        // A zero read is the host's end; any error other than would-block ends the channel too.
        const bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        while (auto payload = incoming_.next()) {
            // A payload that does not decode as an answer is dropped; its request keeps waiting.
            if (auto answer = decode_answer(std::move(*payload))) ready_.push_back(std::move(*answer));
        }
        deliver_ready();
        // Removing the watch from inside its own callback is allowed: the source is destroyed.
        if (ended || incoming_.broken()) fail(kNotConnected);
        return;
    }
}

void PageChannel::deliver_ready() {
    // The dispatched event's listener calls settle_ready, so when the delivery ran, ready_ is
    // already empty for the direct call below.
    if (!ready_.empty() && deliver_ != nullptr) call(deliver_, nullptr);
    // Without the document's delivery, or when it did not run, the answers are settled here.
    settle_ready(this);
}

void PageChannel::settle_ready(PageChannel* self) {
    // ready_ is swapped out first, so the list being walked does not change while answers are
    // settled.
    for (const auto& answer : std::exchange(self->ready_, {})) self->settle(answer);
}

void PageChannel::settle(const AnswerFrame& answer) {
    // Events go to the page's callbacks and never touch pending_.
    if (answer.kind == AnswerKind::Event) return call_back(answer);
    auto found = pending_.find(answer.id);
    if (found == pending_.end()) return;  // from a document that is gone
    // Copied and erased before any page code runs, so the entry is gone whatever that code does.
    const Pending waiting = found->second;
    pending_.erase(found);
    JSCContext* context = jsc_value_get_context(waiting.resolve);
    JSCValue* value = value_of(context, answer);
    // A failure's text rejects, as a string; so does an answer whose value could not be made, such
    // as a JSON answer "{bad" that parse_json returns null for, which rejects with the
    // malformed-answer text.
    const bool failed = value == nullptr || answer.kind == AnswerKind::Failure;
    if (value == nullptr) value = jsc_value_new_string(context, "malformed answer from the host");
    call(failed ? waiting.reject : waiting.resolve, value);
    g_object_unref(value);
    g_object_unref(waiting.resolve);
    g_object_unref(waiting.reject);
}

JSCValue* PageChannel::value_of(JSCContext* context, const AnswerFrame& answer) {
    switch (answer.kind) {
    case AnswerKind::Json:
        return parse_json(context, answer.data());
    case AnswerKind::Rows:
        return rows_ != nullptr ? rows_->rows_of(answer) : nullptr;
    case AnswerKind::Bytes: {
        const auto data = answer.data();
        JSCValue* bytes = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, data.size());
        // An empty answer gives an empty Uint8Array with nothing copied.
        if (!data.empty()) std::memcpy(jsc_value_typed_array_get_data(bytes, nullptr), data.data(), data.size());
        return bytes;
    }
    case AnswerKind::Failure:
    case AnswerKind::Event:  // not reached: no request waits for an event
        break;
    }
    // Failure texts arrive here and become a JS string of the data.
    return string_of(context, answer.data());
}

void PageChannel::call_back(const AnswerFrame& event) {
    // With no document adopted, an event is dropped.
    if (context_ == nullptr) return;
    JSCValue* message = parse_json(context_, event.data());
    JSCValue* callbacks = jsc_context_get_value(context_, "__VARDEKO_CALLBACKS__");
    if (message != nullptr && jsc_value_is_object(message) && jsc_value_is_object(callbacks)) {
        JSCValue* handler = jsc_value_object_get_property(message, "handler");
        JSCValue* payload = jsc_value_object_get_property(message, "event");
        // The callback is found by calling get on __VARDEKO_CALLBACKS__ with the handler number:
        // {"handler": 3, "event": e} calls the callback stored under 3 with e, and nothing when
        // get gives no function.
        JSCValue* callback = jsc_value_object_invoke_method(callbacks, "get", JSC_TYPE_VALUE, handler, G_TYPE_NONE);
        if (callback != nullptr && jsc_value_is_function(callback)) call(callback, payload);
        if (callback != nullptr) g_object_unref(callback);
        g_object_unref(payload);
        g_object_unref(handler);
    }
    // A callback that threw, as one run from a script of the host's, ends there.
    jsc_context_clear_exception(context_);
    g_object_unref(callbacks);
    if (message != nullptr) g_object_unref(message);
}

}  // namespace vardeko::channel
