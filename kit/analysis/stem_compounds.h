#ifndef VELNOR_ANALYSIS_STEM_COMPOUNDS_H
#define VELNOR_ANALYSIS_STEM_COMPOUNDS_H

// Compound stems as the stem lexicons write them, shared by word stemming,
// the one-word stemmer and tagged stemming:
// - the parts of a compound are separated by '#' ("dog#house");
// - a Korean lexicon marks a compound result by putting the six characters
//   0xFFFFFFFE '^' 'C' 'P' 'D' 0xFFFFFFFF in front of it.
// The three stemmers cut compounds differently (see each), so the cutting
// rule is a parameter here.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/text.h"

namespace velnor {

const unsigned long compound_mark_length = 6;

// True when the result is longer than the mark and begins with it; the mark
// alone is an ordinary stem.
bool has_compound_mark(const text& result);
// The result after its mark.
inline text without_compound_mark(const text& result) {
    return text(result.characters() + compound_mark_length, result.length() - compound_mark_length);
}

// Replaces every '#' of the result by the delimiter, in place: the result's
// characters must be the caller's own copy (a lexicon result in the caller's
// arena). Nothing changes when the delimiter is '#', the result is empty or
// it begins with '#'.
void replace_delim(const text& result, character delimiter);

// True when the result holds a '#'.
bool has_compound_parts(const text& result);

// Calls part(text) for each stretch of the result between '#' characters, in
// order. Every '#' cuts, so a leading '#' gives an empty first part and two
// adjacent ones an empty part between them; a trailing '#' gives an empty
// last part only with `trailing_empty_part`. A result without '#' is one
// part.
template <class Part>
void for_each_compound_part(const text& result, bool trailing_empty_part, Part part) {
    const character* c = result.characters();
    const unsigned long n = result.length();
    unsigned long start = 0;
    for (unsigned long i = 0; i < n; ++i) {
        if (c[i].code() == '#') {
            part(text(c + start, i - start));
            start = i + 1;
        }
    }
    if (start < n || trailing_empty_part || n == 0)
        part(text(c + start, n - start));
}

// Puts the parts of the result at `at` in its place, cutting at every '#'
// and keeping empty parts; a result without '#' stays. Returns the position
// after the parts.
sequence<text>::iterator decompose_stem(sequence<text>& results, sequence<text>::iterator at);

// Each result of [first, last) cut into its parts (decompose_stem) when
// splitting, else joined with the delimiter (replace_delim).
void cut_or_join_compounds(sequence<text>& results, sequence<text>::iterator first, sequence<text>::iterator last,
                           bool split, character delimiter);

}  // namespace velnor

#endif
