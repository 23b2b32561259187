// The script bridge: page to native through chrome.webview.postMessage and WebMessageReceived,
// answers back as web messages that the initialisation script hands to the pending call.
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge_init_script.hpp"
#include "bridge_message.hpp"
#include "bridge_message_dispatch.hpp"
#include "shell/page_server.hpp"
#include "shell/reply.hpp"
#include "win32_json_string.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

void deliver_answer(const std::weak_ptr<PlatformWebView>& target, std::uint32_t callback_id,
                    std::uint32_t error_id, ReplyKind kind, const std::string& json) {
    auto state = target.lock();
    if (!state || !state->webview) {
        return;  // the web view is gone; nobody waits for the answer
    }
    // Data only: the answer travels as a JSON value, never as script text.
    const nlohmann::json message = {{"channel", bridge_channel},
                                    {"callback", callback_id},
                                    {"error", error_id},
                                    {"kind", kind == ReplyKind::resolve ? "resolve" : "reject"},
                                    {"answer", json}};
    const std::wstring text =
        to_wide(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    state->webview->PostWebMessageAsJson(text.c_str());
}

}  // namespace

void Win32Runtime::on_bridge_message(WindowRecord& record,
                                     ICoreWebView2WebMessageReceivedEventArgs* args) {
    // The posted string is read from its JSON form, where a NUL stands escaped: the plain
    // string comes as a C string, which would end at a NUL and hand on only what came before.
    LPWSTR raw = nullptr;
    const HRESULT got = args->get_WebMessageAsJson(&raw);
    const CoTaskText owned(raw);
    if (FAILED(got) || raw == nullptr) {
        std::fputs("bridge message dropped: message is not a string\n", stderr);
        return;
    }
    // The size is checked before the text is decoded and again before it is converted.
    const std::wstring_view posted(raw);
    if (auto length = check_bridge_message_length(fewest_string_units(posted.size())); !length) {
        std::fprintf(stderr, "bridge message dropped: %s\n", length.error().reason.c_str());
        return;
    }
    const std::optional<std::wstring> wide = json_string_value(posted);
    if (!wide) {
        std::fputs("bridge message dropped: message is not a string\n", stderr);
        return;
    }
    if (auto length = check_bridge_message_length(wide->size()); !length) {
        std::fprintf(stderr, "bridge message dropped: %s\n", length.error().reason.c_str());
        return;
    }
    const std::string text = to_utf8(*wide);
    auto parsed = parse_bridge_message(text);
    if (!parsed) {
        std::fprintf(stderr, "bridge message dropped: %s\n", parsed.error().reason.c_str());
        return;
    }
    // The sender is the document the message came from, as the web view names it.
    LPWSTR source_uri = nullptr;
    std::string source;
    if (SUCCEEDED(args->get_Source(&source_uri))) {
        source = take_co_string(source_uri);
    }

    const WebViewHandle webview{record.label, record.label, record.view_state};
    std::weak_ptr<PlatformWebView> target = record.view_state;
    const BridgeState state{bridge_key(), rules(), command_handler(), builtins()};
    dispatch_bridge_message(state, std::move(parsed.value()), MessageSender{source, webview},
                            page_origin_rules(context()),
                            [target](std::uint32_t callback_id, std::uint32_t error_id,
                                     ReplyKind kind, const std::string& json) {
                                deliver_answer(target, callback_id, error_id, kind, json);
                            });
}

}  // namespace shell::win32
