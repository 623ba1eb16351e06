#ifndef VELNOR_TESTS_SUPPORT_CJK_CJK_INSTALLATION_H
#define VELNOR_TESTS_SUPPORT_CJK_CJK_INSTALLATION_H

// One language's CJK and Thai resources as a description, written into an
// installation directory the way the standard file accessor names them
// ("<language>-<variant>.<type>"), and a platform over that directory with
// the standard configuration of the variant.
//
// `small_resources(language)` gives a working set to start from: a grammar
// with the tags the guesser needs, a one-state matrix whose every cell
// costs nothing to enter (next 0, cost 1), a connection table whose entry i
// is the generic row of tag i (so a tag's connection row is its index), the
// conjugation type "V5", an empty PAT dictionary, four marking transducers
// ("bunsetu", "tagger", "stemmer", "tagged-stemmer") that know every tag
// but no sequence (so they never answer), and a word-segmentation
// configuration with both flags false. Tests change what they need before
// writing.

#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/cjk/cjk_transducers.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cjk_test {

struct cjk_resources {
    std::string language = "japanese";
    std::string variant = "std";
    std::vector<pos_class> grammar;
    unsigned matrix_rows = 1;
    unsigned matrix_columns = 1;
    std::vector<matrix_cell> matrix;  // rows * columns cells
    std::vector<connection_entry> connections;
    std::vector<conjugation_type> conjugations;
    std::vector<pat_entry> dictionary;
    // The tag sequences that each transducer marks (written to the files
    // "bunsetu", "tagger", "stemmer" and "tagged-stemmer"); every tag of the
    // grammar and "EOS" is known to all four.
    std::vector<marked_sequence> bunsetu;
    std::vector<marked_sequence> tagger;
    std::vector<marked_sequence> stemmer;
    std::vector<marked_sequence> tagged_stemmer;
    // The language-independent "<variant>.wordseg-config".
    bool segment_whitespace = false;
    bool segment_hiragana_on_newline = false;
    // What the document analysis reads: the sentence-ending punctuation of
    // the language's "analysis-language-config" (the language-independent
    // "analysis-markup-config" is empty).
    std::vector<std::string> sentence_ending_punct = {"。", ".", "!", "?"};
    // Further files of the variant by type word, e.g. {"user-cd", markup};
    // a file given here replaces the one the description would write.
    std::map<std::string, std::string> files;

    // The index of a tag of `grammar` as the tag table numbers it (entry 0
    // is the root); -1 when the grammar has no such tag.
    int tag(const std::string& name) const;
    // The number of tags, the root included.
    int tag_count() const;
    // The names of the grammar's tags in table order, the root first.
    std::vector<std::string> tag_names() const;
    // A PAT entry for a key with a tag of the grammar, whose connection row
    // is the tag's (as generic_connections makes them).
    pat_entry word(const std::string& key, const std::string& tag, int weight = 100,
                   const std::string& base = "") const;
    // A connection table with one generic row per tag (row i for tag i),
    // all in state 0 and column 0.
    void generic_connections();
};

// The tags Nn+G, Nn+Kata, Nn-Ascii, Nn+Unk, Nn+U, Punct+Space, Case+G,
// Verb+Act and Num, under a few classes, with the matching tables.
cjk_resources small_resources(const std::string& language);

// Writes every file of the description under the tree.
void write_resources(velnor_test::resource_tree& tree, const cjk_resources& resources);

// The file name of one resource of the description.
std::string file_name(const cjk_resources& resources, const std::string& type);

// A directory with the resources written, a file accessor over it, a
// platform over the accessor and the variant's file configuration. The CJK
// analyser is installed first.
class cjk_installation {
public:
    explicit cjk_installation(const cjk_resources& resources,
                              velnor::platform_threading_option option = velnor::single_threading_option);
    ~cjk_installation();

    velnor::platform_implementation& platform() { return *s_platform; }
    const velnor::file_configuration& configuration() const { return *s_configuration; }
    velnor_test::resource_tree& tree() { return s_tree; }
    const cjk_resources& resources() const { return s_resources; }
    // The full path of one resource file.
    std::string path(const std::string& type) const;
    const char* language() const { return s_resources.language.c_str(); }

    // Writes the description again (the platform keeps what it cached).
    void rewrite(const cjk_resources& resources);

    // The analysis pools' objects of the language (the CJK lexicons of the
    // "segmenter", "stemmer" and "tagger-lexicon" specifications and the four
    // marking transducers), each taken once and given back.
    void witness_pools();
    // Whether each witnessed object is free: the pool hands the same one
    // back for its key (and it is given back again).
    ::testing::AssertionResult pools_available();

private:
    struct witnessed;

    cjk_resources s_resources;
    velnor_test::resource_tree s_tree;
    std::unique_ptr<velnor::file_accessor> s_accessor;
    velnor::new_delete_memory_allocator s_memory;
    std::unique_ptr<velnor::platform_implementation> s_platform;
    std::unique_ptr<velnor::file_configuration> s_configuration;
    std::vector<witnessed> s_witnessed;
};

}  // namespace cjk_test

#endif
