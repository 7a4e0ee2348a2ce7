/*
 * Installs each isolated page script that the Host lists into a web view's user content manager,
 * and routes that script's messages back to its host-side record. add_isolated_script adds the
 * source to the script's world and registers its message handler in that world. It then connects a
 * handler-specific signal whose data is a copy of the script record, owned by the connection.
 */
#include "shell/gtk/isolated_page_scripts.h"

#include <string>

#include "shell/host.h"

namespace vardeko {

namespace {

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // Messages that are not strings are dropped. receive gets a string converted by
    // JavaScriptCore, which is freed right after it returns.
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    static_cast<IsolatedPageScript*>(data)->receive(text);
    g_free(text);
}

void add_isolated_script(WebKitUserContentManager* content, const IsolatedPageScript& isolated) {
    WebKitUserScript* script =
        webkit_user_script_new_for_world(isolated.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, isolated.world.c_str(), nullptr,
                                         nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(content, isolated.handler.c_str(),
                                                                         isolated.world.c_str());
    // The detail after "::" limits this connection to messages posted to this handler name.
    const std::string signal = "script-message-received::" + isolated.handler;
    // The connection owns this copy and deletes it when disconnected, so the record need not
    // outlive the Host's list.
    g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_script_message), new IsolatedPageScript(isolated),
                          [](gpointer data, GClosure*) { delete static_cast<IsolatedPageScript*>(data); },
                          GConnectFlags(0));
}

}  // namespace

void add_isolated_page_scripts(WebKitUserContentManager* content, const Host& host) {
    for (const auto& isolated : host.isolated_page_scripts()) add_isolated_script(content, isolated);
}

}  // namespace vardeko
