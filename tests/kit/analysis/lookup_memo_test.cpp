// The memo of lexicon lookups that tagging and tagged stemming keep while
// they are built: a repeated word (and a repeated sentence) gets exactly
// what its first lookup gave, in every case and context, also after the
// memo has filled and emptied itself.
#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/lookup_memo.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/stage_support.h"
#include "kit/analysis/tagged_stemming.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_chain.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

std::vector<velnor::character> characters_of(const std::string& s) {
    return std::vector<velnor::character>(s.begin(), s.end());
}

// An ASCII text; the characters live as long as the program.
velnor::text text_of(const std::string& s) {
    static std::vector<std::unique_ptr<std::vector<velnor::character>>> kept;
    kept.emplace_back(new std::vector<velnor::character>(characters_of(s)));
    return velnor::text(kept.back()->data(), kept.back()->size());
}

TEST(LookupMemo, FindsEachKeyWithItsOwnResultsAndValue) {
    // Keys that are prefixes or rearrangements of each other, and the empty
    // key, with result lists of different lengths (none included).
    const std::vector<std::string> keys = {"", "a", "ab", "ba", "abc", "b", "aa", "a\x01", "\x01" "a"};
    std::vector<std::vector<velnor::character>> texts;
    for (const std::string& k : keys)
        texts.push_back(characters_of(k + "!"));
    velnor::lookup_memo memo(keys.size());
    for (unsigned long i = 0; i < keys.size(); ++i) {
        const std::vector<velnor::character> key = characters_of(keys[i]);
        const std::uint64_t h = velnor::lookup_memo::hash(key.data(), key.size());
        ASSERT_EQ(memo.find(key.data(), key.size(), h), nullptr) << keys[i];
        std::vector<velnor::text> results;
        for (unsigned long j = 0; j < i % 3; ++j)
            results.push_back(velnor::text(texts[i].data(), texts[i].size() - j));
        memo.add(key.data(), key.size(), h, results.begin(), results.end(), static_cast<std::uint32_t>(i));
    }
    auto check_all = [&] {
        for (unsigned long i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(keys[i]);
            const std::vector<velnor::character> key = characters_of(keys[i]);
            const velnor::lookup_memo::entry* e =
                memo.find(key.data(), key.size(), velnor::lookup_memo::hash(key.data(), key.size()));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->value, i);
            ASSERT_EQ(e->result_count, i % 3);
            for (unsigned long j = 0; j < e->result_count; ++j)
                EXPECT_EQ(memo.results(*e)[j], velnor::text(texts[i].data(), texts[i].size() - j));
        }
    };
    check_all();
    EXPECT_EQ(memo.size(), keys.size());
    // Full: the next key empties it first, and the old keys are gone.
    const std::vector<velnor::character> extra = characters_of("extra");
    const std::uint64_t h = velnor::lookup_memo::hash(extra.data(), extra.size());
    const std::vector<velnor::text> none;
    memo.add(extra.data(), extra.size(), h, none.begin(), none.end(), 99u);
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo.find(extra.data(), extra.size(), h)->value, 99u);
    const std::vector<velnor::character> a = characters_of("a");
    EXPECT_EQ(memo.find(a.data(), a.size(), velnor::lookup_memo::hash(a.data(), a.size())), nullptr);
}

