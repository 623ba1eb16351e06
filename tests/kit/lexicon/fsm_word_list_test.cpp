// Lookups agree with the word list an index was written from: every word
// gives its own results and nothing else, and no other string gives any,
// in every layout the writer knows (dense tables with and without their
// range byte or offset index, shared tails reached by each kind of jump).
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using lexicon_test::load_index;
using lexicon_test::lookup;
using lexicon_test::transduce;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

const char alphabet[] = "abcdefghijklmnop";
const char* const tag_names[] = {"Noun", "Verb", "Adj", "Past"};

std::string random_word(std::mt19937& rng, std::size_t letters) {
    std::uniform_int_distribution<int> length(1, 6), letter(0, static_cast<int>(letters) - 1);
    std::string w;
    for (int n = length(rng); n > 0; --n)
        w += alphabet[letter(rng)];
    return w;
}

const char* const layouts[] = {
    "",
    "dense 2\n",
    "dense 2\ndense-index range\n",
    "dense 2\ndense-index offsets\n",
    "dense 2\ndense-index range+offsets\n",
    "dense 3 keep 1\n",
    "dense 2\njumps one\n",
    "dense 4\njumps two\nlayout wide\n",
    "dense 2\njumps absolute\norder fillers-first\n",
    // The arcs of dense states end in the 0 of an empty list.
    "dense 2 open\n",
    "dense 3 keep 1 open\ndense-index range\njumps two\n",
};

TEST(FsmWordList, AcceptorAnswersExactlyTheListedWords) {
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        // Few letters make dense states with gaps; more letters make codes
        // beyond the last entry of many tables.
        const std::size_t letters = round % 2 ? 16 : 6;
        std::map<std::string, std::set<std::string>> words;
        for (int i = 0; i < 60; ++i) {
            std::string w = random_word(rng, letters);
            words[w].insert(tag_names[rng() % 4]);
            if (rng() % 3 == 0)
                words[w].insert(tag_names[rng() % 4]);
        }
        std::string lines = "special *TAGSEP* EOS\nalphabet " + std::string(alphabet) + "\ntag Noun Verb Adj Past\n";
        for (const auto& w : words) {
            lines += "word " + w.first + " ->";
            for (const std::string& t : w.second)
                lines += " " + t;
            lines += "\n";
        }
        for (const char* layout : layouts) {
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + " layout " + layout);
            auto index = load_index(write_fsm_image(lines + layout));
            for (const auto& w : words) {
                strings got = lookup(*index, w.first);
                std::sort(got.begin(), got.end());
                strings want;
                for (const std::string& t : w.second)
                    want.push_back("<" + t + ">");
                std::sort(want.begin(), want.end());
                EXPECT_EQ(got, want) << w.first;
            }
            std::mt19937 probe(round);
            for (int i = 0; i < 400; ++i) {
                std::string w = random_word(probe, 16);
                if (!words.count(w)) {
                    EXPECT_EQ(lookup(*index, w), strings{}) << w;
                }
            }
        }
    }
}

TEST(FsmWordList, TransducerAnswersExactlyTheListedStems) {
    const std::string header = R"(
        set NID 36
        set EPS 40
        set LIMIT 44
        set ESC 44
        set TABLE 48
        special EOS *TAGSEP*
        alphabet abcdefghijklmnop
        tag Noun Verb
    )";
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        const std::size_t letters = round % 2 ? 16 : 6;
        std::map<std::string, std::set<std::string>> stems;
        for (int i = 0; i < 50; ++i) {
            std::string w = random_word(rng, letters);
            // The stem drops the word's last letter, or keeps the word.
            stems[w].insert(rng() % 2 && w.size() > 1 ? w.substr(0, w.size() - 1) : w);
        }
        std::string lines = header;
        for (const auto& s : stems)
            for (const std::string& stem : s.second) {
                lines += "path";
                for (std::size_t i = 0; i < s.first.size(); ++i)
                    lines += std::string(" ") + s.first[i] + ":" + (i < stem.size() ? std::string(1, stem[i]) : "0");
                lines += " EOS:0\n";
            }
        for (const char* layout : layouts) {
            if (std::string(layout).find("offsets") != std::string::npos)
                continue;  // output tables are walked entry by entry
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + " layout " + layout);
            auto index = load_index(write_fsm_image(lines + layout));
            for (const auto& s : stems) {
                strings got = transduce(*index, s.first);
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, strings(s.second.begin(), s.second.end())) << s.first;
            }
            std::mt19937 probe(round);
            for (int i = 0; i < 400; ++i) {
                std::string w = random_word(probe, 16);
                if (!stems.count(w)) {
                    EXPECT_EQ(transduce(*index, w), strings{}) << w;
                }
            }
        }
    }
}

