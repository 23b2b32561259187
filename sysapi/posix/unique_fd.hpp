#pragma once

#include <unistd.h>

#include "sysapi/unique_handle.hpp"

namespace sysapi::posix {

using UniqueFd = UniqueHandle<int, &::close, -1>;

}  // namespace sysapi::posix
