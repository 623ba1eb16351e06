// Retagging: upstream tags mapped through the remapper and its guesser by
// word and tag, per language setting, with UTF-8 keys where the remapper
// asks for them.
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/retagging.h"
#include "kit/foundation/failure.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/analysis/stage_chain.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// Each test starts from English resources where the tagger gives "runs" the tags Nn+Pl and Vb+3s
// and gives "walks" Nn and Vb. The remapper knows "runs" with Nn or Vb, and "Runs" with Nn. Its
// guesser knows "runs" and "dog" with Nn. The chain, the upstream tagging and the retagging are
// members so that tests can question them after retag returns.
struct Retagging : ::testing::Test {
    stage_resources r;
    std::unique_ptr<stage_chain> chain;
    std::unique_ptr<velnor::part_of_speech_tagging> upstream;
    std::unique_ptr<velnor::retagging> stage;

    Retagging() {
        r.document_analysis_defaults();
        r.put_dictionary("tagger_lexicon",
                         analysis_list({{"runs", "run[Nn+Pl]"}, {"runs", "run[Vb+3s]"}, {"walks", "walk[Nn]"},
                                        {"walks", "walk[Vb]"}}));
        r.put_dictionary("tagger_guesser", analysis_list({}));
        r.put_dictionary("remapper", tag_stem_list({{"runs[Nn]", "NOUN"},
                                                    {"runs[Vb]", "VERB"},
                                                    {"Runs[Nn]", "NOUN"}}));
        r.put_dictionary("remapper_guesser", tag_stem_list({{"runs[Nn]", "GUESSED"}, {"dog[Nn]", "GUESSED"}}));
    }
    // Tags, then retags, the text; the first sentence's new tag graph.
    strings retag(const std::string& text, const std::vector<stage_chain::setting>& settings = {}) {
        // The retagging is built over *upstream, and the upstream over the chain's stages, so they
        // are released in the reverse order of their building before a new chain replaces the old
        // one.
        stage.reset();
        upstream.reset();
        // Only a non-empty settings list is passed on; an empty one takes the chain's constructor
        // without settings.
        chain.reset(settings.empty() ? new stage_chain(r, text) : new stage_chain(r, text, settings));
        upstream.reset(new velnor::part_of_speech_tagging(r.configuration(), *chain->analysis,
                                                          *chain->normalization, nullptr, false, false));
        stage.reset(new velnor::retagging(r.configuration(), *chain->analysis, *upstream, nullptr));
        return tag_graph(stage->first_tag_assignment(chain->first_sentence()), false);
    }
};

// Keys are the word and the main tag: "runs" with Nn+Pl is looked up as runs[Nn], and with Vb+3s
// as runs[Vb].
TEST_F(Retagging, WordAndTagKeys) {
    // "runs": Nn and Vb map into one chain; the guesser is not asked.
    // "walks": neither knows it, so only its first upstream tag stays.
    EXPECT_EQ(retag("runs walks dog"), (strings{"runs NOUN alt VERB", "walks Nn", "dog GUESSED"}));
    const velnor::tag_assignment* runs = stage->first_tag_assignment(chain->first_sentence());
    // Next links work from every alternative; the copy has a new number.
    EXPECT_EQ(runs->alternative()->next(), runs->next());
    EXPECT_EQ(runs->next()->number(), 2);
    // The copy keeps the name of the upstream assignment it stands for, here the upstream "walks".
    EXPECT_EQ(runs->next()->name().characters(),
              upstream->first_tag_assignment(chain->first_sentence())->next()->name().characters());
    EXPECT_FALSE(stage->found(*runs));
    // The sentence's graph ends at null rather than at an end marker.
    EXPECT_EQ(stage->end_tag_assignment(chain->first_sentence()), nullptr);
    // There are four assignments, NOUN and VERB for "runs" and one each for "walks" and "dog", so
    // the limit is 4.
    EXPECT_EQ(stage->tag_assignment_number_limit(), 4u);
    EXPECT_EQ(&stage->get_platform(), &r.platform());
    // Two spellings ("Runs" and "runs") giving one tag give it once.
    EXPECT_EQ(retag("Runs"), (strings{"Runs NOUN alt VERB"}));
}

