// The platform's cache and pools shared by threads: every kind of resource
// built once while threads compete for it, failures that cache nothing,
// and pooled lookup objects each serving one thread at a time. Run under
// ThreadSanitizer by scripts/test.
#include "kit/analysis/hmm_network.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/platform/html_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/platform.h"
#include "tests/support/analysis/hmm_model_writer.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/memory_accessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::memory_accessor;

namespace {

// The two configurations are stored without a language. The index, model and dictionary are looked
// up under "english".
const file_spec html_spec("default", "html-config", file_spec::no_language);
const file_spec plain_spec("default", "plaintext-config", file_spec::no_language);
const file_spec index_spec("default", "fsm");
const file_spec model_spec("default", "hmm");
const file_spec user_spec("default", "user-cd");

// This is the source text that write_fsm_image turns into an index. "ab" carries tag N and "bat"
// carries N and V, which is what the pooled-lexicon test expects back as "<N>" and "<N>", "<V>".
const char index_description[] = "special *TAGSEP* EOS\nalphabet abst\ntag N V\nword ab -> N\nword bat -> N V\n";

// Runs f(t) on `threads` threads at once and waits for them.
void on_threads(int threads, const std::function<void(int)>& f) {
    // The counter is a start barrier: each thread spins until all have incremented it, so every
    // call to f begins at nearly the same moment and the platform's locks are contended. The
    // captures are references, which holds only because every thread is joined before on_threads
    // returns.
    std::atomic<int> ready{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            ++ready;
            while (ready < threads)
                std::this_thread::yield();
            f(t);
        });
    for (std::thread& t : running)
        t.join();
}

// A multithreaded platform over an in-memory accessor, preloaded with one resource of each of five
// kinds. accessor and memory are declared before platform, so they are built first and destroyed
// after it.
struct shared_platform {
    memory_accessor accessor;
    new_delete_memory_allocator memory;
    platform_implementation platform{memory, accessor, multithreading_option};

    shared_platform() {
        config_markup html;
        html.open("maximum-segment-size").item("4096").close();
        config_markup plain;
        plain.open("paragraphs-in-segment").item("5").close();
        // Each name comes from memory_accessor::name_of with the same spec, language and directory
        // the tests later pass. This is how the platform's reads find these bytes.
        accessor.put(memory_accessor::name_of(html_spec, nullptr, nullptr), html.bytes(config_encoding::cp_1252));
        accessor.put(memory_accessor::name_of(plain_spec, nullptr, nullptr), plain.bytes(config_encoding::cp_1252));
        accessor.put(memory_accessor::name_of(index_spec, "english", nullptr),
                     lexicon_test::write_fsm_image(index_description).data());
        accessor.put(memory_accessor::name_of(model_spec, "english", nullptr),
                     velnor_test::write_hmm_model(velnor_test::small_hmm_model()));
        accessor.put(memory_accessor::name_of(user_spec, "english", nullptr),
                     lexicon_test::dictionary_markup().list("explicit-pair-list").item("ab", "analysis", "a[N]").str());
    }
    ~shared_platform() noexcept {}
};

TEST(PlatformCacheConcurrency, ThreadsAskingForEveryKindAtOnceShareOneObjectOfEach) {
    shared_platform s;
    const int threads = 8;
    // Each thread records the address it received for each kind, indexed by kind rather than by
    // the order it asked in. This makes the vectors directly comparable.
    std::vector<std::vector<const void*>> seen(threads);
    on_threads(threads, [&](int t) {
        // Each thread asks in another order, so that every store is
        // contended while another is being filled.
        std::vector<std::function<const void*()>> asks = {
            [&] { return static_cast<const void*>(&s.platform.get_html_config(html_spec, nullptr, nullptr)); },
            [&] { return static_cast<const void*>(&s.platform.get_plaintext_config(plain_spec, nullptr, nullptr)); },
            [&] { return static_cast<const void*>(&s.platform.get_fsmindex(index_spec, "english", nullptr)); },
            [&] { return static_cast<const void*>(&s.platform.get_hmm_network(model_spec, "english", nullptr)); },
            [&] { return static_cast<const void*>(&s.platform.get_dictionary(user_spec, "english", nullptr)); },
        };
        std::vector<const void*> mine(asks.size());
        for (std::size_t k = 0; k < asks.size(); ++k) {
            // The start is rotated by thread. With five asks, thread 0 asks kinds 0,1,2,3,4 and
            // thread 2 asks 2,3,4,0,1, so different stores are being filled at the same time.
            std::size_t which = (k + t) % asks.size();
            mine[which] = asks[which]();
        }
        seen[t] = mine;
    });
    // Identical addresses on every thread show that each kind was built once and shared.
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    // Five reads for eight threads means one read per kind. handed_back matching shows each buffer
    // the platform took from the accessor was returned.
    EXPECT_EQ(s.accessor.gets(), 5);
    EXPECT_EQ(s.accessor.handed_back(), 5);
}

