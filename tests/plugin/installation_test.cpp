// The installation writer's stem transducers answer as the stemming stages
// look them up: by word, and by word and tag.
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/plugin/plugin_installation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// Writes the description as a transducer image, loads it as an index and looks key up in a lexicon
// built over it. It returns each output as shown text; a key with no entry gives an empty vector.
strings outputs(const std::string& description, const std::string& key) {
    auto index = lexicon_test::load_index(lexicon_test::write_fsm_image(description));
    velnor::fsm_lexicon lexicon(lexicon_test::test_allocator(), *index, 1024, 1024, 100);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    const auto word = lexicon_test::word_chars(key);
    // Outputs are appended at results.end(), so results holds only this key's outputs.
    lexicon.lookup(lexicon_test::as_text(word), 12, false, false, results.end(), arena);
    strings shown;
    for (const velnor::text& r : results)
        shown.push_back(lexicon_test::show(r));
    return shown;
}

TEST(PluginInstallation, StemTransducers) {
    // Each pair maps a word to its stem. The '#' in a stem is kept in the output, and a non-ASCII
    // word is stored as its UTF-8 bytes.
    const std::string stems = plugin_test::stem_fsm({{"ran", "run"}, {"doghouse", "dog#house"}, {"t\xc3\xbcr", "t"}});
    EXPECT_EQ(outputs(stems, "ran"), (strings{"run"}));
    EXPECT_EQ(outputs(stems, "doghouse"), (strings{"dog#house"}));
    EXPECT_EQ(outputs(stems, "t\xc3\xbcr"), (strings{"t"}));
    // Stems are not keys: run is only an output, so it has no entry.
    EXPECT_EQ(outputs(stems, "run"), strings{});
    const std::string tagged =
        plugin_test::tagged_stem_fsm({{"runs", "Vb", "run"}, {"runs", "Nn", "runs"}, {"ran", "Vb", "run"}});
    EXPECT_EQ(outputs(tagged, "runs<Vb>"), (strings{"run"}));
    EXPECT_EQ(outputs(tagged, "runs<Nn>"), (strings{"runs"}));
    // Neither a tag that the word lacks nor the bare word matches a tagged entry.
    EXPECT_EQ(outputs(tagged, "ran<Nn>"), strings{});
    EXPECT_EQ(outputs(tagged, "ran"), strings{});
}

}  // namespace
