#pragma once

#include <mutex>
#include <utility>

#include "shell/access_rules.hpp"

namespace shell {

// The shell's access rules behind its lock. Each request reads them once, under the lock,
// and lets go before any command runs.
class LockedAccessRules {
  public:
    explicit LockedAccessRules(AccessRules rules) : rules_(std::move(rules)) {}

    template <typename Read>
    auto read(Read&& reader) const {
        std::lock_guard<std::mutex> hold(lock_);
        return std::forward<Read>(reader)(static_cast<const AccessRules&>(rules_));
    }

  private:
    mutable std::mutex lock_;
    AccessRules rules_;
};

}  // namespace shell
