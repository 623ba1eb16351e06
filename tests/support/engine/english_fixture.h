#ifndef TESTS_SUPPORT_ENGINE_ENGLISH_FIXTURE_H
#define TESTS_SUPPORT_ENGINE_ENGLISH_FIXTURE_H

// An English installation for a finder, written from readable sources into
// a directory: the kit's "pq" files that reading, word segmentation and
// document analysis open (a segmenter, abbreviation and multi-word
// transducers that know nothing, sentence-ending ".", "!" and "?"), a
// tagger and an empty remapper for the tokenization pipeline, the
// identification files (English and French), the
// engine's configurations (one "pq.language-encoding-config" for the kit
// and the engine; english "-pq.config" of format 3.5 over the groupers
// person, title, propmisc, date and noun, and "pq-nonv" for the wildcard
// lookup; its aliasing configuration with
// MR a title; a normaliser configuration whose DATE lexicon answers
// nothing for the example, so dates become year-month-day), the groupers'
// files, and the catalog "english.nc" of english_catalog_source().
//
//   velnor_test::resource_tree tree;
//   velnor_test::write_english_installation(tree.root());
//   PQ_Finder finder(tree.root().c_str());
//   PQ_NameCatalog catalog((tree.root() + "/english.nc").c_str(), tree.root().c_str(), true);
//
// Tests change what they need after writing (engine_config_files over the
// same directory). The sample's entity sources (samples/termkit/resources,
// english.engine and english.catalog) make the same files; tests/sample
// checks that the two agree.

#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

// IBM (International Business Machines, COMPANY), Boston (CITY) and the
// pattern "ACME *" (Acme Widgets, COMPANY), case-insensitive, in the catalog
// writer's source form. The pattern makes every find run the wildcard
// grouping of "pq-nonv" and its lookup.
std::string english_catalog_source();

typedef std::vector<std::pair<std::string, std::vector<std::string>>> tagged_words;

// Every word of the example (and "They") with its one tag: Tt title, Np
// name, Cd the date, Dt determiner, Nn noun, Vb verb, In preposition, Pp
// pronoun, Pu the full stop.
const tagged_words& english_words();

// The sentence the find tests read.
extern const char* const english_document;

void write_english_installation(const std::string& directory);

// One grouper "pq-<id>" of a language: its tagger lexicon (each word with
// its tags), an empty guesser, a tagger model over the tags (every class a
// word's tag set, all scores alike), its grammar (acceptor patterns such as
// "Tt Np Np => PERSON", see tests/support/analysis/grouping_support.h) and
// an empty "pq-<id>.config".
struct grouper_source {
    std::string id;
    tagged_words words;
    std::vector<std::string> patterns;
};
// A tagger's three files under a stem ("english-pq." for the kit's own
// tagger, "english-pq-person." for a grouper's): a lexicon of the words, an
// empty guesser, a model whose classes are the words' tag sets.
void write_tagger(const std::string& directory, const std::string& stem, const tagged_words& words);
void write_grouper(const std::string& directory, const grouper_source& grouper, const std::string& language = "english");

}  // namespace velnor_test

#endif