TEST(PlatformCacheConcurrency, FailuresCacheNothingWhileOtherThreadsSucceed) {
    shared_platform s;
    // "missing" has no bytes in the accessor, so it fails with file_not_found. "mangled" has bytes
    // under "french" that are not an index, so it fails with resource_mangled.
    const file_spec missing("default", "missing-config", file_spec::no_language);
    const file_spec mangled("default", "fsm");
    s.accessor.put(memory_accessor::name_of(mangled, "french", nullptr), "not an index");
    std::atomic<int> missing_failures{0}, mangled_failures{0};
    // Even threads 0, 2, 4 and 6 each fail both requests in all five rounds, giving 4 × 5 = 20
    // failures of each kind. Odd threads meanwhile succeed on the plain-text configuration.
    on_threads(8, [&](int t) {
        for (int round = 0; round < 5; ++round) {
            if (t % 2 == 0) {
                try {
                    s.platform.get_html_config(missing, nullptr, nullptr);
                } catch (const file_not_found&) {
                    ++missing_failures;
                }
                try {
                    s.platform.get_fsmindex(mangled, "french", nullptr);
                } catch (const resource_mangled&) {
                    ++mangled_failures;
                }
            } else {
                EXPECT_EQ(s.platform.get_plaintext_config(plain_spec, nullptr, nullptr).get_paragraphs_in_segment(),
                          5u);
            }
        }
    });
    EXPECT_EQ(missing_failures, 20);
    EXPECT_EQ(mangled_failures, 20);
    // Failed builds also give their buffers back: every read is matched by a hand-back.
    EXPECT_EQ(s.accessor.gets(), s.accessor.handed_back());
    // The plain-text configuration was read once; the mangled index every time.
    EXPECT_EQ(s.accessor.gets_of(memory_accessor::name_of(plain_spec, nullptr, nullptr)), 1);
    // Twenty reads for twenty attempts shows that no failure was remembered; each attempt went
    // back to the accessor.
    EXPECT_EQ(s.accessor.gets_of(memory_accessor::name_of(mangled, "french", nullptr)), 20);
}

TEST(PlatformPoolsConcurrency, PooledFiniteStateLexiconsLookUpOnEveryThread) {
    shared_platform s;
    std::atomic<int> wrong{0};
    on_threads(8, [&](int) {
        for (int round = 0; round < 20; ++round) {
            // The pool hands this lexicon to this thread alone until the release below. Another
            // thread asking in between gets a different object.
            fsm_lexicon& lexicon = s.platform.get_fsm_lexicon(index_spec, "english", nullptr);
            std::vector<character> word = lexicon_test::word_chars(round % 2 ? "bat" : "ab");
            suballocator arena(1024, 2.0f);
            sequence<text> results(arena);
            lexicon.lookup(lexicon_test::as_text(word), 12, false, false, results.end(), arena);
            std::vector<std::string> shown;
            for (auto i = results.begin(); i != results.end(); ++i)
                shown.push_back(lexicon_test::show(*i));
            // Odd rounds look up "bat" and expect both tags; even rounds look up "ab" and expect
            // only N. A mismatch is counted atomically and checked after all threads finish.
            if (shown != (round % 2 ? std::vector<std::string>{"<N>", "<V>"} : std::vector<std::string>{"<N>"}))
                ++wrong;
            s.platform.release_fsm_lexicon(lexicon, index_spec, "english", nullptr);
        }
    });
    EXPECT_EQ(wrong, 0);
    // Eight threads doing twenty rounds each make 160 lookups, yet there is one read: every pooled
    // lexicon is built over the same cached index.
    EXPECT_EQ(s.accessor.gets_of(memory_accessor::name_of(index_spec, "english", nullptr)), 1);
}

}  // namespace
