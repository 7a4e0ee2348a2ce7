#include "shell/gtk/navigation_policy.h"

#include <string>

#include "shell/address_for_log.h"
#include "shell/logging.h"
#include "shell/page_origin.h"

namespace vardeko {

namespace {

constexpr const char* kLogTarget = "vardeko::navigation";

bool is_page_data(const std::string& url) { return url.rfind("data:", 0) == 0; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A page of the program opens no second window: the web view has none to give.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_page_origin_url(url)) return FALSE;
    const bool page_data_clicked =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && is_page_data(url);
    // A script clicks a link as well as the person does, and a timer may click it later; only the
    // person's own gesture opens the save dialog.
    if (page_data_clicked && webkit_navigation_action_is_user_gesture(action)) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (page_data_clicked)
        log_at(LogLevel::Warn, kLogTarget, "download refused: not started by the person");
    else
        log_at(LogLevel::Warn, kLogTarget, "navigation away from the page refused: {}", address_for_log(url));
    return TRUE;
}

}  // namespace

void attach_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace vardeko
