#ifndef TESTS_SUPPORT_ENGINE_ENGLISH_FIXTURE_H
#define TESTS_SUPPORT_ENGINE_ENGLISH_FIXTURE_H

// An English installation for a finder, written from readable sources into
// a directory: the kit's "pq" files that reading, word segmentation and
// document analysis open (a segmenter, abbreviation and multi-word
// transducers that know nothing, sentence-ending ".", "!" and "?"), the
// engine's configurations (one "pq.language-encoding-config" for the kit
// and the engine; english "-pq.config" of format 3.5 with no grouper, its
// aliasing configuration with MR a title, a normaliser configuration with
// no grouper) and the catalog "english.nc" of english_catalog_source().
//
//   velnor_test::resource_tree tree;
//   velnor_test::write_english_installation(tree.root());
//   PQ_Finder finder(tree.root().c_str());
//   PQ_NameCatalog catalog((tree.root() + "/english.nc").c_str(), tree.root().c_str(), true);
//
// Tests change what they need after writing (engine_config_files over the
// same directory).

#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

// IBM (International Business Machines, COMPANY), Boston (CITY) and Acme
// Widgets (COMPANY), case-insensitive, in the catalog writer's source form.
std::string english_catalog_source();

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
    std::vector<std::pair<std::string, std::vector<std::string>>> words;
    std::vector<std::string> patterns;
};
void write_grouper(const std::string& directory, const grouper_source& grouper, const std::string& language = "english");

}  // namespace velnor_test

#endif
