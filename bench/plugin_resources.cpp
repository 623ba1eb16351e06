#include "bench/plugin_resources.h"

#include "bench/english_text.h"
#include "tests/support/lexicon/fsm_image_writer.h"

#include <string>

namespace termkit_bench {

namespace {

// English whose common words the tagger lexicon knows, each as a noun,
// verb or adjective by its place in the word list.
plugin_test::language_description english_resources() {
    plugin_test::language_description d = plugin_test::small_english();
    const char* const tags[] = {"Nn", "Vb", "Jj"};
    for (std::size_t i = 0; i < english_words().size(); ++i) {
        const std::string& word = english_words()[i];
        d.words.push_back({word, {tags[i % 3]}});
        // Every other word has a stem of its own.
        if (i % 2 == 0)
            d.tagged_stems.push_back({word, tags[i % 3], word.substr(0, word.size() > 3 ? word.size() - 1 : word.size())});
    }
    return d;
}

}  // namespace

std::vector<cjk_test::pat_entry> write_test_installation(plugin_test::installation& dir) {
    const plugin_test::language_description resources = english_resources();
    dir.add(resources);
    dir.write("english-std.tagger-lexicon",
              lexicon_test::write_fsm_image("dense 8\n" + plugin_test::tagger_lexicon_fsm(resources.words)).data());
    dir.write("english-std.tagged-stemmer",
              lexicon_test::write_fsm_image("dense 8\n" + plugin_test::tagged_stem_fsm(resources.tagged_stems)).data());
    plugin_test::japanese_description j = plugin_test::small_japanese();
    j.resources.dictionary = cjk_test::generated_dictionary(200000, j.resources.tag_count(), 7);
    dir.add(j);
    return j.resources.dictionary;
}

}  // namespace termkit_bench