// A key hashed piece by piece hashes as the pieces put end to end, however
// they are cut: odd and even lengths, empty pieces, characters beyond ASCII.
TEST(LookupMemo, PiecewiseHashIsTheHashOfTheWholeKey) {
    const std::vector<std::vector<std::uint32_t>> keys = {
        {},
        {'a'},
        {'a', 'b'},
        {'r', 'u', 'n', 's', 0xFFFFFFFEu, 'V', 'b', 0xFFFFFFFFu},
        {0xE9, 0x10FFFF, 'x', 0x4E2D, 0x1F600},
        {3, 'a', 'b', 'c', 2, 'A', 'b'},
        {0, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 'z'},
    };
    for (const std::vector<std::uint32_t>& codes : keys) {
        const std::vector<velnor::character> key(codes.begin(), codes.end());
        const std::uint64_t whole = velnor::lookup_memo::hash(key.data(), key.size());
        // Every cut into three pieces (the middle one possibly empty), and
        // the key character by character.
        for (unsigned long i = 0; i <= key.size(); ++i) {
            for (unsigned long j = i; j <= key.size(); ++j) {
                velnor::piecewise_key_hash h;
                h.add(key.data(), i);
                h.add(key.data() + i, j - i);
                h.add(key.data() + j, key.size() - j);
                EXPECT_EQ(h.value(), whole) << "key of " << key.size() << " cut at " << i << ", " << j;
            }
        }
        velnor::piecewise_key_hash one_by_one;
        for (const velnor::character c : key)
            one_by_one.add(c);
        EXPECT_EQ(one_by_one.value(), whole) << "key of " << key.size();
    }
}

// The keys' comparison, two characters a step, against memcmp: every
// length up to a few pairs, a difference at each place (first or second of
// a pair, the odd last one), in the high bytes of a character too.
TEST(LookupMemo, EqualCharactersAgreesWithMemcmp) {
    const std::vector<std::uint32_t> base = {'a', 0xE9, 0x10FFFF, 'z', 0x4E2D, 0, 'q'};
    for (unsigned long n = 0; n <= base.size(); ++n) {
        const std::vector<velnor::character> key(base.begin(), base.begin() + static_cast<long>(n));
        // Stored unaligned, as the memo's units may hold them.
        std::vector<unsigned char> stored(1 + n * sizeof(velnor::character));
        if (n)
            std::memcpy(stored.data() + 1, key.data(), n * sizeof(velnor::character));
        EXPECT_TRUE(velnor::equal_characters(stored.data() + 1, key.data(), n)) << n;
        for (unsigned long at = 0; at < n; ++at) {
            for (const std::uint32_t changed : {key[at].code() ^ 1u, key[at].code() ^ 0x10000u, 0xFFFFFFFFu}) {
                std::vector<velnor::character> other = key;
                other[at] = velnor::character(changed);
                const bool same = std::memcmp(stored.data() + 1, other.data(), n * sizeof(velnor::character)) == 0;
                EXPECT_EQ(velnor::equal_characters(stored.data() + 1, other.data(), n), same)
                    << "length " << n << ", changed at " << at;
            }
        }
    }
}

TEST(LookupMemo, KeepsFindingEveryKeyAsItGrows) {
    // Enough keys to double the slots several times; keys of every length
    // around the memo's storage units, with characters beyond 16 bits, and
    // keys that differ only in their last character.
    std::vector<std::vector<velnor::character>> keys;
    for (std::uint32_t i = 0; keys.size() < 3000; ++i) {
        std::vector<velnor::character> key;
        for (std::uint32_t n = i, length = i % 10; key.size() < length; n = n / 3 + 7)
            key.push_back(velnor::character(n % 3 == 0 ? 0x1F600u + n % 5 : 'a' + n % 4));
        keys.push_back(key);
        key.push_back(velnor::character(0x10FFFFu));
        keys.push_back(key);
    }
    std::vector<velnor::character> result_characters = characters_of("xyz");
    const velnor::text result(result_characters.data(), result_characters.size());
    velnor::lookup_memo memo(keys.size());
    std::vector<std::uint32_t> value_of(keys.size());
    for (unsigned long i = 0; i < keys.size(); ++i) {
        const std::uint64_t h = velnor::lookup_memo::hash(keys[i].data(), keys[i].size());
        const velnor::lookup_memo::entry* known = memo.find(keys[i].data(), keys[i].size(), h);
        if (known) {
            // Only a key given before is found.
            ASSERT_LT(known->value, i);
            ASSERT_TRUE(keys[known->value] == keys[i]) << i;
            value_of[i] = known->value;
            continue;
        }
        const std::vector<velnor::text> results(i % 3, result);
        value_of[i] = static_cast<std::uint32_t>(i);
        memo.add(keys[i].data(), keys[i].size(), h, results.begin(), results.end(), value_of[i]);
    }
    for (unsigned long i = 0; i < keys.size(); ++i) {
        const velnor::lookup_memo::entry* e =
            memo.find(keys[i].data(), keys[i].size(), velnor::lookup_memo::hash(keys[i].data(), keys[i].size()));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->value, value_of[i]) << i;
        EXPECT_EQ(e->key_length, keys[i].size()) << i;
        EXPECT_EQ(e->result_count, value_of[i] % 3) << i;
        for (unsigned long j = 0; j < e->result_count; ++j)
            EXPECT_EQ(memo.results(*e)[j], result) << i;
    }
}

