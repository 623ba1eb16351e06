#ifndef VELNOR_FOUNDATION_CHAR_NORMALIZATION_H
#define VELNOR_FOUNDATION_CHAR_NORMALIZATION_H

// The small, ICU-free normalisation of the UTF-8 transcoders: accented
// letters of U+00C0 to U+00FF and Hangul syllables decomposed, full-width
// ASCII and half-width katakana folded on input; the Windows-1252 accented
// letters and Hangul jamo composed on output.

#include "kit/foundation/generated/decomposition_tables.h"
#include "kit/foundation/text.h"

#include <cstdint>
#include <map>
#include <utility>

namespace velnor {

struct hangul_syllable_decomposition {
    const uint32_t SBase = 0xAC00;
    const uint32_t LBase = 0x1100;
    const uint32_t VBase = 0x1161;
    const uint32_t TBase = 0x11A7;
    const uint32_t SCount = 11172;
    const uint32_t LCount = 19;
    const uint32_t VCount = 21;
    const uint32_t TCount = 28;
    const uint32_t NCount = 588;

    bool is_hangul_syllable(character c) const {
        return c.code() >= SBase && c.code() < SBase + SCount;
    }
    // Leading consonant, vowel and, when there is one, trailing consonant of
    // a syllable; answers 2 or 3.
    unsigned long decompose(character syllable, character* out) const;
};

class char_normalization {
public:
    // Writes the normalised form of c (1 to 3 characters); answers their number.
    unsigned long normalize(character c, character* out) const;
    static unsigned long normalize_fullwidth_ascii(character c, character* out);

private:
    hangul_syllable_decomposition s_hangul;
};

class process_katakana {
public:
    // Folds half-width katakana to full width in place, composing a sound
    // mark that follows; answers the new count. `offsets` may be null.
    static unsigned long normalize_halfwidth_katakana(character* text, unsigned long count,
                                                      unsigned int* offsets);
};

using u_pair = std::pair<uint32_t, uint32_t>;

struct u_pair_less {
    bool operator()(const u_pair& a, const u_pair& b) const {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    }
};

class unicode_normalization {
public:
    unicode_normalization();
    // Composes the text into out (never longer than the text); answers the
    // number of characters written.
    unsigned long normalize(const text& t, character* out) const;

    unsigned long map_size() const { return s_map.size(); }

private:
    void initialize_map();

    std::map<u_pair, uint32_t, u_pair_less> s_map;
    hangul_syllable_decomposition s_hangul;
};

}  // namespace velnor

#endif