// Where a state's arcs end in the 0 of an empty list after its TABLELABEL
// arc, the arc search still answers from the table: the acceptor and the
// transducer written from one word list find the same words.
TEST(FsmWordList, AcceptorAndTransducerAgreeWhereArcsEndInAnEmptyList) {
    const strings words = {"ab", "ac", "ad", "ba", "bb", "bd", "cab", "cad", "d"};
    std::string acceptor = "special *TAGSEP* EOS\nalphabet abcd\ntag Noun\n";
    std::string transducer = "set NID 36\nset EPS 40\nset LIMIT 44\nset ESC 44\nset TABLE 48\n"
                             "special EOS *TAGSEP*\nalphabet abcd\ntag Noun\n";
    for (const std::string& w : words) {
        acceptor += "word " + w + " -> Noun\n";
        transducer += "path";
        for (char c : w)
            transducer += std::string(" ") + c;
        transducer += " EOS:0\n";
    }
    strings probes = {""};
    for (std::size_t i = 0; i < probes.size() && probes[i].size() < 3; ++i)
        for (char c : std::string("abcd"))
            probes.push_back(probes[i] + c);
    for (const char* layout : {"dense 2 open\n", "dense 3 keep 1 open\n", "dense 2 open\ndense-index range\n"}) {
        SCOPED_TRACE(layout);
        auto a = load_index(write_fsm_image(acceptor + layout));
        auto t = load_index(write_fsm_image(transducer + layout));
        for (const std::string& w : probes) {
            const bool listed = std::find(words.begin(), words.end(), w) != words.end();
            EXPECT_EQ(lookup(*a, w), listed ? strings{"<Noun>"} : strings{}) << w;
            EXPECT_EQ(transduce(*t, w), listed ? strings{w} : strings{}) << w;
        }
    }
}

// The next siblings noted when an index is loaded are the ones a walk over
// each destination counts, label by label, in every layout.
TEST(FsmWordList, NotedSiblingsAreTheCountedOnes) {
    std::mt19937 rng(5);
    std::string lines = "special *TAGSEP* EOS\nalphabet abcdefghijklmnop\ntag Noun Verb Adj Past\n";
    for (int i = 0; i < 80; ++i)
        lines += "word " + random_word(rng, 16) + " -> " + tag_names[rng() % 4] + "\n";
    lines += "word {U.1.2}ab{U.1.1}c -> Noun\nword {U.1.2}ab{U.1.0}d -> Verb\n";
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        auto index = load_index(write_fsm_image(lines + layout));
        unsigned long checked = 0;
        for (std::uint32_t p = 0; p < index->fsm_length(); ++p) {
            const unsigned char b = index->fsm_byte(p);
            if (!index->is_label(b) || !(b & 2))
                continue;
            std::uint32_t counted;
            try {
                counted = index->counted_sibling(p);
            } catch (const std::exception&) {
                continue;  // not an arc of the machine
            }
            EXPECT_EQ(index->next_sibling(p), counted) << "label at " << p;
            ++checked;
        }
        EXPECT_GT(checked, 50u);
    }
}

// A dense table answers a code only when one of its own entries carries it:
// the shortcuts the index takes for the tables it read give what walking
// each table to its last entry gives.
TEST(FsmWordList, DenseEntriesAnswerOnlyTheirOwnCodes) {
    std::mt19937 rng(9);
    std::string lines = "special *TAGSEP* EOS\nalphabet abcdefghijklmnop\ntag Noun Verb Adj Past\n";
    for (int i = 0; i < 80; ++i)
        lines += "word " + random_word(rng, 6 + i % 10) + " -> " + tag_names[rng() % 4] + "\n";
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        auto index = load_index(write_fsm_image(lines + layout));
        const std::uint32_t stride = index->pointer_width() + 1u;
        unsigned long tables = 0;
        for (std::uint32_t p = 0; p + 1 < index->fsm_length(); ++p) {
            const unsigned char b = index->fsm_byte(p);
            if (!index->is_label(b) || (b & 0xFC) != index->tablelabel_code())
                continue;
            std::uint32_t first;
            try {
                first = index->dense_table(p);
            } catch (const std::exception&) {
                continue;
            }
            if (!index->is_label(index->fsm_byte(first)))
                continue;
            ++tables;
            // The table's own entries: up to the first without bit 1.
            std::set<unsigned> codes;
            for (std::uint32_t e = first;; e += stride) {
                const unsigned char eb = index->fsm_byte(e);
                codes.insert(eb & 0xFC);
                if (!(eb & 2))
                    break;
            }
            for (unsigned ch = 0; ch < 256; ch += 4) {
                std::uint32_t entry = 0;
                bool found = false;
                try {
                    found = index->dense_entry(first, static_cast<unsigned char>(ch), entry);
                } catch (const std::exception&) {
                }
                if (found) {
                    EXPECT_TRUE(codes.count(ch)) << "table at " << first << " code " << ch;
                    EXPECT_EQ(index->fsm_byte(entry) & 0xFC, ch);
                }
            }
        }
        if (std::string(layout).find("dense") != std::string::npos) {
            EXPECT_GT(tables, 0u);
        }
    }
}

}  // namespace