struct stem_options {
    bool split;
    char delimiter;
};

struct RepeatedWords : ::testing::Test {
    stage_resources r;

    RepeatedWords() {
        r.word_segmentation_defaults();
        r.document_analysis_defaults();
        r.put_dictionary("tagger_lexicon", analysis_list({{"went", "went[Vb]"},
                                                          {"went", "went[Nn]"},
                                                          {"walks", "walk[Vb]"},
                                                          {"runs", "run[Nn+Pl]"},
                                                          {"runs", "run[Vb+3s]"},
                                                          {"RUNS", "RUNS[Np]"},
                                                          {"doghouse", "doghouse[Nn]"}}));
        r.put_dictionary("tagger_guesser", analysis_list({{"blah", "blah[Jj]"}, {"runs", "run[Gs]"}}));
        r.put_dictionary("tagged_stemmer", tag_stem_list({{"went[Vb]", "go"},
                                                          {"walks[Vb]", "walk"},
                                                          {"runs[Nn]", "runs"},
                                                          {"runs[Nn]", "run"},
                                                          {"runs[Vb]", "run"},
                                                          {"RUNS[Np]", "RUNS"},
                                                          {"blah[Jj]", "bla#h"},
                                                          {"doghouse[Nn]", "dog#house"},
                                                          {"hashed[Nn]", "#x#y"}}));
    }

    // Every sentence's stems, along the main chain of sentences.
    std::vector<strings> stems_of(const std::string& text, const stem_options& o) {
        segment_builder b(r.platform());
        b.text(text).language("english");
        velnor::tagged_stemming stage(r.configuration(), b.get(), false, false, true, true, o.split,
                                      velnor::character(o.delimiter), nullptr);
        std::vector<strings> out;
        for (const velnor::sentence* s = stage.first_paragraph()->first_sentence(); s; s = s->next())
            out.push_back(tagged_stem_graph(stage, s));
        return out;
    }
};

TEST_F(RepeatedWords, EveryRepeatIsStemmedAsItsFirstLookup) {
    // The same word in other cases, at the sentence start (with its
    // lower-case variant) and inside (without), known to the lexicon, to the guesser
    // or to neither, compounds cut or joined (joining rewrites the stem's
    // characters, once). The sentence comes twice in one document, and the
    // document is stemmed twice: every copy gives the same stems.
    const std::string sentence = "Runs went RUNS runs Walks walks doghouse blah hashed zorp went runs doghouse.";
    const struct {
        stem_options o;
        strings expected;
    } rows[] = {
        {{true, '#'},
         {"Runs Nn{run|runs} Vb{run}", "went Nn{went?} Vb{go}", "RUNS Np{RUNS}", "runs Nn{run|runs} Vb{run}",
          "Walks Nn{Walks?}", "walks Vb{walk}", "doghouse Nn{dog|house}", "blah Jj{bla|h}", "hashed Nn{|x|y}",
          "zorp Nn{zorp?}", "went Nn{went?} Vb{go}", "runs Nn{run|runs} Vb{run}", "doghouse Nn{dog|house}",
          ". Nn{.?}"}},
        {{false, '-'},
         {"Runs Nn{run|runs} Vb{run}", "went Nn{went?} Vb{go}", "RUNS Np{RUNS}", "runs Nn{run|runs} Vb{run}",
          "Walks Nn{Walks?}", "walks Vb{walk}", "doghouse Nn{dog-house}", "blah Jj{bla-h}", "hashed Nn{#x#y}",
          "zorp Nn{zorp?}", "went Nn{went?} Vb{go}", "runs Nn{run|runs} Vb{run}", "doghouse Nn{dog-house}",
          ". Nn{.?}"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.o.delimiter) + (row.o.split ? " split" : " joined"));
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<strings> all = stems_of(sentence + " " + sentence, row.o);
            ASSERT_EQ(all.size(), 2u);
            EXPECT_EQ(all[0], row.expected);
            EXPECT_EQ(all[1], row.expected);
        }
    }
}

