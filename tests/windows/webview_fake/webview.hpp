#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"
#include "handler_list.hpp"
#include "settings.hpp"

namespace webview_fake {

// The web view answers every version of its interface up to the 22nd, as one object, unless
// the test takes ICoreWebView2_22 away (a runtime before 1.0.2365).
class WebView : public ComObject<ICoreWebView2_22> {
  public:
    WebView();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds) override;
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds) override;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                           EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;

    // What the tests make happen through the hooks, each logged with the test's tag.
    void navigate(const std::wstring& uri, const std::string& initiator, bool user_initiated,
                  const std::string& tag);
    void navigate_frame(const std::wstring& uri, const std::string& tag);
    void request_new_window(const std::wstring& uri, const std::string& tag);
    void deliver_web_message(const std::wstring& source, const std::string& json,
                             const std::string& tag);
    // Runs the request through the filters and handlers; done gets whether a filter matched
    // and the response as describe_response gives it. A request left without a response, which
    // the runtime would fetch from the network, is logged as request_unanswered.
    void request_resource(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kind,
                          std::function<void(bool filtered, const std::string& response)> done);

    std::string describe() const;
    void close() { closed_ = true; }

  private:
    struct Filter {
        std::wstring uri;
        COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds;
    };

    bool filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kind) const;
    HRESULT add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                       COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds,
                       std::string_view call);
    HRESULT remove_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                          COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source_kinds);
    HRESULT usable() const;

    Ref<Settings> settings_;
    std::wstring source_ = L"about:blank";
    std::vector<Filter> filters_;
    std::vector<std::pair<std::wstring, std::wstring>> scripts_;
    int scripts_completed_ = 0;
    int next_script_ = 1;
    UINT64 next_navigation_ = 1;
    bool closed_ = false;
    HandlerList<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    HandlerList<ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_;
    HandlerList<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    HandlerList<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
    HandlerList<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
};

}  // namespace webview_fake
