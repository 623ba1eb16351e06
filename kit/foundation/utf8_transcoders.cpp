#include "kit/foundation/utf8_transcoders.h"

#include "kit/foundation/failure.h"

#include <vector>

namespace velnor {

namespace {

constexpr uint32_t replacement = 0xFFFD;

constexpr unsigned long uncommon = ~0ul;

// The length of the common character at bytes[i] (of n), with its value:
// ASCII, or three well-formed bytes below U+AC00 (kana, the common
// ideographs), which the normalisation leaves as they are and none of
// which is a half-width katakana; 0 for any other.
inline unsigned common_character(const unsigned char* bytes, unsigned long i, unsigned long n, uint32_t& value) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
        value = b;
        return 1;
    }
    if (b < 0xE1 || b > 0xEA || n - i < 3) return 0;
    const unsigned char t1 = bytes[i + 1];
    const unsigned char t2 = bytes[i + 2];
    if (t1 < 0x80 || t1 > 0xBF || t2 < 0x80 || t2 > 0xBF) return 0;
    value = (static_cast<uint32_t>(b & 0x0F) << 12) | (static_cast<uint32_t>(t1 & 0x3F) << 6) | (t2 & 0x3Fu);
    return value < 0xAC00 ? 3 : 0;
}

// The characters of bytes made of common characters only, as the general
// reading makes them; `uncommon` as soon as another comes.
unsigned long convert_common(const unsigned char* bytes, unsigned long n, character* out, unsigned int* offsets,
                             unsigned int consumed) {
    unsigned long w = 0;
    for (unsigned long i = 0; i < n; ++w) {
        uint32_t value;
        const unsigned length = common_character(bytes, i, n, value);
        if (length == 0) return uncommon;
        out[w] = character(value);
        if (offsets) offsets[w] = consumed + static_cast<unsigned int>(i);
        i += length;
    }
    return w;
}

}  // namespace

utf8_to_unicode::utf8_to_unicode() = default;

unsigned long utf8_to_unicode::unicode_string_size(unsigned long byte_count) {
    return byte_count + s_pending_count;
}

void utf8_to_unicode::reset() {
    s_pending_count = 0;
    s_mark_possible = true;
    s_consumed = 0;
}

unsigned long utf8_to_unicode::convert_byte_string(const unsigned char* bytes,
                                                   unsigned long byte_count, character* out,
                                                   bool flag) {
    return convert_byte_string(bytes, byte_count, out, nullptr, flag);
}

unsigned long utf8_to_unicode::convert_byte_string(const unsigned char* bytes,
                                                   unsigned long byte_count, character* out,
                                                   unsigned int* offsets, bool) {
    // Most calls (short words, whole blocks of common text) need nothing
    // of the general reading below; a byte-order mark is not common.
    if (s_pending_count == 0) {
        const unsigned long w =
            convert_common(bytes, byte_count, out, offsets, static_cast<unsigned int>(s_consumed));
        if (w != uncommon) {
            s_mark_possible = false;
            s_consumed += byte_count;
            return w;
        }
    }
    // Index i < 0 reads the pending bytes, as if they stood just before
    // this call's first byte.
    const long pending = static_cast<long>(s_pending_count);
    const long n = static_cast<long>(byte_count);
    unsigned char carried[8];
    for (long k = 0; k < pending; ++k) carried[k] = s_pending[k];
    auto at = [&](long i) -> unsigned char { return i < 0 ? carried[pending + i] : bytes[i]; };

    long i = -pending;
    if (s_mark_possible && pending == 0 && n > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB &&
        bytes[2] == 0xBF)
        i = 3;
    s_mark_possible = false;

    unsigned long w = 0;
    s_pending_count = 0;
    // Whether a character came the general way: only that way can give
    // the half-width katakana that the last step folds.
    bool general = false;
    auto put = [&](character c, long first_byte) {
        general = true;
        unsigned long written = s_normalization.normalize(c, out + w);
        for (unsigned long k = 0; k < written; ++k, ++w)
            if (offsets)
                offsets[w] = static_cast<unsigned int>(static_cast<long>(s_consumed) + first_byte);
    };
    const unsigned int consumed = static_cast<unsigned int>(s_consumed);

    while (i < n) {
        // Straight from this call's bytes, the common characters; anything
        // else the general way.
        for (; i >= 0 && i < n; ++w) {
            uint32_t value;
            const unsigned length = common_character(bytes, static_cast<unsigned long>(i),
                                                     static_cast<unsigned long>(n), value);
            if (length == 0) break;
            out[w] = character(value);
            if (offsets) offsets[w] = consumed + static_cast<unsigned int>(i);
            i += length;
        }
        if (i >= n) break;
        unsigned char b = at(i);
        if (b < 0x80) {
            out[w] = character(b);
            if (offsets) offsets[w] = static_cast<unsigned int>(static_cast<long>(s_consumed) + i);
            ++w;
            ++i;
            continue;
        }
        unsigned char low = 0, high = 0;
        int length = utf8_sequence_length(b, low, high);
        if (length == 0) {
            put(character(replacement), i);
            ++i;
            continue;
        }
        uint32_t value = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        bool cut = false, bad = false;
        for (int k = 1; k < length; ++k) {
            if (i + k >= n) {
                cut = true;
                break;
            }
            unsigned char t = at(i + k);
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) {
                bad = true;
                break;
            }
            value = (value << 6) | (t & 0x3F);
        }
        if (bad) {
            // Only the lead byte is replaced; what follows is read afresh.
            put(character(replacement), i);
            ++i;
            continue;
        }
        if (cut) {
            for (long k = i; k < n; ++k) s_pending[s_pending_count++] = at(k);
            break;
        }
        put(character(value), i);
        i += length;
    }
    s_consumed += byte_count;
    return general ? process_katakana::normalize_halfwidth_katakana(out, w, offsets) : w;
}

unsigned long unicode_to_utf8::byte_string_size(const text& t) { return 4 * t.length() + 3; }

unsigned long unicode_to_utf8::convert_character(character c, unsigned char* out) {
    uint32_t v = c.code();
    if (v <= 0xFFFF) return utf8_of_bmp(v, out);
    if (v <= 0x10FFFF) {
        out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 4;
    }
    message m(4096);
    m << "the Unicode scalar value " << static_cast<unsigned int>(v) << " cannot be encoded in UTF-8";
    throw encoding_conversion_failure(static_cast<char*>(m), c, "utf_8");
}

unsigned long unicode_to_utf8::convert_unicode_string(const text& t, unsigned char* out, bool bom,
                                                      bool) {
    unsigned long w = 0;
    if (bom) {
        out[w++] = 0xEF;
        out[w++] = 0xBB;
        out[w++] = 0xBF;
    }
    std::vector<character> composed(t.length());
    unsigned long n = s_normalization.normalize(t, composed.data());
    for (unsigned long k = 0; k < n; ++k) w += convert_character(composed[k], out + w);
    return w;
}

}  // namespace velnor
