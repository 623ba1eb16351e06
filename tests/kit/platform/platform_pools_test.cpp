// The platform's pools: objects handed to one user at a time, reused after
// release, refused when given back twice or under other arguments.

#include "kit/analysis/hmm_activation.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"

#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/lexicon/analyser_lookup_double.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <string>

using namespace velnor;
using velnor_test::memory_accessor;

namespace {

const file_spec model_spec("default", "hmm");

// A single-threaded platform over an in-memory accessor holding a model under "english", one index
// image under three languages, and a client dictionary under "english". index_spec and
// dictionary_spec are members declared later, but all members are initialised before the
// constructor body uses them.
struct PlatformPools : ::testing::Test {
    new_delete_memory_allocator memory;
    memory_accessor accessor;
    platform_implementation platform{memory, accessor, single_threading_option};
    ~PlatformPools() noexcept override {}

    PlatformPools() {
        accessor.put(memory_accessor::name_of(model_spec, "english", nullptr),
                     velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
        const std::string index =
            lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data();
        // The copy under "no_language" is what a lexicon requested with a null language reads; the
        // test further down relies on that name.
        for (const char* language : {"english", "no_language", "german"})
            accessor.put(memory_accessor::name_of(index_spec, language, nullptr), index);
        accessor.put(memory_accessor::name_of(dictionary_spec, "english", nullptr),
                     lexicon_test::dictionary_markup().list("explicit-pair-list").item("went", "analysis", "go[Verb]").str());
    }

    const file_spec index_spec{"default", "fsm"};
    const file_spec dictionary_spec{"client", "dict-cd"};

    // Runs the lexicon's lookup into a sequence backed by a local arena and renders each result
    // with show. The arena is freed on return, so only the rendered strings survive.
    std::vector<std::string> look_up(lexicon& lex, const std::string& word) {
        suballocator arena(1024, 2.0f);
        sequence<text> results(arena);
        auto chars = lexicon_test::word_chars(word);
        lex.lookup(lexicon_test::as_text(chars), results.end(), arena);
        std::vector<std::string> out;
        for (auto i = results.begin(); i != results.end(); ++i)
            out.push_back(lexicon_test::show(*i));
        return out;
    }
};

}  // namespace

TEST_F(PlatformPools, ActivationsAreBuiltPerConcurrentUserAndReusedAfterRelease) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    hmm_activation& b = platform.get_hmm_activation(model_spec, "english", nullptr);
    // a is still held, so the second request cannot reuse it and builds another activation.
    EXPECT_NE(&a, &b);
    // Both activations share the one cached network.
    EXPECT_EQ(accessor.gets(), 1);

    platform.release_hmm_activation(a, model_spec, "english", nullptr);
    platform.release_hmm_activation(b, model_spec, "english", nullptr);
    hmm_activation& c = platform.get_hmm_activation(model_spec, "english", nullptr);
    hmm_activation& d = platform.get_hmm_activation(model_spec, "english", nullptr);
    // After both releases the next two requests are served from the freed entries rather than new
    // builds. Which one comes back first is not fixed, so the addresses are compared as sets.
    EXPECT_EQ(std::set<hmm_activation*>({&a, &b}), std::set<hmm_activation*>({&c, &d}));
    EXPECT_EQ(accessor.gets(), 1);
    platform.release_hmm_activation(c, model_spec, "english", nullptr);
    platform.release_hmm_activation(d, model_spec, "english", nullptr);
}

TEST_F(PlatformPools, ASecondReleaseIsAnInternalAssertionAndTheEntryStaysAvailable) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
    try {
        // The second release of an object the pool already holds as free must be refused with
        // internal_assertion_failure.
        platform.release_hmm_activation(a, model_spec, "english", nullptr);
        FAIL() << "a second release was accepted";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(),
                     "hmm_activation is already closed: assertion failed (!((*i).second.second)) in platform");
    }
    // The refused release changed nothing: the entry is still free and the next request returns a
    // itself.
    EXPECT_EQ(&platform.get_hmm_activation(model_spec, "english", nullptr), &a);
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
}

