#ifndef VELNOR_LEXICON_MORPH_H
#define VELNOR_LEXICON_MORPH_H

// One word candidate of the Japanese, Chinese and Thai lattice analyser
// (kit/cjk). It is declared here because the CJK client dictionaries, which
// live with the other client dictionaries, make them too. Morphs are
// allocated zeroed from an arena and never freed one by one.

#include <cstdint>

namespace velnor {

struct morph {
    // The stem that a dictionary entry supplies (UTF-8, NUL-terminated), or
    // null; when it is set and not empty it is the morph's stem.
    const char* base_form;
    // Bytes of the surface text that belong to the stem: 0 for white space
    // and for fixed conjugation forms.
    unsigned long stem_length;
    // Index into the tag table.
    unsigned long pos;
    // 0 for words that do not conjugate.
    std::uint8_t conjugation_type;
    // Form within the type, from 1; 0 for a stem not yet expanded.
    std::uint8_t conjugation_form;
    // A single character guessed as an unknown word: its cost counts 30 times.
    std::uint8_t is_unknown;
    // A guessed run of white space.
    std::uint8_t is_space;
    // Found in a dictionary (PAT or client dictionary), not guessed.
    std::uint8_t is_found;
    // Word cost.
    long weight;
    // Bytes of the surface text, conjugation ending included.
    unsigned long length;
    // Row in the connection table. Dictionary rows reach 60,024 plus the
    // forms of a conjugation type, more than 16 bits hold.
    std::int32_t connection;
};

}  // namespace velnor

#endif
