#include "shell/gtk/request_channel.h"

#include <jsc/jsc.h>

#include <cstring>
#include <memory>

#include "shell/host.h"

namespace vardeko {

namespace {

struct Channel {
    Host& host;
    std::string window_label;
    WebKitWebView* view;
};

std::string string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    g_object_unref(value);
    return text;
}

// The reply channel serialises only JSON-like values (a typed array arrives as a plain object of
// numbers), so raw bytes travel as base64 text both ways.
std::optional<Bytes> base64_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::optional<Bytes> bytes;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        gsize length = 0;
        guchar* data = g_base64_decode(text, &length);
        bytes.emplace(data, data + length);
        g_free(data);
        g_free(text);
    }
    g_object_unref(value);
    return bytes;
}

// Finishes a reply on the main thread, whichever thread the service answered from.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    Outcome outcome;
};

gboolean finish_on_main(gpointer data) {
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
    if (auto* failure = std::get_if<Failure>(&pending->outcome)) {
        webkit_script_message_reply_return_error_message(pending->reply, failure->message.c_str());
    } else if (auto* bytes = std::get_if<Bytes>(&pending->outcome)) {
        gchar* text = g_base64_encode(bytes->data(), bytes->size());
        JSCValue* answer = jsc_value_new_object(pending->context, nullptr, nullptr);
        JSCValue* encoded = jsc_value_new_string(pending->context, text);
        jsc_value_object_set_property(answer, "bytes", encoded);
        webkit_script_message_reply_return_value(pending->reply, answer);
        g_object_unref(encoded);
        g_object_unref(answer);
        g_free(text);
    } else {
        auto* written = std::get_if<JsonText>(&pending->outcome);
        const std::string text = written != nullptr ? written->text
                                                    : std::get<Json>(pending->outcome).dump(-1, ' ', false, Json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_string(pending->context, text.c_str());
        webkit_script_message_reply_return_value(pending->reply, value);
        g_object_unref(value);
    }
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    return G_SOURCE_REMOVE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    JSCContext* context = jsc_value_get_context(message);
    Reply answer([reply = webkit_script_message_reply_ref(reply),
                  context = static_cast<JSCContext*>(g_object_ref(context))](Outcome outcome) {
        g_main_context_invoke(nullptr, finish_on_main, new PendingReply{reply, context, std::move(outcome)});
    });

    if (!jsc_value_is_object(message)) {
        answer.fail("malformed request: not an object");
        return TRUE;
    }
    Request request;
    request.name = string_property(message, "name");
    const char* uri = webkit_web_view_get_uri(channel->view);
    request.caller = {channel->window_label, channel->window_label, uri ? uri : ""};
    try {
        const std::string args = string_property(message, "args");
        if (!args.empty()) request.args = Json::parse(args);
        const std::string headers = string_property(message, "headers");
        if (!headers.empty()) request.headers = Json::parse(headers).get<std::map<std::string, std::string>>();
    } catch (const std::exception& error) {
        answer.fail(std::string("malformed request: ") + error.what());
        return TRUE;
    }
    request.body = base64_property(message, "body");
    channel->host.dispatch(std::move(request), answer);
    return TRUE;
}

}  // namespace

void attach_request_channel(WebKitUserContentManager* content, Host& host, const std::string& window_label,
                            WebKitWebView* view) {
    auto* channel = new Channel{host, window_label, view};
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannelName, nullptr);
    g_signal_connect_data(content, (std::string("script-message-with-reply-received::") + kChannelName).c_str(),
                          G_CALLBACK(on_message), channel,
                          [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); },
                          GConnectFlags(0));
}

}  // namespace vardeko
