/*
 * Tests strict HTML reading through read_strict: the units, gaps, markup records, language ranges
 * and byte offsets a document yields, and the exact html_wrong_syntax message and line for
 * malformed input. strict_failure turns a failing read into its message and line.
 * expect_same_markup compares record trees recursively, so that readings with different block
 * sizes can be checked against one reading of the whole document.
 */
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
std::string strict_failure(const std::string& document, unsigned long* line = nullptr) {
    // Only html_wrong_syntax is caught; any other exception leaves the helper and fails the
    // calling test. The failure's position, a line number here, goes to line when one is given.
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
    // The unit runs from x at 3 to 8 because the trailing </p> gap counts into it: {1, 4, false}
    // skips four characters after the unit's first character.
    EXPECT_EQ(3u, s.units[0].start);
    EXPECT_EQ(8u, s.units[0].end);
    EXPECT_EQ(std::vector<read_gap>({{1, 4, false}}), s.units[0].gaps);

    ASSERT_EQ(1u, s.markup.size());
    const read_markup& p = s.markup[0];
    EXPECT_EQ("p", p.name);
    EXPECT_EQ(0u, p.start_markup);
    EXPECT_EQ(3u, p.end_markup);
    // The region is the text between p's tags, from 3 to 4, where </p> starts.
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
    // Positions count characters; in cp_1252 each is one byte, so offsets is simply 0 to 8.
    EXPECT_EQ(std::vector<unsigned long>({0, 1, 2, 3, 4, 5, 6, 7, 8}), s.offsets);
}

TEST(HtmlStrictReader, StartTagsEndUnitsAndEndTagsAreGaps) {
    // x's unit ends at <b>, since start tags end units, while </b> and </a> become gaps inside
    // "yz", so that unit runs from 7 to 17.
    std::vector<read_segment> segments = read_strict("<a>x<b>y</b>z</a>");
    ASSERT_EQ(1u, segments.size());
    const read_segment& s = segments[0];
    ASSERT_EQ(2u, s.units.size());
    EXPECT_EQ("x", s.units[0].text);
    EXPECT_EQ(3u, s.units[0].start);
    EXPECT_EQ(4u, s.units[0].end);
    EXPECT_TRUE(s.units[0].gaps.empty());
    EXPECT_EQ("yz", s.units[1].text);
    EXPECT_EQ(7u, s.units[1].start);
    EXPECT_EQ(17u, s.units[1].end);
    EXPECT_EQ(std::vector<read_gap>({{1, 4, false}, {2, 4, false}}), s.units[1].gaps);

    ASSERT_EQ(1u, s.markup.size());
    const read_markup& a = s.markup[0];
    EXPECT_EQ("a", a.name);
    EXPECT_EQ(std::vector<std::string>({"x", "yz"}), a.regions);
    // </a> starts at 13, which ends a's region.
    EXPECT_EQ(13u, a.end_region);
    ASSERT_EQ(1u, a.nested.size());
    const read_markup& b = a.nested[0];
    EXPECT_EQ("b", b.name);
    EXPECT_EQ(std::vector<std::string>({"y"}), b.regions);
    EXPECT_EQ(4u, b.start_markup);
    EXPECT_EQ(7u, b.end_markup);
    EXPECT_EQ(8u, b.end_region);
    EXPECT_EQ(0, a.number);
    EXPECT_EQ(1, b.number);
}

// Each malformed input fails with a message naming its line, and the failure's position is that
// same line.
TEST(HtmlStrictReader, SyntaxErrorsNameTheirLine) {
    const std::string prefix = "Processing in strict mode -- ";
    struct {
        const char* document;
        const char* message;
        unsigned long line;
    } cases[] = {
        {"a < b", "'<' is a tag delimeter, tag name cannot start with ' ' at line 1.", 1},
        {"a <> b", "'<' is a tag delimeter, tag name cannot start with '>' at line 1.", 1},
        {"a\n<<b>", "'<' is a tag delimeter, tag name cannot start with '<' at line 2.", 2},
        {"x<", "Tag not ended properly at line 1.", 1},
        {"<a>x", "EOF detected, but some tags are still open at line 1.", 1},
        {"<a>x\n</a", "Tag not ended properly at line 2.", 2},
        {"<!-- x", "Tag not ended properly at line 1.", 1},
        {"<a>x</b>", "\"b\" missing matching start tag at line:: 1.", 1},
        {"<a><b>\n</a>", "\"b\" missing end tag in the block at line 2.", 2},
        {"<a href=x>y</a>", "Unquoted attribute value \"x\" at line 1.", 1},
        {"<a href=\"x>y</a>", "Unbalanced quote for attribue value \"x\" at line 1.", 1},
        {"<a href>y</a>", "Attribute \"href\" does not have a value assigned at line 1.", 1},
        {"<a\nhref=''>y</a>", "Attribute \"href\" does not have a value assigned at line 2.", 2},
        {"<a t='&amp x'>y</a>", "Reference missing ';' as delimiter at line 1.", 1},
        {"<a>&amp x</a>", "EOF detected, reference missing ';' as delimiter at line 1.", 1},
        {"x &amp", "EOF detected, reference missing ';' as delimiter at line 1.", 1},
        {"<?xml version=\"1.0\" encoding=\"utf-8\">",
         "The tag \"?xml\" needs to be ended with \"?>\" at line 1.", 1},
        {"\r\n\r\n\n\r<a>", "EOF detected, but some tags are still open at line 5.", 5},
    };
    for (const auto& c : cases) {
        unsigned long line = 0;
        EXPECT_EQ(prefix + c.message, strict_failure(c.document, &line)) << c.document;
        EXPECT_EQ(c.line, line) << c.document;
    }
}

