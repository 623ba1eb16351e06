// The lattice of a run of UTF-8 bytes and its minimum-cost path.

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_installation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using cjk_test::cjk_installation;
using cjk_test::cjk_resources;
using strings = std::vector<std::string>;

// A tokenizer over an installation's segmenter lexicon and tables.
struct lattice {
    cjk_installation install;
    velnor::cha_lexicon* lexicon;
    std::unique_ptr<velnor::cha_morph_tokenizer> tokenizer;

    explicit lattice(const cjk_resources& r) : install(r) {
        auto& p = install.platform();
        const auto& c = install.configuration();
        lexicon = &p.get_cha_lexicon(c, c.segmenter(), install.language(), nullptr);
        tokenizer.reset(new velnor::cha_morph_tokenizer(
            *lexicon, p.get_tag_table(c.tag_table_spec(), install.language(), nullptr),
            p.get_matrix_table(c.matrix_spec(), c.matrix_table_spec(), install.language(), nullptr),
            install.language(), nullptr));
    }
    ~lattice() { install.platform().release_cha_lexicon(*lexicon); }

    // The surfaces of the chosen words of text[start, end) with the breaks.
    strings words(const std::string& text, std::vector<unsigned long> breaks = {}) {
        if (breaks.empty())
            breaks.push_back(text.size());
        const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
        tokenizer->tokenize(t, 0, text.size(), breaks.data(), breaks.size());
        strings out;
        for (long p = tokenizer->hmm().best(); p >= 0; p = tokenizer->hmm().at(p).next)
            out.push_back(text.substr(tokenizer->hmm().at(p).start,
                                      tokenizer->hmm().at(p).end - tokenizer->hmm().at(p).start));
        return out;
    }
};

cjk_resources with_words(const std::string& language, const std::vector<std::pair<std::string, int>>& entries) {
    cjk_resources r = cjk_test::small_resources(language);
    for (const auto& e : entries)
        r.dictionary.push_back(r.word(e.first, "Nn+G", e.second));
    return r;
}

TEST(Lattice, TheCheapestPathWinsAndBreaksSplitWords) {
    lattice l(with_words("japanese", {{"日本", 100}, {"日本語", 150}, {"語", 100}}));
    EXPECT_EQ(l.words("日本語"), strings{"日本語"});
    EXPECT_EQ(l.tokenizer->hmm().best_cost(), 151);
    // No word crosses a break.
    EXPECT_EQ(l.words("日本語", {6, 9}), (strings{"日本", "語"}));
    EXPECT_EQ(l.tokenizer->hmm().best_cost(), 201);
    // An empty run, and a run with no break, choose nothing.
    const unsigned char* t = reinterpret_cast<const unsigned char*>("日本");
    l.tokenizer->tokenize(t, 3, 3, nullptr, 0);
    EXPECT_EQ(l.tokenizer->hmm().best(), -1);
    l.tokenizer->tokenize(t, 0, 6, nullptr, 0);
    EXPECT_EQ(l.tokenizer->hmm().best(), -1);
    EXPECT_EQ(l.tokenizer->hmm().get_last_path(), 0);
}

TEST(Lattice, GuessedWordsFillTheGaps) {
    lattice l(with_words("japanese", {{"日本", 100}}));
    EXPECT_EQ(l.words("日本カタカナ abc12"), (strings{"日本", "カタカナ", " ", "abc", "12"}));
}

TEST(Lattice, ACellOfCostZeroCostsTenThousand) {
    cjk_resources r = with_words("japanese", {{"日本", 100}});
    r.matrix = {{0, 0}};
    lattice l(r);
    EXPECT_EQ(l.words("日本"), strings{"日本"});
    // BOS to the word and the word to EOS each cost 10000.
    EXPECT_EQ(l.tokenizer->hmm().best_cost(), 100 + 10000 + 1 + 10000);
}

TEST(Lattice, OfEqualPredecessorsTheFirstMetStays) {
    lattice l(with_words("japanese", {{"a", 50}, {"ab", 100}, {"b", 50}, {"c", 10}}));
    // "ab" and "a"+"b" both reach "c" at cost 100; "ab" was met first.
    EXPECT_EQ(l.words("abc"), (strings{"ab", "c"}));
}

// Costs are summed in 64 bits: 30,000 unknown characters cost 30 * 3000 each.
TEST(Lattice, LongRunsOfUnknownCharactersDoNotWrap) {
    lattice l(cjk_test::small_resources("thai"));
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "\xE0\xB8\x81";
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    l.tokenizer->tokenize(t, text.size(), false);
    EXPECT_EQ(l.tokenizer->hmm().best_cost(), 2700000001LL);
    EXPECT_EQ(l.tokenizer->chosen_morphs().size(), 30000u);
}

