// The finite-state lexicon: the choice of search, its assertions, the
// first-only flag, and buffers that grow for long words.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using lexicon_test::as_text;
using lexicon_test::load_index;
using lexicon_test::message_of;
using lexicon_test::show;
using lexicon_test::test_allocator;
using lexicon_test::transduce;
using lexicon_test::word_chars;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

const std::string transducer = R"(
    set NID 36
    set EPS 40
    set LIMIT 44
    set ESC 44
    set TABLE 48
    special EOS *TAGSEP*
    alphabet abcqtxyz
    tag Noun Verb Adj
)";

// Runs a lookup between two markers and returns the whole sequence, so
// that misplaced or left-over results show.
strings run(velnor::fsm_lexicon& lexicon, const std::string& word, bool inverse = false, bool first_only = false,
            unsigned char code = 12) {
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    auto before = word_chars("["), after = word_chars("]");
    results.push_back(as_text(before));
    results.push_back(as_text(after));
    auto position = results.begin();
    ++position;
    auto w = word_chars(word);
    auto first = lexicon.lookup(as_text(w), code, inverse, first_only, position, arena);
    strings out;
    for (auto it = results.begin(); it != results.end(); ++it)
        out.push_back(show(*it));
    if (results.size() > 2 && first != ++results.begin())
        out.push_back("?first");
    if (results.size() == 2 && first != position)
        out.push_back("?position");
    return out;
}