TEST_F(PlatformPools, AReleaseUnderOtherArgumentsIsRefusedNamingThem) {
    hmm_activation& a = platform.get_hmm_activation(model_spec, "english", nullptr);
    const struct {
        const char* language;
        const char* directory;
    } others[] = {{"german", nullptr}, {"english", "sub"}, {nullptr, nullptr}};
    for (const auto& o : others) {
        try {
            platform.release_hmm_activation(a, model_spec, o.language, o.directory);
            FAIL() << "released under other arguments";
        } catch (const assertion_failure& e) {
            // The message quotes the name built from the release's own arguments, not the name a
            // was taken under.
            EXPECT_EQ(e.error_number(), 2);
            const std::string expected = "Unable to release hmm_activation \"" +
                                         memory_accessor::name_of(model_spec, o.language, o.directory) + "\"";
            EXPECT_EQ(e.what(), expected);
        }
    }
    // Still held: the right release goes through once.
    platform.release_hmm_activation(a, model_spec, "english", nullptr);
}

// The first request fails with file_not_found. Once bytes are put under that name, the same
// request succeeds, which shows the failed build left no entry behind in the pool or the cache.
TEST_F(PlatformPools, AFailedBuildLeavesThePoolUnchanged) {
    const file_spec missing("missing", "hmm");
    EXPECT_THROW(platform.get_hmm_activation(missing, "english", nullptr), file_not_found);
    accessor.put(memory_accessor::name_of(missing, "english", nullptr),
                 velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
    hmm_activation& a = platform.get_hmm_activation(missing, "english", nullptr);
    platform.release_hmm_activation(a, missing, "english", nullptr);
    EXPECT_EQ(accessor.handed_back(), accessor.gets());
}

// Keeps every block it hands out until it is given back; a block given back
// twice, or never handed out, is counted and not freed again.
class block_ledger : public memory_allocator_interface {
public:
    // Blocks still live at destruction are freed here, so the ledger itself never leaks. The test
    // expects none by then.
    ~block_ledger() override {
        for (void* p : s_live)
            delete[] static_cast<char*>(p);
    }
    void* allocate(unsigned long size) override {
        // A zero-byte request still takes one byte, so every allocation yields a distinct pointer
        // that the set can track.
        void* p = new char[size ? size : 1];
        s_live.insert(p);
        return p;
    }
    void deallocate(void* p) override {
        if (!p)
            return;
        // erase returns 0 for a pointer not in the set. That covers both a block given back a
        // second time and a block the ledger never handed out; such frees are counted and not
        // deleted.
        if (s_live.erase(p) == 0) {
            ++unknown_frees;
            return;
        }
        delete[] static_cast<char*>(p);
    }
    std::size_t live() const { return s_live.size(); }
    int unknown_frees = 0;

private:
    std::set<void*> s_live;
};

// Pooled finite-state lexicons take their buffers from the platform's
// allocator, so the ledger sees each one deleted: held or given back, every
// pooled object goes exactly once with the platform.
TEST_F(PlatformPools, ObjectsStillHeldAtDestructionAreDeletedOnce) {
    // The ledger is declared before the platform, so it outlives p, which is destroyed at the end
    // of the inner block.
    block_ledger ledger;
    std::size_t index_blocks = 0, with_lexicons = 0;
    {
        platform_implementation p(ledger, accessor, single_threading_option);
        p.get_fsmindex(index_spec, "english", nullptr);
        // This counts the blocks held once the index is cached. The later count, taken with two
        // lexicons built, must be larger, which shows the lexicons' buffers came from the ledger.
        index_blocks = ledger.live();
        fsm_lexicon& held = p.get_fsm_lexicon(index_spec, "english", nullptr);
        fsm_lexicon& given_back = p.get_fsm_lexicon(index_spec, "english", nullptr);
        ASSERT_NE(&held, &given_back);
        p.release_fsm_lexicon(given_back, index_spec, "english", nullptr);
        with_lexicons = ledger.live();
        // One activation stays held and the other is released, so destruction has to delete both a
        // held and a free object of each pooled kind.
        p.get_hmm_activation(model_spec, "english", nullptr);
        hmm_activation& activation = p.get_hmm_activation(model_spec, "english", nullptr);
        p.release_hmm_activation(activation, model_spec, "english", nullptr);
    }
    EXPECT_GT(with_lexicons, index_blocks);
    // No live blocks and no unknown frees means every block the platform took was freed exactly
    // once.
    EXPECT_EQ(ledger.live(), 0u);
    EXPECT_EQ(ledger.unknown_frees, 0);
}

TEST_F(PlatformPools, LexiconGettersShareOnePool) {
    // A simple union of the shared index and the client dictionary, so "ab" comes from the index
    // and "went" from the dictionary.
    lexicon_spec spec(lexicon_spec::simple_union, index_spec, dictionary_spec);
    new_delete_memory_allocator unused;
    file_configuration configuration(unused, "default");
    lexicon& a = platform.get_one_word_stemmer_lexicon(configuration, spec, "english", nullptr, false);
    EXPECT_FALSE(look_up(a, "ab").empty());
    EXPECT_FALSE(look_up(a, "went").empty());
    platform.release_lexicon(a);

    // The configuration does not decide an English lexicon.
    lexicon& b = platform.get_lexicon(spec, "english", nullptr, false);
    EXPECT_EQ(&a, &b);
    // This request differs from b in directory ("" rather than null) and in the last flag, and a
    // is still held, so a second lexicon is built.
    lexicon& c = platform.get_adv_lexicon(spec, "english", "", true);
    EXPECT_NE(&b, &c);
    // The second lexicon shares the cached index and dictionary.
    EXPECT_EQ(accessor.gets(), 2);
    platform.release_lexicon(b);
    platform.release_lexicon(c);
    // With both lexicons free, a request matching b's arguments returns b, not c.
    EXPECT_EQ(&platform.get_adv_lexicon(spec, "english", nullptr, false), &b);
    platform.release_lexicon(b);
}

// A lexicon that looks words up with their tags, and the analyser's lexicon
// of one configuration, each answer differently: the pool never hands one
// out for a request that would have built another.
TEST_F(PlatformPools, LexiconsBuiltDifferentlyAreKeptApart) {
    // The double answers "went<Vb>" with "go" and "went" with "went". It records each build
    // together with its tagged flag and the configuration it was given.
    lexicon_test::analyser_lookup_double analyser({{"went<Vb>", {"go"}}, {"went", {"went"}}});
    // Empty bytes under "thai" make the spec's own lexicon fail to build; the resource_mangled
    // check further down relies on this.
    accessor.put(memory_accessor::name_of(index_spec, "thai", nullptr), "");
    new_delete_memory_allocator unused;
    file_configuration one(unused, "default");
    file_configuration other(unused, "default");
    // One specification serving both the stemmer and the tagged stemmer.
    const lexicon_spec spec(index_spec);
    lexicon& tagged = platform.get_one_word_stemmer_lexicon(one, spec, "thai", nullptr, true);
    platform.release_lexicon(tagged);
    lexicon& untagged = platform.get_one_word_stemmer_lexicon(one, spec, "thai", nullptr, false);
    EXPECT_NE(&untagged, &tagged);
    platform.release_lexicon(untagged);
    // A second configuration set up the same way still counts as a different request, so the
    // analyser is asked for another build.
    lexicon& elsewhere = platform.get_one_word_stemmer_lexicon(other, spec, "thai", nullptr, true);
    EXPECT_NE(&elsewhere, &tagged);
    platform.release_lexicon(elsewhere);
    // There are three builds in order: tagged with one, untagged with one, tagged with other.
    ASSERT_EQ(analyser.builds().size(), 3u);
    EXPECT_TRUE(analyser.builds()[0].tagged);
    EXPECT_FALSE(analyser.builds()[1].tagged);
    EXPECT_EQ(analyser.builds()[2].configuration, &other);
    // Each request finds its own again.
    EXPECT_EQ(&platform.get_one_word_stemmer_lexicon(one, spec, "thai", nullptr, true), &tagged);
    EXPECT_EQ(&platform.get_one_word_stemmer_lexicon(one, spec, "thai", nullptr, false), &untagged);
    EXPECT_EQ(look_up(tagged, "went<Vb>"), std::vector<std::string>{"go"});
    EXPECT_EQ(look_up(untagged, "went"), std::vector<std::string>{"went"});
    platform.release_lexicon(tagged);
    platform.release_lexicon(untagged);
    // Alphabetic-only: the specification's own lexicon, not the analyser's.
    EXPECT_THROW(platform.get_lexicon(spec, "thai", nullptr, true), resource_mangled);
    EXPECT_EQ(analyser.builds().size(), 3u);
    // A tagged English lexicon is not the untagged one either.
    lexicon& english_tagged = platform.get_one_word_stemmer_lexicon(one, spec, "english", nullptr, true);
    platform.release_lexicon(english_tagged);
    lexicon& english = platform.get_lexicon(spec, "english", nullptr, false);
    EXPECT_NE(&english, &english_tagged);
    platform.release_lexicon(english);
    EXPECT_EQ(&platform.get_one_word_stemmer_lexicon(other, spec, "english", nullptr, true), &english_tagged);
    platform.release_lexicon(english_tagged);
    // The lexicons built while the double was installed go with the
    // platform's pools.
    platform.reset_all_cache();
}

TEST_F(PlatformPools, ALexiconTakenWithoutALanguageIsGivenBack) {
    // With a null language the lexicon reports "no_language", and the pool files it under that
    // name, so the request with "no_language" finds it again.
    lexicon& a = platform.get_lexicon(lexicon_spec(index_spec), nullptr, nullptr, true);
    EXPECT_STREQ(a.language(), "no_language");
    platform.release_lexicon(a);
    EXPECT_EQ(&platform.get_lexicon(lexicon_spec(index_spec), "no_language", nullptr, true), &a);
    platform.release_lexicon(a);
}

TEST_F(PlatformPools, LexiconReleasesAreRefusedTwiceAndForStrangers) {
    lexicon& a = platform.get_lexicon(lexicon_spec(index_spec), "english", nullptr, false);
    platform.release_lexicon(a);
    try {
        platform.release_lexicon(a);
        FAIL() << "a second release was accepted";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "lexicon is already closed: assertion failed (!((*i).second.second)) in platform");
    }

    // The stranger is built on a second resources object over the same platform rather than taken
    // from the pool, so the pool has no entry for it.
    platform_lexicon_resources elsewhere(platform);
    lexicon stranger(elsewhere, lexicon_spec(index_spec), "english", nullptr, nullptr, false, false);
    message expected(4096);
    // The expected text quotes the address of the stranger's spec, written through message the
    // same way the platform writes it.
    expected << "Unable to release lexicon \"" << static_cast<const void*>(&stranger.get_lexicon_spec()) << "\"";
    try {
        platform.release_lexicon(stranger);
        FAIL() << "a lexicon the pool never made was accepted";
    } catch (const assertion_failure& e) {
        EXPECT_EQ(e.error_number(), 2);
        EXPECT_STREQ(e.what(), static_cast<char*>(expected));
    }
}