// The EOS word can reach the end in more than one state; the path read back
// is the cheapest, not the last made.
TEST(Lattice, ThePathIsReadBackFromTheCheapestEnd) {
    cjk_resources r = cjk_test::small_resources("thai");
    // State 1 is left towards EOS through a cell that moves one entry on.
    r.matrix_rows = 2;
    r.matrix = {{0, 1}, {1, 1}};
    r.connections.clear();
    r.connections.push_back(cjk_test::full_entry(0, 0, 0));                // BOS/EOS, state 0
    r.connections.push_back(cjk_test::full_entry(1, 0, r.tag("Verb+Act")));  // leads to state 1
    for (int t = 1; t < r.tag_count(); ++t)
        r.connections.push_back(cjk_test::full_entry(0, 0, t));
    cjk_test::pat_entry cheap = r.word("ab", "Verb+Act", 100);
    cheap.connection = 1;
    cjk_test::pat_entry dear = r.word("ab", "Nn+G", 200);
    dear.connection = 2 + r.tag("Nn+G") - 1;
    r.dictionary = {cheap, dear};
    lattice l(r);
    EXPECT_EQ(l.words("ab"), strings{"ab"});
    EXPECT_EQ(l.tokenizer->hmm().best_cost(), 101);
    const velnor::morph& chosen = *l.tokenizer->morphs()[l.tokenizer->chosen_morphs()[0]];
    EXPECT_EQ(chosen.weight, 100);
    // Two EOS paths were made, the cheap one first.
    const auto& paths = l.tokenizer->hmm().paths();
    ASSERT_GE(paths.size(), 5u);
    EXPECT_GT(paths[paths.size() - 1].cost, paths[paths.size() - 2].cost);
}

TEST(Lattice, AConnectionRowWithoutAColumnFailsWithTheTablesText) {
    cjk_resources r = with_words("japanese", {{"日本", 100}});
    r.connections.push_back(cjk_test::word_entry(0, -1, "x"));
    r.dictionary[0].connection = static_cast<int>(r.connections.size()) - 1;
    lattice l(r);
    try {
        l.words("日本");
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_EQ(std::string(e.what()), "Connection index " + std::to_string(r.connections.size() - 1) +
                                             " does not lead into the connection matrix");
        EXPECT_EQ(e.resource_name(), l.install.path("matrix-table"));
    }
}

// A lookup tree of the test's own that offers a word of no bytes: it is
// neither queued nor added, so no position is taken twice.
class zero_length_words : public velnor::cha_spec_lookup {
public:
    explicit zero_length_words(unsigned long connection) : s_connection(connection) {}
    unsigned long lookup(const unsigned char*, unsigned long, velnor::vector<velnor::morph*>& morphs,
                         velnor::suballocator& arena) override {
        velnor::morph* m = static_cast<velnor::morph*>(arena.allocate(sizeof(velnor::morph)));
        std::memset(m, 0, sizeof *m);
        m->connection = static_cast<std::int32_t>(s_connection);
        m->weight = 1;
        morphs.push_back(m);
        ++calls;
        return 1;
    }
    int calls = 0;

private:
    unsigned long s_connection;
};

TEST(Lattice, WordsOfNoBytesAreIgnored) {
    cjk_installation install(cjk_test::small_resources("japanese"));
    auto& p = install.platform();
    const auto& c = install.configuration();
    const velnor::tag_table& tags = p.get_tag_table(c.tag_table_spec(), "japanese", nullptr);
    zero_length_words words(tags.get_nn_g_index());
    velnor::cha_morph_tokenizer tokenizer(
        words, tags, p.get_matrix_table(c.matrix_spec(), c.matrix_table_spec(), "japanese", nullptr), "japanese",
        nullptr);
    const std::string text = "abc";
    tokenizer.tokenize(reinterpret_cast<const unsigned char*>(text.data()), text.size(), false);
    EXPECT_EQ(words.calls, 1);
    EXPECT_EQ(tokenizer.chosen_morphs().size(), 1u);
    EXPECT_EQ(tokenizer.hmm().paths().size(), 3u);  // BOS, "abc", EOS
}

TEST(Lattice, MorphsOfARunOutliveTheArenasClearing) {
    lattice l(with_words("japanese", {{"日本", 100}}));
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "日本 ";
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
    for (int run = 0; run < 3; ++run) {
        l.tokenizer->tokenize(t, text.size(), false);
        std::size_t words = 0;
        for (unsigned long i : l.tokenizer->chosen_morphs())
            words += l.tokenizer->morphs()[i]->is_found;
        EXPECT_EQ(words, 200u);
    }
}

