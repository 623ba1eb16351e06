/*
 * Guesses words that no dictionary holds at one byte position of UTF-8 text, and each call appends
 * at most one zeroed, arena-allocated morph. The constructor resolves the fixed tags and their
 * connection rows once, taking the katakana tag only for Japanese and the unknown tag only for
 * Thai. The ASCII lookup and guess_word share latin_run, which walks ASCII bytes and two-byte
 * combining diacritics until its end test stops it or another non-ASCII byte appears. guess_word
 * is the fallback: given any byte, it always appends a morph for a white-space run, a Latin-like
 * run or one UTF-8 character.
 */
#include "kit/cjk/cha_guesser.h"

#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"

#include <cstring>

namespace velnor {

namespace {

// Tab through carriage return (0x09..0x0D), plus space.
bool is_white_byte(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// Bytes that cannot start an ASCII word.
bool is_leading_punctuation(unsigned char b) {
    // Printable ASCII punctuation except 0x60. ascii_run refuses a word that starts with one of
    // these, so "-x" gives nothing even though '-' may continue a word.
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x5F) ||
           (b >= 0x7B && b <= 0x7E);
}

// ASCII bytes that end an ASCII word.
bool ends_ascii_word(unsigned char b) {
    // Digits end a word too, so "abc123" gives a three-byte word and "123" gives none. '$', '-',
    // '=', '^', '_', '`' and '~' do not end it, so "ab-c d" gives the four bytes "ab-c".
    return (b >= 0x30 && b <= 0x39) || is_white_byte(b) || (b >= 0x21 && b <= 0x23) || (b >= 0x25 && b <= 0x2C) ||
           (b >= 0x2E && b <= 0x2F) || (b >= 0x3A && b <= 0x3C) || (b >= 0x3E && b <= 0x40) ||
           (b >= 0x5B && b <= 0x5D) || (b >= 0x7B && b <= 0x7D);
}

// A combining diacritic U+0300..U+036F: CC 80-BF or CD 80-AF.
bool is_diacritic_pair(const unsigned char* b, unsigned long left) {
    // The length check stops a lone CC or CD at the end of the input from reading past it.
    return left >= 2 && ((b[0] == 0xCC && b[1] >= 0x80 && b[1] <= 0xBF) || (b[0] == 0xCD && b[1] >= 0x80 && b[1] <= 0xAF));
}

// ASCII bytes that end a guessed run.
bool ends_guessed_run(unsigned char b) { return is_white_byte(b) || cha_guesser::is_token_breaking_punct(character(b)); }

// The bytes from b on that are ASCII bytes not ending the run, or combining
// diacritics; any other byte above 0x7F ends it.
unsigned long latin_run(const unsigned char* b, unsigned long left, bool (*ends)(unsigned char)) {
    unsigned long taken = 0;
    while (taken < left) {
        const unsigned char c = b[taken];
        if (c < 0x80) {
            if (ends(c))
                break;
            ++taken;
        } else if (is_diacritic_pair(b + taken, left - taken)) {
            // A diacritic is taken as both of its bytes, so a run never ends between them: "e" CC
            // 81 "x" gives 4.
            taken += 2;
        } else {
            // Any other byte at or above 0x80 ends the run, including a lone CC or CD and the
            // first byte of another character.
            break;
        }
    }
    return taken;
}

}  // namespace

// Each connection is the tag's generic row in the matrix. The katakana and unknown members keep
// their zero defaults for other languages.
cha_guesser::cha_guesser(const tag_table& tags, const matrix_table& matrix, const char* language)
    : s_guess_pos(tags.get_nn_g_index()), s_space_pos(tags.get_space_index()), s_ascii_pos(tags.get_ascii_index()),
      s_guess_connection(static_cast<long>(matrix.check_table_for_undef(s_guess_pos))),
      s_space_connection(static_cast<long>(matrix.check_table_for_undef(s_space_pos))),
      s_ascii_connection(static_cast<long>(matrix.check_table_for_undef(s_ascii_pos))),
      s_language(language ? language : ""), s_language_type(get_language_type(language)) {
    if (s_language_type == japanese) {
        s_katakana_pos = tags.get_katakana_pos_index();
        s_katakana_connection = static_cast<long>(matrix.check_table_for_undef(s_katakana_pos));
    } else if (s_language_type == thai) {
        s_unknown_pos = tags.get_unknown_tag_index();
    }
}

// The names must match exactly, with case. A null name is read as "" and gives other.
cha_guesser::language_type cha_guesser::get_language_type(const char* language) {
    const std::string l = language ? language : "";
    if (l == "japanese")
        return japanese;
    if (l == "simplified-chinese")
        return simplified_chinese;
    if (l == "traditional-chinese")
        return traditional_chinese;
    if (l == "thai")
        return thai;
    return other;
}

morph* cha_guesser::allocate_morpheme(suballocator& arena) {
    morph* m = static_cast<morph*>(arena.allocate(sizeof(morph)));
    // Zeroing leaves every field that this code does not set, such as is_space and is_unknown, at
    // 0.
    std::memset(m, 0, sizeof(morph));
    return m;
}

morph* cha_guesser::append(vector<morph*>& morphs, suballocator& arena, unsigned long pos, long connection,
                           unsigned long length) const {
    // Every guessed morph gets weight guess_weight and a stem as long as the word, unless the
    // caller changes it afterwards, as guess_word does for spaces.
    morph* m = allocate_morpheme(arena);
    m->pos = pos;
    m->connection = static_cast<std::int32_t>(connection);
    m->weight = guess_weight;
    m->length = length;
    m->stem_length = length;
    morphs.push_back(m);
    return m;
}

bool cha_guesser::is_token_breaking_punct(character c) {
    switch (c.code()) {
    // Only U+2028 lies above ASCII. A caller that passes one byte, as ends_guessed_run does, can
    // reach only the other cases.
    case 0x28: case 0x29: case 0x2C: case 0x3F: case 0x5B: case 0x5D: case 0x0A: case 0x0C: case 0x2028:
        return true;
    default:
        return false;
    }
}

unsigned long cha_guesser::katakana_run(const unsigned char* b, unsigned long left, vector<morph*>& morphs,
                                        suballocator& arena) const {
    unsigned long taken = 0;
    // U+30A1..U+30FE but U+30FB: E3 82 A1-BF and E3 83 80-BE without E3 83 BB.
    while (left - taken >= 3) {
        const unsigned char* c = b + taken;
        const bool katakana = c[0] == 0xE3 && ((c[1] == 0x82 && c[2] >= 0xA1 && c[2] <= 0xBF) ||
                                               (c[1] == 0x83 && c[2] >= 0x80 && c[2] <= 0xBE && c[2] != 0xBB));
        if (!katakana)
            break;
        taken += 3;
    }
    if (taken == 0)
        return 0;
    // The whole run becomes one morph, so two katakana characters give one morph of length 6.
    append(morphs, arena, s_katakana_pos, s_katakana_connection, taken);
    return 1;
}

unsigned long cha_guesser::ascii_run(const unsigned char* b, unsigned long left, vector<morph*>& morphs,
                                     suballocator& arena) const {
    // A CC or CD lead is above 0x7F, so it passes this test and may start a word.
    if (left > 0 && is_leading_punctuation(b[0]))
        return 0;
    const unsigned long taken = latin_run(b, left, ends_ascii_word);
    if (taken == 0)
        return 0;
    append(morphs, arena, s_ascii_pos, s_ascii_connection, taken);
    return 1;
}

unsigned long cha_guesser::guess_word(const unsigned char* b, unsigned long left, vector<morph*>& morphs,
                                      suballocator& arena) const {
    if (left == 0)
        return 0;
    // A run of white space becomes one space morph with no stem: "  \tx" gives length 3.
    if (is_white_byte(b[0])) {
        unsigned long taken = 0;
        while (taken < left && is_white_byte(b[taken]))
            ++taken;
        morph* m = append(morphs, arena, s_space_pos, s_space_connection, taken);
        m->stem_length = 0;
        m->is_space = 1;
        return 1;
    }
    // Here only breaking punctuation and white space end the run, so digits and '.' stay in it:
    // "1.5," gives a three-byte morph.
    const unsigned long taken = latin_run(b, left, ends_guessed_run);
    if (taken > 0) {
        append(morphs, arena, s_ascii_pos, s_ascii_connection, taken);
        return 1;
    }
    const unsigned char lead = b[0];
    // The length comes from the lead byte alone: 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx
    // gives 4. Anything else, such as a continuation byte or a breaking ASCII byte like '(', gives
    // 1. A character cut off by the end of the input is clamped to the bytes that are left.
    unsigned long length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (length > left)
        length = left;
    // For Thai the morph carries the unknown tag but still uses the guess tag's connection row.
    morph* m = append(morphs, arena, s_language_type == thai ? s_unknown_pos : s_guess_pos, s_guess_connection, length);
    m->is_unknown = 1;
    return 1;
}

}  // namespace velnor
