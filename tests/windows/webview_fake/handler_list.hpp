#pragma once

#include <utility>
#include <vector>

#include "com_object.hpp"

namespace webview_fake {

// The handlers of one event, by registration token.
template <class Handler>
class HandlerList {
  public:
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr) {
            return E_POINTER;
        }
        token->value = next_token_++;
        entries_.emplace_back(token->value, Ref<Handler>(handler));
        return S_OK;
    }

    HRESULT remove(EventRegistrationToken token) {
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->first == token.value) {
                entries_.erase(entry);
                break;
            }
        }
        return S_OK;
    }

    // A copy, since a handler may add or remove handlers while it runs.
    std::vector<Ref<Handler>> snapshot() const {
        std::vector<Ref<Handler>> handlers;
        for (const auto& entry : entries_) {
            handlers.push_back(entry.second);
        }
        return handlers;
    }

  private:
    std::vector<std::pair<INT64, Ref<Handler>>> entries_;
    INT64 next_token_ = 1;
};

}  // namespace webview_fake
