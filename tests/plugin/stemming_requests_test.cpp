// The stemming requests over a small English installation: each word with
// the shortest of its stems, compound stems as one record per part.
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace plugin_test;
using strings = std::vector<std::string>;

// "term/tag/pterm" for every record.
strings with_stems(char* list) {
    strings out;
    // Each record of the returned list becomes one string, in list order, so a test compares the
    // whole list, order included.
    for (const record& r : records_of(list))
        out.push_back(r.term + "/" + r.tag + "/" + r.pterm);
    return out;
}

TEST_F(English, EveryWordWithItsStem) {
    // Every test here loads the resources first; the last test shows that a request without them
    // gives a failure record.
    create("utf_8");
    // A word no lexicon knows stands for itself.
    EXPECT_EQ(with_stems(ask(StemmingTag, "The dogs ran home.", "english", "utf_8", TERMKIT_TAGS)),
              (strings{"The/Dt/The", "dogs/Noun/dog", "ran/Verb/run", "home/Noun/home", "./Pu/."}));
    // The shortest stem of the word's tag: "leaf" before "leave".
    EXPECT_EQ(with_stems(ask(StemmingTag, "The leaves.", "english", "utf_8", TERMKIT_TAGS)),
              (strings{"The/Dt/The", "leaves/Noun/leaf", "./Pu/."}));
}

TEST_F(English, ACompoundStemGivesTheWordThenEachPart) {
    create("utf_8");
    // A compound's record joins its stem parts with '#', and one record per part follows at the
    // word's own offset: "xy" gives "x##y" and three parts, the middle one empty.
    const auto r = records_of(ask(StemmingNoTag, "A doghouse and xy.", "english", "utf_8", 0));
    strings shown;
    for (const record& x : r)
        shown.push_back(x.term + "/" + x.pterm + "@" + std::to_string(x.offset));
    EXPECT_EQ(shown, (strings{"A/A@0", "doghouse/dog#house@2", "dog/dog@2", "house/house@2", "and/and@11",
                              "xy/x##y@15", "x/x@15", "/@15", "y/y@15", "./.@17"}));
}

TEST_F(English, TheFlagsDecideNotTheEntryPoint) {
    create("utf_8");
    const std::string document = "The big dogs ran. Mr. Smith eats ice cream.";
    // Each of the four flag sets is tried on both entry points, and they must give the same
    // records.
    for (int flags : {0, TERMKIT_TAGS, TERMKIT_TAGS_2 | TERMKIT_MULTIWORD, TERMKIT_TAGS | TERMKIT_KIT_TAGS}) {
        const strings tagged = with_stems(ask(StemmingTag, document, "english", "utf_8", flags));
        EXPECT_EQ(with_stems(ask(StemmingNoTag, document, "english", "utf_8", flags)), tagged) << flags;
        ASSERT_FALSE(tagged.empty());
        // With flags 0, or TERMKIT_KIT_TAGS without a tag flag, the first record is "The/-/The".
        EXPECT_EQ(tagged[0], flags & (TERMKIT_TAGS | TERMKIT_TAGS_2) ? "The/Dt/The" : "The/-/The") << flags;
    }
    // Together, these flags keep "ice cream" as one record with the kit's tag "Nn".
    EXPECT_EQ(with_stems(ask(StemmingTag, "ice cream", "english", "utf_8", TERMKIT_MULTIWORD | TERMKIT_KIT_TAGS |
                                                                            TERMKIT_TAGS)),
              (strings{"ice cream/Nn/ice cream"}));
}

TEST_F(English, BadStemmingCallsGiveFailureRecords) {
    create("utf_8");
    EXPECT_EQ(failure_of(ask(StemmingTag, "dogs", "english", "koi8_r", 0)),
              "language_id_generator: Encoding \"koi8_r\" is not in the confusion set. Please add this encoding into "
              "langid-config file.");
    // The call is made directly so that the length can be -1.
    EXPECT_EQ(failure_of(StemmingNoTag(const_cast<char*>("dogs"), -1, const_cast<char*>("english"),
                                       const_cast<char*>("utf_8"), 0)),
              "-1 is not a valid value for length");
    // An empty document gives no list, not a failure record.
    EXPECT_EQ(ask(StemmingTag, "", "english", "utf_8", 0), nullptr);
}

// createResources builds the one-word stemmer of its language.
TEST_F(English, ALanguageWithoutAStemmerFailsToCreate) {
    const std::string stemmer = std::string(dir.root()) + "/english-std.stemmer";
    // remove returns 0 only when the file was there to remove.
    ASSERT_EQ(std::remove(stemmer.c_str()), 0);
    char* r = createResources(nullptr, const_cast<char*>("english"), const_cast<char*>("utf_8"), dir.root(), nullptr);
    EXPECT_EQ(failure_of(r), "In file_byte_stream, the file \"" + stemmer + "\" could not be opened");
    // After the failed create, requests still report that no resources exist.
    EXPECT_EQ(failure_of(ask(StemmingTag, "dogs", "english", "utf_8", 0)),
              "Resources are not created: call createResources first");
}

}  // namespace
