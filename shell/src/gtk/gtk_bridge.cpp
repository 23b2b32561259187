/*
 * Wires the page-to-native message bridge into each window's WebKit content manager and handles
 * what arrives on it. prepare_content injects the bridge start-up script and each extra bridge
 * script at document start, limited to the allowed origins. It then connects a handler for the
 * bridge channel and registers that channel. The handler leads into on_bridge_message, which
 * checks the message is a string, bounds its length before copying its text, parses it and
 * dispatches it. Answers come back asynchronously through deliver_answer, which calls the page's
 * reply function only while the web view still exists.
 */
#include <cstdio>
#include <string>

#include "bridge_init_script.hpp"
#include "bridge_message.hpp"
#include "bridge_message_dispatch.hpp"
#include "gtk_navigation.hpp"
#include "gtk_runtime.hpp"
#include "shell/app_context.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/reply.hpp"

namespace shell::gtk {

namespace {

// Only documents of the application's own origins get the scripts, the key among them.
void add_start_script(WebKitUserContentManager* content, const std::string& source,
                      const std::vector<std::string>& allowed) {
    // The array borrows the strings of `allowed`, so it must not outlive that vector. The trailing
    // nullptr ends the list, as WebKit's pattern-list format requires.
    std::vector<const char*> allow_list;
    for (const std::string& pattern : allowed) {
        allow_list.push_back(pattern.c_str());
    }
    allow_list.push_back(nullptr);
    // Top frame only and at document start, so the scripts are in place before the page's own
    // scripts run. UniqueUserScript drops this code's reference once the script has been added.
    const UniqueUserScript script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

// The function body WebKit runs with the dictionary built in deliver_answer. Its keys become the
// argument names callback, error, kind and answer.
constexpr const char* reply_body =
    "window.__QUORVANE_INTERNALS__.reply(callback, error, kind, answer);";

void deliver_answer(const std::weak_ptr<PlatformWebView>& target, std::uint32_t callback_id,
                    std::uint32_t error_id, ReplyKind kind, const std::string& json) {
    // Only a weak pointer is held by the reply callback, so a pending answer never keeps a web
    // view alive. Locking it here holds the state for the length of this call.
    auto state = target.lock();
    if (!state || state->view == nullptr) {
        return;  // the web view is gone; nobody waits for the answer
    }
    // The arguments go as an a{sv} dictionary, and the answer travels as JSON text rather than as
    // a converted object.
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "callback", g_variant_new_uint32(callback_id));
    g_variant_builder_add(&arguments, "{sv}", "error", g_variant_new_uint32(error_id));
    g_variant_builder_add(&arguments, "{sv}", "kind",
                          g_variant_new_string(kind == ReplyKind::resolve ? "resolve" : "reject"));
    g_variant_builder_add(&arguments, "{sv}", "answer", g_variant_new_string(json.c_str()));
    // The -1 length means the body is NUL-terminated. No completion callback is given, so a reply
    // script that fails goes unreported.
    webkit_web_view_call_async_javascript_function(state->view, reply_body, -1,
                                                   g_variant_builder_end(&arguments), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
}

// The length of a string value in UTF-16 code units, read without converting the string.
std::optional<std::size_t> string_length(JSCValue* value) {
    // Reads the script-side "length" property instead of converting the string. For example,
    // "héllo" gives 5. A missing, non-number or negative length leaves the result empty.
    const auto length = adopt_object(jsc_value_object_get_property(value, "length"));
    std::optional<std::size_t> units;
    if (length && jsc_value_is_number(length.get())) {
        const double count = jsc_value_to_double(length.get());
        if (count >= 0) {
            units = static_cast<std::size_t>(count);
        }
    }
    return units;
}

// Parsed while the script engine's copy of the text is held, which goes right after.
auto parse_string_message(JSCValue* value) {
    const UniqueBytes bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // A null data pointer, as for empty bytes, is replaced by an empty literal, so the view never
    // pairs nullptr with a size.
    return parse_bridge_message(std::string_view(data != nullptr ? data : "", size));
}

}  // namespace

// Each call adds every script and the signal connection again, so calling it twice for one record
// would duplicate them.
void GtkRuntime::prepare_content(WindowRecord& record) {
    WebKitUserContentManager* content = record.content.get();
    // The same origin allow list restricts the start-up script and every extra bridge script.
    const std::vector<std::string> allowed = start_script_allow_list(context());
    add_start_script(content, bridge_init_script(context().settings.security, bridge_key()),
                     allowed);
    for (std::string_view script : context().bridge_scripts) {
        add_start_script(content, std::string(script), allowed);
    }
    // The detailed signal name matches only messages posted to the bridge channel. The handler is
    // connected before the channel is registered.
    const std::string signal = std::string("script-message-received::") + bridge_channel;
    // The record's address is the callback data, so the record must not move or be freed while
    // this connection is kept in record.signals.
    record.signals.push_back(connect_signal(
        content, signal.c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
            auto* target = static_cast<WindowRecord*>(data);
            GtkRuntime* self = target->runtime;
            self->guarded([&] { self->on_bridge_message(*target, message); });
        }),
        &record));
    webkit_user_content_manager_register_script_message_handler(content, bridge_channel);
}

void GtkRuntime::on_bridge_message(WindowRecord& record, WebKitJavascriptResult* message) {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    // Only string messages are accepted. Objects, numbers or undefined posted by the page are
    // dropped with a note on stderr, and nothing is dispatched.
    if (value == nullptr || !jsc_value_is_string(value)) {
        std::fputs("bridge message dropped: message is not a string\n", stderr);
        return;
    }
    // The size is checked before anything copies the text out of the script engine.
    const std::optional<std::size_t> units = string_length(value);
    if (!units) {
        std::fputs("bridge message dropped: its length cannot be read\n", stderr);
        return;
    }
    // The limit is checked on the UTF-16 unit count, so an oversized message is refused before its
    // UTF-8 copy is made.
    if (auto length = check_bridge_message_length(*units); !length) {
        std::fprintf(stderr, "bridge message dropped: %s\n", length.error().reason.c_str());
        return;
    }
    auto parsed = parse_string_message(value);
    if (!parsed) {
        std::fprintf(stderr, "bridge message dropped: %s\n", parsed.error().reason.c_str());
        return;
    }
    // The window label serves as both window and web-view label, one web view per window.
    const WebViewHandle source{record.label, record.label, record.view_state};
    // The page's current address is passed as the sender's page; a page with no address passes an
    // empty string.
    const char* page = webkit_web_view_get_uri(record.webview);
    std::weak_ptr<PlatformWebView> target = record.view_state;
    const BridgeState state{bridge_key(), rules(), command_handler(), builtins()};
    // The reply lambda captures only the weak pointer, so an answer produced after the window
    // closes is dropped inside deliver_answer.
    dispatch_bridge_message(state, std::move(parsed.value()),
                            MessageSender{page != nullptr ? page : "", source},
                            page_origin_rules(context()),
                            [target](std::uint32_t callback_id, std::uint32_t error_id,
                                     ReplyKind kind, const std::string& json) {
                                deliver_answer(target, callback_id, error_id, kind, json);
                            });
}

}  // namespace shell::gtk
