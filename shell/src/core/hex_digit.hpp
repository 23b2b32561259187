#pragma once

namespace shell {

// The value of one hexadecimal digit of either case, or -1 for any other character.
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The lowercase digit of a value from 0 to 15.
inline char lowercase_hex_digit(unsigned value) {
    return "0123456789abcdef"[value & 0x0F];
}

}  // namespace shell
