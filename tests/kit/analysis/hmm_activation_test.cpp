#include "kit/analysis/hmm_activation.h"

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/support/analysis/hmm_model_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using velnor::hmm_activation;
using velnor::hmm_network;
using velnor::text;
using velnor_test::hmm_minf;
using velnor_test::hmm_model;

typedef std::vector<std::vector<std::string>> sentence;

// Tags D, N, V. Row t holds the moves into t, entry u from u:
//   into D: from D -9, N -5, V -2
//   into N: from D -1, N -4, V -3
//   into V: from D -8, N -1, V -7
// Classes: 0 [D] (D -1), 1 [N][V] (N -2, V -3), 2 [N] (N -1), 3 [V] (V -1).
hmm_model base_model() {
    hmm_model m;
    m.tags = {"D", "N", "V"};
    m.initial = {-1, -3, -6};
    m.transitions = {{-9, -5, -2}, {-1, -4, -3}, {-8, -1, -7}};
    m.classes = {{"[D]", {{"D", -1}}},
                 {"[N][V]", {{"N", -2}, {"V", -3}}},
                 {"[N]", {{"N", -1}}},
                 {"[V]", {{"V", -1}}}};
    return m;
}

struct model_under_test {
    explicit model_under_test(const hmm_model& m) : file(velnor_test::write_hmm_model(m)) {
        velnor::byte_array_byte_stream stream(file.data(), file.size());
        network = std::make_unique<hmm_network>(allocator, stream, "model");
    }
    velnor::new_delete_memory_allocator allocator;
    std::string file;
    std::unique_ptr<hmm_network> network;
};

std::string name(const text& t) {
    std::string s;
    for (unsigned long i = 0; i < t.length(); ++i)
        s.push_back(static_cast<char>(t[i].code()));
    return s;
}

// Loads and decodes one sentence; returns its tags.
std::vector<std::string> tag(hmm_activation& a, const sentence& words) {
    velnor::suballocator sub(1024, 2.0f);
    std::deque<std::vector<velnor::character>> store;
    a.reset();
    for (const std::vector<std::string>& word : words) {
        velnor::vector<text> tags(sub);
        for (const std::string& t : word) {
            store.emplace_back(t.begin(), t.end());
            tags.push_back(text(store.back().data(), store.back().size()));
        }
        a.load(tags);
    }
    a.disambiguate();
    std::vector<std::string> out;
    for (unsigned long i = 0; i < a.sentence_size(); ++i)
        out.push_back(name(a.tag_assignment(i)));
    return out;
}

struct decoding_case {
    const char* what;
    std::function<void(hmm_model&)> change;
    sentence words;
    std::vector<std::string> expected;
};

