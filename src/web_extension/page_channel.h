#pragma once
// One web page's end of the request channel, inside the web process. The page's main frame gets
// the function __VARDEKO_INVOKE__(name, argsJson, headersJson?, body?), which sends the request over
// the page's socket and returns a Promise; answers arriving on the web process's main loop settle
// it: a JSON answer with its value, a raw answer with a Uint8Array, rows with the list of row
// objects, a failure with its text. Host
// events on the same socket go, in their order among the answers, to the callback the page keeps
// under the event's handler number in __VARDEKO_CALLBACKS__.

#include <jsc/jsc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web_extension/channel_frames.h"
#include "web_extension/page_rows.h"

namespace vardeko::channel {

class PageChannel {
public:
    PageChannel() = default;
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // The host handed over the socket: requests made meanwhile go out now.
    void connect(int fd);
    // No socket will come (the host refused, or the connection ended): waiting requests fail.
    void fail(const std::string& reason);

    // A new document in the main frame: the old one's requests are forgotten, unanswered, and its
    // answers will be settled in `context`.
    void adopt_document(JSCContext* context);
    // Sends one request; gives the Promise that its answer settles. Arguments the page left out are null.
    JSCValue* invoke(JSCContext* context, JSCValue* name, JSCValue* args, JSCValue* headers, JSCValue* body);

private:
    struct Pending {
        JSCValue* resolve;
        JSCValue* reject;
    };

    void queue(Bytes frame);
    void flush();
    void read_answers();
    void forget_pending();
    void deliver_ready();
    static void settle_ready(PageChannel* self);
    void settle(const AnswerFrame& answer);
    // Null when the answer is not well formed.
    JSCValue* value_of(JSCContext* context, const AnswerFrame& answer);
    void call_back(const AnswerFrame& event);
    void watch(bool want_output);
    static gboolean on_socket(int fd, GIOCondition condition, gpointer data);

    int fd_ = -1;
    guint watch_ = 0;
    bool watching_output_ = false;
    std::string failure_;  // set once the channel can no longer answer
    Bytes outgoing_;
    FrameReader incoming_;
    std::uint32_t next_id_ = 1;
    std::map<std::uint32_t, Pending> pending_;
    std::vector<AnswerFrame> ready_;   // read, not yet settled
    JSCContext* context_ = nullptr;    // the document's
    JSCValue* deliver_ = nullptr;      // settles ready_ inside an event dispatch of the document
    std::unique_ptr<PageRows> rows_;   // the document's
};

}  // namespace vardeko::channel