TEST_F(PlatformPools, FiniteStateLexiconReleasesNameTheirArguments) {
    fsm_lexicon& a = platform.get_fsm_lexicon(index_spec, "english", nullptr);
    fsm_lexicon& b = platform.get_fsm_lexicon(index_spec, "english", nullptr);
    EXPECT_NE(&a, &b);
    // Two lexicons held at once, yet one read: both share the cached index.
    EXPECT_EQ(accessor.gets(), 1);
    try {
        platform.release_fsm_lexicon(a, index_spec, "german", nullptr);
        FAIL() << "released under another language";
    } catch (const assertion_failure& e) {
        EXPECT_EQ(e.error_number(), 2);
        // The text for this kind says "close" where the other pools say "release", and it names
        // the language the release was attempted under.
        EXPECT_EQ(e.what(), "Unable to close fsm_lexicon \"" +
                                memory_accessor::name_of(index_spec, "german", nullptr) + "\"");
    }
    platform.release_fsm_lexicon(a, index_spec, "english", nullptr);
    try {
        platform.release_fsm_lexicon(a, index_spec, "english", nullptr);
        FAIL() << "a second release was accepted";
    } catch (const internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "fsm_lexicon is already closed: assertion failed (!((*i).second.second)) in platform");
    }
    platform.release_fsm_lexicon(b, index_spec, "english", nullptr);
}

