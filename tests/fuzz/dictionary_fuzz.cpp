// Client dictionaries: the load (markup through the strict reader, then the
// entries), then lookups. Input: a block of words to look up (one a line,
// <Name> for a tag), then the file.
// Contract: the load completes or raises a kit failure (a resource failure
// naming the file); lookups over a loaded dictionary complete.
#include "kit/lexicon/client_dictionary.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <memory>

namespace fuzz {

void fuzz_one(input& in) {
    const std::string words = in.block();
    const std::string file = in.rest();
    static lexicon_test::quiet_platform platform;
    std::unique_ptr<velnor::dictionary> d;
    if (!contract(lexicon_test::dictionary_name, [&] { d = lexicon_test::load_dictionary(platform.get(), file); },
                  pending::dictionary_assertions))
        return;
    for (const std::string& word : lines(words, 16)) {
        std::vector<velnor::character> w = lexicon_test::word_chars(word);
        contract(nullptr, [&] {
            velnor::suballocator arena(1024, 2.0f);
            velnor::sequence<velnor::text> results(arena);
            d->lookup(lexicon_test::as_text(w), results.end(), arena);
        });
    }
}

void write_seeds() {
    using lexicon_test::dictionary_markup;
    seed("pairs-and-stems", block("went\nmice\nalone\ngeese<Noun>\nfed<Verb>\ngo") +
                                dictionary_markup()
                                    .list("explicit-pair-list")
                                    .item("went", "analysis", "go[Verb]")
                                    .item("mice", "stem", "mouse[Noun+Pl]")
                                    .item("alone")
                                    .list("tag-stem-list")
                                    .item("geese[Noun]", "stem", "goose")
                                    .item("fed[Verb]", "analysis", "feed")
                                    .str());
    seed("multiword", block("New\nNew York\nNew York City\nRio\none way") +
                          dictionary_markup()
                              .list("multiword-list")
                              .item("New York City")
                              .item("Rio Grande ")
                              .item({{"key", "one way"}, {"stem", "ignored"}})
                              .list("explicit-pair-list")
                              .item("saw", "analysis", "see[Verb]")
                              .item("saw", "analysis", "saw[Noun]")
                              .str());
}

}  // namespace fuzz
