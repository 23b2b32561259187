#include "webview.hpp"

#include "event_args.hpp"
#include "event_log.hpp"
#include "failing_calls.hpp"
#include "message_window.hpp"
#include "text.hpp"
#include "web_resource.hpp"

namespace webview_fake {

namespace {

EventLine& with_tag(EventLine& line, const std::string& tag) {
    if (!tag.empty()) {
        line.text("tag", tag);
    }
    return line;
}

}  // namespace

WebView::WebView() : settings_(make<Settings>()) {}

HRESULT WebView::QueryInterface(REFIID iid, void** out) {
    if (out != nullptr && IsEqualIID(iid, IID_ICoreWebView2_22) &&
        !interface_offered("ICoreWebView2_22")) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return ComObject<ICoreWebView2_22>::QueryInterface(iid, out);
}

HRESULT WebView::usable() const {
    if (!on_loop_thread()) {
        EventLine("wrong_thread").write();
        return RPC_E_WRONG_THREAD;
    }
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return S_OK;
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    return settings_.copy_to(settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    return co_task_string(source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (uri == nullptr || *uri == L'\0') {
        return E_INVALIDARG;
    }
    EventLine("navigate_called").text("uri", uri).write();
    Ref<WebView> self(this);
    std::wstring target = uri;
    post([self, target] { self->navigate(target, "host", false, ""); });
    return S_OK;
}

#define QUORVANE_FAKE_EVENT(Event, list, Handler)                                   \
    HRESULT WebView::add_##Event(Handler* handler, EventRegistrationToken* token) { \
        if (HRESULT result = usable(); FAILED(result)) {                            \
            return result;                                                          \
        }                                                                           \
        if (HRESULT result = deliberate_failure("add_" #Event); FAILED(result)) {   \
            return result;                                                          \
        }                                                                           \
        EventLine("handler_added").text("name", std::string_view(#Event)).write();  \
        return list.add(handler, token);                                            \
    }                                                                               \
    HRESULT WebView::remove_##Event(EventRegistrationToken token) {                 \
        return list.remove(token);                                                  \
    }

QUORVANE_FAKE_EVENT(NavigationStarting, navigation_starting_,
                    ICoreWebView2NavigationStartingEventHandler)
QUORVANE_FAKE_EVENT(FrameNavigationStarting, frame_navigation_starting_,
                    ICoreWebView2NavigationStartingEventHandler)
QUORVANE_FAKE_EVENT(NewWindowRequested, new_window_requested_,
                    ICoreWebView2NewWindowRequestedEventHandler)
QUORVANE_FAKE_EVENT(WebResourceRequested, web_resource_requested_,
                    ICoreWebView2WebResourceRequestedEventHandler)
QUORVANE_FAKE_EVENT(WebMessageReceived, web_message_received_,
                    ICoreWebView2WebMessageReceivedEventHandler)
#undef QUORVANE_FAKE_EVENT

// The plain filter sees the requests of documents only, never those of workers.
HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri,
                                               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return add_filter(uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT,
                      "AddWebResourceRequestedFilter");
}

HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return remove_filter(uri, context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
}

HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds) {
    return add_filter(uri, context, source_kinds,
                      "AddWebResourceRequestedFilterWithRequestSourceKinds");
}

HRESULT WebView::RemoveWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds) {
    return remove_filter(uri, context, source_kinds);
}

HRESULT WebView::add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds,
                            std::string_view call) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (HRESULT result = deliberate_failure(call); FAILED(result)) {
        return result;
    }
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    filters_.push_back({uri, context, source_kinds});
    EventLine("filter_added")
        .text("uri", uri)
        .number("context", context)
        .number("source_kinds", static_cast<long long>(static_cast<UINT32>(source_kinds)))
        .text("call", call)
        .write();
    return S_OK;
}

HRESULT WebView::remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds) {
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    for (auto filter = filters_.begin(); filter != filters_.end(); ++filter) {
        if (filter->uri == uri && filter->context == context &&
            filter->source_kinds == source_kinds) {
            filters_.erase(filter);
            return S_OK;
        }
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    const std::wstring id = std::to_wstring(next_script_++);
    scripts_.emplace_back(id, script);
    EventLine("script_added").text("id", id).text("script", script).write();
    Ref<WebView> self(this);
    Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> completed(handler);
    post([self, completed, id] {
        ++self->scripts_completed_;
        if (completed) {
            completed->Invoke(S_OK, id.c_str());
        }
    });
    return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    EventLine("script_removed").text("id", id).write();
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script,
                               ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    EventLine("execute_script").text("script", script).write();
    Ref<ICoreWebView2ExecuteScriptCompletedHandler> completed(handler);
    post([completed] {
        if (completed) {
            completed->Invoke(S_OK, L"null");
        }
    });
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (json == nullptr) {
        return E_INVALIDARG;
    }
    EventLine("post_web_message")
        .text("kind", std::string_view("json"))
        .text("message", json)
        .write();
    return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
    if (HRESULT result = usable(); FAILED(result)) {
        return result;
    }
    if (text == nullptr) {
        return E_INVALIDARG;
    }
    EventLine("post_web_message")
        .text("kind", std::string_view("string"))
        .text("message", text)
        .write();
    return S_OK;
}

bool WebView::filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                       COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kind) const {
    for (const Filter& filter : filters_) {
        if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
             filter.context == context) &&
            (filter.source_kinds & source_kind) != 0 && wildcard_match(filter.uri, uri)) {
            return true;
        }
    }
    return false;
}

