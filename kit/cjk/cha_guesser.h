#ifndef VELNOR_CJK_CHA_GUESSER_H
#define VELNOR_CJK_CHA_GUESSER_H

// Words that no dictionary holds, guessed from the bytes at a position of
// the UTF-8 text: katakana runs (Japanese), ASCII words, and, where nothing
// else was found, a run of white space, an ASCII-like run or one unknown
// character. Guessed words weigh 3000 (an unknown character counts 30
// times in the path search) and carry fixed tags of the tag table.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/morph.h"

#include <string>

namespace velnor {

class matrix_table;
class tag_table;

class cha_guesser {
public:
    enum language_type { simplified_chinese = 0, traditional_chinese = 1, japanese = 2, thai = 3, other = 4 };

    static const long guess_weight = 3000;

    // Takes the tags "Nn+G", "Punct+Space", "Nn-Ascii" (and "Nn+Kata" for
    // Japanese, "Nn+Unk" for Thai) and their generic connection rows;
    // assertion_failure "No connection entry found for pos <n>" when one has
    // none.
    cha_guesser(const tag_table& tags, const matrix_table& matrix, const char* language);

    // Each appends at most one morph and answers how many it appended.
    // The tokenizer asks at every position: a position that cannot start
    // the word is refused here, without a call.
    unsigned long lookup_katakana_words(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                                        suballocator& arena) const {
        if (left < 3 || bytes[0] != 0xE3)
            return 0;
        return katakana_run(bytes, left, morphs, arena);
    }
    unsigned long lookup_ascii_words(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                                     suballocator& arena) const {
        // Only an ASCII byte or a combining diacritic (CC, CD) can start one.
        if (left == 0 || (bytes[0] >= 0x80 && bytes[0] != 0xCC && bytes[0] != 0xCD))
            return 0;
        return ascii_run(bytes, left, morphs, arena);
    }
    unsigned long guess_word(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                             suballocator& arena) const;

    static bool is_token_breaking_punct(character c);
    static morph* allocate_morpheme(suballocator& arena);
    // "simplified-chinese" 0, "traditional-chinese" 1, "japanese" 2, "thai" 3,
    // anything else 4.
    static language_type get_language_type(const char* language);

    language_type get_language_type() const { return s_language_type; }
    unsigned long guess_pos() const { return s_guess_pos; }
    unsigned long space_pos() const { return s_space_pos; }
    unsigned long katakana_pos() const { return s_katakana_pos; }
    unsigned long ascii_pos() const { return s_ascii_pos; }
    unsigned long unknown_pos() const { return s_unknown_pos; }

private:
    unsigned long katakana_run(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                               suballocator& arena) const;
    unsigned long ascii_run(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                            suballocator& arena) const;
    morph* append(vector<morph*>& morphs, suballocator& arena, unsigned long pos, long connection,
                  unsigned long length) const;

    unsigned long s_guess_pos;
    unsigned long s_space_pos;
    unsigned long s_katakana_pos = 0;
    unsigned long s_ascii_pos;
    unsigned long s_unknown_pos = 0;
    long s_guess_connection;
    long s_space_connection;
    long s_katakana_connection = 0;
    long s_ascii_connection;
    std::string s_language;
    language_type s_language_type;
};

}  // namespace velnor

#endif
