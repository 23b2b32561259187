#include "shell/window_notice.hpp"

#include "shell/fatal_stop.hpp"

namespace shell {

CloseCanceller CloseCanceller::listening() {
    CloseCanceller canceller;
    canceller.state_ = std::make_shared<State>();
    return canceller;
}

bool CloseCanceller::finish() {
    if (!state_) {
        return false;
    }
    state_->listening = false;
    return state_->cancelled;
}

void cancel_close(const CloseCanceller& canceller) {
    if (!canceller.state_ || !canceller.state_->listening) {
        throw FatalStop("the close request is no longer listened to");
    }
    canceller.state_->cancelled = true;
}

}  // namespace shell