TEST(PlatformPoolsReset, ALeafWhoseReleaseFailsStillLetsThePlatformGo) {
    // The leaf's finite-state lexicon is given back behind its back, so the
    // leaf's own release at destruction is refused; the refusal stays inside
    // the destructor and every object is deleted once.
    memory_accessor accessor;
    const file_spec index_spec("default", "fsm");
    accessor.put(memory_accessor::name_of(index_spec, "english", nullptr),
                 lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data());
    new_delete_memory_allocator memory;
    // The platform is created on the heap so that delete_platform, and with it every destructor,
    // runs inside EXPECT_NO_THROW.
    auto* platform = new platform_implementation(memory, accessor, single_threading_option);
    fsm_lexicon& taken = platform->get_fsm_lexicon(index_spec, "english", nullptr);
    platform->release_fsm_lexicon(taken, index_spec, "english", nullptr);
    // The lexicon takes a finite-state lexicon from the pool, which the release at the next line
    // then gives back while the lexicon still uses it.
    lexicon& lex = platform->get_lexicon(lexicon_spec(index_spec), "english", nullptr, false);
    platform->release_fsm_lexicon(taken, index_spec, "english", nullptr);
    platform->release_lexicon(lex);
    EXPECT_NO_THROW(delete_platform(platform));
    // Even with the leaf's release refused, every buffer read from the accessor was handed back.
    EXPECT_EQ(accessor.gets(), accessor.handed_back());
}

