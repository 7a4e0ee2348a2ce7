/*
 * Serves a WebKit context's custom scheme from embedded files. answer_page_request maps each
 * requested address to a page, and an address it does not answer fails the request with a
 * not-found error. A found page is sent with status 200, and its content type, with a UTF-8
 * charset added for text, is set both as the response's type and as its Content-Type header. The
 * scheme is also registered as secure and CORS-enabled.
 */
#include "shell/gtk/page_scheme.h"

#include <libsoup/soup.h>

#include "shell/page_origin.h"

namespace vardeko {

namespace {

// data is the EmbeddedFiles given at registration, which passes no destroy notify, so the files
// must outlive the context's use of the scheme.
void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& files = *static_cast<const EmbeddedFiles*>(data);
    auto page = answer_page_request(files, webkit_uri_scheme_request_get_uri(request));
    if (!page) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page file answers this address");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto size = static_cast<gssize>(page->body.size());
    GBytes* bytes = g_bytes_new(page->body.data(), page->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);

    // For example, "text/html" with utf8_text set becomes "text/html;charset=utf-8".
    const std::string type = page->content_type + (page->utf8_text ? ";charset=utf-8" : "");
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);

    // Releases the references this function took with the matching new calls, after the request is
    // finished.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const EmbeddedFiles& files) {
    webkit_web_context_register_uri_scheme(context, kPageScheme, answer, const_cast<EmbeddedFiles*>(&files), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Module scripts and fetches of the page need its origin to count as secure and CORS-capable.
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace vardeko
