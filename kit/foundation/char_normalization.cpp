/*
 * Small character normalisation done without ICU. char_normalization maps one input character to
 * up to three: accented Latin-1 letters are split by the Windows-1252 table, full-width ASCII is
 * folded, and Hangul syllables are split into jamo. process_katakana folds half-width katakana in
 * place and keeps an offsets array aligned with the text. unicode_normalization composes a whole
 * text back, joining jamo into syllables and base-letter-plus-mark pairs into the letters of its
 * map. The constructor builds that map once from the same Windows-1252 table that decomposition
 * reads. Both classes share hangul_syllable_decomposition for the syllable arithmetic.
 */
#include "kit/foundation/char_normalization.h"

#include "kit/foundation/internal_assertion.h"

namespace velnor {

// Splits the syllable's offset from SBase into leading, vowel and trailing indices; for U+AC01, i
// is 1, giving U+1100, U+1161 and, since 1 % 28 is not 0, U+11A8, for 3 characters. The caller
// must give out room for 3.
unsigned long hangul_syllable_decomposition::decompose(character syllable, character* out) const {
    VELNOR_CHECK(is_hangul_syllable(syllable), "normalize");
    uint32_t i = syllable.code() - SBase;
    out[0] = character(LBase + i / NCount);
    out[1] = character(VBase + (i % NCount) / TCount);
    if (i % TCount == 0) return 2;
    out[2] = character(TBase + i % TCount);
    return 3;
}

unsigned long char_normalization::normalize_fullwidth_ascii(character c, character* out) {
    uint32_t v = c.code();
    // The block U+FF01..U+FF5E lies a fixed 0xFEE0 above ASCII, so U+FF21 becomes U+0041; the
    // seven codes U+FFE0..U+FFE6 are mapped one by one, and any other code passes unchanged.
    if (v >= 0xFF01 && v <= 0xFF5E) {
        v -= 0xFEE0;
    } else {
        switch (v) {
        case 0xFFE0: v = 0x00A2; break;
        case 0xFFE1: v = 0x00A3; break;
        case 0xFFE2: v = 0x00AC; break;
        case 0xFFE3: v = 0x00AF; break;
        case 0xFFE4: v = 0x00A6; break;
        case 0xFFE5: v = 0x00A5; break;
        case 0xFFE6: v = 0x20A9; break;
        default: break;
        }
    }
    out[0] = character(v);
    return 1;
}

unsigned long char_normalization::normalize(character c, character* out) const {
    uint32_t v = c.code();
    if (v >= 0xC0 && v <= 0xFF) {
        // The table is indexed from byte 0x80, so U+00C0 reads row 0x40; a second code of 0 marks
        // an entry that is a single character.
        const uint32_t* entry = trans_cp1252_to_unicode::normalization_table[v - 0x80];
        out[0] = character(entry[0]);
        if (entry[1] == 0) return 1;
        out[1] = character(entry[1]);
        return 2;
    }
    // Other Latin-1 codes, ASCII included, are written unchanged.
    if (v < 0x100) {
        out[0] = c;
        return 1;
    }
    // These are the same ranges normalize_fullwidth_ascii handles, tested here so that other code
    // points skip its switch.
    if ((v >= 0xFF01 && v <= 0xFF5E) || (v >= 0xFFE0 && v <= 0xFFE6))
        return normalize_fullwidth_ascii(c, out);
    if (s_hangul.is_hangul_syllable(c)) return s_hangul.decompose(c, out);
    out[0] = c;
    return 1;
}

namespace {

constexpr uint32_t halfwidth_first = 0xFF61;
constexpr uint32_t halfwidth_last = 0xFF9F;
constexpr uint32_t halfwidth_voiced_mark = 0xFF9E;
constexpr uint32_t halfwidth_semi_voiced_mark = 0xFF9F;

bool takes_sound_mark(uint32_t c) {
    return c == 0xFF66 || c == 0xFF73 || (c >= 0xFF76 && c <= 0xFF84) ||
           (c >= 0xFF8A && c <= 0xFF8E) || c == 0xFF9C;
}

}  // namespace

// Compacts in place with a write index w that never passes the read index r, because each step
// reads at least one character and writes exactly one; a letter that combines with the sound mark
// after it reads both.
unsigned long process_katakana::normalize_halfwidth_katakana(character* text, unsigned long count,
                                                             unsigned int* offsets) {
    // Up to the first half-width katakana nothing moves: most texts have none.
    unsigned long w = 0;
    while (w < count && text[w].code() - halfwidth_first > halfwidth_last - halfwidth_first) ++w;
    // The scan above relies on unsigned wraparound: for a code below U+FF61 the subtraction wraps
    // to a huge value, so one comparison rejects codes on both sides of the range.
    for (unsigned long r = w; r < count; ++r) {
        uint32_t c = text[r].code();
        // The offset of a written character is that of its first input
        // character; moving it along keeps the two arrays aligned.
        if (offsets) offsets[w] = offsets[r];
        if (c < halfwidth_first || c > halfwidth_last) {
            text[w++] = text[r];
            continue;
        }
        uint32_t index = c - halfwidth_first;
        // Only letters accepted by takes_sound_mark, and only when a next character exists, look
        // ahead; for U+FF76 followed by U+FF9E the index is 0x15, and entry 0x15 of table one is
        // used.
        if (takes_sound_mark(c) && r + 1 < count) {
            uint32_t next = text[r + 1].code();
            uint32_t composed = 0;
            if (next == halfwidth_voiced_mark)
                composed = jis_to_unicode::katakana_composition_table_one[index];
            else if (next == halfwidth_semi_voiced_mark)
                composed = jis_to_unicode::katakana_composition_table_two[index];
            // A zero table entry means there is no composed form: the letter is then folded alone,
            // and the mark is handled on the next step as a character of its own.
            if (composed) {
                text[w++] = character(composed);
                // Skipping the mark drops its offset, so the composed character keeps the letter's
                // offset.
                ++r;
                continue;
            }
        }
        text[w++] = character(jis_to_unicode::halfwidth_to_fullwidth[index]);
    }
    return w;
}

unicode_normalization::unicode_normalization() { initialize_map(); }

// The canonical compositions whose result is in the Windows-1252 repertoire.
void unicode_normalization::initialize_map() {
    static const uint32_t composed[] = {
        0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7, 0x00C8, 0x00C9, 0x00CA,
        0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5,
        0x00D6, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00E0, 0x00E1, 0x00E2, 0x00E3,
        0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE,
        0x00EF, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F9, 0x00FA, 0x00FB,
        0x00FC, 0x00FD, 0x00FF, 0x0160, 0x0161, 0x017D, 0x017E, 0x0178};
    for (uint32_t c : composed) {
        // The decomposition comes from the Windows-1252 table: the byte of each
        // of these letters there.
        uint32_t byte = c;
        switch (c) {
        case 0x0160: byte = 0x8A; break;
        case 0x0161: byte = 0x9A; break;
        case 0x017D: byte = 0x8E; break;
        case 0x017E: byte = 0x9E; break;
        case 0x0178: byte = 0x9F; break;
        default: break;
        }
        // The table entry gives the decomposed pair, which becomes the key, so normalize finds
        // each letter from the same two codes that the table lists for it.
        const uint32_t* entry = trans_cp1252_to_unicode::normalization_table[byte - 0x80];
        s_map[u_pair(entry[0], entry[1])] = c;
    }
}

namespace {

// Only these letters are tried as the first of a pair, so any other character skips the map
// lookup.
bool is_base_letter(uint32_t c) {
    switch (c) {
    case 'A': case 'C': case 'E': case 'I': case 'N': case 'O': case 'S': case 'U': case 'Y':
    case 'Z': case 'a': case 'c': case 'e': case 'i': case 'n': case 'o': case 's': case 'u':
    case 'y': case 'z':
        return true;
    default:
        return false;
    }
}

}  // namespace

unsigned long unicode_normalization::normalize(const text& t, character* out) const {
    unsigned long n = t.length();
    // An empty text writes nothing.
    if (n == 0) return 0;
    const character* in = t.characters();
    unsigned long w = 0;
    for (unsigned long i = 0; i < n; ++i) {
        uint32_t c = in[i].code();
        // Composition looks back at the last character written, not the last one read, so a
        // syllable built in one step can still take a trailing consonant in the next.
        if (w > 0) {
            uint32_t ch = out[w - 1].code();
            if (ch >= 0x1100 && ch <= 0x1112 && c >= 0x1161 && c <= 0x1175) {
                // Leading jamo plus vowel: U+1100 then U+1161 gives 0xAC00 + (0 * 21 + 0) * 28 =
                // U+AC00, which replaces the jamo already written.
                out[w - 1] = character(s_hangul.SBase +
                                       ((ch - s_hangul.LBase) * s_hangul.VCount + (c - s_hangul.VBase)) *
                                           s_hangul.TCount);
                continue;
            }
            // U+11A7 is no trailing consonant: the first one is U+11A8.
            if (ch >= 0xAC00 && ch <= 0xD7A3 && (ch - s_hangul.SBase) % s_hangul.TCount == 0 &&
                c > s_hangul.TBase && c <= 0x11C2) {
                // A syllable without a trailing consonant takes one: U+AC00 then U+11A8 gives
                // U+AC01.
                out[w - 1] = character(ch + (c - s_hangul.TBase));
                continue;
            }
        }
        if (is_base_letter(c) && i + 1 < n) {
            // A matching pair is written as one letter and both inputs are consumed; each step
            // writes at most one character, so out never grows past the text's length.
            auto found = s_map.find(u_pair(c, in[i + 1].code()));
            if (found != s_map.end()) {
                out[w++] = character(found->second);
                ++i;
                continue;
            }
        }
        out[w++] = in[i];
    }
    return w;
}

}  // namespace velnor
