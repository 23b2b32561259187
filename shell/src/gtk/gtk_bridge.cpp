#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <variant>

#include "gtk_runtime.hpp"
#include "shell/app_context.hpp"
#include "shell/bridge_message.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/page_server.hpp"
#include "shell/reply.hpp"

namespace shell::gtk {

std::string make_bridge_key() {
    unsigned char bytes[32];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FatalStop("no secure random source for the bridge key");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += digits[byte >> 4];
        key += digits[byte & 0x0f];
    }
    return key;
}

// Defines the internal bridge object that the bridge bundle's `invoke` forwards to. Answers
// come back through `reply` with the JSON text of the answer as a string.
std::string bridge_init_script(const std::string& key) {
    return R"js((function () {
  var key = )js" +
           json_string(key) + R"js(;
  var channel = window.webkit.messageHandlers.)js" +
           bridge_channel + R"js(;
  var pending = new Map();
  var next = 1;
  function reply(id, kind, json) {
    var call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    var value;
    try { value = JSON.parse(json); } catch (e) { value = json; }
    if (kind === "resolve") call.resolve(value); else call.reject(value);
  }
  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      var callback = next++;
      var error = next++;
      pending.set(callback, { resolve: resolve, reject: reject });
      try {
        channel.postMessage(JSON.stringify({
          cmd: cmd, callback: callback, error: error,
          payload: args === undefined ? {} : args,
          options: options === undefined ? null : options, key: key
        }));
      } catch (e) {
        pending.delete(callback);
        reject(String(e));
      }
    });
  }
  Object.defineProperty(window, "__QUORVANE_INTERNALS__", {
    value: Object.freeze({ invoke: invoke, reply: reply }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";
}

namespace {

void add_start_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void deliver_answer(const std::weak_ptr<WebViewState>& target, std::uint32_t callback_id,
                    ReplyKind kind, const std::string& json) {
    auto state = target.lock();
    if (!state || state->view == nullptr) {
        return;  // the web view is gone; nobody waits for the answer
    }
    // Only numbers and an escaped JSON string go into the script.
    const std::string script = "window.__QUORVANE_INTERNALS__.reply(" +
                               std::to_string(callback_id) + ", " +
                               (kind == ReplyKind::resolve ? "\"resolve\"" : "\"reject\"") + ", " +
                               json_string(json) + ");";
    webkit_web_view_evaluate_javascript(state->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

}  // namespace

void GtkRuntime::prepare_content(WindowRecord& record) {
    WebKitUserContentManager* content = record.content.get();
    add_start_script(content, bridge_init_script(bridge_key_));
    for (std::string_view script : context_->bridge_scripts) {
        add_start_script(content, std::string(script));
    }
    const std::string signal = std::string("script-message-received::") + bridge_channel;
    record.message_signal = SignalConnection(
        content,
        g_signal_connect(content, signal.c_str(),
                         G_CALLBACK(+[](WebKitUserContentManager* manager,
                                        WebKitJavascriptResult* message, gpointer data) {
                             auto* target = static_cast<WindowRecord*>(data);
                             auto* self = static_cast<GtkRuntime*>(
                                 g_object_get_data(G_OBJECT(manager), "quorvane-runtime"));
                             self->guarded([&] { self->on_bridge_message(*target, message); });
                         }),
                         &record));
    g_object_set_data(G_OBJECT(content), "quorvane-runtime", this);
    webkit_user_content_manager_register_script_message_handler(content, bridge_channel);
}

void GtkRuntime::on_bridge_message(WindowRecord& record, WebKitJavascriptResult* message) {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (value == nullptr || !jsc_value_is_string(value)) {
        std::fputs("bridge message dropped: message is not a string\n", stderr);
        return;
    }
    char* raw = jsc_value_to_string(value);
    const std::string text = raw != nullptr ? raw : "";
    g_free(raw);
    auto parsed = parse_bridge_message(text);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "bridge message dropped: %s\n", reason->c_str());
        return;
    }
    BridgeMessage& sent = std::get<BridgeMessage>(parsed);

    const WebViewHandle source{record.label, record.label, record.view_state};
    const char* page = webkit_web_view_get_uri(record.webview);
    LocalOriginRules local;
    local.page_host = std::string(page_server_host);

    BridgeRequest request;
    request.command_name = sent.command;
    request.arguments = std::move(sent.payload);
    request.bridge_key = std::move(sent.key);
    request.origin =
        classify_request_origin(canonical_page_url(page != nullptr ? page : ""), local);
    request.source_webview = source;
    std::weak_ptr<WebViewState> target = record.view_state;
    const std::uint32_t callback_id = sent.callback_id;
    request.reply_channel = ReplyChannel{
        source, sent.command,
        std::make_shared<Responder>([target, callback_id](ReplyKind kind, const std::string& json) {
            deliver_answer(target, callback_id, kind, json);
        }),
        sent.callback_id, sent.error_id};

    const BridgeState state{bridge_key_, rules_, command_handler(), *builtins_};
    dispatch_bridge_request(state, std::move(request));
}

}  // namespace shell::gtk