TEST_F(RepeatedWords, AFullMemoEmptiesItselfAndKeepsGivingTheSameStems) {
    // More distinct words than the memo holds between two copies of the
    // sentence.
    const std::string sentence = "Runs went RUNS doghouse blah.";
    std::string filler = "Then ";
    for (unsigned long i = 0; i < velnor::lookup_memo::default_entry_limit + 100; ++i) {
        std::string word = "w";
        for (unsigned long n = i; n; n /= 26)
            word += static_cast<char>('a' + n % 26);
        filler += word + " ";
    }
    const std::vector<strings> all = stems_of(sentence + " " + filler + "end. " + sentence, {true, '#'});
    // The analysis cuts the long sentence.
    ASSERT_GE(all.size(), 3u);
    const strings expected = {"Runs Nn{run|runs} Vb{run}", "went Nn{went?} Vb{go}", "RUNS Np{RUNS}",
                              "doghouse Nn{dog|house}", "blah Jj{bla|h}", ". Nn{.?}"};
    EXPECT_EQ(all[0], expected);
    EXPECT_EQ(all.back(), expected);
}

TEST_F(RepeatedWords, TheModelChoosesAndFindsAsForTheFirstLookup) {
    // With the model, a repeat's class and found flag come from the memo.
    r.put_hmm(noun_verb_model());
    const std::string sentence = "Runs runs blah zorp RUNS runs.";
    stage_chain chain(r, sentence + " " + sentence);
    velnor::part_of_speech_tagging tagging(r.configuration(), *chain.analysis, *chain.normalization, nullptr, true,
                                           true);
    // Tags the model has no class for take the nearest one's.
    const strings expected = {"Runs Nn", "runs Vb", "blah Nn", "zorp Nn", "RUNS Nn", "runs Vb", ". Nn"};
    const std::vector<bool> expected_found = {true, true, false, false, false, true, false};
    int sentences = 0;
    for (const velnor::sentence* s = chain.first_sentence(); s; s = s->next(), ++sentences) {
        SCOPED_TRACE(sentences);
        EXPECT_EQ(tag_graph(tagging.first_tag_assignment(s), false), expected);
        std::vector<bool> found;
        for (const velnor::tag_assignment* a = tagging.first_tag_assignment(s); a; a = a->next())
            found.push_back(tagging.found(*a));
        EXPECT_EQ(found, expected_found);
    }
    EXPECT_EQ(sentences, 2);
}

