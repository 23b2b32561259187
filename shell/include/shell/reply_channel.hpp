#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/web_view_handle.hpp"

namespace shell {

// How an answer ends the page's pending call.
enum class ReplyKind { resolve, reject };

// The one-shot responder of one bridge request: delivers at most one answer to the page's
// pending call, however many ReplyChannel copies share it.
class Responder {
  public:
    using Deliver = std::function<void(ReplyKind kind, const std::string& json)>;

    explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}

    // Gives false when an answer was already delivered; nothing is sent then.
    bool respond(ReplyKind kind, const std::string& json);
    bool answered() const { return answered_; }

  private:
    Deliver deliver_;
    bool answered_ = false;
};

// The answer path of one CommandRequest. Copies share the responder, so the request is still
// answered at most once; answering consumes the channel that answers.
struct ReplyChannel {
    WebViewHandle webview;
    std::string command_name;
    std::shared_ptr<Responder> responder;
    std::uint32_t callback_id = 0;
    std::uint32_t error_id = 0;
};

}  // namespace shell
