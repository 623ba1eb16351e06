// Grouper lookup: pattern ends, longest first, the bars of each type,
// contexts on both sides, the type tables and their cache.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/lexicon/file_failure.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lexicon_test::as_text;
using lexicon_test::load_index;
using lexicon_test::show;
using lexicon_test::test_allocator;
using lexicon_test::word_chars;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

// Specials below the diacritic limit 64; tags from 72 up. Long is written
// with two fillers and XP with one.
const std::string header = R"(
    set LIMIT 64
    set ESC 64
    set TABLE 68
    special *TAGSEP*=36 *TYPE*=40 *LEFT*=44 *RIGHT*=48 *LEFT-NOT*=52 *RIGHT-NOT*=56 *END*=60
    tag Noun Adj Det Verb NP XP=0x88/1 Long=0x84/2 OTHERSYMBOL
)";

// Groups as "<Type>[start,end)", between two markers of the sequence.
strings groups(velnor::fsm_lexicon& lexicon, const std::string& tags) {
    // The results sequence is seeded with two markers whose start fields are 111 and 999, far past
    // any tag position these inputs reach, so the loop below can drop them by start alone and keep
    // only what the lookup wrote.
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::group_struct> results(arena);
    results.push_back(velnor::group_struct{velnor::text(), 111, 111});
    results.push_back(velnor::group_struct{velnor::text(), 999, 999});
    // position is the second marker; the check at the end expects the lookup to put its groups
    // just in front of it, between the two markers.
    auto position = results.begin();
    ++position;
    auto t = word_chars(tags);
    // The returned iterator is the first group written, or position itself when nothing was found;
    // the check below compares it against both of those cases.
    auto first = lexicon.grouper_lookup(as_text(t), 62, false, position, arena);
    strings out;
    // Each group is printed as its type name followed by its half-open tag range, in the order the
    // groups sit in the sequence, so the expected lists also fix that order.
    for (auto it = results.begin(); it != results.end(); ++it) {
        if (it->start == 111 || it->start == 999)
            continue;
        out.push_back(show(it->type) + "[" + std::to_string(it->start) + "," + std::to_string(it->end) + ")");
    }
    // With one group found, the sequence is marker 111, the group, marker 999, and first must be
    // the group; with none, first must still equal position. Any other value appends "?first", so
    // the case fails with a visible entry.
    if (out.empty() ? first != position : first != ++results.begin())
        out.push_back("?first");
    return out;
}

// One table row: what labels the trace, patterns are writer lines appended to the header, tags is
// the input tag string, and expected lists the groups in sequence order.
struct grouper_case {
    const char* what;
    const char* patterns;
    const char* tags;
    strings expected;
};