TEST(PlatformPoolsConcurrency, UsersOnEightThreadsNeverShareAnObject) {
    // Lexicons take finite-state lexicons, which take the cached index:
    // every lock is nested in its one order while the threads compete.
    memory_accessor accessor;
    const file_spec index_spec("default", "fsm");
    accessor.put(memory_accessor::name_of(index_spec, "english", nullptr),
                 lexicon_test::write_fsm_image("special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n").data());
    accessor.put(memory_accessor::name_of(model_spec, "english", nullptr),
                 velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
    new_delete_memory_allocator memory;
    platform_implementation platform(memory, accessor, multithreading_option);

    // held holds the objects some thread is using right now. An insert that finds the address
    // already present means two threads had the same object, and that sets shared.
    std::mutex held_mutex;
    std::set<const void*> held;
    bool shared = false;
    auto hold = [&](const void* p, bool taking) {
        std::lock_guard<std::mutex> g(held_mutex);
        if (taking)
            shared |= !held.insert(p).second;
        else
            held.erase(p);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                lexicon& lex = platform.get_lexicon(lexicon_spec(index_spec), "english", nullptr, false);
                hmm_activation& act = platform.get_hmm_activation(model_spec, "english", nullptr);
                // Objects are marked before use and unmarked before they are released. A reuse
                // after a proper release is therefore never mistaken for sharing.
                hold(&lex, true);
                hold(&act, true);
                hold(&act, false);
                hold(&lex, false);
                platform.release_hmm_activation(act, model_spec, "english", nullptr);
                platform.release_lexicon(lex);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(shared);
    // The index and the model are read once each across all 160 rounds and handed back at
    // destruction.
    EXPECT_EQ(accessor.gets(), 2);
    EXPECT_EQ(accessor.handed_back(), 2);
}
