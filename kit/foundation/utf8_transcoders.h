#ifndef VELNOR_FOUNDATION_UTF8_TRANSCODERS_H
#define VELNOR_FOUNDATION_UTF8_TRANSCODERS_H

// The ICU-free UTF-8 pair that components embed directly.

#include "kit/foundation/char_normalization.h"
#include "kit/foundation/converter.h"

#include <cstdint>

namespace velnor {

// Length of the sequence a lead byte starts and the range its second byte
// must lie in; 0 for a byte that starts no well-formed sequence. The ranges
// exclude overlong forms, surrogates and values past U+10FFFF.
inline int utf8_sequence_length(unsigned char b, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b == 0xE0) { low = 0xA0; return 3; }
    if (b == 0xED) { high = 0x9F; return 3; }
    if (b >= 0xE1 && b <= 0xEF) return 3;
    if (b == 0xF0) { low = 0x90; return 4; }
    if (b >= 0xF1 && b <= 0xF3) return 4;
    if (b == 0xF4) { high = 0x8F; return 4; }
    return 0;
}

// The UTF-8 bytes of a code point below U+10000 (1 to 3); inline, for
// writers that take the common characters themselves.
inline unsigned long utf8_of_bmp(uint32_t v, unsigned char* out) {
    if (v <= 0x7F) {
        out[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v <= 0x7FF) {
        out[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 3;
}

class utf8_to_unicode : public x_to_unicode_converter_interface {
public:
    utf8_to_unicode();

    unsigned long unicode_string_size(unsigned long byte_count) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, bool flag) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, unsigned int* offsets, bool flag) override;
    void reset() override;
    void set_normalization_mode(const char*) override {}
    void set_language(const char*) override {}
    ~utf8_to_unicode() override = default;

    unsigned long pending() const { return s_pending_count; }

private:
    char_normalization s_normalization;
    unsigned char s_pending[8] = {};
    uint64_t s_pending_count = 0;
    uint64_t s_consumed = 0;
    bool s_mark_possible = true;
};

class unicode_to_utf8 : public unicode_to_x_converter_interface {
public:
    unicode_to_utf8() = default;

    // Room for four bytes a character and a byte-order mark.
    unsigned long byte_string_size(const text& t) override;
    unsigned long convert_unicode_string(const text& t, unsigned char* out, bool bom,
                                         bool second) override;
    ~unicode_to_utf8() override = default;
    virtual void set_normalization_form(const char*) {}

    // The UTF-8 bytes of c (1 to 4); values past U+10FFFF fail.
    static unsigned long convert_character(character c, unsigned char* out);

private:
    unicode_normalization s_normalization;
};

}  // namespace velnor

#endif