// Expected lists run by start, then longest first: "ordered by start, then longest" gives XP over
// [0,2) before NP over [0,1). An empty list means no group at all, as in the failed right context
// that still consumes its end.
const grouper_case cases[] = {
    {"one group over three nouns", "group Noun Noun => NP", "<Noun><Noun><Noun>", {"<NP>[0,2)"}},
    {"a single tag", "group Noun => NP", "<Noun>", {"<NP>[0,1)"}},
    {"no tags", "group Noun => NP", "", {}},
    {"longest first from one start", "group Noun Noun => NP\ngroup Noun Noun Noun Noun => NP",
     "<Noun><Noun><Noun><Noun>", {"<NP>[0,4)"}},
    {"an overlapping group of the type is skipped", "group Adj Noun => NP\ngroup Noun Adj => NP",
     "<Adj><Noun><Adj>", {"<NP>[0,2)"}},
    {"the overlapping pattern alone", "group Adj Noun => NP\ngroup Noun Adj => NP", "<Verb><Noun><Adj>",
     {"<NP>[1,3)"}},
    {"two types over the same tags", "group Noun Noun => XP\ngroup Noun Noun => NP", "<Noun><Noun>",
     {"<NP>[0,2)", "<XP>[0,2)"}},
    {"types overlap freely", "group Adj Noun => NP\ngroup Noun Verb => XP", "<Adj><Noun><Verb>",
     {"<NP>[0,2)", "<XP>[1,3)"}},
    {"ordered by start, then longest", "group Noun => NP\ngroup Noun Verb => XP\ngroup Verb => XP",
     "<Noun><Verb><Noun>", {"<XP>[0,2)", "<NP>[0,1)", "<NP>[2,3)"}},
    {"tags and names with fillers", "group Long Noun => XP\ngroup Long => NP", "<Long><Noun><Long>",
     {"<XP>[0,2)", "<NP>[0,1)", "<NP>[2,3)"}},
    {"groups after several tags with fillers", "group Long Noun => XP\ngroup Noun => NP",
     "<Long><Noun><Long><Long><Noun><Noun>", {"<XP>[0,2)", "<NP>[1,2)", "<XP>[3,5)", "<NP>[4,5)", "<NP>[5,6)"}},
    {"unknown tags are OTHERSYMBOL", "group OTHERSYMBOL Noun => NP", "<Foo><Noun>", {"<NP>[0,2)"}},
    {"a failed right context still takes its end",
     "group Noun Noun Noun => NP *RIGHT* Verb\ngroup Noun Noun => NP", "<Noun><Noun><Noun><Adj>", {}},
    {"the right context holds", "group Noun Noun Noun => NP *RIGHT* Verb\ngroup Noun Noun => NP",
     "<Noun><Noun><Noun><Verb>", {"<NP>[0,3)"}},
    {"right context of two tags", "group Noun => NP *RIGHT* Verb Det", "<Noun><Verb><Det><Noun><Verb>",
     {"<NP>[0,1)"}},
    {"right context at the sentence end", "group Noun => NP *RIGHT* *END*", "<Noun><Noun>", {"<NP>[1,2)"}},
    {"left context: the tag just before", "group Noun => NP *LEFT* Det", "<Det><Noun><Noun>", {"<NP>[1,2)"}},
    {"left context read nearest first", "group Noun => NP *LEFT* Adj Det", "<Det><Adj><Noun><Adj><Noun>",
     {"<NP>[2,3)"}},
    {"left context at the sentence start", "group Noun => NP *LEFT* *END*", "<Noun><Noun>", {"<NP>[0,1)"}},
    {"left-not", "group Noun => NP *LEFT-NOT* Det", "<Det><Noun><Adj><Noun>", {"<NP>[3,4)"}},
    {"right-not", "group Noun => NP *RIGHT-NOT* Verb", "<Noun><Verb><Noun>", {"<NP>[2,3)"}},
    {"alternative contexts", "group Noun => NP *RIGHT* Verb\ngroup Noun => NP *LEFT* Det",
     "<Det><Noun><Adj><Noun><Verb><Adj><Noun><Adj>", {"<NP>[1,2)", "<NP>[3,4)"}},
    {"a chained context needs both", "group Noun => NP *LEFT* Det *RIGHT* Verb",
     "<Det><Noun><Verb><Det><Noun><Adj><Adj><Noun><Verb>", {"<NP>[1,2)"}},
    {"a failed chained context lets the first path go on",
     "group Noun => NP *LEFT* Det *RIGHT* Verb\ngroup Noun => NP *LEFT* Det Adj", "<Adj><Det><Noun><Adj>",
     {"<NP>[2,3)"}},
    {"a chained right context is anchored at the group's end", "group Noun Adj => NP *LEFT* Det *RIGHT* Verb",
     "<Det><Noun><Adj><Verb>", {"<NP>[1,3)"}},
    {"an empty context holds at once", "group Noun => NP *RIGHT*", "<Noun>", {"<NP>[0,1)"}},
    {"an empty negated context never holds", "group Noun => NP *RIGHT-NOT*", "<Noun>", {}},
    {"another symbol in place of a context drops the group", "group Noun => NP {@36}", "<Noun><Noun>", {}},
};

TEST(GrouperLookup, Cases) {
    // Every case runs on four layouts of the same patterns: plain, dense tables with one entry
    // kept, dense tables indexed by range and offsets, and two-byte jumps. All must give identical
    // groups.
    for (const char* layout : {"", "dense 2 keep 1\n", "dense 2\ndense-index range+offsets\n", "jumps two\n"})
        for (const grouper_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " / " + layout);
            auto index = load_index(write_fsm_image(header + layout + c.patterns));
            velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
            EXPECT_EQ(groups(lexicon, c.tags), c.expected);
            // The second call on the same lexicon runs with its type tables already filled, so a
            // stale cache would show as a difference here.
            EXPECT_EQ(groups(lexicon, c.tags), c.expected);  // again, with the cache filled
        }
}

