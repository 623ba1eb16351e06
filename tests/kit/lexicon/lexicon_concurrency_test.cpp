// Lexicons from the platform's pool used by several threads at once: each
// user gets a lexicon of its own over the shared index and dictionary, and
// every thread's lookups give the same answers. Run under ThreadSanitizer
// by scripts/test.
#include "kit/lexicon/lexicon.h"
#include "kit/platform/platform.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using velnor::file_spec;
using velnor::lexicon_spec;
using velnor_test::memory_accessor;
using strings = std::vector<std::string>;

// Each call has its own arena and result sequence, so nothing of one thread's lookup is shared
// with another's.
strings lookup(velnor::lexicon& lex, const std::string& word) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    std::vector<velnor::character> w = lexicon_test::word_chars(word);
    lex.lookup(lexicon_test::as_text(w), results.end(), arena);
    strings shown;
    for (auto i = results.begin(); i != results.end(); ++i)
        shown.push_back(lexicon_test::show(*i));
    return shown;
}

TEST(LexiconPoolsConcurrency, PooledLexiconsServeOneThreadEachAndAnswerAlike) {
    const file_spec words("std", "words"), user("std", "user-cd");
    memory_accessor accessor;
    accessor.put(memory_accessor::name_of(words, "english", nullptr),
                 lexicon_test::write_fsm_image(R"(
                     special *TAGSEP* EOS
                     alphabet abcdefghijklmnopqrstuvwxyz
                     tag Noun Verb
                     word saw -> Noun Verb
                     word see -> Verb
                 )").data());
    // The user dictionary maps saw[Verb] to the stem see; with the priority union it answers the
    // tagged query, while plain saw comes from the word index.
    accessor.put(memory_accessor::name_of(user, "english", nullptr),
                 lexicon_test::dictionary_markup().list("tag-stem-list").item("saw[Verb]", "stem", "see").str());
    velnor::new_delete_memory_allocator memory;
    velnor::platform_implementation platform(memory, accessor, velnor::multithreading_option);
    const lexicon_spec spec(lexicon_spec::priority_union, user, words);

    // held is the set of lexicons in use right now. An address inserted while already present
    // means two threads hold the same lexicon at once, counted in shared.
    std::mutex held_mutex;
    std::set<const velnor::lexicon*> held;
    std::atomic<int> shared{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                velnor::lexicon& lex = platform.get_lexicon(spec, "english", nullptr, false);
                {
                    std::lock_guard<std::mutex> g(held_mutex);
                    if (!held.insert(&lex).second)
                        ++shared;
                }
                // Each round must give see for saw<Verb>, the two tags for saw, and nothing for
                // seen; any other answer counts as wrong.
                if (lookup(lex, "saw<Verb>") != strings{"see"} || lookup(lex, "saw") != strings{"<Noun>", "<Verb>"} ||
                    !lookup(lex, "seen").empty())
                    ++wrong;
                {
                    // The address leaves the set before the lexicon goes back to the pool. In the
                    // other order, another thread could get the same lexicon and insert it first,
                    // which would be counted as sharing.
                    std::lock_guard<std::mutex> g(held_mutex);
                    held.erase(&lex);
                }
                platform.release_lexicon(lex);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(wrong, 0);
    // The index and the dictionary were read once for all the lexicons.
    EXPECT_EQ(accessor.gets(), 2);
    EXPECT_EQ(accessor.handed_back(), 2);
}

}  // namespace
