#include "web_resource.hpp"

#include "text.hpp"

namespace webview_fake {

namespace {

std::wstring trimmed(std::wstring_view text) {
    const auto first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(L" \t");
    return std::wstring(text.substr(first, last - first + 1));
}

}  // namespace

ResponseHeaders::ResponseHeaders(const wchar_t* lines) {
    std::wstring_view rest = lines != nullptr ? lines : L"";
    while (!rest.empty()) {
        const auto end = rest.find(L"\r\n");
        const std::wstring_view line = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 2);
        const auto colon = line.find(L':');
        if (colon == std::wstring_view::npos) {
            if (!trimmed(line).empty()) {
                entries_.emplace_back(trimmed(line), L"");  // kept, so a test sees it
            }
            continue;
        }
        entries_.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr) {
        return E_INVALIDARG;
    }
    entries_.emplace_back(name, value);
    return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) {
    if (name == nullptr || contains == nullptr) {
        return E_POINTER;
    }
    *contains = FALSE;
    for (const auto& entry : entries_) {
        if (same_text_ignoring_case(entry.first, name)) {
            *contains = TRUE;
        }
    }
    return S_OK;
}

HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    if (name == nullptr || value == nullptr) {
        return E_POINTER;
    }
    std::wstring joined;
    bool found = false;
    for (const auto& entry : entries_) {
        if (same_text_ignoring_case(entry.first, name)) {
            joined += (found ? L", " : L"") + entry.second;
            found = true;
        }
    }
    if (!found) {
        *value = nullptr;
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    return co_task_string(joined, value);
}

WebResourceResponse::WebResourceResponse(IStream* content, int status, const wchar_t* reason,
                                         const wchar_t* headers)
    : content_(content),
      status_(status),
      reason_(reason != nullptr ? reason : L""),
      headers_(make<ResponseHeaders>(headers)) {}

HRESULT WebResourceResponse::get_Content(IStream** content) {
    return content_.copy_to(content);
}

HRESULT WebResourceResponse::put_Content(IStream* content) {
    content_ = Ref<IStream>(content);
    return S_OK;
}

HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
    return headers_.copy_to(headers);
}

HRESULT WebResourceResponse::get_StatusCode(int* status) {
    if (status == nullptr) {
        return E_POINTER;
    }
    *status = status_;
    return S_OK;
}

HRESULT WebResourceResponse::put_StatusCode(int status) {
    status_ = status;
    return S_OK;
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reason) {
    return co_task_string(reason_, reason);
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
    reason_ = reason != nullptr ? reason : L"";
    return S_OK;
}

WebResourceRequest::WebResourceRequest(std::wstring uri, std::wstring method)
    : uri_(std::move(uri)), method_(std::move(method)) {}

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
    return co_task_string(uri_, uri);
}

HRESULT WebResourceRequest::put_Uri(LPCWSTR uri) {
    uri_ = uri != nullptr ? uri : L"";
    return S_OK;
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
    return co_task_string(method_, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR method) {
    method_ = method != nullptr ? method : L"";
    return S_OK;
}

Deferral::Deferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {}

HRESULT Deferral::Complete() {
    if (!on_complete_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    auto complete = std::move(on_complete_);
    on_complete_ = nullptr;
    complete();
    return S_OK;
}

WebResourceRequestedArgs::WebResourceRequestedArgs(std::wstring uri,
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
    : request_(make<WebResourceRequest>(std::move(uri), L"GET")), context_(context) {}

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
    return request_.copy_to(request);
}

HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
    return response_.copy_to(response);
}

HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
    response_ = Ref<ICoreWebView2WebResourceResponse>(response);
    return S_OK;
}

HRESULT WebResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) {
        return E_POINTER;
    }
    ++open_deferrals_;
    Ref<WebResourceRequestedArgs> self(this);
    return make<Deferral>([self] { self->deferral_completed(); }).copy_to(deferral);
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    if (context == nullptr) {
        return E_POINTER;
    }
    *context = context_;
    return S_OK;
}

void WebResourceRequestedArgs::when_finished(std::function<void()> done) {
    handlers_done_ = true;
    done_ = std::move(done);
    if (open_deferrals_ == 0) {
        auto finish = std::move(done_);
        done_ = nullptr;
        finish();
    }
}

void WebResourceRequestedArgs::deferral_completed() {
    if (--open_deferrals_ == 0 && handlers_done_ && done_) {
        auto finish = std::move(done_);
        done_ = nullptr;
        finish();
    }
}

std::string describe_response(ICoreWebView2WebResourceResponse* response) {
    if (response == nullptr) {
        return "null";
    }
    int status = 0;
    response->get_StatusCode(&status);
    LPWSTR reason = nullptr;
    response->get_ReasonPhrase(&reason);
    std::string out = "{\"status\": " + std::to_string(status) +
                      ", \"reason\": " + json_quote(utf8(reason)) + ", \"headers\": ";
    CoTaskMemFree(reason);

    ICoreWebView2HttpResponseHeaders* raw_headers = nullptr;
    if (FAILED(response->get_Headers(&raw_headers))) {
        raw_headers = nullptr;
    }
    auto headers = Ref<ICoreWebView2HttpResponseHeaders>::adopt(raw_headers);
    auto* ours = dynamic_cast<ResponseHeaders*>(headers.get());
    if (ours == nullptr) {
        out += "null";
    } else {
        out += "[";
        bool first = true;
        for (const auto& [name, value] : ours->entries()) {
            out += (first ? "[" : ", [") + json_quote(utf8(name)) + ", " + json_quote(utf8(value)) +
                   "]";
            first = false;
        }
        out += "]";
    }

    IStream* content = nullptr;
    std::string body;
    if (SUCCEEDED(response->get_Content(&content)) && content != nullptr) {
        char chunk[4096];
        ULONG got = 0;
        while (SUCCEEDED(content->Read(chunk, sizeof chunk, &got)) && got > 0) {
            body.append(chunk, got);
        }
        content->Release();
        out += ", \"body_base64\": " + json_quote(base64(body)) + "}";
    } else {
        out += ", \"body_base64\": null}";
    }
    return out;
}

}  // namespace webview_fake
