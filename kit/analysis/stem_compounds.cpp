/*
 * Reads and rewrites compound stem results: it detects the Korean compound mark and finds or
 * replaces the '#' separators. cut_or_join_compounds walks a range of results. For each one it
 * either calls decompose_stem, which swaps the element for its parts and hands back the next
 * position, or rewrites that result's '#' characters in place.
 */
#include "kit/analysis/stem_compounds.h"

namespace velnor {

bool has_compound_mark(const text& result) {
    static const std::uint32_t mark[compound_mark_length] = {0xFFFFFFFEu, '^', 'C', 'P', 'D', 0xFFFFFFFFu};
    // A six-character result equal to the mark counts as an ordinary stem, so a marked result
    // needs at least seven characters.
    if (result.length() <= compound_mark_length)
        return false;
    for (unsigned long i = 0; i < compound_mark_length; ++i)
        if (result.characters()[i].code() != mark[i])
            return false;
    return true;
}

void replace_delim(const text& result, character delimiter) {
    if (delimiter.code() == '#' || result.length() == 0 || result.characters()[0].code() == '#')
        return;
    // The caller's own copy, so changing it changes no lexicon.
    character* c = const_cast<character*>(result.characters());
    for (unsigned long i = 0; i < result.length(); ++i)
        if (c[i].code() == '#')
            c[i] = delimiter;
}

bool has_compound_parts(const text& result) {
    for (unsigned long i = 0; i < result.length(); ++i)
        if (result.characters()[i].code() == '#')
            return true;
    return false;
}

sequence<text>::iterator decompose_stem(sequence<text>& results, sequence<text>::iterator at) {
    if (!has_compound_parts(*at))
        return ++at;
    // The parts go in front of the element at `at`, which stays in place; erasing it afterwards
    // yields the position just past the parts. For example, "dog#house" becomes "dog", "house",
    // and "dog#" becomes "dog", "".
    const text whole = *at;
    for_each_compound_part(whole, true, [&](const text& part) { results.insert(at, part); });
    return results.erase(at);
}

void cut_or_join_compounds(sequence<text>& results, sequence<text>::iterator first, sequence<text>::iterator last,
                           bool split, character delimiter) {
    while (first != last) {
        if (split) {
            // decompose_stem inserts only before `first`, so `last` still marks the end of the
            // range.
            first = decompose_stem(results, first);
        } else {
            replace_delim(*first, delimiter);
            ++first;
        }
    }
}

}  // namespace velnor
