#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_TERM_DUMP_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_TERM_DUMP_H

// Readable forms of analysis records, for comparing whole results at once:
//   term         "Mr.(0-3,4)#0"  name, (start-end,attribute), #number
//   term chain   the terms along next links, joined by blanks
//   term graph   per term along next links, its alternatives:
//                "RADAR alt Radar#4 alt radar#3"
//   sentence     "#4 next #3 alt #5 \"Ask Maj.\""  number, the numbers of its
//                next and alternative sentences when it has them, its text
//   lattice      every sentence reachable by next and alternative links,
//                in number order
//   tag graph    per main assignment along next links, its term and its
//                alternatives: "runs Nn#0 alt Vb#1"
// Each part can be left out, so a test shows only what it checks:
//   dump_terms(first, show_offsets)  gives "Mr.(0-3,4) Smith(4-9,2)".
// Tag brackets (0xFFFFFFFE, 0xFFFFFFFF) show as '<' and '>'.

#include "kit/intake/analysis_records.h"

namespace velnor {
class tagged_stemming_interface;
}

#include <functional>
#include <string>
#include <vector>

namespace velnor_test {

enum term_fields : unsigned {
    show_name = 0,
    show_offsets = 1,   // (start-end,attribute)
    show_number = 2,    // #number
    show_all = 3
};

// A text as UTF-8, tag brackets shown as < and >.
std::string readable(const velnor::text& t);
std::string readable(const std::u32string& s);

std::string describe(const velnor::term& t, unsigned fields = show_all);
// Along next links from first up to (not including) end.
std::string dump_terms(const velnor::term* first, unsigned fields = show_all, const velnor::term* end = nullptr);
// The same, one string per term.
std::vector<std::string> term_list(const velnor::term* first, unsigned fields = show_name,
                                   const velnor::term* end = nullptr);

// A term and its alternatives: "RADAR alt Radar#4 alt radar#3".
std::string alternatives(const velnor::term& t, unsigned fields = show_name);
// The alternatives of each term along next links.
std::vector<std::string> term_graph(const velnor::term* first, unsigned fields = show_name);

// Stems (word stemming): the stems of one word are an alternative chain,
// and a split compound stem is a next-chain of parts that stem the same
// term, shown joined by '>':
//   stem graph   per word along next links, its stems:
//                "dog>house alt doghouse", "run", "."
// With a `found` test, stems it refuses are marked '?': "Dogs? alt dog".
using found_test = std::function<bool(const velnor::term&)>;
// The parts of the stem, from the stem along next links while they stem
// the same term.
std::vector<const velnor::term*> stem_parts(const velnor::term& stem);
std::string stem_alternatives(const velnor::term& first, unsigned fields = show_name,
                              const found_test& found = nullptr);
std::vector<std::string> stem_graph(const velnor::term* first, unsigned fields = show_name,
                                    const found_test& found = nullptr);

// Tagged stems: per main tag assignment along next links, its term, then
// each of its assignments with their stems, joined by '|' and marked '?'
// where the stage's found() refuses them: "went Nn{went?} Vb{go}".
std::vector<std::string> tagged_stem_graph(const velnor::tagged_stemming_interface& stage,
                                           const velnor::sentence* s);

std::string describe(const velnor::tag_assignment& a, bool number = true);
// From first along next links, up to (not including) end.
std::vector<std::string> tag_graph(const velnor::tag_assignment* first, bool numbers = true,
                                   const velnor::tag_assignment* end = nullptr);

// The words of a sentence, with a blank wherever the offsets leave room.
std::string sentence_text(const velnor::sentence& s);
std::string describe(const velnor::sentence& s);
std::vector<std::string> sentence_lattice(const velnor::sentence* first);

}  // namespace velnor_test

#endif