// The plain remapper matches a multi-byte word as written, while one that carries the "^U^T^F^8"
// key is looked up with each UTF-8 byte as a character.
TEST_F(Retagging, Utf8KeyedRemappers) {
    // Thai, whose files are read composed (NFC), as its documents are; the
    // upstream tags come from a double.
    r.document_analysis_defaults("thai");
    r.put_dictionary("remapper_guesser", tag_stem_list({}), "thai");
    // This builds 3000 two-byte sequences, 6000 bytes in all, so its byte-wise key is thousands of
    // characters long.
    std::string long_word;
    for (int i = 0; i < 3000; ++i)
        long_word += "\xC3\xA9";
    auto retag_thai = [&](const std::string& text) {
        stage_chain thai(r, text, "thai");
        // As the [Nn] keys matched below show, each word reaches the remapper with the tag Nn.
        tagging_double tags(r.platform(), *thai.analysis, {});
        velnor::retagging stage(r.configuration(), *thai.analysis, tags, nullptr);
        return tag_graph(stage.first_tag_assignment(thai.first_sentence()), false);
    };
    // Without the "^U^T^F^8" entry, the composed "café" is its own key.
    r.put_dictionary("remapper", tag_stem_list({{"caf\xC3\xA9[Nn]", "PLAIN"}}), "thai");
    EXPECT_EQ(retag_thai("caf\xC3\xA9"), (strings{"caf\xC3\xA9 PLAIN"}));
    // Both "café[Nn]" and its byte-wise form are present, and the BYTES answer shows which of them
    // is asked.
    r.put_dictionary("remapper", tag_stem_list({{"^U^T^F^8", "x"},
                                                {"caf\xC3\xA9[Nn]", "PLAIN"},
                                                {utf8_bytes_as_characters("caf\xC3\xA9") + "[Nn]", "BYTES"},
                                                {utf8_bytes_as_characters(long_word) + "[Nn]", "LONG"}}),
                     "thai");
    r.put_dictionary("remapper_guesser", tag_stem_list({}), "thai");
    const strings graph = retag_thai("caf\xC3\xA9 " + long_word);
    ASSERT_EQ(graph.size(), 2u);
    EXPECT_EQ(graph[0], "caf\xC3\xA9 BYTES");
    // EXPECT_TRUE with a short message keeps a failure from printing two strings of over 6000
    // bytes.
    EXPECT_TRUE(graph[1] == long_word + " LONG") << "the long word was not found";
}

TEST_F(Retagging, EachSettingItsOwnRemappers) {
    r.document_analysis_defaults("french");
    r.put_dictionary("tagger_lexicon", analysis_list({{"runs", "run[Nn]"}}), "french");
    r.put_dictionary("tagger_guesser", analysis_list({}), "french");
    r.put_dictionary("remapper", tag_stem_list({{"runs[Nn]", "NOM"}}), "french");
    r.put_dictionary("remapper_guesser", tag_stem_list({}), "french");
    // English covers the first "Runs." at offsets 0 to 5 and French the second at 6 to 11, and
    // each is retagged through its own language's files.
    retag("Runs. Runs.", {{"english", 0, 5}, {"french", 6, 11}});
    auto english = chain->analysis->first_language_setting();
    // The French setting is the one after English, reached by stepping a copy of the first
    // setting's iterator.
    auto french = english;
    ++french;
    EXPECT_EQ(tag_graph(stage->first_tag_assignment(chain->analysis->first_sentence(english)), false),
              (strings{"Runs NOUN alt VERB", ". Nn"}));
    // French knows only run[Nn] and maps runs[Nn] to NOM, so the second "Runs" gets a single tag.
    EXPECT_EQ(tag_graph(stage->first_tag_assignment(chain->analysis->first_sentence(french)), false),
              (strings{"Runs NOM", ". Nn"}));
}

// A language code holding a path separator is refused as the retagging is built, and the message
// quotes the code.
TEST(RetaggingFiles, LanguageNamesAreNeverPaths) {
    resource_tree tree;
    velnor::file_accessor accessor(tree.root().c_str());
    test_configuration configuration;
    velnor::platform platform(accessor, velnor::single_threading_option);
    segmentation_double terms(platform, rows_of("Some words."));
    document_analysis_double analysis(platform, terms, {{0, 3}}, "a/b");
    tagging_double tags(platform, analysis, {});
    // Deleting null must return without failing.
    velnor::delete_retagging(nullptr);
    try {
        velnor::retagging stage(configuration, analysis, tags, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::language_not_supported& e) {
        EXPECT_EQ(std::string(e.what()), "Language code \"a/b\" is not supported.");
    }
}

}  // namespace
