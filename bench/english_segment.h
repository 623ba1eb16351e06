#ifndef TERMKIT_BENCH_ENGLISH_SEGMENT_H
#define TERMKIT_BENCH_ENGLISH_SEGMENT_H

// The English paragraphs as one segment (a text unit each, a line break
// between them) over in-memory resources: an empty segmenter FSM, the
// text's abbreviations, no phrases, sentence-ending ".", "!" and "?", an
// n-gram configuration (trigrams of the runs between blanks and
// punctuation). Built once, on first use.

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

}  // namespace termkit_bench

#endif