TEST(FsmLexicon, AcceptorIndexIsSearchedByTheAcceptorLookup) {
    auto index = load_index(write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet ab
        tag Noun Verb
        word ab -> Noun Verb
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    EXPECT_EQ(run(lexicon, "ab"), (strings{"[", "<Noun>", "<Verb>", "]"}));
    EXPECT_EQ(run(lexicon, "ab", false, true), (strings{"[", "<Noun>", "<Verb>", "]"}));  // flag ignored
    EXPECT_EQ(run(lexicon, "abc"), (strings{"[", "]"}));  // c is outside the alphabet
    EXPECT_EQ(message_of([&] { run(lexicon, "ab", true); }),
              "assertion failed (!(fsm_lookup && inverse_lookup)) in fsmlexicon");
}

TEST(FsmLexicon, TransducerIndexForwardInverseAndFirstOnly) {
    auto index = load_index(write_fsm_image(transducer + R"(
        path c a t 0:*TAGSEP* EOS:Noun
        path c a t 0:*TAGSEP* EOS:Verb
        path c a t 0:*TAGSEP* EOS:Adj
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    EXPECT_EQ(run(lexicon, "cat"), (strings{"[", "cat<Noun>", "cat<Verb>", "cat<Adj>", "]"}));
    EXPECT_EQ(run(lexicon, "cat", false, true), (strings{"[", "cat<Noun>", "]"}));
    EXPECT_EQ(run(lexicon, "cat<Verb>", true), (strings{"[", "cat", "]"}));
    EXPECT_EQ(run(lexicon, "cab"), (strings{"[", "]"}));
}

TEST(FsmLexicon, SearchChosenFromNidEpsAndTagsep) {
    // Without *TAGSEP*, or with NID or EPS, the index is a transducer even
    // when its paths are plain identities.
    for (const char* settings : {"special EOS\n", "special EOS *TAGSEP*\nset EPS 40\n",
                                 "special EOS *TAGSEP*\nset NID 36\n"}) {
        SCOPED_TRACE(settings);
        auto index = load_index(write_fsm_image(std::string("set LIMIT 44\nset ESC 44\nset TABLE 48\n") + settings +
                                                "alphabet ab\npath a b EOS\n"));
        velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
        EXPECT_EQ(run(lexicon, "ab"), (strings{"[", "ab", "]"}));
    }
}

TEST(FsmLexicon, StartStateCodes) {
    auto index = load_index(write_fsm_image(transducer + R"(
        path a EOS:0
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    EXPECT_FALSE(lexicon.valid_function_code(255));
    EXPECT_TRUE(lexicon.valid_function_code(12));
    EXPECT_FALSE(lexicon.valid_function_code(13));
    EXPECT_FALSE(lexicon.valid_function_code(62));
    EXPECT_EQ(message_of([&] { run(lexicon, "a", false, false, 255); }),
              "assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
    EXPECT_EQ(message_of([&] { run(lexicon, "a", false, false, 11); }),
              "The index has no start state for start-state code 11");
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::group_struct> groups(arena);
    auto tags = word_chars("<Noun>");
    EXPECT_EQ(message_of([&] { lexicon.grouper_lookup(as_text(tags), 255, false, groups.end(), arena); }),
              "assertion failed (function_code != nonexistent_start_state) in fsmlexicon");
}

TEST(FsmLexicon, LongWordsGrowTheBuffersInsteadOfFailing) {
    std::string word(1500, 'a');
    std::string path = "path";
    for (char c : word)
        path += std::string(" ") + c;
    path += " EOS:0\npath a a:0 EOS:0\n";
    auto index = load_index(write_fsm_image(transducer + path));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    EXPECT_EQ(run(lexicon, word), (strings{"[", word, "]"}));
    EXPECT_GE(lexicon.code_buffer_size(), 1502u);
    EXPECT_GE(lexicon.output_buffer_size(), 1502u);
    EXPECT_EQ(run(lexicon, word, true), (strings{"[", word, "]"}));
    EXPECT_EQ(run(lexicon, "aa"), (strings{"[", "a", "]"}));  // the grown buffers serve later words

    // The searches and coders given a fixed buffer still fail as before.
    auto w = word_chars(word);
    std::vector<unsigned char> codes(1024), output(1024);
    EXPECT_EQ(message_of([&] { index->string_to_codes(as_text(w), codes.data(), codes.size(), true, false); }),
              "string_to_codes: output buffer overflow");
    codes.resize(2048);
    index->string_to_codes(as_text(w), codes.data(), codes.size(), true, false);
    std::vector<velnor::stack_record> stack(100);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    EXPECT_EQ(message_of([&] {
                  index->fst_lookup_forward(codes.data(), output.data(), output.size(), index->start_state(12),
                                            stack.data(), stack.size(), arena, results.end(), false);
              }),
              "buffer overflow");
}

TEST(FsmLexicon, RetriedSearchLeavesNoPartialResults) {
    // "x" fits three bytes; "xyzt" needs five: the first run inserts "x"
    // and overflows, the second runs with a larger buffer.
    auto index = load_index(write_fsm_image(transducer + R"(
        path q:x EOS:0
        path q:x EOS:y 0:z 0:t
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 3, 100);
    EXPECT_EQ(run(lexicon, "q"), (strings{"[", "x", "xyzt", "]"}));
    EXPECT_EQ(lexicon.output_buffer_size(), 6u);

    lexicon.resize_result_buffer(2);
    EXPECT_EQ(lexicon.output_buffer_size(), 2u);
    EXPECT_EQ(run(lexicon, "q", false, true), (strings{"[", "x", "]"}));
    EXPECT_EQ(lexicon.output_buffer_size(), 4u);  // the search was given 2 bytes
}

TEST(FsmLexicon, LongTagSentencesGrowTheCodeBuffer) {
    auto index = load_index(write_fsm_image(R"(
        set LIMIT 64
        set ESC 64
        set TABLE 68
        special *TAGSEP*=36 *TYPE*=40 *END*=60
        tag Noun NP OTHERSYMBOL
        group Noun Noun => NP
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    std::string sentence;
    for (int i = 0; i < 1500; ++i)
        sentence += "<Noun>";
    auto tags = word_chars(sentence);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::group_struct> groups(arena);
    lexicon.grouper_lookup(as_text(tags), 62, false, groups.end(), arena);
    EXPECT_EQ(groups.size(), 750u);
    EXPECT_EQ(groups.begin()->start, 0u);
    EXPECT_EQ((--groups.end())->end, 1500u);
    std::vector<unsigned char> codes(1024);
    EXPECT_EQ(message_of([&] { index->tag_string_to_codes(as_text(tags), codes.data(), codes.size(), false, false); }),
              "string_to_codes: output buffer overflow");
}

// A lexicon keeps recent lookups and their results: whatever it kept,
// evicted or could not keep, each lookup gives what the search itself gives
// (a fresh lexicon's first lookup). The words: several results, results too
// long to keep, words at and beyond the longest kept, words outside the
// alphabet, the empty word; and enough other words between the rounds to
// evict every slot.
TEST(FsmLexiconMemo, RepeatedLookupsGiveWhatTheSearchGives) {
    std::string long_output = "path q:a";
    for (int i = 0; i < 40; ++i)
        long_output += std::string(" 0:") + "abc"[i % 3];
    std::string paths = long_output + " EOS:0\n";
    std::vector<std::string> words = {"cat", "cab", "q", "", "cax", "ta", "catcat"};
    for (std::size_t n : {27, 28, 29, 30}) {
        std::string w(n, 'a');
        w[n / 2] = 'c';
        words.push_back(w);
        paths += "path";
        for (char c : w)
            paths += std::string(" ") + c;
        paths += " 0:*TAGSEP* EOS:Noun\n";
    }
    auto index = load_index(write_fsm_image(transducer + paths + R"(
        path c a t 0:*TAGSEP* EOS:Noun
        path c a t 0:*TAGSEP* EOS:Verb
        path c a t 0:*TAGSEP* EOS:Adj
        path c a:q b:x 0:*TAGSEP* EOS:Verb
        path t a EOS:0
        path t a:x EOS:y
        path 0:y t a:z EOS:0
    )"));
    struct key {
        bool inverse, first_only;
    };
    const key keys[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    std::vector<std::string> asked = words;
    for (const char* w : {"cat<Noun>", "cat<Verb>", "cqx<Verb>", "tx", "yta", "x", "w"})
        asked.push_back(w);
    velnor::fsm_lexicon kept(test_allocator(), *index, 1024, 1024, 100);
    const std::string letters = "abcqtxyz";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const std::string& w : asked)
            for (const key& k : keys) {
                SCOPED_TRACE(w + (k.inverse ? " inverse" : "") + (k.first_only ? " first only" : ""));
                velnor::fsm_lexicon fresh(test_allocator(), *index, 1024, 1024, 100);
                const strings want = run(fresh, w, k.inverse, k.first_only);
                EXPECT_EQ(run(kept, w, k.inverse, k.first_only), want);
                EXPECT_EQ(run(kept, w, k.inverse, k.first_only), want);
            }
        // Every word of five letters once: more words than slots.
        if (round == 1)
            for (char a : letters)
                for (char b : letters)
                    for (char c : letters)
                        for (char d : letters)
                            for (char e : letters)
                                run(kept, std::string{a, b, c, d, e});
        EXPECT_EQ(message_of([&] { run(kept, "cat", false, false, 11); }),
                  "The index has no start state for start-state code 11");
    }
}

// Two start states that answer the same words differently: each word over
// four letters as it is, and with a "q" or (some words) a "b" added.
const std::string two_machines = R"(
    alphabet éΩ
    machine 12
    path ( a | b | é | Ω )+ EOS:0
    machine 13
    path ( a | b | é | Ω )+ 0:q EOS:0
    path ( a | b )+ 0:b EOS:0
)";

// Many words over few letters share the slots, and many share all but their
// last character: each repeated lookup still gives what the index itself
// gives for that word and start state. Letters beyond ASCII and outside the
// basic plane, odd and even lengths, results that just fit a slot or just
// do not, words without results up to and past the longest kept, and two
// start states that answer the same word differently.
TEST(FsmLexiconMemo, WordsSharingSlotsOrPrefixesGetTheirOwnResults) {
    auto index = load_index(write_fsm_image(transducer + two_machines));
    const std::vector<std::string> letters = {"a", "b", "é", "Ω"};
    std::vector<std::string> words = {""};
    for (std::size_t from = 0, length = 1; length <= 5; ++length) {
        const std::size_t to = words.size();
        for (std::size_t i = from; i < to; ++i)
            for (const std::string& l : letters)
                words.push_back(words[i] + l);
        from = to;
    }
    for (std::size_t n : {14, 15, 16, 29, 30, 31, 32, 33}) {
        std::string w;
        for (std::size_t i = 0; i + 1 < n; ++i)
            w += letters[i % letters.size()];
        words.push_back(w + letters[(n - 1) % letters.size()]);
        words.push_back(w + "q");
    }
    // Without results: a letter outside the machines, or outside the
    // alphabet and the basic plane.
    for (std::size_t i = 0; i < 64; ++i) {
        words.push_back(words[i] + "q");
        words.push_back(words[i] + "𝔸");
    }
    velnor::fsm_lexicon kept(test_allocator(), *index, 1024, 1024, 100);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::string& w = words[round == 1 ? words.size() - 1 - k : k];
            for (unsigned char code : {12, 13}) {
                SCOPED_TRACE(w + " at " + std::to_string(code));
                strings want = {"["};
                for (const std::string& r : transduce(*index, w, false, false, 1024, 100, code))
                    want.push_back(r);
                want.push_back("]");
                ASSERT_EQ(run(kept, w, false, false, code), want);
            }
        }
    }
}

// Words too long for a slot are kept in a store of their own, which is
// emptied when full: many long words, more than the store holds, each
// asked for again after the store was emptied and filled again; words and
// results around the longest entry the store takes; two start states and
// both first-only and all results.
TEST(FsmLexiconMemo, LongWordsAreKeptInAStoreThatFillsAgain) {
    auto index = load_index(write_fsm_image(transducer + two_machines));
    const std::vector<std::string> letters = {"a", "b", "é", "Ω"};
    auto word = [&](std::size_t seed, std::size_t length, std::size_t kinds) {
        std::string w;
        for (std::size_t i = 0; i < length; ++i, seed = seed * 2654435761u + 7)
            w += letters[(seed >> 13) % kinds];
        return w;
    };
    std::vector<std::string> words;
    for (std::size_t k = 0; k < 120; ++k)
        words.push_back(word(k, 600 + k % 7, k % 3 == 0 ? 2 : 4));
    for (std::size_t n : {31, 32, 33})
        for (std::size_t kinds : {2, 4})
            words.push_back(word(n, n, kinds));
    // One result of n letters takes 2n + 4 words of the store, or one more
    // with its "q": the longest entry kept is 32768 words.
    for (std::size_t n : {16381, 16382, 16383, 32768})
        words.push_back(word(n, n, 4));
    words.push_back(word(5, 700, 4) + "q");
    struct ask {
        unsigned char code;
        bool first_only;
    };
    const ask asks[] = {{12, false}, {12, true}, {13, false}, {13, true}};
    const velnor::fsmindex& fsm = *index;
    std::vector<strings> want;
    for (const std::string& w : words)
        for (const ask& a : asks) {
            velnor::fsm_lexicon fresh(test_allocator(), fsm, 1024, 1024, 100);
            want.push_back(run(fresh, w, false, a.first_only, a.code));
        }
    velnor::fsm_lexicon kept(test_allocator(), fsm, 1024, 1024, 100);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::size_t i = round == 1 ? words.size() - 1 - k : k;
            for (std::size_t j = 0; j < 4; ++j) {
                const ask& a = asks[j];
                SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(a.code) + (a.first_only ? " first only" : ""));
                ASSERT_EQ(run(kept, words[i], false, a.first_only, a.code), want[4 * i + j]);
                ASSERT_EQ(run(kept, words[i], false, a.first_only, a.code), want[4 * i + j]);
            }
        }
    }
}

// A short word whose results do not fit in its slot keeps them in the long
// store, and its slot says so: many such words, more than the store holds,
// so that slots still point there after the store was emptied; asked again
// in the other order, and a third time, each gives what a fresh search
// gives. Words that share a set come and go among them.
TEST(FsmLexiconMemo, ShortWordsWithLongResultsAreKeptInTheLongStore) {
    std::string machine = "alphabet éΩ\nmachine 12\npath ( a | b | é | Ω )+";
    for (int i = 0; i < 600; ++i)
        machine += i % 2 ? " 0:a" : " 0:Ω";
    machine += " EOS:0\n";
    auto index = load_index(write_fsm_image(transducer + machine));
    const std::vector<std::string> letters = {"a", "b", "é", "Ω"};
    std::vector<std::string> words;
    for (std::size_t k = 0; k < 1200; ++k) {
        std::string w;
        for (std::size_t i = 0, seed = k; i < 4 + k % 27; ++i, seed /= 4)
            w += letters[(seed + i) % 4];
        words.push_back(w);
    }
    std::vector<strings> want;
    for (const std::string& w : words) {
        strings one = {"["};
        for (const std::string& r : transduce(*index, w, false, false, 1024, 100))
            one.push_back(r);
        one.push_back("]");
        ASSERT_EQ(one.size(), 3u) << w;
        want.push_back(one);
    }
    velnor::fsm_lexicon kept(test_allocator(), *index, 1024, 1024, 100);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::size_t i = round == 1 ? words.size() - 1 - k : k;
            SCOPED_TRACE(words[i]);
            ASSERT_EQ(run(kept, words[i]), want[i]);
            ASSERT_EQ(run(kept, words[i]), want[i]);
        }
    }
}

}  // namespace