TEST_F(RepeatedWords, TheModelsWordMemoServesOnlyTheLexiconsThatFilledIt) {
    // Without found tags the tagger keeps its answers with the pooled
    // activation, from one stage to the next. Stages over the same model
    // but other lexicons (the tagger lexicon and the guesser swapped) must
    // not get them: at each step the tags equal those of the path that
    // keeps answers only within the stage (found tags tracked).
    hmm_model m;
    m.tags = {"Nn+Pl", "Vb+3s", "Jj", "Gs"};
    m.initial = {-1, -3, -2, -2};
    m.transitions = {{-5, -1, -2, -2}, {-1, -5, -2, -2}, {-2, -1, -5, -5}, {-1, -1, -5, -5}};
    m.classes = {{"[Nn+Pl]", {{"Nn+Pl", -1}}},
                 {"[Nn+Pl][Vb+3s]", {{"Nn+Pl", -1}, {"Vb+3s", -1}}},
                 {"[Jj]", {{"Jj", -1}}},
                 {"[Gs]", {{"Gs", -1}}}};
    r.put_hmm(m);
    const velnor::lexicon_spec lexicon(r.configuration().spec_of("tagger_lexicon"));
    const velnor::lexicon_spec guesser(r.configuration().spec_of("tagger_guesser"));
    const std::string text = "Runs runs blah zorp RUNS runs. Blah runs went.";
    auto tags = [&](bool track_found) {
        stage_chain chain(r, text);
        velnor::part_of_speech_tagging tagging(r.configuration(), *chain.analysis, *chain.normalization, nullptr,
                                               true, track_found);
        std::vector<strings> out;
        for (const velnor::sentence* s = chain.first_sentence(); s; s = s->next())
            out.push_back(tag_graph(tagging.first_tag_assignment(s), false));
        return out;
    };
    std::vector<strings> seen[2];
    for (int step = 0; step < 4; ++step) {
        const bool swapped = step % 2 == 1;
        SCOPED_TRACE(swapped ? "swapped" : "as put");
        r.configuration().redirect("tagger_lexicon", swapped ? guesser : lexicon);
        r.configuration().redirect("tagger_guesser", swapped ? lexicon : guesser);
        const std::vector<strings> kept = tags(false);
        EXPECT_EQ(kept, tags(true));
        seen[swapped] = kept;
    }
    // The two pairs of lexicons tag differently, so a stale answer shows.
    EXPECT_NE(seen[0], seen[1]);
}

// Every word the model's memo holds is found there again, whatever its
// length and whether it has one spelling or several (a capitalised word
// with its lower-case variant): a second stage over the same text adds no
// entry.
TEST_F(RepeatedWords, TheModelsWordMemoFindsEveryWordItHolds) {
    r.put_hmm(noun_verb_model());
    velnor::platform_implementation& platform = velnor::implementation_of(r.platform());
    auto memo_size = [&] {
        velnor::pooled_lexicon lexicon(platform,
                                       platform.get_adv_lexicon(r.configuration().tagger_lexicon(), "english",
                                                                nullptr, false));
        velnor::pooled_lexicon guesser(platform,
                                       platform.get_adv_lexicon(r.configuration().tagger_guesser(), "english",
                                                                nullptr, false));
        velnor::pooled_activation activation(platform, r.configuration().hmm(), "english", nullptr);
        const unsigned long n = activation.get()->word_memo(*lexicon.get(), *guesser.get()).size();
        activation.release();
        guesser.release();
        lexicon.release();
        return n;
    };
    // Enough words, once, for the memo to place its entries anew in more
    // slots: they are found at the places their whole keys hash to.
    std::string many = "Then";
    for (unsigned long i = 0; i < 700; ++i) {
        std::string word = " w";
        for (unsigned long n = i; n; n /= 26)
            word += static_cast<char>('a' + n % 26);
        many += word;
    }
    const std::string texts[] = {
        "Runs runs blah zorp RUNS runs. Blah runs went.",
        "A b cd efg hijk lmnop Qrstuv wxyzabc doghouse.",
        "\xC3\xA9t\xC3\xA9 \xC3\x89t\xC3\xA9 na\xC3\xAFve \xE4\xB8\xAD.",
        many + ".",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        std::vector<strings> tags[2];
        unsigned long sizes[2] = {0, 0};
        for (int stage = 0; stage < 2; ++stage) {
            stage_chain chain(r, text);
            velnor::part_of_speech_tagging tagging(r.configuration(), *chain.analysis, *chain.normalization,
                                                   nullptr, true, false);
            for (const velnor::sentence* s = chain.first_sentence(); s; s = s->next())
                tags[stage].push_back(tag_graph(tagging.first_tag_assignment(s), false));
            sizes[stage] = memo_size();
        }
        EXPECT_GT(sizes[0], 0u);
        EXPECT_EQ(sizes[1], sizes[0]);
        EXPECT_EQ(tags[1], tags[0]);
    }
}

