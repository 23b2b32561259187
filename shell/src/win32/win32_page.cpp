// The page server behind the web view's resource filter on the page origin: every request is
// answered from memory, never from the network.
#include <shlwapi.h>

#include <cstdio>
#include <string>

#include "shell/fatal_stop.hpp"
#include "shell/page_server.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

// The error answer: fixed text, no headers and no body, so making it allocates nothing of ours.
constexpr int error_status = 500;
constexpr const wchar_t* error_reason = L"Internal Server Error";

const wchar_t* reason_phrase(int status) {
    switch (status) {
        case 200:
            return L"OK";
        case 404:
            return L"Not Found";
        default:
            return error_reason;
    }
}

// The response headers as the web view takes them: one "Name: value" a line.
std::wstring header_block(const ResponseHeaderList& headers) {
    std::string block;
    for (const auto& [name, value] : headers) {
        if (!block.empty()) {
            block += "\r\n";
        }
        block += name;
        block += ": ";
        block += value;
    }
    return to_wide(block);
}

}  // namespace

// Both forms of the page origin are answered from memory, for documents and workers alike; a
// runtime before ICoreWebView2_22 offers the filter for documents only, which covers the page:
// it starts no workers. Without the handler or a filter the page's requests would go to the
// network, so the page is not opened at all.
void Win32Runtime::add_page_filters(WindowRecord& record) {
    ICoreWebView2* webview = record.view_state->webview.get();
    prepare_error_answer(record);
    auto page_request = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            guarded([&] { on_page_request(args); });
            return S_OK;
        });
    EventRegistrationToken token{};
    const HRESULT handled = webview->add_WebResourceRequested(page_request.get(), &token);
    if (FAILED(handled)) {
        throw FatalStop("Failed to setup app: the page requests of window " + record.label +
                        " cannot be answered (HRESULT " + hresult_text(handled) + ")");
    }
    record.events.emplace_back(record.view_state->webview.share(),
                               &ICoreWebView2::remove_WebResourceRequested, token);

    auto with_sources = record.view_state->webview.query<ICoreWebView2_22>(IID_ICoreWebView2_22);
    for (const std::string_view origin : {page_server_origin, page_server_secure_origin}) {
        const std::wstring filter = to_wide(std::string(origin) + "/*");
        const HRESULT added =
            with_sources ? with_sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
                               filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                         : webview->AddWebResourceRequestedFilter(
                               filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        if (FAILED(added)) {
            throw FatalStop("Failed to setup app: the page requests of window " + record.label +
                            " to " + std::string(origin) + " cannot be filtered (HRESULT " +
                            hresult_text(added) + ")");
        }
    }
}

void Win32Runtime::prepare_error_answer(const WindowRecord& record) {
    if (error_answer_) {
        return;
    }
    const HRESULT made = environment_->CreateWebResourceResponse(
        nullptr, error_status, error_reason, L"", error_answer_.put());
    if (FAILED(made) || !error_answer_) {
        error_answer_.reset();
        throw FatalStop("Failed to setup app: the web view of window " + record.label +
                        " cannot be given its error answer (HRESULT " +
                        hresult_text(FAILED(made) ? made : E_POINTER) + ")");
    }
}

bool Win32Runtime::answer_from_page_server(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    std::string url;
    if (SUCCEEDED(args->get_Request(request.put())) && request &&
        SUCCEEDED(request->get_Uri(&uri))) {
        url = take_co_string(uri);
    }
    PageResponse answer =
        serve_page_request(assets(), url, {}, context().settings.security.response_headers);

    ComPtr<IStream> body = ComPtr<IStream>::adopt(
        SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size())));
    if (!body) {
        return false;
    }
    const std::wstring headers = header_block(answer.headers);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(
        body.get(), answer.status, reason_phrase(answer.status), headers.c_str(), response.put());
    return SUCCEEDED(made) && response && SUCCEEDED(args->put_Response(response.get()));
}

// A request the handler leaves without a response goes on to the network, where whatever
// listens on the loopback address would answer it in the page's own origin, which the bridge
// trusts. Setting a response is the only way to keep it, so the steps get ever smaller: a new
// bodiless error answer; the one made before the first navigation, which has no body for a
// request to use up; and last a deferral that is never completed, so that the request never
// finishes and never reaches the network.
void Win32Runtime::answer_with_error(ICoreWebView2WebResourceRequestedEventArgs* args) {
    std::fputs("page request answered with an error: the page server's answer cannot be given\n",
               stderr);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(nullptr, error_status, error_reason, L"",
                                                          response.put())) &&
        response && SUCCEEDED(args->put_Response(response.get()))) {
        return;
    }
    if (error_answer_ && SUCCEEDED(args->put_Response(error_answer_.get()))) {
        return;
    }
    ComPtr<ICoreWebView2Deferral> deferral;
    if (SUCCEEDED(args->GetDeferral(deferral.put())) && deferral) {
        held_requests_.push_back(std::move(deferral));
        return;
    }
    throw FatalStop("a page request can be neither answered nor held back from the network");
}

void Win32Runtime::on_page_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    bool answered = false;
    try {
        answered = answer_from_page_server(args);
    } catch (...) {
        answer_with_error(args);
        throw;
    }
    if (!answered) {
        answer_with_error(args);
    }
}

}  // namespace shell::win32
