#ifndef TERMKIT_BENCH_REAL_TEXT_H
#define TERMKIT_BENCH_REAL_TEXT_H

// Real prose for the plug-in's benchmarks, made at run time from what the
// machine carries and kept beside the benchmark program (real-text/), so
// that only the first run renders it:
// - English: the licence texts of /usr/share/common-licenses, then the
//   manual pages of sections 1, 5 and 8 rendered as plain text by groff.
// - Japanese: the Japanese manual pages rendered the same way, then the
//   translations of the UTF-8 message catalogues (msgunfmt).
// Where the machine has too little, what there is is repeated; where it has
// none, English falls back on the generated prose and Japanese on the
// sample's Japanese document (minato.txt). Every text ends at a line end.

#include <string>

namespace termkit_bench {

struct real_text {
    std::string bytes;
    // Bytes found on the machine before any repetition (0: fallback text).
    std::size_t found = 0;
};

const real_text& real_english(std::size_t bytes);
const real_text& real_japanese(std::size_t bytes);

// The first `bytes` of a text, cut after its last line end within them.
std::string first_lines(const std::string& text, std::size_t bytes);

}  // namespace termkit_bench

#endif