// The search of the CJK stemmer and tagger: a word links to the words of
// its own term that end where it starts, and a term's first word to the
// words that end the previous term, never to anything before.
// Paths keep byte offsets in 32 bits: a run or a term that reaches 4 GB is
// refused before any path is made, never cut short.
TEST(Lattice, RunsAndTermsOf4GBAreRefused) {
    lattice l(cjk_test::small_resources("thai"));
    const unsigned long four_gb = 1ul << 32;
    velnor::cha_hmm hmm(l.tokenizer->matrix(), l.tokenizer->tags());
    EXPECT_THROW(hmm.reset(0, four_gb), std::length_error);
    EXPECT_THROW(hmm.reset(four_gb, four_gb + 3), std::length_error);
    EXPECT_NO_THROW(hmm.reset(0, four_gb - 17));
    velnor::cha_tagger_hmm terms(l.tokenizer->matrix(), l.tokenizer->tags());
    terms.reset();
    EXPECT_THROW(terms.begin_term(four_gb), std::length_error);
    EXPECT_NO_THROW(terms.begin_term(100));
}

TEST(TermByTermSearch, WordsLinkWithinTheirTermOrToThePreviousTermsEnd) {
    cjk_resources r = cjk_test::small_resources("simplified-chinese");
    lattice l(r);
    velnor::cha_tagger_hmm hmm(l.tokenizer->matrix(), l.tokenizer->tags());
    auto word = [&r](unsigned long length, long weight) {
        velnor::morph m{};
        m.pos = static_cast<unsigned long>(r.tag("Nn+G"));
        m.connection = r.tag("Nn+G");
        m.length = m.stem_length = length;
        m.weight = weight;
        return m;
    };
    const velnor::morph a = word(3, 1), b = word(3, 1), c = word(6, 10), d = word(3, 1);
    auto chosen = [&hmm] {
        std::vector<unsigned long> out;
        for (long p = hmm.best(); p >= 0; p = hmm.at(p).next)
            out.push_back(hmm.at(p).morph_index);
        return out;
    };
    // Term 1 is a + b or c, term 2 is d: d links to b and c, not to a.
    hmm.reset();
    hmm.begin_term(6);
    EXPECT_EQ(hmm.add(0, 1, a), 1u);
    hmm.add(3, 2, b);
    hmm.add(0, 3, c);
    hmm.begin_term(3);
    hmm.add(0, 4, d);
    hmm.calculate_minimum_path();
    EXPECT_EQ(chosen(), (std::vector<unsigned long>{1, 2, 4}));
    EXPECT_EQ(hmm.best_cost(), 4);
    EXPECT_EQ(hmm.at(hmm.last_path()).morph_index, 4u);
    // Three terms of three bytes: the third term's word links to the dear
    // word of the second, not to the cheap one of the first.
    hmm.reset();
    hmm.begin_term(3);
    hmm.add(0, 1, a);
    hmm.begin_term(3);
    hmm.add(0, 2, word(3, 50));
    hmm.begin_term(3);
    hmm.add(0, 3, d);
    hmm.calculate_minimum_path();
    EXPECT_EQ(chosen(), (std::vector<unsigned long>{1, 2, 3}));
    // An empty term has no words for the next term to link to: nothing
    // reaches the end.
    hmm.reset();
    hmm.begin_term(3);
    hmm.add(0, 1, a);
    hmm.begin_term(0);
    hmm.begin_term(3);
    hmm.add(0, 2, d);
    hmm.calculate_minimum_path();
    EXPECT_EQ(hmm.best(), -1);
}

TEST(OneWordPaths, ChainsOfConsecutiveWords) {
    lattice l(with_words("japanese", {{"日", 10}, {"日本", 10}, {"日本語", 10}, {"本", 10}, {"本語", 10}}));
    const std::string text = "日本語だ";
    l.tokenizer->tokenize(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true);
    std::vector<strings> chains;
    for (const auto& chain : l.tokenizer->word_paths()) {
        strings c;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            c.push_back(text.substr(chain[k].start, chain[k].end - chain[k].start));
            EXPECT_EQ(chain[k].next, k + 1 < chain.size() ? static_cast<long>(k + 1) : -1);
        }
        chains.push_back(c);
    }
    // Three words at the first position start three chains; after "日" only
    // the first word there ("本", not "本語") extends the chain.
    EXPECT_EQ(chains, (std::vector<strings>{{"日", "本", "語", "だ"}, {"日本", "語", "だ"}, {"日本語", "だ"}}));
    EXPECT_EQ(l.tokenizer->hmm().best(), -1);
}

TEST(EndIndexQueue, SmallestFirstWithoutDuplicates) {
    velnor::end_index_queue q;
    for (unsigned long p : {5ul, 1ul, 9ul, 5ul, 3ul})
        q.add(p);
    std::vector<unsigned long> out;
    while (!q.empty())
        out.push_back(q.take_smallest());
    EXPECT_EQ(out, (std::vector<unsigned long>{1, 3, 5, 9}));
}

}  // namespace