// Patterns name XP before NP, yet NP is index 0. The first lookup only ever meets NP, so the table
// numbers types by first lookup, not by pattern order.
TEST(GrouperLookup, TypeTableKeepsNamesOnceInFirstSeenOrder) {
    auto index = load_index(write_fsm_image(header + R"(
        group Noun Noun => XP
        group Noun Noun => NP
        group Adj => NP
    )"));
    velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
    EXPECT_EQ(groups(lexicon, "<Adj>"), (strings{"<NP>[0,1)"}));
    EXPECT_EQ(groups(lexicon, "<Noun><Noun><Adj>"), (strings{"<NP>[0,2)", "<XP>[0,2)", "<NP>[2,3)"}));
    ASSERT_EQ(lexicon.type_table().size(), 2u);
    EXPECT_EQ(show(lexicon.type_table().name(0)), "<NP>");
    EXPECT_EQ(show(lexicon.type_table().name(1)), "<XP>");

    // A table on its own: add_group hands out indices 0, 1, … and returns the existing index for a
    // name already held. The third call passes a fresh character vector, so names are matched by
    // content.
    velnor::group_type_table table;
    auto a = word_chars("A"), b = word_chars("B");
    EXPECT_EQ(table.add_group(as_text(a)), 0u);
    EXPECT_EQ(table.add_group(as_text(b)), 1u);
    EXPECT_EQ(table.add_group(as_text(word_chars("A"))), 0u);
    // reset_bars must clear both fields of every type's bars back to zero, whatever was stored
    // before.
    table.bars(1) = velnor::group_limits{5, 7};
    table.reset_bars();
    EXPECT_EQ(table.bars(1).furthest_end, 0u);
    EXPECT_EQ(table.bars(1).emitted_end, 0u);

    // Three adds at key 12 leave two entries: the second add of type 1 is dropped, so the first
    // one (location 30, not complete) is kept, and type 0 becomes the second entry.
    velnor::loc_to_type_list_map map;
    EXPECT_EQ(map.get_groups(12).size(), 0u);
    map.add_group(1, 12, 30, 0x2C, false);
    map.add_group(1, 12, 40, 0x30, true);
    map.add_group(0, 12, 0, 0, true);
    ASSERT_EQ(map.get_groups(12).size(), 2u);
    EXPECT_EQ(map.get_groups(12)[0].location, 30u);
    EXPECT_FALSE(map.get_groups(12)[0].complete);
    EXPECT_EQ(map.get_groups(12)[1].type, 0u);
}

// grouper_fsm_lookup is driven directly, with its own type table, location map and a 100-record
// stack, to check its precondition on the first code.
TEST(GrouperLookup, InputMustStartWithTagsep) {
    auto index = load_index(write_fsm_image(header + "group Noun => NP\n"));
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::group_struct> results(arena);
    velnor::group_type_table types;
    velnor::loc_to_type_list_map locations;
    std::vector<velnor::stack_record> stack(100);
    // Two codes: the separator and a terminating zero, so the word holds no tags.
    unsigned char codes[] = {index->tagsep_code(), 0};
    // With no tags to group, the lookup writes nothing and returns the iterator it was given.
    EXPECT_TRUE(index->grouper_fsm_lookup(codes, 2, index->start_state(62), stack.data(), 100, arena, results.end(),
                                          types, locations) == results.end());
    // Putting the end code first breaks the precondition; the exact assertion text is part of the
    // expectation.
    codes[0] = index->end_code();
    try {
        index->grouper_fsm_lookup(codes, 2, index->start_state(62), stack.data(), 100, arena, results.end(), types,
                                  locations);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::internal_assertion_failure& e) {
        EXPECT_STREQ(e.what(), " input string not started with tagsep: assertion failed (bchar == tagsep) in fsmalg");
    }
}

TEST(GrouperLookup, CreateGroupCountsTagsNotFillers) {
    // Code bytes: *TAGSEP* at 0, Long at 1–3 (code plus two fillers), Noun at 4, Long at 5–7,
    // *END* at 8. create_group turns byte offsets into tag counts from the first tag after the
    // separator.
    auto index = load_index(write_fsm_image(header));
    // *TAGSEP*, Long (code and two fillers), Noun, Long, *END*, NUL.
    std::vector<std::uint8_t> codes = lexicon_test::code_string(
        lexicon_test::write_fsm_image(header), {"*TAGSEP*", "Long", "Noun", "Long", "*END*"});
    // Both outputs start at 9 so each check shows they were overwritten.
    std::uint64_t first = 9, last = 9;
    // Offsets 4 to 5 cover only Noun, the second tag, giving [1,2).
    index->create_group(velnor::text(), 4, 5, codes.data(), first, last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 2u);
    // Offsets 1 to 8 cover Long, Noun, Long, giving [0,3).
    index->create_group(velnor::text(), 1, 8, codes.data(), first, last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 3u);
}

// Every byte of the FSM block after the first is set in turn to four values. Loading or lookup
// must either give an answer or raise the file's failure.
TEST(GrouperLookup, DamagedMachinesAreReportedNotOverrun) {
    lexicon_test::fsm_image image =
        write_fsm_image(header + "group Noun Noun => NP *RIGHT* Verb\ngroup Noun => XP *LEFT* Det\n");
    std::size_t fsm = image.at("fsm");
    unsigned long refused = 0, answered = 0;
    // Each byte is tried with the same four values in turn.
    for (std::size_t i = fsm + 1; i < image.bytes.size(); ++i)
        for (std::uint8_t v : {std::uint8_t(0), std::uint8_t(31), std::uint8_t(0x42), std::uint8_t(0xFF)}) {
            SCOPED_TRACE(std::to_string(i - fsm) + " = " + std::to_string(v));
            lexicon_test::fsm_image broken = image;
            broken.put8(i, v);
            std::unique_ptr<velnor::fsmindex> index;
            if (!lexicon_test::answers_or_file_failure([&] { index = load_index(broken); })) {
                ++refused;
                continue;
            }
            velnor::fsm_lexicon lexicon(test_allocator(), *index, 1024, 1024, 100);
            strings got;
            if (lexicon_test::answers_or_file_failure([&] { got = groups(lexicon, "<Det><Noun><Noun><Verb>"); }))
                ++answered;
            else
                ++refused;
        }
    // Both outcomes must happen at least once: some damage is caught and some leaves a usable
    // machine.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(answered, 0u);
}

}  // namespace
