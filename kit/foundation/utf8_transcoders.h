#ifndef VELNOR_FOUNDATION_UTF8_TRANSCODERS_H
#define VELNOR_FOUNDATION_UTF8_TRANSCODERS_H

// The ICU-free UTF-8 pair that components embed directly.

#include "kit/foundation/char_normalization.h"
#include "kit/foundation/converter.h"

#include <cstdint>

namespace velnor {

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