TEST(HmmActivation, DecodesHandComputedSentences) {
    const decoding_case cases[] = {
        // p0 [D]: D = -1 - 1 = -2.
        // p1 [N][V]: N = (-2 - 1) - 2 = -5, V = (-2 - 8) - 3 = -13, both from D.
        // p2 [N][V]: N = max(-5 - 4, -13 - 3) - 2 = -11 (from N),
        //            V = max(-5 - 1, -13 - 7) - 3 = -9 (from N).
        // Best end V (-9), back to N, back to D.
        {"three words", [](hmm_model&) {}, {{"D"}, {"N", "V"}, {"V", "N"}}, {"D", "N", "V"}},
        // p0 [N][V]: N = -3 - 2 = -5, V = -6 - 3 = -9.
        // p1 [N][V]: N = max(-5 - 4, -9 - 3) - 2 = -11 (from N),
        //            V = max(-5 - 1, -9 - 7) - 3 = -9 (from N).
        // p2 [D]: D = max(-11 - 5, -9 - 2) - 1 = -12, from V (index 1).
        // Back: D, then V, then V's pointer 0: N.
        {"back-pointer to index 1", [](hmm_model&) {}, {{"N", "V"}, {"N", "V"}, {"D"}},
         {"N", "V", "D"}},
        // One word: the best of init + emission: N -5 against V -9.
        {"one word", [](hmm_model&) {}, {{"N", "V"}}, {"N"}},
        // {N, V, X} is no class; [N][V] is nearest (4 + 4 - 3 = 5).
        {"unknown set, nearest class", [](hmm_model&) {}, {{"D"}, {"X", "V", "N"}}, {"D", "N"}},
        // No tags: class 0, [D].
        {"word without tags", [](hmm_model&) {}, {{}, {"N"}}, {"D", "N"}},
        // N: -4 - 2 = -6, V: -3 - 3 = -6. The tie goes to the first of the
        // block, which lists V before N.
        {"one-word tie goes to the block's first",
         [](hmm_model& m) {
             m.initial = {-1, -4, -3};
             m.classes[1].emissions = {{"V", -3}, {"N", -2}};
         },
         {{"N", "V"}}, {"V"}},
        // V would win (-2 - 8 - 1 = -11 against N -2 - 1 - 20 = -23) ...
        {"reachable V", [](hmm_model& m) { m.classes[1].emissions = {{"N", -20}, {"V", -1}}; },
         {{"D"}, {"N", "V"}}, {"D", "V"}},
        // ... but a row of length 0 leaves nothing that can move into V.
        {"row of length 0",
         [](hmm_model& m) {
             m.classes[1].emissions = {{"N", -20}, {"V", -1}};
             m.transitions[2] = {};
         },
         {{"D"}, {"N", "V"}}, {"D", "N"}},
        // Every step is impossible: index 0 and the stored pointers (all 0).
        {"everything impossible", [](hmm_model& m) { m.transitions = {{}, {}, {}}; },
         {{"D"}, {"N", "V"}, {"V", "N"}}, {"D", "N", "N"}},
        // Row N covers D and N only. The block [V][D] lists V first, so the
        // scan into N stops at V and never reaches D: N is impossible after
        // either, and the end keeps index 0 (N) with pointer 0 (V).
        {"scan stops at the first tag outside the row",
         [](hmm_model& m) {
             m.transitions[1] = {-1, -4};
             m.classes.push_back({"[D][V]", {{"V", -1}, {"D", -1}}});
         },
         {{"D", "V"}, {"N"}}, {"V", "N"}},
        // init D + emission D = 1 - 1 = 0 is impossible, so N (-3 - 30) wins.
        {"sum of 0 is impossible",
         [](hmm_model& m) {
             m.initial[0] = 1;
             m.classes.push_back({"[D][N]", {{"D", -1}, {"N", -30}}});
         },
         {{"D", "N"}}, {"N"}},
        // init D + emission D wraps past the smallest value to a positive one.
        {"wrapped sum is impossible",
         [](hmm_model& m) {
             m.initial[0] = hmm_minf + 5;
             m.classes.push_back({"[D][N]", {{"D", -10}, {"N", -30}}});
         },
         {{"D", "N"}}, {"N"}},
        // K is far beyond any block; the columns stay at 255.
        {"huge K", [](hmm_model& m) { m.stated_k = 0xFFFFFFFF; },
         {{"D"}, {"N", "V"}, {"V", "N"}}, {"D", "N", "V"}},
    };
    for (const decoding_case& c : cases) {
        SCOPED_TRACE(c.what);
        hmm_model m = base_model();
        c.change(m);
        model_under_test model(m);
        hmm_activation a(*model.network);
        EXPECT_EQ(tag(a, c.words), c.expected);
    }
}

// One activation serves sentence after sentence, longer and shorter, with
// the answers a fresh activation gives; the size is the last sentence's.
TEST(HmmActivation, ServesSentenceAfterSentence) {
    model_under_test model(base_model());
    hmm_activation reused(*model.network);

    sentence longer;
    for (int i = 0; i < 40; ++i)
        longer.push_back(i % 3 == 0 ? std::vector<std::string>{"D"} : std::vector<std::string>{"N", "V"});
    const sentence three = {{"D"}, {"N", "V"}, {"V", "N"}};

    EXPECT_EQ(tag(reused, three), (std::vector<std::string>{"D", "N", "V"}));
    hmm_activation fresh(*model.network);
    EXPECT_EQ(tag(reused, longer), tag(fresh, longer));
    EXPECT_EQ(tag(reused, {{"V"}}), std::vector<std::string>{"V"});
    EXPECT_EQ(reused.sentence_size(), 1u);
    EXPECT_THROW(reused.tag_assignment(1), velnor::internal_assertion_failure);
    EXPECT_EQ(tag(reused, three), (std::vector<std::string>{"D", "N", "V"}));

    reused.reset();
    reused.disambiguate();  // nothing loaded: nothing to do
    EXPECT_EQ(reused.sentence_size(), 0u);
    try {
        reused.tag_assignment(0);
        ADD_FAILURE() << "index 0 of an empty sentence was accepted";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i < s_sentence_size) in hmm_activation");
    }
}

