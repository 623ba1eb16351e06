#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_RESOURCES_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_STAGE_RESOURCES_H

// Everything a stage reads, held in memory: an accessor (counting the
// streams it lends), a platform over it and the test configuration. Tests
// put resources by operation name and language; the file's name is the one
// the platform asks for under the configuration's current answer, so
// redirect an operation before putting its file. The platform keeps what it
// has read, so a put also empties its cache and pools: put files only while
// no stage holds pooled objects.
//
//   stage_resources r;
//   r.word_segmentation_defaults();                  // english, no phrases
//   r.put_dictionary("abbrev", abbreviation_list({"Mr."}));
//   r.put_config("unsupported_config", config_markup()...);
//   r.put_fsm("segmenter", segmenter_fsm("don't", {"path d o 0:{@SP} n ' t"}));
//
// The files come from the kit's test writers: FSM descriptions
// (tests/support/lexicon/fsm_image_writer.h), client dictionaries
// (client_dictionary_markup.h), configuration markup (config_markup.h) and
// tagger models (hmm_model_writer.h).

#include "kit/platform/platform.h"
#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/analysis/test_configuration.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/memory_accessor.h"

#include <string>
#include <vector>

namespace velnor_test {

class stage_resources {
public:
    explicit stage_resources(velnor::platform_threading_option option = velnor::single_threading_option,
                             const std::string& variant = "test");
    // A platform that fails to go ends the test program.
    ~stage_resources() noexcept;

    stage_resources(const stage_resources&) = delete;
    stage_resources& operator=(const stage_resources&) = delete;

    memory_accessor& accessor() { return s_accessor; }
    test_configuration& configuration() { return s_configuration; }
    velnor::platform_interface& platform() { return s_platform; }
    velnor::platform_implementation& implementation();

    // The name under which the platform asks for the operation's file.
    std::string name_of(const std::string& operation, const char* language = "english",
                        const char* directory = nullptr) const;

    void put(const std::string& operation, const std::string& bytes, const char* language = "english",
             const char* directory = nullptr);
    void remove(const std::string& operation, const char* language = "english", const char* directory = nullptr);
    // An FSM image from a writer description.
    void put_fsm(const std::string& operation, const std::string& description, const char* language = "english",
                 const char* directory = nullptr);
    // Makes the lexicon operation a client dictionary and puts it.
    void put_dictionary(const std::string& operation, const lexicon_test::dictionary_markup& dictionary,
                        const char* language = "english", const char* directory = nullptr);
    // A configuration file, UTF-8 with its declaration. The language goes
    // into the name only for the per-language files.
    void put_config(const std::string& operation, const config_markup& file, const char* language = "english",
                    const char* directory = nullptr);
    void put_hmm(const hmm_model& model, const char* language = "english", const char* directory = nullptr);

    // What word segmentation reads: a segmenter FSM that leaves every chunk
    // whole, empty abbreviation and multi-word dictionaries and an empty
    // word-segmentation configuration. Later puts replace any of them.
    void word_segmentation_defaults(const char* language = "english", const char* directory = nullptr);

    // What document analysis reads: an empty analysis-markup configuration
    // and an analysis-language configuration for the language whose
    // sentence-ending punctuation is ".", "!" and "?".
    void document_analysis_defaults(const char* language = "english");

private:
    memory_accessor s_accessor;
    test_configuration s_configuration;
    velnor::platform s_platform;
};

// A dictionary of abbreviations: each answers itself.
lexicon_test::dictionary_markup abbreviation_list(const std::vector<std::string>& abbreviations);
// A dictionary of multi-word phrases: each phrase is complete, each of its
// beginnings a prefix.
lexicon_test::dictionary_markup phrase_list(const std::vector<std::string>& phrases);

// A dictionary of analyses (tagger lexicons and guessers): each word
// answers its analyses, written with [Tag] as in "run[Vb+3s]".
lexicon_test::dictionary_markup analysis_list(
    const std::vector<std::pair<std::string, std::string>>& word_and_analysis);
// A stem lexicon as a dictionary of explicit pairs: "ran" answers "run",
// "doghouse" answers "dog#house"; a word listed twice has two stems. A
// "[" and "]" in a stem become the tag brackets: "[^CPD]dog#house" is a
// Korean compound result.
lexicon_test::dictionary_markup stem_list(const std::vector<std::pair<std::string, std::string>>& word_and_stem);
// A dictionary keyed by word and tag (remappers, stem-tag lexicons):
// "runs[Nn]" answers "NOUN", "went[Vb]" answers "go".
lexicon_test::dictionary_markup tag_stem_list(const std::vector<std::pair<std::string, std::string>>& key_and_value);
// The UTF-8 bytes of a text, each written as the character of that code:
// the spelling under which a UTF-8 keyed lexicon holds a word.
std::string utf8_bytes_as_characters(const std::string& utf8);

// A configuration file of named lists: each name an element holding one
// item per word, in order. Serves the analysis-markup ("paragraph-breaking-
// markup", "sentence-token-limit" ...) and analysis-language files.
config_markup word_lists(const std::vector<std::pair<std::string, std::vector<std::string>>>& lists);

// A segmenter FSM description: a transducer whose alphabet is the given
// characters (each one; no blank, no '#'), with the given lines. In path
// lines {@SP} stands for an output blank. Characters outside the alphabet
// make a chunk uncodable, so the FSM leaves it whole.
std::string segmenter_fsm(const std::string& alphabet, const std::vector<std::string>& lines = {});

// A tagger model over the full tags Nn+Pl and Vb+3s: a plural noun is
// followed by a verb far more often than by another noun. Two classes: a
// word that is only a plural noun, and one that may be either.
hmm_model noun_verb_model();

}  // namespace velnor_test

#endif
