#ifndef VELNOR_TESTS_SUPPORT_INTAKE_DOCUMENT_BYTES_H
#define VELNOR_TESTS_SUPPORT_INTAKE_DOCUMENT_BYTES_H

// Writes small test documents in the byte layouts that markup sniffing
// tells apart, from readable ASCII sources.

#include <string>

namespace velnor_test {

enum class byte_layout {
    utf16_big_endian,     // 00 41
    utf16_little_endian,  // 41 00
    ucs4_1234,            // 00 00 00 41
    ucs4_4321,            // 41 00 00 00
    ucs4_2143,            // 00 00 41 00
    ucs4_3412             // 00 41 00 00
};

// The characters of `ascii`, each in the layout's code unit, preceded by the
// layout's byte-order mark (U+FEFF in the same layout) when `mark` is true.
std::string encode_document(const std::string& ascii, byte_layout layout, bool mark);

// The UTF-8 signature EF BB BF.
extern const char utf8_signature[];

}  // namespace velnor_test

#endif
