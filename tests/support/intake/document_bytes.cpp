/*
 * Encodes ASCII test documents into UTF-16 or UCS-4 byte sequences in a chosen byte order,
 * optionally led by a byte-order mark.
 */
#include "tests/support/intake/document_bytes.h"

namespace velnor_test {

const char utf8_signature[] = "\xEF\xBB\xBF";

namespace {

void put_unit(std::string& out, unsigned int code, byte_layout layout) {
    const unsigned char b0 = static_cast<unsigned char>(code >> 24);
    const unsigned char b1 = static_cast<unsigned char>(code >> 16);
    const unsigned char b2 = static_cast<unsigned char>(code >> 8);
    const unsigned char b3 = static_cast<unsigned char>(code);
    // Byte order names which byte of the 32-bit value (1 = most
    // significant) comes first.
    const unsigned char by_rank[5] = {0, b0, b1, b2, b3};
    // Row k lists the byte ranks for the k-th UCS-4 layout, so the enum's four UCS-4 members must
    // stay consecutive and in this order. For 0x41 in ucs4_2143 the order {2,1,4,3} yields b1 b0
    // b3 b2 = 00 00 41 00.
    static const int orders[4][4] = {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 1, 4, 3}, {3, 4, 1, 2}};
    switch (layout) {
    // UTF-16 writes only the low 16 bits, which is enough for ASCII and U+FEFF.
    case byte_layout::utf16_big_endian:
        out.push_back(static_cast<char>(b2));
        out.push_back(static_cast<char>(b3));
        return;
    case byte_layout::utf16_little_endian:
        out.push_back(static_cast<char>(b3));
        out.push_back(static_cast<char>(b2));
        return;
    case byte_layout::ucs4_1234:
    case byte_layout::ucs4_4321:
    case byte_layout::ucs4_2143:
    case byte_layout::ucs4_3412: {
        const int* order = orders[static_cast<int>(layout) - static_cast<int>(byte_layout::ucs4_1234)];
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(by_rank[order[i]]));
        return;
    }
    }
}

}  // namespace

std::string encode_document(const std::string& ascii, byte_layout layout, bool mark) {
    std::string out;
    if (mark)
        put_unit(out, 0xFEFF, layout);
    // Bytes are taken as unsigned, so a byte above 0x7F becomes that code value rather than a
    // negative one.
    for (unsigned char c : ascii)
        put_unit(out, c, layout);
    return out;
}

}  // namespace velnor_test