// read_strict's fourth argument names the file, which then leads the failure message.
TEST(HtmlStrictReader, FileNameLeadsTheMessage) {
    try {
        read_strict("<a>", "english", 4096, "analysis-markup-config");
        FAIL();
    } catch (const html_wrong_syntax& f) {
        EXPECT_STREQ("Processing file, analysis-markup-config, in strict mode -- "
                     "EOF detected, but some tags are still open at line 1.",
                     f.what());
    }
}

// Comments and declarations become records named "!" whose one attribute name is the text between
// "<!" and the closing '>', with an empty value and no regions; the cases show that "<!--- a > b
// -->" closes at its first '>'.
TEST(HtmlStrictReader, CommentsAndDeclarationsAreElementsNamedBang) {
    struct {
        const char* document;
        const char* attribute;
        const char* text;
    } cases[] = {
        {"<!-- a > b -->x", "-- a > b --", "x"},
        {"<!-- a -- >x", "-- a -- ", "x"},
        {"<!DOCTYPE x>y", "DOCTYPE x", "y"},
        {"<!--- a > b -->", "--- a ", " b -->"},
        {"<!-->z", "--", "z"},
    };
    for (const auto& c : cases) {
        std::vector<read_segment> segments = read_strict(c.document);
        ASSERT_EQ(1u, segments.size()) << c.document;
        const read_segment& s = segments[0];
        ASSERT_EQ(1u, s.markup.size()) << c.document;
        EXPECT_EQ("!", s.markup[0].name);
        ASSERT_EQ(1u, s.markup[0].attributes.size()) << c.document;
        EXPECT_EQ(c.attribute, s.markup[0].attributes[0].first) << c.document;
        EXPECT_EQ("", s.markup[0].attributes[0].second);
        EXPECT_TRUE(s.markup[0].regions.empty());
        ASSERT_EQ(1u, s.units.size()) << c.document;
        EXPECT_EQ(c.text, s.units[0].text) << c.document;
        // A comment has no end tag: it is a gap in the text around it.
        EXPECT_EQ(0u, s.units[0].start);
        ASSERT_EQ(1u, s.units[0].gaps.size());
        // The gap sits at position 0, before the unit's first character.
        EXPECT_EQ(0u, s.units[0].gaps[0].position);
    }
}

// References in attribute values are decoded, so 'A&lt;B' reads as A<B, and the declaration
// becomes a record named ?xml.
TEST(HtmlStrictReader, NamesAttributesAndReferences) {
    std::vector<read_segment> segments = read_strict(
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
        "<Config Name='A&lt;B' xml:lang=\"fr\">\n"
        "  <Item Value=\"1\"/>t&amp;u<Br/>\n"
        "</CONFIG>");
    ASSERT_EQ(1u, segments.size());
    const read_segment& s = segments[0];
    ASSERT_EQ(2u, s.markup.size());
    const read_markup& declaration = s.markup[0];
    EXPECT_EQ("?xml", declaration.name);
    ASSERT_EQ(2u, declaration.attributes.size());
    EXPECT_EQ("version", declaration.attributes[0].first);
    EXPECT_EQ("1.0", declaration.attributes[0].second);
    EXPECT_EQ("encoding", declaration.attributes[1].first);
    EXPECT_EQ("iso-8859-1", declaration.attributes[1].second);

    // Element names are lowered, attribute names kept as written.
    const read_markup& config = s.markup[1];
    EXPECT_EQ("config", config.name);
    ASSERT_EQ(2u, config.attributes.size());
    EXPECT_EQ("Name", config.attributes[0].first);
    EXPECT_EQ("A<B", config.attributes[0].second);
    EXPECT_EQ("xml:lang", config.attributes[1].first);
    ASSERT_EQ(2u, config.nested.size());
    EXPECT_EQ("item", config.nested[0].name);
    EXPECT_EQ("Value", config.nested[0].attributes[0].first);
    EXPECT_EQ("br", config.nested[1].name);
    // Empty elements end at their own tag.
    EXPECT_EQ(config.nested[0].end_markup, config.nested[0].end_region);

    EXPECT_EQ("cp_1252", s.encoding);  // the name the language map gives
    ASSERT_EQ(2u, s.units.size());
    EXPECT_EQ("\n", s.units[0].text);
    // &amp; leaves one & in the text; the gaps cover <Item Value="1"/> (17 characters), the
    // remaining amp; (4, flagged true), <Br/> (5) and </CONFIG> (9).
    EXPECT_EQ("\n  t&u\n", s.units[1].text);
    // The item tag before "t", the rest of the reference after "&", the br
    // tag after "u", the end tag at the end.
    EXPECT_EQ(std::vector<read_gap>({{3, 17, false}, {5, 4, true}, {6, 5, false}, {7, 9, false}}),
              s.units[1].gaps);
    // The document language: xml:lang counts only once a default language
    // is set.
    ASSERT_EQ(1u, s.languages.size());
    EXPECT_EQ("english", s.languages[0].language);
}

