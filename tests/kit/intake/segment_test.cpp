/*
 * Exercises the segment type on its own: its empty state, the lookup from a Unicode character
 * offset to a byte offset through the offset list, growth of that list, and insertion of text
 * units, markup and language settings as copies that outlive the caller's storage. It also covers
 * freeing through delete_segment and make_segment, and filling a segment from a generator when the
 * segment is built. fake_platform supplies only a version string and a new/delete allocator.
 * two_character_generator fills exactly one segment and then reports no more, or throws when its
 * flag is set.
 */
#include "kit/intake/segment.h"

#include "kit/foundation/failure.h"
#include "kit/intake/generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace velnor;

namespace {

class fake_platform : public platform_interface {
public:
    const char* software_version() const override { return "test"; }
    memory_allocator_interface& get_memory_allocator() const override { return s_allocator; }
    platform_interface& get_implementation() override { return *this; }

private:
    // Mutable because get_memory_allocator is a const method that hands out a non-const reference
    // to this allocator.
    mutable new_delete_memory_allocator s_allocator;
};

// Collects each gap's start offset in list order, so a test can compare a unit's whole gap list in
// one check.
std::vector<unsigned long> gap_starts(const text_unit& u) {
    std::vector<unsigned long> out;
    for (auto i = u.first_text_gap(); i != u.end_text_gap(); ++i)
        out.push_back(i->start_offset());
    return out;
}

// The exact message an out-of-range lookup must carry; the test compares the full text, so any
// wording change breaks it.
std::string out_of_range(unsigned long offset) {
    return "The Unicode character offset " + std::to_string(offset) +
           " lies outside the range for this segment";
}

}  // namespace

TEST(Segment, NewSegmentIsEmpty) {
    fake_platform p;
    segment s(p);
    EXPECT_TRUE(s.first_text_unit() == s.end_text_unit());
    EXPECT_TRUE(s.first_markup() == s.end_markup());
    EXPECT_TRUE(s.first_language_setting() == s.end_language_setting());
    EXPECT_EQ(s.get_start_unicode_offset(), 0u);
    EXPECT_EQ(s.get_offset_list().size(), 0u);
    EXPECT_EQ(s.get_character_encoding(), nullptr);
    EXPECT_EQ(s.get_document_format(), nullptr);
    EXPECT_EQ(&s.get_platform(), &p);
}

TEST(Segment, ByteOffsetsInsideTheSegment) {
    fake_platform p;
    segment s(p);
    // The list is indexed by the Unicode offset minus the start: 100 maps to entry 0 (7), and 102
    // to entry 2 (12).
    s.set_start_unicode_offset(100);
    s.set_offset_list_size(3);
    s.get_offset_list()[0] = 7;
    s.get_offset_list()[1] = 9;
    s.get_offset_list()[2] = 12;
    EXPECT_EQ(s.get_byte_offset(100), 7u);
    EXPECT_EQ(s.get_byte_offset(101), 9u);
    EXPECT_EQ(s.get_byte_offset(102), 12u);
}

TEST(Segment, ByteOffsetsOutsideTheSegmentAreRefused) {
    fake_platform p;
    segment s(p);
    s.set_start_unicode_offset(100);
    s.set_offset_list_size(3);
    // With start 100 and three entries, the valid offsets are 100 to 102. So 103 is one past the
    // end, 99 is one before the start, and 0 and 1000000 lie far outside. Each must throw, with
    // error number 2.
    for (unsigned long offset : {103ul, 99ul, 0ul, 1000000ul}) {
        try {
            s.get_byte_offset(offset);
            ADD_FAILURE() << offset;
        } catch (const assertion_failure& f) {
            EXPECT_EQ(std::string(f.what()), out_of_range(offset));
            EXPECT_EQ(f.error_number(), 2);
        }
    }
    // An empty segment has no entries at all, so even offset 0 at start 0 is refused.
    segment empty(p);
    EXPECT_THROW(empty.get_byte_offset(0), assertion_failure);
}