// The answers that tagged stemming keeps with its pooled lexicon from one
// stage to the next: each lookup, the first (from the lexicon) and every
// repeat (from what was kept), must insert what the lexicon's own lookup
// inserts, at the same place, and return the first of it.
TEST_F(RepeatedWords, KeptLookupsAnswerAsTheLexiconItself) {
    velnor::platform_implementation& platform = velnor::implementation_of(r.platform());
    const velnor::lexicon_spec spec(r.configuration().spec_of("tagged_stemmer"));
    velnor::lexicon& l = platform.get_lexicon(spec, "english", nullptr, false);
    velnor::kept_lookups* kept = velnor::kept_lookups::of(l);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(velnor::kept_lookups::of(l), kept);
    const struct {
        const char* word;
        const char* tag;
    } rows[] = {{"runs", "Nn"},     {"runs", "Vb"},  {"went", "Vb"},     {"went", "Nn"}, {"RUNS", "Np"},
                {"doghouse", "Nn"}, {"blah", "Jj"},  {"hashed", "Nn"},   {"zorp", "Nn"}, {"", "Nn"},
                {"runs", ""},       {"walks", "Vb"}, {"walks", "Vb+3s"}, {"w", "Vb"}};
    // Each side inserts between a text before and one after the position.
    auto answer = [&](bool from_kept, const velnor::text& key, velnor::suballocator& arena) {
        velnor::sequence<velnor::text> list(arena);
        const velnor::text before(nullptr, 0);
        list.push_back(before);
        list.push_back(before);
        velnor::sequence<velnor::text>::iterator position = list.begin();
        ++position;
        velnor::sequence<velnor::text>::iterator first =
            from_kept ? kept->lookup(l, key, position, arena) : l.lookup(key, position, arena);
        strings out;
        for (velnor::sequence<velnor::text>::iterator i = list.begin(); i != list.end(); ++i)
            out.push_back((i == first ? "*" : "") + readable(*i));
        if (first == position)
            out.push_back("(none)");
        return out;
    };
    // The answers read in place, as a list.
    auto read = [&](const velnor::text& key) {
        strings out;
        kept->look_up(l, key).each([&](const velnor::text& t) { out.push_back(readable(t)); });
        return out;
    };
    auto looked_up = [&](const velnor::text& key, velnor::suballocator& arena) {
        velnor::sequence<velnor::text> list(arena);
        l.lookup(key, list.end(), arena);
        strings out;
        for (const velnor::text& t : list)
            out.push_back(readable(t));
        return out;
    };
    // The same, asked by word and tag: the key is made only for the lexicon.
    std::vector<velnor::character> made_key;
    auto read_by_word_and_tag = [&](const char* word, const char* tag) {
        strings out;
        kept->look_up(l, text_of(word), text_of(tag), made_key).each([&](const velnor::text& t) {
            out.push_back(readable(t));
        });
        return out;
    };
    velnor::suballocator arena(1024, 2.0f);
    std::vector<velnor::character> key_storage;
    for (int round = 0; round < 3; ++round) {
        for (const auto& row : rows) {
            const velnor::text key = velnor::word_tag_key(key_storage, text_of(row.word), text_of(row.tag));
            SCOPED_TRACE(std::string(row.word) + "[" + row.tag + "] round " + std::to_string(round));
            // Round 1 asks by word and tag first, the others by key first.
            if (round == 1) {
                EXPECT_EQ(read_by_word_and_tag(row.word, row.tag), looked_up(key, arena));
            }
            // Odd rounds read in place first, even ones copy first.
            if (round % 2) {
                EXPECT_EQ(read(key), looked_up(key, arena));
            }
            EXPECT_EQ(answer(true, key, arena), answer(false, key, arena));
            EXPECT_EQ(read(key), looked_up(key, arena));
            EXPECT_EQ(read_by_word_and_tag(row.word, row.tag), looked_up(key, arena));
        }
        // Both ways of asking find the one record of each key.
        EXPECT_EQ(kept->size(), sizeof rows / sizeof rows[0]);
    }
    // Rewriting a kept answer's copy leaves the kept answer as it was.
    const velnor::text key = velnor::word_tag_key(key_storage, text_of("doghouse"), text_of("Nn"));
    velnor::sequence<velnor::text> list(arena);
    kept->lookup(l, key, list.end(), arena);
    ASSERT_FALSE(list.empty());
    const_cast<velnor::character*>(list.front().characters())[0] = velnor::character('X');
    EXPECT_EQ(answer(true, key, arena), answer(false, key, arena));
    platform.release_lexicon(l);
}

