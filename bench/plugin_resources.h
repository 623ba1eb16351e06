#ifndef TERMKIT_BENCH_PLUGIN_RESOURCES_H
#define TERMKIT_BENCH_PLUGIN_RESOURCES_H

// The plug-in's test installation as the benchmarks write it (tests/support/
// plugin): for English every common word of the generated text is in the
// tagger and stem-tag lexicons (with dense tables, as a compiled lexicon of
// that size would have); for Japanese a generated 200,000-entry dictionary.

#include "tests/support/cjk/cjk_files.h"
#include "tests/support/plugin/plugin_installation.h"

#include <vector>

namespace termkit_bench {

// Writes English and Japanese into `dir`; returns the Japanese dictionary's
// entries, of which generated Japanese text is made.
std::vector<cjk_test::pat_entry> write_test_installation(plugin_test::installation& dir);

}  // namespace termkit_bench

#endif
