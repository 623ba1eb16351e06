// A lexicon made over the platform itself: its leaves come from the
// platform's cache and pools.
#include "kit/foundation/failure.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/platform.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using lexicon_test::as_text;
using lexicon_test::show;
using lexicon_test::word_chars;
using strings = std::vector<std::string>;
using velnor::file_spec;
using velnor::lexicon_spec;
using velnor_test::memory_accessor;

// Lookup results are printed with show, one string each, in sequence order, so tag answers appear
// as "<Noun>" and stem answers as plain text.
strings lookup(velnor::lexicon& lex, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::character> w = word_chars(word);
    lex.lookup(as_text(w), results.end(), arena);
    strings shown;
    for (auto i = results.begin(); i != results.end(); ++i) shown.push_back(show(*i));
    return shown;
}

TEST(LexiconOverPlatform, LeavesComeFromThePlatformsCacheAndPools) {
    const file_spec words("std", "words"), user("std", "user-cd");
    memory_accessor accessor;
    std::vector<std::uint8_t> image = lexicon_test::write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet abcdefghijklmnopqrstuvwxyz
        tag Noun Verb
        word saw -> Noun Verb
    )").bytes;
    // The image bytes are copied into a string because the accessor stores files as strings.
    accessor.put(memory_accessor::name_of(words, "english", nullptr), std::string(image.begin(), image.end()));
    accessor.put(memory_accessor::name_of(user, "english", nullptr),
                 lexicon_test::dictionary_markup().list("tag-stem-list").item("saw[Verb]", "stem", "see").str());
    velnor::platform platform(accessor, velnor::multithreading_option);

    lexicon_spec spec(lexicon_spec::priority_union, user, words);
    {
        // This lexicon is destroyed at the end of the block, before the second one is made, so the
        // second can only reuse what the platform kept.
        velnor::lexicon lex(platform, spec, "english", nullptr, nullptr, false, false);
        EXPECT_EQ(lookup(lex, "saw<Verb>"), strings{"see"});
        EXPECT_EQ(lookup(lex, "saw"), (strings{"<Noun>", "<Verb>"}));
        EXPECT_EQ(lookup(lex, "seen"), strings{});
    }
    // The dictionary and the index were read once; the second lexicon
    // takes them from the cache.
    velnor::lexicon again(platform, spec, "english", nullptr, nullptr, false, false);
    EXPECT_EQ(lookup(again, "saw<Verb>"), strings{"see"});
    // Two lexicons, yet only two reads in all: one for the index and one for the dictionary.
    EXPECT_EQ(accessor.gets(), 2);
    EXPECT_EQ(accessor.handed_back(), 2);
}

// Broken files read through the platform are the file's failure, naming the
// resource as the accessor names it, and nothing of them stays cached.
TEST(LexiconOverPlatform, BrokenFilesAreReportedWithTheirNames) {
    const file_spec words("std", "words"), user("std", "user-cd");
    memory_accessor accessor;
    std::vector<std::uint8_t> image = lexicon_test::write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet abc
        tag Noun
        word ab -> Noun
    )").bytes;
    image[27] = 29;  // a first label byte that is no code
    accessor.put(memory_accessor::name_of(words, "english", nullptr), std::string(image.begin(), image.end()));
    accessor.put(memory_accessor::name_of(user, "english", nullptr),
                 lexicon_test::dictionary_markup().list("explicit-pair-list").item("ab", "stem", "\xC3\xA9[N\xC3\xA9]").str());
    // Each file is then loaded alone as its own spec, and both must be refused.
    velnor::platform platform(accessor, velnor::multithreading_option);
    for (const file_spec* spec : {&words, &user}) {
        const std::string name = memory_accessor::name_of(*spec, "english", nullptr);
        // Each file is tried twice. The second attempt must fail again and read the file again, so
        // four reads in all (two files times two attempts) show that nothing of a refused file
        // stayed cached.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                velnor::lexicon lex(platform, lexicon_spec(*spec), "english", nullptr, nullptr, false, false);
                ADD_FAILURE() << name << " was accepted";
            } catch (const velnor::resource_load_failure& e) {
                // The failure must carry the accessor's name for the file, both as its resource
                // name and somewhere in its message.
                EXPECT_STREQ(e.resource_name(), name.c_str()) << e.what();
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_EQ(accessor.gets(), 4);
    EXPECT_EQ(accessor.handed_back(), 4);
}

TEST(LexiconOverPlatform, APlatformOfAnotherKindIsRefused) {
    // A minimal platform interface that is not the concrete platform type; get_implementation
    // returns the object itself.
    class other_platform : public velnor::platform_interface {
    public:
        const char* software_version() const override { return "0"; }
        velnor::memory_allocator_interface& get_memory_allocator() const override { return memory; }
        velnor::platform_interface& get_implementation() override { return *this; }

    private:
        // mutable lets the const get_memory_allocator hand out a non-const reference to this
        // allocator.
        mutable velnor::new_delete_memory_allocator memory;
    } other;
    // The lexicon constructor must refuse this platform with std::bad_cast, not with a library
    // failure.
    EXPECT_THROW(velnor::lexicon(other, lexicon_spec(file_spec("std", "words")), "english", nullptr, nullptr,
                                 false, false),
                 std::bad_cast);
}

}  // namespace
