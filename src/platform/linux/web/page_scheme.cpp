// The embedded pages, served from the program itself through the "zeb" URI scheme, and the rule
// that keeps every view inside them.

#include <libsoup/soup.h>

#include <cstring>

#include "platform/linux/web/web_state.h"

namespace zeb::gtk {

namespace {

void refuse(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Each path finishes the request exactly once, through refuse() or with a response. A missing
// serve function is treated like an unknown path.
void serve_request(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    const auto& serve = web_state().config.serve;
    std::optional<ServedPage> page = serve ? serve(path) : std::nullopt;
    if (!page) {
        refuse(request, "no embedded page " + path);
        return;
    }
    // The body moves to the heap because WebKit reads the stream after this function has returned.
    // The GBytes points into the string without copying it, and deletes the string when its last
    // reference goes.
    auto* body = new std::string(std::move(page->body));
    auto size = static_cast<gint64>(body->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, page->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", page->content_type.c_str());
    if (!page->content_security_policy.empty()) {
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    page->content_security_policy.c_str());
    }
    // The response takes over the headers, so they are not released here, unlike the response and
    // the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

bool inside_embedded_pages(const char* uri) {
    // The colon makes the whole scheme name count: with "zeb" the prefix is "zeb:", which
    // "zeb:/page" matches and "zebra:/page" does not. A null address is outside.
    std::string prefix = std::string(kPageScheme) + ":";
    return uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so it must leave before the cast below.
    // FALSE hands the choice to WebKit's default handling, while TRUE says that it has been made
    // here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    // New windows are never opened; navigations stay inside the embedded pages.
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !inside_embedded_pages(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The handler serves every view of this context. Marking the scheme secure keeps its pages from
// being treated as insecure content, and marking it CORS-enabled lets cross-origin requests to it
// be made under the CORS rules.
void register_page_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kPageScheme, serve_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

// The rule holds per view, so each new view has to be passed here before it loads anything.
void restrict_navigation(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
}

}  // namespace zeb::gtk