namespace {

// Compares every field but the continuation flags, recursing through nested records; sizes are
// asserted first so nested indexing stays in range.
void expect_same_markup(const read_markup& a, const read_markup& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.attributes, b.attributes);
    EXPECT_EQ(a.regions, b.regions);
    EXPECT_EQ(a.start_markup, b.start_markup);
    EXPECT_EQ(a.end_markup, b.end_markup);
    EXPECT_EQ(a.start_region, b.start_region);
    EXPECT_EQ(a.end_region, b.end_region);
    EXPECT_EQ(a.number, b.number);
    ASSERT_EQ(a.nested.size(), b.nested.size());
    for (std::size_t i = 0; i < a.nested.size(); ++i)
        expect_same_markup(a.nested[i], b.nested[i]);
}

}  // namespace

// Reading in blocks as small as one byte must give the same offsets, units and records as one
// 65536-byte block, even where a block boundary splits a character.
TEST(HtmlStrictReader, BlockSizeChangesNothing) {
    // A configuration-like file longer than the first bytes looked at for
    // its encoding, with a few characters of two and three bytes.
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n";
    for (int i = 0; i < 300; ++i)
        document += "  <entry key=\"k" + std::to_string(i) + "\" value='v&amp;\xC3\x9F'>t\xE2\x82\xAC" +
                    std::to_string(i) + "<!-- c --></entry>\r\n";
    document += "</config>\r\n";
    ASSERT_GT(document.size(), 8192u);

    const std::vector<read_segment> whole = read_strict(document, "english", 65536);
    ASSERT_EQ(1u, whole.size());
    EXPECT_EQ(document.size(), whole[0].offsets.back());
    // One record for the ?xml declaration and one for config, whose 300 entries are nested in it.
    ASSERT_EQ(1u + 1u, whole[0].markup.size());
    EXPECT_EQ(300u, whole[0].markup[1].nested.size());
    // 'v&amp;ß' decodes to v, & and the two-byte ß.
    EXPECT_EQ("v&\xC3\x9F", whole[0].markup[1].nested[299].attributes[1].second);

    // Sizes 2, 3, 5 and 7 split the two- and three-byte characters at different points across the
    // document.
    for (unsigned long block : {1ul, 2ul, 3ul, 5ul, 7ul, 4096ul}) {
        const std::vector<read_segment> pieces = read_strict(document, "english", block);
        ASSERT_EQ(1u, pieces.size()) << block;
        EXPECT_EQ(whole[0].offsets, pieces[0].offsets) << block;
        ASSERT_EQ(whole[0].units.size(), pieces[0].units.size()) << block;
        for (std::size_t i = 0; i < whole[0].units.size(); ++i) {
            EXPECT_EQ(whole[0].units[i].text, pieces[0].units[i].text);
            EXPECT_EQ(whole[0].units[i].start, pieces[0].units[i].start);
            EXPECT_EQ(whole[0].units[i].gaps, pieces[0].units[i].gaps);
        }
        ASSERT_EQ(whole[0].markup.size(), pieces[0].markup.size());
        for (std::size_t i = 0; i < whole[0].markup.size(); ++i)
            expect_same_markup(whole[0].markup[i], pieces[0].markup[i]);
    }
}

// Empty input yields no segments at all, while text without tags is one unit with no gaps and no
// records.
TEST(HtmlStrictReader, DocumentsWithoutMarkup) {
    EXPECT_TRUE(read_strict("").empty());
    std::vector<read_segment> segments = read_strict(" plain\ttext ");
    ASSERT_EQ(1u, segments.size());
    ASSERT_EQ(1u, segments[0].units.size());
    EXPECT_EQ(" plain\ttext ", segments[0].units[0].text);
    EXPECT_TRUE(segments[0].units[0].gaps.empty());
    EXPECT_TRUE(segments[0].markup.empty());
}