void WebView::request_resource(
    const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kind,
    std::function<void(bool filtered, const std::string& response)> done) {
    auto unanswered = [uri, context, source_kind](bool filtered) {
        EventLine("request_unanswered")
            .text("uri", uri)
            .number("context", context)
            .number("source_kind", static_cast<long long>(static_cast<UINT32>(source_kind)))
            .flag("filtered", filtered)
            .write();
    };
    if (!filtered(uri, context, source_kind)) {
        unanswered(false);
        done(false, "null");
        return;
    }
    auto args = make<WebResourceRequestedArgs>(uri, context);
    for (const auto& handler : web_resource_requested_.snapshot()) {
        handler->Invoke(this, args.get());
    }
    WebResourceRequestedArgs* raw = args.get();
    raw->when_finished([args, done, unanswered] {
        if (args->response() == nullptr) {
            unanswered(true);
        }
        done(true, describe_response(args->response()));
    });
}

void WebView::navigate(const std::wstring& uri, const std::string& initiator, bool user_initiated,
                       const std::string& tag) {
    const UINT64 id = next_navigation_++;
    auto args = make<NavigationStartingArgs>(uri, user_initiated, id);
    for (const auto& handler : navigation_starting_.snapshot()) {
        handler->Invoke(this, args.get());
    }
    const int scripts_added = static_cast<int>(scripts_.size());
    const int scripts_completed = scripts_completed_;
    auto record = [=](bool cancelled, bool filtered, const std::string& response) {
        EventLine line("navigation");
        with_tag(line, tag)
            .text("uri", uri)
            .text("initiator", std::string_view(initiator))
            .flag("user_initiated", user_initiated)
            .number("navigation_id", static_cast<long long>(id))
            .number("scripts_added", scripts_added)
            .number("scripts_completed", scripts_completed)
            .flag("cancelled", cancelled)
            .flag("filtered", filtered)
            .json("response", response)
            .write();
    };
    if (args->cancelled()) {
        record(true, false, "null");
        return;
    }
    source_ = uri;
    request_resource(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT,
                     [record](bool filtered, const std::string& response) {
                         record(false, filtered, response);
                     });
}

void WebView::navigate_frame(const std::wstring& uri, const std::string& tag) {
    auto args = make<NavigationStartingArgs>(uri, true, next_navigation_++);
    for (const auto& handler : frame_navigation_starting_.snapshot()) {
        handler->Invoke(this, args.get());
    }
    EventLine line("frame_navigation");
    with_tag(line, tag).text("uri", uri).flag("cancelled", args->cancelled()).write();
}

void WebView::request_new_window(const std::wstring& uri, const std::string& tag) {
    auto args = make<NewWindowRequestedArgs>(uri, true);
    for (const auto& handler : new_window_requested_.snapshot()) {
        handler->Invoke(this, args.get());
    }
    EventLine line("new_window");
    with_tag(line, tag)
        .text("uri", uri)
        .flag("handled", args->handled())
        .flag("new_window_given", args->new_window_given())
        .write();
}

void WebView::deliver_web_message(const std::wstring& source, const std::string& json,
                                  const std::string& tag) {
    const bool enabled = settings_->web_messages_enabled();
    int handlers = 0;
    if (enabled) {
        auto args = make<WebMessageReceivedArgs>(source, json);
        for (const auto& handler : web_message_received_.snapshot()) {
            handler->Invoke(this, args.get());
            ++handlers;
        }
    }
    EventLine line("web_message");
    with_tag(line, tag)
        .text("source", source)
        .flag("delivered", enabled)
        .number("handlers", handlers)
        .write();
}

std::string WebView::describe() const {
    std::string filters = "[";
    for (const Filter& filter : filters_) {
        filters += (filters.size() > 1 ? ", [" : "[") + json_quote(utf8(filter.uri)) + ", " +
                   std::to_string(filter.context) + "]";
    }
    filters += "]";
    return "{\"source\": " + json_quote(utf8(source_)) +
           ", \"settings\": " + settings_->describe() + ", \"filters\": " + filters +
           ", \"scripts\": " + std::to_string(scripts_.size()) + "}";
}

}  // namespace webview_fake
