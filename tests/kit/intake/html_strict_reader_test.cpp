#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "tests/support/intake/strict_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velnor;
using velnor_test::read_gap;
using velnor_test::read_markup;
using velnor_test::read_segment;
using velnor_test::read_strict;

namespace {

// The message of the syntax failure that reading `document` strictly gives,
// or "" when it reads.
[[maybe_unused]] std::string strict_failure(const std::string& document, unsigned long* line = nullptr) {
    try {
        read_strict(document);
    } catch (const html_wrong_syntax& f) {
        if (line)
            *line = f.position();
        return f.what();
    }
    return "";
}

}  // namespace

TEST(HtmlStrictReader, ParagraphGivesOneUnitOneRecordOneLanguage) {
    std::vector<read_segment> segments = read_strict("<p>x</p>");
    ASSERT_EQ(1u, segments.size());
    const read_segment& s = segments[0];

    ASSERT_EQ(1u, s.units.size());
    EXPECT_EQ("x", s.units[0].text);
    EXPECT_EQ(3u, s.units[0].start);
    EXPECT_EQ(8u, s.units[0].end);
    EXPECT_EQ(std::vector<read_gap>({{1, 4, false}}), s.units[0].gaps);

    ASSERT_EQ(1u, s.markup.size());
    const read_markup& p = s.markup[0];
    EXPECT_EQ("p", p.name);
    EXPECT_EQ(0u, p.start_markup);
    EXPECT_EQ(3u, p.end_markup);
    EXPECT_EQ(3u, p.start_region);
    EXPECT_EQ(4u, p.end_region);
    EXPECT_EQ(std::vector<std::string>({"x"}), p.regions);
    EXPECT_TRUE(p.attributes.empty());
    EXPECT_FALSE(p.continued_from_previous);
    EXPECT_FALSE(p.continues_to_next);
    EXPECT_EQ(0, p.number);

    ASSERT_EQ(1u, s.languages.size());
    EXPECT_EQ("english", s.languages[0].language);
    EXPECT_EQ(0u, s.languages[0].start);
    EXPECT_EQ(8u, s.languages[0].end);
    EXPECT_EQ(0, s.languages[0].number);

    EXPECT_EQ("html", s.format);
    EXPECT_EQ("cp_1252", s.encoding);
    EXPECT_EQ(0u, s.start_offset);
    EXPECT_EQ(std::vector<unsigned long>({0, 1, 2, 3, 4, 5, 6, 7, 8}), s.offsets);
}
