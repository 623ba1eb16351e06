// Arc tables of wide states: find_arc answers from a table where the index
// made one, and must answer exactly as the walk over the explicit arcs
// (walk_to_arc) does, for every code, on machines with and without dense
// tables and shared arc lists.
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace {

using lexicon_test::load_index;
using lexicon_test::transduce;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

const std::string header = R"(
    set NID 36
    set EPS 40
    set LIMIT 44
    set ESC 44
    set TABLE 48
    special EOS *TAGSEP*
    alphabet abcdefghijklmnopqrstuvwxyz
)";

// Two-letter words from every first letter (a first state of 26 arcs) and
// ten second letters each (states of ten arcs); every third word is written
// as another word (a NID arc first in its state), every fifth is also
// followed by an 's'.
std::string two_letter_words() {
    std::string d;
    for (char f = 'a'; f <= 'z'; ++f)
        for (int k = 0; k < 10; ++k) {
            const char s = static_cast<char>('a' + (f - 'a' + 3 * k) % 26);
            const std::string out = (k % 3 == 2) ? std::string(":") + static_cast<char>('a' + (s - 'a' + 1) % 26) : "";
            d += std::string("path ") + f + " " + s + out + " EOS:0\n";
            if (k % 5 == 0)
                d += std::string("path ") + f + " " + s + " s EOS:0\n";
        }
    return d;
}

// What an arc search gives: the arc found, "none", or the failure it
// reports (damage that the walk meets, the table leaving it to the walk).
template <class Search>
std::string outcome(Search search) {
    std::uint32_t arc = 0xABCDEF;
    try {
        const bool found = search(arc);
        return found ? std::to_string(arc) : "none, arc " + std::to_string(arc);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// States of four to seven arcs: the first letters a to g, each followed by
// four to seven second letters.
std::string few_letter_words() {
    std::string d;
    for (char f = 'a'; f <= 'g'; ++f)
        for (int k = 0; k < 4 + (f - 'a') % 4; ++k)
            d += std::string("path ") + f + " " + static_cast<char>('a' + (f - 'a' + 2 * k) % 26) + " EOS:0\n";
    return d;
}

struct machine_case {
    const char* name;
    std::string description;
    std::vector<std::pair<std::string, strings>> lookups;  // word, transductions
};

TEST(FsmArcTables, TablesAnswerAsTheWalkForEveryCode) {
    const std::string words = two_letter_words();
    const std::vector<std::pair<std::string, strings>> lookups = {
        {"ad", {"ad"}},   {"ag", {"ah"}},   {"aas", {"aas"}}, {"ap", {"aq"}}, {"aps", {"aps"}},
        {"za", {"za"}},   {"zzs", {"zzs"}}, {"zb", {}},       {"q", {}}};
    const std::vector<machine_case> cases = {
        {"explicit arcs", header + words, lookups},
        {"dense tables", header + "dense 8\n" + words, lookups},
        {"dense tables keeping arcs", header + "dense 8 keep 2\n" + words, lookups},
        {"dense tables by range and offsets", header + "dense 8\ndense-index range+offsets\n" + words, lookups},
        {"shared tails behind jumps", header + "jumps two\n" + words, lookups},
        {"wide pointers, shared tails", header + "layout wide\njumps absolute\n" + words, lookups},
        {"states of four to seven arcs", header + few_letter_words(),
         {{"aa", {"aa"}}, {"ag", {"ag"}}, {"ai", {}}, {"dd", {"dd"}}, {"dp", {"dp"}}, {"dr", {}}, {"h", {}}}},
    };
    for (const machine_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto index = load_index(write_fsm_image(c.description));
        ASSERT_GT(index->arc_table_count(), 0u);
        unsigned long tables = 0;
        for (std::uint32_t p = 0; p < index->fsm_length(); ++p) {
            if (!index->arc_table(p))
                continue;
            ++tables;
            for (unsigned code = 0; code < 256; ++code) {
                const auto ch = static_cast<unsigned char>(code);
                ASSERT_EQ(outcome([&](std::uint32_t& arc) { return index->find_arc(p, ch, arc); }),
                          outcome([&](std::uint32_t& arc) { return index->walk_to_arc(p, ch, arc); }))
                    << "position " << p << " code " << code;
            }
        }
        EXPECT_EQ(tables, index->arc_table_count());
        for (const auto& l : c.lookups)
            EXPECT_EQ(transduce(*index, l.first), l.second) << l.first;
    }
}

// A state of fewer arcs than the tables are made for keeps to the walk.
TEST(FsmArcTables, NarrowStatesHaveNoTable) {
    auto index = load_index(write_fsm_image(header + R"(
        path a b EOS:0
        path b c EOS:0
        path c a EOS:0
    )"));
    EXPECT_EQ(index->arc_table_count(), 0u);
    EXPECT_EQ(transduce(*index, "ab"), strings{"ab"});
}

}  // namespace
