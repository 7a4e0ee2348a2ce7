#include "services/opener/opener_service.h"

#include <gio/gio.h>

#include <regex>

#include "shell/address_for_log.h"
#include "shell/host.h"
#include "shell/logging.h"

namespace vardeko {

namespace {

constexpr const char* kLogTarget = "vardeko::opener";

// In a script world of its own, so that the page's scripts can neither post to its handler nor
// replace what it calls (its globals and prototypes are its own). A click the page's scripts make (element.click(), a dispatched
// event) is not trusted; only the person's own click on a link to an outside address goes to the
// host, and its own navigation is cancelled. Listening on the window from document start, in the
// capture phase, it sees the click before any handler of the page.
constexpr const char* kLinkWorld = "vardeko-links";
constexpr const char* kLinkHandler = "openLink";  // window.webkit.messageHandlers.openLink below
constexpr const char* kLinkScript = R"JS((() => {
  const post = window.webkit.messageHandlers.openLink;
  window.addEventListener("click", (event) => {
    if (!event.isTrusted) return;
    let element = event.target;
    while (element && element.tagName !== "A") element = element.parentElement;
    if (!element) return;
    const href = element.href;
    if (typeof href === "string" && /^(https?:\/\/|mailto:|tel:)/.test(href)) {
      event.preventDefault();
      post.postMessage(href);
    }
  }, true);
})();)JS";

void open_link(const std::string& url) {
    if (!is_openable_link(url)) {
        log_at(LogLevel::Warn, kLogTarget, "link to {} not opened: not an address to open", address_for_log(url));
        return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        log_at(LogLevel::Warn, kLogTarget, "link to {} not opened: {}", address_for_log(url), error->message);
        g_error_free(error);
    }
}

}  // namespace

bool is_openable_link(const std::string& url) {
    static const std::regex kOpenable(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    // The pattern decides within an address's first ten characters ("https://", a word character and
    // one more). std::regex recurses once per character it matches: the whole of a long address
    // overflowed the stack.
    return std::regex_search(url.substr(0, 16), kOpenable);
}

OpenerService::OpenerService() : Service("opener") {}

void OpenerService::setup(Host& host) {
    host.add_isolated_page_script({kLinkWorld, kLinkScript, kLinkHandler, open_link});
}

}  // namespace vardeko
