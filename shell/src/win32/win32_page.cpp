// The page server behind the web view's resource filter on the page origin: every request is
// answered from memory, never from the network.
#include <shlwapi.h>

#include <string>

#include "shell/page_server.hpp"
#include "win32_runtime.hpp"
#include "win32_text.hpp"

namespace shell::win32 {

namespace {

const wchar_t* reason_phrase(int status) {
    switch (status) {
        case 200:
            return L"OK";
        case 404:
            return L"Not Found";
        default:
            return L"Internal Server Error";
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

void Win32Runtime::on_page_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    std::string url;
    if (SUCCEEDED(args->get_Request(request.put())) && request &&
        SUCCEEDED(request->get_Uri(&uri))) {
        url = take_co_string(uri);
    }
    PageResponse answer =
        serve_page_request(assets_, url, {}, context_.settings.security.response_headers);

    ComPtr<IStream> body = ComPtr<IStream>::adopt(
        SHCreateMemStream(answer.body.data(), static_cast<UINT>(answer.body.size())));
    if (!body) {
        // Still answered: an unanswered request to the page origin would go to the network.
        answer.status = 500;
        answer.headers = {{"Content-Type", "text/plain"}};
    }
    const std::wstring headers = header_block(answer.headers);
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(
        body.get(), answer.status, reason_phrase(answer.status), headers.c_str(), response.put());
    if (SUCCEEDED(made) && response) {
        args->put_Response(response.get());
    }
}

}  // namespace shell::win32