TEST_F(RepeatedWords, KeptLookupsStartAfreshWhenFullAndAnswerAsBefore) {
    velnor::platform_implementation& platform = velnor::implementation_of(r.platform());
    const velnor::lexicon_spec spec(r.configuration().spec_of("tagged_stemmer"));
    velnor::lexicon& l = platform.get_lexicon(spec, "english", nullptr, false);
    velnor::kept_lookups* kept = velnor::kept_lookups::of(l);
    velnor::suballocator arena(1024, 2.0f);
    std::vector<velnor::character> key_storage;
    auto stems = [&](const char* word, const char* tag) {
        const velnor::text key = velnor::word_tag_key(key_storage, text_of(word), text_of(tag));
        velnor::sequence<velnor::text> list(arena);
        kept->lookup(l, key, list.end(), arena);
        strings out;
        for (const velnor::text& t : list)
            out.push_back(readable(t));
        return out;
    };
    const strings first = stems("runs", "Nn");
    EXPECT_EQ(first, (strings{"run", "runs"}));
    unsigned long most = 0;
    for (unsigned long i = 0; i < velnor::kept_lookups::entry_limit + 10; ++i) {
        std::string word = "w";
        for (unsigned long n = i; n; n /= 26)
            word += static_cast<char>('a' + n % 26);
        stems(word.c_str(), "Nn");
        most = std::max(most, kept->size());
    }
    EXPECT_LE(most, velnor::kept_lookups::entry_limit);
    EXPECT_LT(kept->size(), velnor::kept_lookups::entry_limit);
    EXPECT_EQ(stems("runs", "Nn"), first);
    EXPECT_EQ(stems("runs", "Nn"), first);
    platform.release_lexicon(l);
}

// Every word not kept yet is asked of the lexicon in a scratch arena that
// starts afresh each time: a word after many others (each with results,
// so each lookup takes memory there) is answered as the first was.
TEST_F(RepeatedWords, KeptLookupsAskManyWordsInTurnAndAnswerAsTheLexicon) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"w" + std::to_string(i) + "[Nn]", "stem" + std::to_string(i)});
    r.put_dictionary("tagged_stemmer", tag_stem_list(rows));
    velnor::platform_implementation& platform = velnor::implementation_of(r.platform());
    const velnor::lexicon_spec spec(r.configuration().spec_of("tagged_stemmer"));
    velnor::lexicon& l = platform.get_lexicon(spec, "english", nullptr, false);
    velnor::kept_lookups* kept = velnor::kept_lookups::of(l);
    std::vector<velnor::character> key_storage;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const velnor::text key =
                velnor::word_tag_key(key_storage, text_of("w" + std::to_string(i)), text_of("Nn"));
            strings answers;
            kept->look_up(l, key).each([&](const velnor::text& t) { answers.push_back(readable(t)); });
            ASSERT_EQ(answers, strings{"stem" + std::to_string(i)}) << i << " round " << round;
        }
    }
    platform.release_lexicon(l);
}

