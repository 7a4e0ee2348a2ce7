// The web process extension that gives the program's page its request channel. When a page is
// created it asks its web view for a socket; the page's main frame, and no sub-frame, gets the
// request function. A web process that is started again asks again. Each page's loads are kept
// on the page origin.

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <csignal>
#include <map>
#include <memory>

#include "web_extension/load_policy.h"
#include "web_extension/page_channel.h"

namespace {

using vardeko::channel::PageChannel;

// By page id: the JS function carries the id, never a pointer that could outlive the page.
std::map<guint64, std::unique_ptr<PageChannel>>& channels() {
    static std::map<guint64, std::unique_ptr<PageChannel>> by_page;
    return by_page;
}

PageChannel* channel_of(guint64 page_id) {
    auto found = channels().find(page_id);
    return found == channels().end() ? nullptr : found->second.get();
}

void on_connect_reply(GObject* source, GAsyncResult* result, gpointer data) {
    const auto page_id = GPOINTER_TO_SIZE(data);
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    PageChannel* channel = channel_of(page_id);
    GUnixFDList* fds = reply != nullptr ? webkit_user_message_get_fd_list(reply) : nullptr;
    const int fd = fds != nullptr && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    if (channel != nullptr && fd >= 0) {
        channel->connect(fd);
    } else {
        if (fd >= 0) close(fd);
        if (channel != nullptr) channel->fail(error != nullptr ? error->message : "the host gave no request channel");
    }
    if (error != nullptr) g_error_free(error);
    if (reply != nullptr) g_object_unref(reply);
}

void on_page_gone(gpointer data, GObject*) { channels().erase(GPOINTER_TO_SIZE(data)); }

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    const guint64 id = webkit_web_page_get_id(page);
    channels()[id] = std::make_unique<PageChannel>();
    g_object_weak_ref(G_OBJECT(page), on_page_gone, GSIZE_TO_POINTER(id));
    vardeko::channel::keep_loads_on_page_origin(page);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(vardeko::channel::kConnectMessage, nullptr),
                                         nullptr, on_connect_reply, GSIZE_TO_POINTER(id));
}

// Variadic: for a function of fixed JSCValue parameters the engine first turns every argument into an
// object (a text into a String object), which cost about 0.1 ms per request here; the variadic form
// hands the values over as they are.
JSCValue* invoke(GPtrArray* arguments, gpointer data) {
    JSCContext* context = jsc_context_get_current();
    PageChannel* channel = channel_of(GPOINTER_TO_SIZE(data));
    if (channel == nullptr) {
        jsc_context_throw(context, "the host's request channel is closed");
        return nullptr;
    }
    auto argument = [&](guint index) {
        return index < arguments->len ? static_cast<JSCValue*>(arguments->pdata[index]) : nullptr;
    };
    return channel->invoke(context, argument(0), argument(1), argument(2), argument(3));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    const guint64 id = webkit_web_page_get_id(page);
    PageChannel* channel = channel_of(id);
    if (channel == nullptr) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    channel->adopt_document(context);
    JSCValue* function = jsc_value_new_function_variadic(context, "__VARDEKO_INVOKE__", G_CALLBACK(invoke),
                                                         GSIZE_TO_POINTER(id), nullptr, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, "__VARDEKO_INVOKE__", JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

// A logout signals every process of the session, and Ctrl+C in a terminal the whole process group,
// this one among them. The program asks the page to close first, and its close work needs this
// process; it ends anyway once the program is gone, when its connection to the program closes.
void outlive_ending_signals() {
    for (const int ending : {SIGTERM, SIGINT, SIGHUP}) std::signal(ending, SIG_IGN);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    outlive_ending_signals();
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