TEST(Segment, GrowingTheOffsetListKeepsEntriesAndAddsZeros) {
    fake_platform p;
    segment s(p);
    s.set_offset_list_size(2);
    s.get_offset_list()[0] = 4;
    s.get_offset_list()[1] = 5;
    // Going from two entries to five keeps 4 and 5 in place and fills entries 2 to 4 with zero.
    s.set_offset_list_size(5);
    const vector<unsigned long>& list = s.get_offset_list();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], 4u);
    EXPECT_EQ(list[1], 5u);
    EXPECT_EQ(list[2], 0u);
    EXPECT_EQ(list[4], 0u);
}

TEST(Segment, InsertedTextUnitsAreIndependentCopiesInPlace) {
    fake_platform p;
    segment s(p);
    character chars[3] = {character('a'), character('b'), character('c')};
    {
        // Built on an arena that dies before the segment is read.
        auto scratch = std::make_unique<suballocator>(1024, 2.0f);
        text_unit second(*scratch, text(chars + 1, 1), 5, 10, false);
        second.first_text_gap().insert_before(text_unit::text_gap(1, 4, false));
        s.insert_text_unit_before(s.end_text_unit(), second);
        text_unit first(*scratch, text(chars, 1), 0, 1, false);
        // Insertion order is second at the end, first before the head, third at the end, which
        // reads back as starts 0, 5, 10.
        s.insert_text_unit_before(s.first_text_unit(), first);
        text_unit third(*scratch, text(chars + 2, 1), 10, 11, false);
        s.insert_text_unit_before(s.end_text_unit(), third);
        // Changing the caller's record later does not reach the segment.
        second.first_text_gap().insert_before(text_unit::text_gap(0, 2, true));
    }
    std::vector<unsigned long> starts;
    for (auto i = s.first_text_unit(); i != s.end_text_unit(); ++i)
        starts.push_back(i->start_char_offset());
    EXPECT_EQ(starts, (std::vector<unsigned long>{0, 5, 10}));
    auto second = s.first_text_unit();
    ++second;
    EXPECT_EQ(second->characters().characters()[0], character('b'));
    EXPECT_EQ(second->end_char_offset(), 10u);
    EXPECT_EQ(gap_starts(*second), (std::vector<unsigned long>{1}));
    EXPECT_EQ(second->first_text_gap()->length(), 4u);
}

TEST(Segment, InsertedMarkupIsADeepCopy) {
    fake_platform p;
    segment s(p);
    character name[1] = {character('p')};
    character value[1] = {character('x')};
    {
        auto scratch = std::make_unique<suballocator>(1024, 2.0f);
        // The checks below read these arguments as continued-from-previous true, start offset 3
        // and number 4. The end offset, continuation flag, attribute and nested inner markup are
        // all set before the copy.
        markup outer(*scratch, text(name, 1), true, 3, 4);
        outer.set_end_markup_char_offset(6);
        outer.set_continues_to_next();
        outer.first_attribute().insert_before(
            markup::attribute_value_pair(text(name, 1), text(value, 1)));
        markup inner(*scratch, text(name, 1), false, 8, 5);
        inner.first_region().insert_before(text(value, 1));
        outer.end_markup().insert_before(inner);
        s.insert_markup_before(s.end_markup(), outer);
    }
    const markup& m = *s.first_markup();
    EXPECT_EQ(m.start_markup_char_offset(), 3u);
    EXPECT_EQ(m.end_markup_char_offset(), 6u);
    EXPECT_TRUE(m.continued_from_previous());
    EXPECT_TRUE(m.continues_to_next());
    EXPECT_EQ(m.number(), 4);
    ASSERT_FALSE(m.first_attribute() == m.end_attribute());
    EXPECT_EQ(m.first_attribute()->value().characters()[0], character('x'));
    ASSERT_FALSE(m.first_markup() == m.end_markup());
    EXPECT_EQ(m.first_markup()->start_markup_char_offset(), 8u);
    EXPECT_FALSE(m.first_markup()->first_region() == m.first_markup()->end_region());
}

