#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "com_object.hpp"

namespace webview_fake {

class ResponseHeaders : public ComObject<ICoreWebView2HttpResponseHeaders> {
  public:
    // Reads "Name: value" lines separated by CRLF, as CreateWebResourceResponse takes them.
    explicit ResponseHeaders(const wchar_t* lines);

    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;

    const std::vector<std::pair<std::wstring, std::wstring>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<std::wstring, std::wstring>> entries_;
};

class WebResourceResponse : public ComObject<ICoreWebView2WebResourceResponse> {
  public:
    WebResourceResponse(IStream* content, int status, const wchar_t* reason,
                        const wchar_t* headers);

    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

  private:
    Ref<IStream> content_;
    int status_;
    std::wstring reason_;
    Ref<ResponseHeaders> headers_;
};

class WebResourceRequest : public ComObject<ICoreWebView2WebResourceRequest> {
  public:
    WebResourceRequest(std::wstring uri, std::wstring method);

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;

  private:
    std::wstring uri_;
    std::wstring method_;
};

class Deferral : public ComObject<ICoreWebView2Deferral> {
  public:
    explicit Deferral(std::function<void()> on_complete);
    HRESULT STDMETHODCALLTYPE Complete() override;

  private:
    std::function<void()> on_complete_;
};

class WebResourceRequestedArgs : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
  public:
    WebResourceRequestedArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

    // Calls done once the handlers have finished with the request: at once, or when the last
    // deferral taken completes.
    void when_finished(std::function<void()> done);
    ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

  private:
    void deferral_completed();

    Ref<WebResourceRequest> request_;
    Ref<ICoreWebView2WebResourceResponse> response_;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
    int open_deferrals_ = 0;
    bool handlers_done_ = false;
    std::function<void()> done_;
};

// The response as a JSON object for the events log (status, reason, headers, body), read
// as the runtime reads it: the content stream from its current position to its end.
std::string describe_response(ICoreWebView2WebResourceResponse* response);

}  // namespace webview_fake
