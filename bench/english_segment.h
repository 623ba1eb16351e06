#ifndef TERMKIT_BENCH_ENGLISH_SEGMENT_H
#define TERMKIT_BENCH_ENGLISH_SEGMENT_H

// The English paragraphs as one segment (a text unit each, a line break
// between them) over in-memory resources: an empty segmenter FSM, the
// text's abbreviations, no phrases, sentence-ending ".", "!" and "?", an
// n-gram configuration (trigrams of the runs between blanks and
// punctuation), and a tagger: a lexicon giving each common word 10 to 20
// of 50 tags (T0 ... T49) and a model over those tags whose classes are the
// words' tag sets (class 0 is [T0]); a stem lexicon knowing every common
// word, and a stem-tag lexicon knowing each word with the first half of its
// tags. Built once, on first use.

#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_resources.h"

#include <memory>

namespace termkit_bench {

struct english_segment {
    velnor_test::stage_resources resources;
    std::unique_ptr<velnor_test::segment_builder> builder;
    unsigned long characters = 0;

    english_segment();
    velnor::segment& segment() { return builder->get(); }
};

english_segment& english();

// The tags the lexicon gives the i-th common word.
std::vector<std::string> word_tags(unsigned long i);

}  // namespace termkit_bench

#endif
