#ifndef TOOLS_WRITERS_NORMALISER_LEXICON_H
#define TOOLS_WRITERS_NORMALISER_LEXICON_H

// A normaliser's stemmer lexicon ("<language>-pq-<grouper>-nr.stemmer") as
// the image of a small transducer that maps each word to its normal forms:
//
//   normaliser_lexicon({{"Bill", "William"}, {"Bill", "Billy"}})
//
// Words and forms are UTF-8 without blanks, ':' or '#'.

#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

std::string normaliser_lexicon(const std::vector<std::pair<std::string, std::string>>& word_and_form);

}  // namespace velnor_test

#endif
