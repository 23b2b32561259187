#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace sysapi::win32 {

// Calls a "fill this buffer" service until the buffer holds the whole answer. `fill` is given
// the buffer and its size in units and gives what the service gave: 0 for a failure (its
// error still in GetLastError), the length of the answer when it fitted, or a length not
// below the size when it did not (the size needed, or the size itself from services that only
// cut the answer short; those get twice the room each round).
template <typename Fill>
std::optional<std::wstring> read_grown(Fill fill, std::size_t initial_size = MAX_PATH) {
    std::wstring buffer(initial_size, L'\0');
    for (;;) {
        const auto length = static_cast<std::size_t>(fill(buffer.data(), buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(std::max(length + 1, buffer.size() * 2));
    }
}

}  // namespace sysapi::win32
