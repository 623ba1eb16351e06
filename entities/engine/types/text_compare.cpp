/*
 * Compares a kit text with a NUL-terminated byte string character by character, accepting only
 * ASCII bytes and equal lengths.
 */
#include "entities/engine/types/text_compare.h"

bool text_equal_char_string(const velnor::text& t, const char* s) {
    if (s == nullptr)
        return false;
    const unsigned long n = t.length();
    for (unsigned long i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == 0 || b >= 0x80 || t.characters()[i].code() != b)
            return false;
    }
    return s[n] == '\0';
}
