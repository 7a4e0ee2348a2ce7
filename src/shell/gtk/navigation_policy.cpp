#include "shell/gtk/navigation_policy.h"

#include <memory>

#include "shell/host.h"
#include "shell/logging.h"
#include "shell/page_origin.h"

namespace vardeko {

namespace {

constexpr const char* kLogTarget = "vardeko::navigation";

struct Policy {
    Host& host;
    std::string window_label;
};

// The opener service answers whether the address is one it hands to the desktop.
void open_outside(Policy& policy, WebKitWebView* view, const std::string& url) {
    Request request;
    request.name = "opener|open_url";
    request.args = {{"url", url}};
    const char* current = webkit_web_view_get_uri(view);
    request.caller = {policy.window_label, policy.window_label, current ? current : ""};
    policy.host.dispatch(std::move(request), Reply([url](Outcome outcome) {
        if (auto* failure = std::get_if<Failure>(&outcome))
            log_at(LogLevel::Warn, kLogTarget, "link to {} not opened: {}", url, failure->message);
    }));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A page of the program opens no second window: the web view has none to give.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_origin_url(url)) return FALSE;
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    // Data the page itself made (a chart saved as an image) is saved where the person chooses.
    if (clicked && url.rfind("data:", 0) == 0) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (clicked && !is_page_origin_url(url)) {
        open_outside(*static_cast<Policy*>(data), view, url);
    } else {
        log_at(LogLevel::Warn, kLogTarget, "navigation away from the page refused: {}", url);
    }
    return TRUE;
}

}  // namespace

void attach_navigation_policy(WebKitWebView* view, Host& host, const std::string& window_label) {
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new Policy{host, window_label},
                          [](gpointer data, GClosure*) { delete static_cast<Policy*>(data); }, GConnectFlags(0));
}

}  // namespace vardeko
