#ifndef TERMKIT_TESTS_SUPPORT_PLUGIN_PLUGIN_INSTALLATION_H
#define TERMKIT_TESTS_SUPPORT_PLUGIN_PLUGIN_INSTALLATION_H

// An installation directory for the plug-in's entry points, written from a
// readable description of each language: every file that createResources,
// the term requests and the group requests open under the "std" and "sub"
// variants, named as the standard file accessor names them.
//
//   plugin_test::installation dir;          // the language-independent files
//   dir.add(plugin_test::small_english());  // english-std.* and english-sub.*
//   createResources(nullptr, "english", "utf_8", dir.root(), nullptr);
//
// The lexicons are finite-state images (tests/support/lexicon's writer) over
// an alphabet of the lower-case ASCII letters, 'M', 'D', '.', ',', '\'' and
// '-' (an image has room for about fifty symbols, tags included); a word
// with any other character is unknown to them and gets the tagger's default
// tag.

#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/cjk/cjk_installation.h"
#include "tests/support/platform/resource_tree.h"

#include <string>
#include <utility>
#include <vector>

namespace plugin_test {

struct language_description {
    std::string language = "english";
    // The tagger lexicon: each word with its full tags, the main tag (before
    // '+') being what the requests report.
    std::vector<std::pair<std::string, std::vector<std::string>>> words;
    std::vector<std::string> abbreviations;
    // Multi-word terms of the standard multi-word lexicon, words separated
    // by single blanks.
    std::vector<std::string> phrases;
    // The tagger model; its tags must cover every full tag of `words`. Its
    // class 0 is what the model gives a word that no lexicon knows.
    velnor_test::hmm_model model;
    std::vector<std::string> sentence_ending{".", "!", "?"};
    // The one-word stemmer's lexicon: each word with its stem ('#' between
    // compound parts).
    std::vector<std::pair<std::string, std::string>> stems;
    // The stem-tag lexicon of tagged stemming: a word with a main tag and
    // its stem for that tag.
    struct tagged_stem {
        std::string word;
        std::string tag;
        std::string stem;
    };
    std::vector<tagged_stem> tagged_stems;
    // Grouper patterns of the "std" variant (maximal groups) and the "sub"
    // variant (groups inside them), as velnor_test::acceptor_grouper takes
    // them: "Dt Jj Nn => NP".
    std::vector<std::string> groups;
    std::vector<std::string> sub_groups;
};

// Japanese for the CJK analyser: 日本語 and 文法 (Nn+G), を (Case+G) and
// 分析 (Verb+Act, base form 分析する), the phrase-unit transducer making a
// unit of each word of "日本語を分析" and "日本語文法を分析", and groupers
// that group two nouns.
struct japanese_description {
    cjk_test::cjk_resources resources = cjk_test::small_resources("japanese");
    std::vector<std::string> groups;
    std::vector<std::string> sub_groups;
};
japanese_description small_japanese();

// English with a handful of nouns, verbs, determiners and adjectives, and a
// model that prefers a noun after a determiner or adjective and a verb
// after a noun.
language_description small_english();

// The lines of a finite-state description over the installation's alphabet:
// the tagger lexicon ("word dogs -> Nn+Pl"), a list of words or phrases
// that each answer one tag (abbreviations, multi-word terms with every
// beginning a prefix "P" and every whole phrase complete "C").
std::string tagger_lexicon_fsm(const std::vector<std::pair<std::string, std::vector<std::string>>>& words);
std::string phrase_fsm(const std::vector<std::string>& phrases);
std::string abbreviation_fsm(const std::vector<std::string>& abbreviations);
// Transducers from a word to its stem, and from a word and a tag (looked up
// as the word, 0xFFFFFFFE, the tag, 0xFFFFFFFF) to its stem.
std::string stem_fsm(const std::vector<std::pair<std::string, std::string>>& stems);
std::string tagged_stem_fsm(const std::vector<language_description::tagged_stem>& stems);

// A client dictionary of multi-word terms, as the host hands one over.
std::string host_phrase_list(const std::vector<std::string>& phrases);

class installation {
public:
    // Writes the language-independent files; identification knows
    // english and japanese in utf_8, english in cp_1252, japanese in
    // shift_jis and euc_jp.
    installation();
    installation(const installation&) = delete;
    installation& operator=(const installation&) = delete;

    // Writes every per-language file of the description.
    void add(const language_description& language);
    void add(const japanese_description& language);

    char* root() { return &s_root[0]; }
    velnor_test::resource_tree& tree() { return s_tree; }
    // Writes or replaces one file, by its name under the root.
    std::string write(const std::string& name, const std::string& bytes) { return s_tree.write(name, bytes); }

private:
    velnor_test::resource_tree s_tree;
    std::string s_root;
};

}  // namespace plugin_test

#endif
