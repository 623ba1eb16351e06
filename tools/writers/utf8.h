#ifndef TOOLS_WRITERS_UTF8_H
#define TOOLS_WRITERS_UTF8_H

// UTF-8 bytes of code points, for writers and tests that build their inputs
// from readable text. No checks: callers hand in code points they chose.

#include <cstdint>
#include <string>

namespace writers {

inline void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
        append_utf8(out, c);
    return out;
}

}  // namespace writers

#endif
