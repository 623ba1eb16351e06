#ifndef TERMKIT_BENCH_ENGLISH_TEXT_H
#define TERMKIT_BENCH_ENGLISH_TEXT_H

// About a megabyte of English-like prose for the analysis benchmarks, made
// the same way on every run: sentences of common words with capitals,
// commas, numbers, abbreviations, quotations, contractions, hyphens and
// parenthesised suffixes, in paragraphs.

#include <string>
#include <vector>

namespace termkit_bench {

// Paragraphs of about 600 characters until `bytes` bytes are reached.
const std::vector<std::string>& english_paragraphs(std::size_t bytes = 1 << 20);
// The abbreviations the text uses.
const std::vector<std::string>& english_abbreviations();
// The common words the text is made of.
const std::vector<std::string>& english_words();

}  // namespace termkit_bench

#endif
