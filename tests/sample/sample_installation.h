#ifndef TESTS_SAMPLE_SAMPLE_INSTALLATION_H
#define TESTS_SAMPLE_SAMPLE_INSTALLATION_H

// The sample installation (samples/termkit/resources) compiled once per
// test program into a temporary directory, the sample documents in the
// encodings they are served in, and the term road of the kit's stages over
// a document: what the plug-in's term requests read.

#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"

#include <memory>
#include <string>
#include <vector>

namespace sample_test {

// The installation directory, compiled on first use; removed when the
// program ends.
const std::string& installation();

// A sample document (samples/termkit/documents/NAME, UTF-8) in an
// encoding: "utf_8", "cp_1252", "shift_jis" or "euc_jp".
std::string document(const std::string& name, const std::string& encoding = "utf_8");
// UTF-8 text in one of those encodings.
std::string encoded(const std::string& utf8, const std::string& encoding);

// A file accessor over the installation, a platform over it and the "std"
// and "sub" configurations, as the plug-in makes them.
struct kit_state {
    kit_state();
    ~kit_state();
    velnor::file_accessor accessor;
    velnor::platform platform;
    velnor::file_configuration std_configuration{"std"};
    velnor::file_configuration sub_configuration{"sub"};
};

// One tag assignment of the term road.
struct term_record {
    std::string text;  // UTF-8
    std::string tag;
    int attribute = 0;
    unsigned long offset = 0;  // in the document's bytes
    bool found = false;        // the tag came from the lexicon
    std::string stem;          // the shortest stem (tagged stemming only)
    bool stem_found = false;   // it came from the stem-tag lexicon
};

// The tokenization stage (segmentation, document analysis, case
// normalisation, tagging with the model) over every segment of the
// document: one record per tag assignment, in sentence order.
std::vector<term_record> tokenize(kit_state& kit, const std::string& bytes, const char* language,
                                  const char* encoding, bool multiword);

// The tagged stemming stage over every segment, walked by paragraphs as the
// stemming term requests walk it: the tag assignments with the shortest of
// their stems.
std::vector<term_record> stem(kit_state& kit, const std::string& bytes, const char* language, const char* encoding,
                              bool multiword);

// The group road: segmentation, document analysis, case normalisation,
// tagging and term grouping ("std"), and for sub-groups a regrouping inside
// those groups ("sub", linear); one entry per top-level group of two or
// more members, each member "word/tag".
std::vector<std::vector<std::string>> groups(kit_state& kit, const std::string& bytes, const char* language,
                                             const char* encoding, bool sub_groups);

std::string utf8_of(const velnor::text& t);

// One word of the CJK analyser's cheapest path, or one phrase unit.
struct lattice_word {
    std::string surface;
    std::string tag;   // a word's tag as the tag table names it; a unit's tag, cut at '+'
    std::string stem;  // a word's stem (base form, or stem and basic ending); a unit's heads' stems
    bool found = false;
};

struct analysed_sentence {
    std::vector<lattice_word> words;
    std::vector<lattice_word> units;  // the phrase units that the "bunsetu" transducer marks
};

// The CJK analyser's cheapest path through each sentence of a UTF-8 text
// (cut after "。" and at line ends), over the installation's dictionary and
// tables for the language, and the phrase units of each path with the tags
// and stems that the "tagger" and "tagged-stemmer" transducers give them,
// as the Japanese word segmentation makes its terms.
std::vector<analysed_sentence> analyse(kit_state& kit, const std::string& utf8, const char* language);

}  // namespace sample_test

#endif
