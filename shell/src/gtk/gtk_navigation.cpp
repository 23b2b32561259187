/*
 * Confines each web view to the application's own pages. page_origin_rules builds the
 * LocalOriginRules that is_app_page_url checks against: the shell's URI scheme on host localhost,
 * plus the page source when the build names it as an address. keep_to_own_pages hands a heap copy
 * of those rules to a decide-policy handler. That handler checks every navigation and every
 * document response, ignores any address that is not ours, and refuses all new-window requests.
 * The rules copy is deleted along with the signal's closure. start_script_allow_list and
 * window_start_url derive the start-script patterns and the first address from the same page
 * source.
 */
#include "gtk_navigation.hpp"

#include <cstdio>
#include <variant>

#include "gtk_runtime.hpp"
#include "window_url.hpp"

namespace shell::gtk {

namespace {

// Null when the build has no page source, or when its source holds another alternative of the
// variant than an address.
const PageSourceUrl* page_source_url(const AppContext& context) {
    const auto& source = context.settings.build.page_source;
    return source ? std::get_if<PageSourceUrl>(&*source) : nullptr;
}

// Logs to stderr and tells WebKit to ignore the decision; a null uri prints as a placeholder
// rather than being passed to printf.
void refuse(WebKitPolicyDecision* decision, const char* what, const char* uri) {
    std::fprintf(stderr, "%s refused: %s is not a page of this application\n", what,
                 uri != nullptr ? uri : "(no address)");
    webkit_policy_decision_ignore(decision);
}

// Returning TRUE claims the decision, which is already ignored here. FALSE leaves it to WebKit's
// default handling, which lets the load go on. data is the rules copy owned by the signal closure.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
    const auto& rules = *static_cast<const LocalOriginRules*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // A request with no address is refused as well, so only a URL the rules recognise goes
            // ahead.
            if (uri == nullptr || !is_app_page_url(uri, rules)) {
                refuse(decision, "navigation", uri);
                return TRUE;
            }
            return FALSE;
        }
        // Refused whatever the target, even one of our own pages; the create handler refuses the
        // same case as well.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            refuse(decision, "new window", nullptr);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // Where a document's answer came from after every redirect.
            WebKitURIResponse* response = webkit_response_policy_decision_get_response(
                WEBKIT_RESPONSE_POLICY_DECISION(decision));
            const char* uri = webkit_uri_response_get_uri(response);
            // The navigation check sees only the requested address, so a document whose final
            // address lies elsewhere is stopped here.
            if (uri == nullptr || !is_app_page_url(uri, rules)) {
                refuse(decision, "document", uri);
                return TRUE;
            }
            return FALSE;
        }
        // Any other decision type is left to WebKit.
        default:
            return FALSE;
    }
}

// Returning null from "create" tells WebKit that no view was made, so the page gets no new window.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    std::fputs("new window refused: this application opens none from its page\n", stderr);
    return nullptr;
}

// The destroy notifier of the decide-policy closure: it frees the rules copy when the handler is
// disconnected or the view goes.
void delete_rules(gpointer data, GClosure*) {
    delete static_cast<LocalOriginRules*>(data);
}

}  // namespace

// page_host is always localhost; base_url stays unset unless the page source is an address.
LocalOriginRules page_origin_rules(const AppContext& context) {
    LocalOriginRules rules;
    rules.page_scheme = page_scheme;
    rules.page_host = "localhost";
    if (const auto* source = page_source_url(context)) {
        rules.base_url = source->url;
    }
    return rules;
}

std::vector<std::string> start_script_allow_list(const AppContext& context) {
    // page_start_url ends in a slash, so this pattern covers every path the page server serves
    // under our scheme.
    std::vector<std::string> patterns{std::string(page_start_url) + "*"};
    if (const auto* source = page_source_url(context)) {
        if (const auto origin = url_scheme_and_host(source->url)) {
            patterns.push_back(origin->scheme + "://" + origin->host + "/*");
        }
    }
    return patterns;
}

std::string window_start_url(const WindowSettings& settings, const AppContext& context) {
    return resolve_window_url(settings.url, context.settings.build.page_source, page_start_url);
}

void keep_to_own_pages(WebKitWebView* view, const AppContext& context) {
    // Each view gets its own heap copy of the rules, so the handler does not depend on context
    // outliving this call.
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide_policy),
                          new LocalOriginRules(page_origin_rules(context)), delete_rules,
                          GConnectFlags{});
    // No data is passed, so there is nothing to free.
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
}

}  // namespace shell::gtk