// Stages over other lexicons in turn (another configuration's stemmer,
// another language's, one whose file was replaced since): each gets its own
// lexicon's stems, never those another lexicon answered before it.
TEST_F(RepeatedWords, KeptLookupsServeOnlyTheLexiconThatGaveThem) {
    const velnor::lexicon_spec as_put(r.configuration().spec_of("tagged_stemmer"));
    r.configuration().redirect("tagged_stemmer", velnor::lexicon_spec(velnor::file_spec("test", "other-stems-cd")));
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"runs[Nn]", "other"}, {"went[Vb]", "gone"}}));
    const velnor::lexicon_spec other(r.configuration().spec_of("tagged_stemmer"));
    r.configuration().redirect("tagged_stemmer", as_put);
    r.word_segmentation_defaults("french");
    r.document_analysis_defaults("french");
    r.put_dictionary("tagger_lexicon",
                     analysis_list({{"went", "went[Vb]"}, {"runs", "run[Nn+Pl]"}, {"runs", "run[Vb+3s]"}}),
                     "french");
    r.put_dictionary("tagger_guesser", analysis_list({{"blah", "blah[Jj]"}}), "french");
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"runs[Vb]", "courir"}, {"went[Vb]", "aller"}}), "french");

    const strings english = {"runs Nn{run|runs} Vb{run}", "went Nn{went?} Vb{go}", ". Nn{.?}"};
    const strings english_other = {"runs Nn{other} Vb{runs?}", "went Nn{went?} Vb{gone}", ". Nn{.?}"};
    const strings french = {"runs Nn{runs?} Vb{courir}", "went Vb{aller}", ". Nn{.?}"};
    const strings english_replaced = {"runs Nn{runs?} Vb{ran}", "went Nn{went?} Vb{went?}", ". Nn{.?}"};
    auto stems = [&](const char* language) {
        segment_builder b(r.platform());
        b.text("runs went.").language(language);
        velnor::tagged_stemming stage(r.configuration(), b.get(), false, false, true, true, true,
                                      velnor::character('#'), nullptr);
        return tagged_stem_graph(stage, stage.first_paragraph()->first_sentence());
    };
    const struct {
        const char* language;
        const velnor::lexicon_spec* spec;
        const strings* expected;
    } steps[] = {{"english", &as_put, &english}, {"english", &other, &english_other}, {"french", &as_put, &french},
                 {"english", &as_put, &english}, {"french", &as_put, &french},        {"english", &other, &english_other},
                 {"english", &as_put, &english}};
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.language) + (step.spec == &other ? " other" : "") + " pass " +
                         std::to_string(pass));
            r.configuration().redirect("tagged_stemmer", *step.spec);
            EXPECT_EQ(stems(step.language), *step.expected);
        }
    }
    // The file replaced: its lexicon goes, with what it kept, and the one
    // made anew answers from the new file.
    r.configuration().redirect("tagged_stemmer", as_put);
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"runs[Vb]", "ran"}}));
    EXPECT_EQ(stems("english"), english_replaced);
    EXPECT_EQ(stems("french"), french);
    EXPECT_EQ(stems("english"), english_replaced);
}

// A lexicon made where another was deleted (its own memory, at the same
// address) starts without the other's answers.
TEST_F(RepeatedWords, ALexiconInTheStorageOfADeletedOneKeepsNothingOfIt) {
    const velnor::lexicon_spec as_put(r.configuration().spec_of("tagged_stemmer"));
    r.configuration().redirect("tagged_stemmer", velnor::lexicon_spec(velnor::file_spec("test", "other-stems-cd")));
    r.put_dictionary("tagged_stemmer", tag_stem_list({{"runs[Nn]", "other"}}));
    const velnor::lexicon_spec other(r.configuration().spec_of("tagged_stemmer"));
    alignas(velnor::lexicon) unsigned char storage[sizeof(velnor::lexicon)];
    velnor::suballocator arena(1024, 2.0f);
    std::vector<velnor::character> key_storage;
    const velnor::text key = velnor::word_tag_key(key_storage, text_of("runs"), text_of("Nn"));
    auto kept_stems = [&](velnor::lexicon& l) {
        velnor::sequence<velnor::text> list(arena);
        velnor::kept_lookups::of(l)->lookup(l, key, list.end(), arena);
        strings out;
        for (const velnor::text& t : list)
            out.push_back(readable(t));
        return out;
    };
    const struct {
        const velnor::lexicon_spec* spec;
        strings expected;
    } turns[] = {{&as_put, {"run", "runs"}}, {&other, {"other"}}, {&as_put, {"run", "runs"}}};
    for (const auto& turn : turns) {
        velnor::lexicon* l =
            new (storage) velnor::lexicon(r.platform(), *turn.spec, "english", nullptr, nullptr, false, false);
        EXPECT_EQ(kept_stems(*l), turn.expected);
        EXPECT_EQ(kept_stems(*l), turn.expected);
        l->~lexicon();
    }
}

}  // namespace