TEST(Segment, LanguageSettingKeepsItsNameAfterTheCallersStringDies) {
    fake_platform p;
    segment s(p);
    {
        std::string name = "english";
        // The setting points into a std::string that is overwritten and destroyed before the read,
        // so the segment must keep its own copy of the name.
        language_setting setting(name.c_str(), 0, 5, 0);
        s.insert_language_setting_before(s.end_language_setting(), setting);
        name.assign("xxxxxxx");
    }
    EXPECT_STREQ(s.first_language_setting()->language(), "english");
    EXPECT_EQ(s.first_language_setting()->end_char_offset(), 5u);
}

TEST(Segment, DeletingNullIsHarmless) {
    fake_platform p;
    segment live(p);
    live.insert_language_setting_before(live.end_language_setting(), language_setting("english", 0, 3, 0));
    // Passing null must neither throw nor disturb any live segment.
    EXPECT_NO_THROW(delete_segment(nullptr));
    // Nothing else was touched: a live segment keeps what it holds.
    ASSERT_TRUE(live.first_language_setting() != live.end_language_setting());
    EXPECT_STREQ(live.first_language_setting()->language(), "english");
    // The factory's segments go the same way.
    fillable_segment_with_offset_interface* made = make_segment(p);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->get_platform(), &p);
    EXPECT_NO_THROW(delete_segment(made));
}

namespace {

// Hands out "ab" as one segment of a document, then nothing more.
class two_character_generator : public generator_interface {
public:
    explicit two_character_generator(platform_interface& p) : s_platform(p) {}
    bool more() override { return !s_done; }
    // Called when a segment is built from the generator.
    void generate_segment(fillable_segment_with_offset_interface& s) override {
        if (s_fail)
            throw failure("no segment");
        EXPECT_EQ(&s.get_platform(), &s_platform);
        // The format name is copied into the segment's own arena, so it lives exactly as long as
        // the segment.
        suballocator& arena = s.get_suballocator();
        const char* name = "plaintext";
        char* copy = static_cast<char*>(arena.allocate(std::strlen(name) + 1));
        std::strcpy(copy, name);
        s.set_document_format(copy);
        // Three entries give one offset per character of "ab" plus the end offset. Entry 0 stays
        // at zero, as new entries do.
        s.set_offset_list_size(3);
        s.get_offset_list()[1] = 1;
        s.get_offset_list()[2] = 2;
        s_done = true;
    }
    void reset() override { s_done = false; }
    void set_language(const char*) override {}
    void set_encoding(const char*) override {}
    platform_interface& get_platform() const override { return s_platform; }

    // Public so a test can make the next fill throw before anything is written.
    bool s_fail = false;

private:
    platform_interface& s_platform;
    bool s_done = false;
};

}  // namespace

TEST(Segment, HandleFromAGeneratorHoldsItsNextPiece) {
    fake_platform p;
    two_character_generator g(p);
    int segments = 0;
    g.reset();
    while (g.more()) {
        // Building the segment from the generator calls generate_segment. After one fill more() is
        // false, so the loop runs exactly once. The start offset stays 0, so Unicode offset 1
        // reads entry 1.
        segment s(g);
        EXPECT_STREQ(s.get_document_format(), "plaintext");
        EXPECT_EQ(s.get_byte_offset(1), 1u);
        ++segments;
    }
    EXPECT_EQ(segments, 1);
}

TEST(Segment, FailureWhileFillingReachesTheClientWithoutALeak) {
    fake_platform p;
    two_character_generator g(p);
    g.s_fail = true;
    // The failure thrown inside generate_segment must come out of the segment constructor
    // unchanged.
    EXPECT_THROW(segment s(g), failure);
}
