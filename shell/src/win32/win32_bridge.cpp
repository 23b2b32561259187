// The script bridge: page to native through chrome.webview.postMessage and WebMessageReceived,
// answers back as web messages that the initialisation script hands to the pending call.
#define _CRT_RAND_S  // rand_s: the system's secure random source
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/bridge_message.hpp"
#include "shell/fatal_stop.hpp"
#include "shell/page_server.hpp"
#include "shell/reply.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

// The marker of the shell's answers among the web messages the page may receive.
constexpr const char* reply_marker = "__quorvane_reply";

void deliver_answer(const std::weak_ptr<WebViewState>& target, std::uint32_t callback_id,
                    ReplyKind kind, const std::string& json) {
    auto state = target.lock();
    if (!state || !state->webview) {
        return;  // the web view is gone; nobody waits for the answer
    }
    // Data only: the answer travels as a JSON value, never as script text.
    nlohmann::json message = nlohmann::json::object();
    message[reply_marker] = callback_id;
    message["kind"] = kind == ReplyKind::resolve ? "resolve" : "reject";
    message["json"] = json;
    const std::wstring text =
        to_wide(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    state->webview->PostWebMessageAsJson(text.c_str());
}

}  // namespace

std::string make_bridge_key() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (int word = 0; word < 8; ++word) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) {
            throw FatalStop("no secure random source for the bridge key");
        }
        for (int nibble = 7; nibble >= 0; --nibble) {
            key += digits[(value >> (nibble * 4)) & 0x0f];
        }
    }
    return key;
}

// Defines the internal bridge object that the bridge bundle's `invoke` forwards to. Answers
// come back as web messages carrying the JSON text of the answer.
std::string bridge_init_script(const std::string& key) {
    return R"js((function () {
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var key = )js" +
           json_string(key) + R"js(;
  var marker = )js" +
           json_string(reply_marker) + R"js(;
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
  webview.addEventListener("message", function (event) {
    var data = event.data;
    if (data === null || typeof data !== "object" || typeof data[marker] !== "number") return;
    reply(data[marker], data.kind, data.json);
  });
  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
      var callback = next++;
      var error = next++;
      pending.set(callback, { resolve: resolve, reject: reject });
      try {
        webview.postMessage(JSON.stringify({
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

std::string top_frame_only(std::string_view script) {
    // The scripts end with a line feed, and line comments may stand in them.
    return "if (window.self === window.top) {\n" + std::string(script) + "\n}\n";
}

void Win32Runtime::on_bridge_message(WindowRecord& record,
                                     ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&raw)) || raw == nullptr) {
        CoTaskMemFree(raw);
        std::fputs("bridge message dropped: message is not a string\n", stderr);
        return;
    }
    const std::wstring_view wide(raw);
    std::string text;
    // Each UTF-16 unit makes at least one byte: a longer message is too big however it reads.
    const bool oversized = wide.size() > max_bridge_message_bytes;
    if (!oversized) {
        text = to_utf8(wide);
    }
    CoTaskMemFree(raw);
    if (oversized) {
        std::fputs("bridge message dropped: message too large\n", stderr);
        return;
    }
    auto parsed = parse_bridge_message(text);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "bridge message dropped: %s\n", reason->c_str());
        return;
    }
    BridgeMessage& sent = std::get<BridgeMessage>(parsed);

    // The sender is the document the message came from, as the web view names it.
    LPWSTR source_uri = nullptr;
    std::string source;
    if (SUCCEEDED(args->get_Source(&source_uri))) {
        source = take_co_string(source_uri);
    }
    LocalOriginRules local;
    local.page_host = std::string(page_server_host);

    const WebViewHandle webview{record.label, record.label, record.view_state};
    BridgeRequest request;
    request.command_name = sent.command;
    request.arguments = std::move(sent.payload);
    request.bridge_key = std::move(sent.key);
    request.origin = classify_request_origin(source, local);
    request.source_webview = webview;
    std::weak_ptr<WebViewState> target = record.view_state;
    const std::uint32_t callback_id = sent.callback_id;
    request.reply_channel = ReplyChannel{
        webview, sent.command,
        std::make_shared<Responder>([target, callback_id](ReplyKind kind, const std::string& json) {
            deliver_answer(target, callback_id, kind, json);
        }),
        sent.callback_id, sent.error_id};

    const BridgeState state{bridge_key_, rules_, command_handler(), *builtins_};
    dispatch_bridge_request(state, std::move(request));
}

}  // namespace shell::win32