// Against every path of short sentences over a model whose scores make the
// best path unique: the decoder finds the one with the largest sum.
TEST(HmmActivation, FindsTheBestOfAllPaths) {
    unsigned long seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245 + 12345;
        return static_cast<std::int32_t>(-1 - static_cast<long>((seed >> 8) % 5000));
    };
    hmm_model m;
    m.tags = {"A", "B", "C", "D"};
    for (int t = 0; t < 4; ++t) {
        m.initial.push_back(next());
        m.transitions.push_back({next(), next(), next(), next()});
    }
    m.classes = {{"[A][B]", {{"A", next()}, {"B", next()}}},
                 {"[B][C][D]", {{"B", next()}, {"C", next()}, {"D", next()}}},
                 {"[A][C][D]", {{"A", next()}, {"C", next()}, {"D", next()}}}};
    model_under_test model(m);
    hmm_activation a(*model.network);
    const std::vector<std::vector<std::string>> sets = {{"A", "B"}, {"B", "C", "D"}, {"A", "C", "D"}};

    int checked = 0;
    for (int trial = 0; trial < 60; ++trial) {
        sentence words;
        std::vector<int> classes;
        for (int i = 0, n = 1 + trial % 5; i < n; ++i) {
            classes.push_back(static_cast<int>((seed >> 12) % 3));
            next();
            words.push_back(sets[classes.back()]);
        }
        // Exhaustive search, counting how often the best sum occurs.
        long best = LONG_MIN;
        int best_count = 0;
        std::vector<std::string> best_path;
        std::vector<unsigned> index(words.size(), 0);
        for (;;) {
            long sum = 0;
            std::vector<std::string> path;
            for (unsigned long p = 0; p < words.size(); ++p) {
                const velnor_test::hmm_emission& e = m.classes[classes[p]].emissions[index[p]];
                const long t = std::find(m.tags.begin(), m.tags.end(), e.tag) - m.tags.begin();
                if (p == 0) {
                    sum += m.initial[t];
                } else {
                    const std::string& prev = path.back();
                    const long u = std::find(m.tags.begin(), m.tags.end(), prev) - m.tags.begin();
                    sum += m.transitions[t][u];
                }
                sum += e.score;
                path.push_back(e.tag);
            }
            if (sum > best) {
                best = sum;
                best_count = 1;
                best_path = path;
            } else if (sum == best) {
                ++best_count;
            }
            unsigned long p = 0;
            while (p < words.size() && ++index[p] == m.classes[classes[p]].emissions.size())
                index[p++] = 0;
            if (p == words.size())
                break;
        }
        if (best_count == 1) {
            EXPECT_EQ(tag(a, words), best_path) << "trial " << trial;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

// The network is shared read-only: activations on several threads look
// classes up in it at once, nearest classes included.
TEST(HmmActivationConcurrency, ActivationsShareOneNetworkAcrossThreads) {
    model_under_test model(base_model());
    const sentence words = {{"D"}, {"X", "N", "V"}, {"V", "N", "N"}, {"D", "Y"}};
    const std::vector<std::string> expected = {"D", "N", "V", "D"};
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            hmm_activation a(*model.network);
            for (int n = 0; n < 200; ++n)
                if (tag(a, words) != expected)
                    ++mismatches[i];
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(HmmActivation, BackPointerMatrixOnlyGrows) {
    velnor::suballocator sub(1024, 2.0f);
    velnor::path_setindex_matrix matrix(sub, 4);
    try {
        matrix.get_column(0);
        ADD_FAILURE();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (i < s_matrix.size()) in path_setindex_matrix");
    }
    matrix.resize(3);
    EXPECT_EQ(matrix.size(), 3u);
    EXPECT_NE(matrix.get_column(2), nullptr);
    try {
        matrix.resize(3);
        ADD_FAILURE();
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), "assertion failed (new_size > s_matrix.size()) in path_setindex_matrix");
    }
}

}  // namespace
