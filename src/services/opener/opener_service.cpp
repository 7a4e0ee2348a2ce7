#include "services/opener/opener_service.h"

#include <gio/gio.h>

#include <regex>

#include "shell/host.h"

namespace vardeko {

namespace {

// Clicks on a link with target "_blank" and an outside address go to the host instead.
constexpr const char* kLinkScript = R"JS((() => {
  const listen = () => document.body.addEventListener("click", (event) => {
    let element = event.target;
    while (element && element.tagName !== "A") element = element.parentElement;
    if (!element) return;
    const href = element.href;
    if (href && /^(https?:\/\/|mailto:|tel:)/.test(href) && element.target === "_blank") {
      event.preventDefault();
      window.__VARDEKO_INVOKE__("opener|open_url", JSON.stringify({url: href}));
    }
  });
  if (document.readyState === "loading") {
    document.addEventListener("readystatechange", () => { if (document.readyState === "interactive") listen(); }, {once: true});
  } else {
    listen();
  }
})();)JS";

}  // namespace

bool is_openable_link(const std::string& url) {
    static const std::regex kOpenable(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    return std::regex_search(url, kOpenable);
}

OpenerService::OpenerService() : Service("opener") {
    on("open_url", [](Request& request, const Reply& reply) {
        const std::string url = request.args.value("url", "");
        if (!is_openable_link(url)) {
            reply.fail("not allowed to open url " + url);
            return;
        }
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
            std::string message = error->message;
            g_error_free(error);
            reply.fail(message);
            return;
        }
        reply.ok();
    });
}

void OpenerService::setup(Host& host) { host.add_page_script(kLinkScript); }

}  // namespace vardeko
