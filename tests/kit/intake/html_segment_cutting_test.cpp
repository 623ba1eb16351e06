/*
 * Tests how html_generator_implementation turns HTML bytes into segments of text units, markup
 * records and language ranges, in strict and loose reading. listed_rules answers the scanner's
 * markup-rule questions from plain name sets. loose_reader wires a test platform, a byte stream
 * over its own copy of the document and a non-strict generator with those rules and size limits.
 * Each test reads a document to its end, then compares unit texts, record fields and
 * character-to-byte offsets with values counted by hand. expect_consistent checks that the
 * segments tile the input and that every unit character maps back to its bytes.
 */
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/html_scanner.h"
#include "tests/support/intake/document_bytes.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::read_markup;
using velnor_test::read_segment;

namespace {

// Rule lookups go through UTF-8 strings so the sets below can be written as plain literals.
std::string name_of(const text& t) { return velnor_test::utf8(t); }

// Rules written as lists of names, as an HTML configuration gives them.
struct listed_rules : html_markup_rules {
    // Each set holds the element names its matching override answers true for; a name in no set
    // gets false from every one of them.
    std::set<std::string> empty, multimedia, embedded, dropped_region, unrecorded;
    // Maps an element name that cuts segments to its priority; ConfiguredStackRules shows p at 1
    // inside body at 2 leaving one segment, while p2 at 2 inside body at 2 gives two.
    std::map<std::string, unsigned long> segment;
    std::set<std::pair<std::string, std::string> > optional_end;  // (start tag, element)

    bool empty_markup(const text& n) const override { return empty.count(name_of(n)) > 0; }
    bool multimedia_markup(const text& n) const override { return multimedia.count(name_of(n)) > 0; }
    bool embedded_markup(const text& n) const override { return embedded.count(name_of(n)) > 0; }
    bool remove_region(const text& n) const override { return dropped_region.count(name_of(n)) > 0; }
    bool remove_markup(const text& n) const override { return unrecorded.count(name_of(n)) > 0; }
    // The priority is written through the out parameter only when the name is listed; on a miss it
    // is left untouched and false is returned.
    bool segment_markup(const text& n, unsigned long& priority) const override {
        auto found = segment.find(name_of(n));
        if (found == segment.end())
            return false;
        priority = found->second;
        return true;
    }
    // Only exact listed (start, element) pairs count, so {li, li} lets a new li start tag close an
    // open li and nothing else.
    bool optionally_ends(const text& start, const text& element) const override {
        return optional_end.count(std::make_pair(name_of(start), name_of(element))) > 0;
    }
};

// A generator that is not strict, over one document, with optional rules
// and size limits.
struct loose_reader {
    velnor_test::test_platform platform;
    // Declared before stream: members are built in declaration order, so the stream's pointer is
    // taken from this copy after it holds the text, and the copy lives as long as the reader.
    std::string document;
    byte_array_byte_stream stream;
    // Held by pointer so it can be built in the constructor body once the settings are filled; as
    // a later member it is destroyed before the stream it reads.
    std::unique_ptr<html_generator_implementation> generator;

    // The default limit of 131072 is far above any document in these tests, so only segment rules
    // or an explicit smaller limit cut them.
    loose_reader(const std::string& doc, const html_markup_rules* rules, unsigned long max_segment = 131072,
                 unsigned long threshold = 0, bool ignore_lang = true)
        : document(doc), stream(document.data(), document.size()) {
        html_generator_implementation::configured_settings settings;
        settings.language_map = velnor_test::built_in_names(platform);
        // Loose reading keeps malformed markup as text where strict reading throws
        // html_wrong_syntax, as LooseReadingKeepsOddMarkupAsText shows.
        settings.strict = false;
        settings.ignore_lang_attributes = ignore_lang;
        settings.max_segment_size = max_segment;
        settings.boundary_threshold = threshold;
        generator.reset(new html_generator_implementation(platform.get(), stream, 4096, settings));
        generator->scanner().set_markup_rules(rules);
        // A language is set here but no encoding, so every test must call set_encoding or
        // set_default_encoding before reading, or generate_segment fails its encoding assertion.
        generator->set_language("english");
    }
    std::vector<read_segment> read() { return velnor_test::read_all(*generator); }
};

// Encodes one code point as UTF-8 through the library's own text type; 0x20AC, for example, gives
// the three bytes E2 82 AC.
std::string utf8_of(std::uint32_t c) {
    const character ch(c);
    return velnor_test::utf8(text(&ch, 1));
}

// Checks that the segments tile the input and that every character of
// every text unit stands at the input bytes its offset names.
void expect_consistent(const std::string& input, const std::vector<read_segment>& segments,
                       const std::vector<std::vector<std::uint32_t> >& unit_characters) {
    // A segment's offsets hold one byte offset per character position plus one past its last, so
    // offsets.size() - 1 characters belong to it.
    ASSERT_FALSE(segments.empty());
    std::string rebuilt;
    unsigned long next_start = 0;
    std::size_t unit_index = 0;
    for (const read_segment& s : segments) {
        // Segments must follow each other with no gap or overlap in character positions.
        EXPECT_EQ(next_start, s.start_offset);
        ASSERT_FALSE(s.offsets.empty());
        for (std::size_t i = 1; i < s.offsets.size(); ++i)
            ASSERT_LE(s.offsets[i - 1], s.offsets[i]);
        // Appending each segment's byte span rebuilds the whole input only if the spans tile it.
        rebuilt += input.substr(s.offsets.front(), s.offsets.back() - s.offsets.front());
        // The next segment must start at the first character position this one does not cover.
        next_start = s.start_offset + s.offsets.size() - 1;
        for (const auto& u : s.units) {
            ASSERT_LT(unit_index, unit_characters.size());
            const std::vector<std::uint32_t>& chars = unit_characters[unit_index++];
            // removed counts characters skipped by gaps so far, so a unit's character k sits at
            // document position u.start + k + removed.
            unsigned long removed = 0;
            std::size_t gap = 0;
            for (std::size_t k = 0; k < chars.size(); ++k) {
                // A gap at position p is skipped before the unit's character p: unit "yz" of
                // "<a>x<b>y</b>z</a>" starts at 7 with gap {1, 4}, so y is at 7 and z at 7 + 1 + 4
                // = 12.
                while (gap < u.gaps.size() && u.gaps[gap].position <= k)
                    removed += u.gaps[gap++].length;
                // Subtracting start_offset turns the document position into an index into this
                // segment's offsets.
                const unsigned long at = u.start + k + removed - s.start_offset;
                // at + 1 must also lie inside offsets, since a character's bytes run up to the
                // next offset.
                ASSERT_LT(at + 1, s.offsets.size());
                const std::string bytes = input.substr(s.offsets[at], s.offsets[at + 1] - s.offsets[at]);
                // The bytes between two neighbouring offsets must be exactly the UTF-8 of the
                // expected character.
                EXPECT_EQ(utf8_of(chars[k]), bytes) << "unit " << u.text << " character " << k;
            }
        }
    }
    EXPECT_EQ(input, rebuilt);
    // Every expected unit must have been matched, so surplus entries in unit_characters also fail.
    EXPECT_EQ(unit_characters.size(), unit_index);
}

// Flattens the unit texts of all segments in reading order, dropping the segment boundaries.
std::vector<std::string> unit_texts(const std::vector<read_segment>& segments) {
    std::vector<std::string> out;
    for (const read_segment& s : segments)
        for (const auto& u : s.units)
            out.push_back(u.text);
    return out;
}

}  // namespace

// In a UTF-8 document with characters of two and three bytes, offsets must advance by each
// character's byte length.
TEST(HtmlSegmentBuilding, MultiByteDocumentKeepsItsByteOffsets) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<d k=\"\xC3\xBC\">a\xC3\x9F<e>\xE2\x82\xAC</e>\xE4\xB8\xAD</d>";
    std::vector<read_segment> segments = velnor_test::read_strict(document);
    ASSERT_EQ(1u, segments.size());
    // The encoding comes from the XML declaration, reported under the language map's name utf_8.
    EXPECT_EQ("utf_8", segments[0].encoding);
    // The declaration's newline is a unit of its own; the <e> start tag ends the "aß" unit, while
    // </e> and </d> are gaps, so the euro sign and the CJK character join one unit.
    EXPECT_EQ(std::vector<std::string>({"\n", "a\xC3\x9F", "\xE2\x82\xAC\xE4\xB8\xAD"}), unit_texts(segments));
    expect_consistent(document, segments, {{'\n'}, {'a', 0xDF}, {0x20AC, 0x4E2D}});
    // Each record's tag is found at its byte offsets.
    const read_segment& s = segments[0];
    // markup[0] is the XML declaration, so the d element is the second record.
    const read_markup& d = s.markup[1];
    // start_markup and end_markup are character positions; offsets turns them into bytes, so the ü
    // in the attribute value counts as two bytes of the tag.
    EXPECT_EQ("<d k=\"\xC3\xBC\">", document.substr(s.offsets[d.start_markup], s.offsets[d.end_markup] -
                                                                              s.offsets[d.start_markup]));
    const read_markup& e = d.nested[0];
    EXPECT_EQ("<e>", document.substr(s.offsets[e.start_markup], s.offsets[e.end_markup] -
                                                                  s.offsets[e.start_markup]));
}

TEST(HtmlSegmentBuilding, LanguageAttributesOnceADefaultLanguageIsSet) {
    velnor_test::test_platform platform;
    const std::string document =
        "<d>one<s xml:lang=\"fr\">deux</s>three<s xml:lang=\"zz-unknown\">four</s></d>";
    byte_array_byte_stream stream(document.data(), document.size());
    html_generator_implementation generator(platform.get(), stream, 4096, static_cast<const char*>(nullptr));
    // Unlike set_language, set_default_language makes xml:lang attributes open new language
    // ranges.
    generator.set_default_language("english");
    std::vector<read_segment> segments = velnor_test::read_all(generator);
    ASSERT_EQ(1u, segments.size());
    const auto& languages = segments[0].languages;
    // English up to the span's '<', French inside it, English after it. A
    // language this system does not know changes nothing.
    ASSERT_EQ(3u, languages.size());
    EXPECT_EQ("english", languages[0].language);
    EXPECT_EQ(0u, languages[0].start);
    EXPECT_EQ(6u, languages[0].end);
    EXPECT_EQ("french", languages[1].language);
    // The span's start tag <s xml:lang="fr"> is 17 characters long from position 6, so French
    // begins at 23 and ends at 27, where </s> starts; English resumes at 31, after that end tag.
    EXPECT_EQ(23u, languages[1].start);
    EXPECT_EQ(27u, languages[1].end);
    EXPECT_EQ("english", languages[2].language);
    EXPECT_EQ(31u, languages[2].start);
    EXPECT_EQ(document.size(), languages[2].end);
    // Ranges are numbered in reading order from 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, languages[i].number);
}

TEST(HtmlSegmentBuilding, RefusesAFilledSegmentAndMissingSettings) {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream("<a/>", 4);
    html_generator_implementation generator(platform.get(), stream, 4096, static_cast<const char*>(nullptr));
    {
        // A segment already holding one language setting counts as filled.
        segment filled(platform.get());
        filled.insert_language_setting_before(filled.end_language_setting(),
                                              language_setting("english", 0, 0, 0));
        generator.set_language("english");
        try {
            generator.generate_segment(filled);
            FAIL();
        } catch (const html_wrong_syntax& f) {
            EXPECT_STREQ("Segment already contains data", f.what());
            EXPECT_EQ(0u, f.position());
        }
    }
    // reset drops the language set above, so the next call fails the language assertion instead of
    // reading.
    generator.reset();
    segment empty(platform.get());
    try {
        generator.generate_segment(empty);
        FAIL();
    } catch (const assertion_failure& f) {
        EXPECT_STREQ("Generating segment: default language need to be set. "
                     "This can be done by calling html_generator::set_language(...)",
                     f.what());
    }

    // loose_reader sets a language but no encoding, so this call reaches the encoding check.
    loose_reader loose("x", nullptr);
    segment other(loose.platform.get());
    try {
        loose.generator->generate_segment(other);
        FAIL();
    } catch (const assertion_failure& f) {
        EXPECT_STREQ("Generating segment: encoding need to be set. This can be done by calling the "
                     "html_generator's set_encoding(...) or set_default_encoding(...)",
                     f.what());
    }
}

// After the stream is pointed at a second document and the generator reset, the result must match
// a fresh strict reading of that document, so no state from the first read may leak through.
TEST(HtmlSegmentBuilding, ResetReadsTheNextDocumentAfresh) {
    velnor_test::test_platform platform;
    const std::string first = "<a>x</a>";
    const std::string second = "<b k='v'>yy</b>";
    byte_array_byte_stream stream(first.data(), first.size());
    html_generator_implementation generator(platform.get(), stream, 4096, static_cast<const char*>(nullptr));
    generator.set_language("english");
    // Reads the first document to its end so reset acts on a generator that has finished an input.
    velnor_test::read_all(generator);
    stream.reset(second.data(), second.size());
    generator.reset();
    // The language must be set again, since reset clears it.
    generator.set_language("english");
    std::vector<read_segment> again = velnor_test::read_all(generator);
    std::vector<read_segment> fresh = velnor_test::read_strict(second);
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(fresh[0].offsets, again[0].offsets);
    EXPECT_EQ(unit_texts(fresh), unit_texts(again));
    EXPECT_EQ(fresh[0].markup[0].start_markup, again[0].markup[0].start_markup);
    EXPECT_EQ(fresh[0].languages[0].end, again[0].languages[0].end);
}

// Loose reading accepts a '<' that opens no tag, a reference without ';', an unmatched end tag and
// an unquoted attribute, all of which fail in strict reading.
TEST(HtmlSegmentBuilding, LooseReadingKeepsOddMarkupAsText) {
    struct {
        const char* document;
        std::vector<std::string> units;
    } cases[] = {
        {"a < b", {"a < b"}},
        {"x<", {"x<"}},
        {"<p>x", {"x"}},          // closed at the end of the input
        {"x</q>y", {"xy"}},       // an end tag without start tag is a gap
        {"<A HREF=x>y</a>", {"y"}},
        {"x &amp y", {"x &amp y"}},
        {"<br/>z", {"z"}},
    };
    // Each case gets its own reader over its own document.
    for (const auto& c : cases) {
        loose_reader r(c.document, nullptr);
        r.generator->set_encoding("cp_1252");
        std::vector<read_segment> segments = r.read();
        EXPECT_EQ(c.units, unit_texts(segments)) << c.document;
    }
    loose_reader r("<A HREF=x>y</a><br/>", nullptr);
    r.generator->set_encoding("cp_1252");
    std::vector<read_segment> segments = r.read();
    // The unquoted attribute is kept with its name lowered, and with no rules marking br empty the
    // slash stays part of the element name.
    ASSERT_EQ(2u, segments[0].markup.size());
    EXPECT_EQ("a", segments[0].markup[0].name);
    EXPECT_EQ("href", segments[0].markup[0].attributes[0].first);
    EXPECT_EQ("x", segments[0].markup[0].attributes[0].second);
    EXPECT_EQ("br/", segments[0].markup[1].name);
}

// With set_default_encoding the first meta charset naming a known encoding replaces the default;
// with set_encoding the encoding is fixed.
TEST(HtmlSegmentBuilding, MetaCharsetSwitchesTheEncodingOnce) {
    struct {
        const char* document;
        const char* encoding;
    } cases[] = {
        {"<meta content='text/html; charset=utf-8'>\xC3\x9F", "utf_8"},
        {"<meta content='text/html; CHARSET = UTF-8'>\xC3\x9F", "utf_8"},
        {"<meta content='charset=utf-8'><meta content='charset=cp_1252'>x", "utf_8"},
        // Values too short to hold a name, and names this system does not
        // know, change nothing.
        {"<meta content='charset'>x", "cp_1252"},
        {"<meta content='c'>x", "cp_1252"},
        {"<meta content=''>x", "cp_1252"},
        {"<meta content='charset='>x", "cp_1252"},
        {"<meta content='charset=x-bogus'>x", "cp_1252"},
        {"<meta content='charset=x-bogus; charset=utf-8'>x", "utf_8"},
    };
    // A second meta element is ignored once one has switched, and an unknown name inside one value
    // lets a later known name in the same value win.
    for (const auto& c : cases) {
        loose_reader r(c.document, nullptr);
        r.generator->set_default_encoding("cp_1252");
        std::vector<read_segment> segments = r.read();
        ASSERT_EQ(1u, segments.size()) << c.document;
        EXPECT_EQ(c.encoding, segments[0].encoding) << c.document;
    }
    loose_reader r("<meta content='charset=utf-8'>\xC3\x9F", nullptr);
    r.generator->set_default_encoding("cp_1252");
    // After the switch the bytes C3 9F decode to one character ß, so the unit holds the same bytes
    // as the input.
    EXPECT_EQ(std::vector<std::string>({"\xC3\x9F"}), unit_texts(r.read()));

    // With set_encoding the meta element changes nothing.
    loose_reader fixed("<meta content='charset=utf-8'>x", nullptr);
    fixed.generator->set_encoding("cp_1252");
    EXPECT_EQ("cp_1252", fixed.read()[0].encoding);
}

TEST(HtmlSegmentBuilding, UnknownLangValuesAreIgnored) {
    // ignore_lang false makes lang attributes count: 'FR' maps to French despite its capitals,
    // while the unknown value opens no range, leaving three ranges in all.
    loose_reader r("<p lang='xx-nowhere'>a</p><p lang='FR'>b</p>", nullptr, 131072, 0, false);
    r.generator->set_encoding("cp_1252");
    std::vector<read_segment> segments = r.read();
    ASSERT_EQ(1u, segments.size());
    ASSERT_EQ(3u, segments[0].languages.size());
    EXPECT_EQ("english", segments[0].languages[0].language);
    EXPECT_EQ("french", segments[0].languages[1].language);
    EXPECT_EQ("english", segments[0].languages[2].language);
}

TEST(HtmlSegmentCutting, PiecesCutBySizeAreFlushedWhenTheInputEndsThere) {
    listed_rules rules;
    // script and s are read as literal content up to their end tag, so a partial end tag can be
    // left over when the input stops.
    rules.multimedia = {"script", "s"};
    struct {
        const char* document;
        unsigned long max_segment;
        std::vector<std::string> units;
    } cases[] = {
        // A reference cut by the limit, with nothing after it.
        {"abcde&am", 8, {"abcde", "&am"}},
        // The same reference with the rest of the document after it.
        {"abcde&amp;x", 8, {"abcde", "&x"}},
        // A partial end tag of literal content.
        {"<script>ab</scr", 15, {"ab", "</scr"}},
        {"<script>ab</script>", 15, {"ab"}},
        // Pieces that already start their segment stay there as text
        // rather than leave the next segment empty for ever.
        {"&abcdefghij;x", 4, {"&abc", "defg", "hij;", "x"}},
        {"<s>0</s>", 3, {"0", "</s", ">"}},
    };
    // With limit 8 the first piece stops before the '&', so the reference starts the next segment,
    // and a full &amp; there decodes to "&x".
    for (const auto& c : cases) {
        loose_reader r(c.document, &rules, c.max_segment);
        r.generator->set_encoding("cp_1252");
        std::vector<read_segment> segments = r.read();
        EXPECT_EQ(c.units, unit_texts(segments)) << c.document;
        std::string rebuilt;
        for (const read_segment& s : segments)
            rebuilt += std::string(c.document).substr(s.offsets.front(), s.offsets.back() - s.offsets.front());
        EXPECT_EQ(c.document, rebuilt) << c.document;
        // more() must be false afterwards, so no trailing piece is left waiting to be flushed.
        EXPECT_FALSE(r.generator->more());
    }
}

TEST(HtmlSegmentCutting, OpenElementsAreCarriedIntoTheNextSegment) {
    listed_rules rules;
    rules.segment = {{"p", 1}};
    const std::string document =
        "<doc t='1'><p>alpha \xC3\x9F</p><p>gamma \xE2\x82\xAC</p><p>\xE4\xB8\xAD epsilon</p></doc>";
    // The document is 61 characters, under the limit of 64, so every cut here comes from the p
    // rule and not from size.
    loose_reader r(document, &rules, 64, 8);
    r.generator->set_encoding("utf_8");
    std::vector<read_segment> segments = r.read();
    // Each closing p cuts the segment; the doc element spans them all.
    ASSERT_EQ(4u, segments.size());
    EXPECT_EQ(std::vector<std::string>({"alpha \xC3\x9F", "gamma \xE2\x82\xAC", "\xE4\xB8\xAD epsilon"}),
              unit_texts(segments));
    expect_consistent(document, segments,
                      {{'a', 'l', 'p', 'h', 'a', ' ', 0xDF},
                       {'g', 'a', 'm', 'm', 'a', ' ', 0x20AC},
                       {0x4E2D, ' ', 'e', 'p', 's', 'i', 'l', 'o', 'n'}});
    // Every segment repeats the open doc record with its original tag positions; the two flags
    // mark which side of a cut it continues to.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        ASSERT_FALSE(segments[i].markup.empty()) << i;
        const read_markup& doc = segments[i].markup[0];
        EXPECT_EQ("doc", doc.name);
        EXPECT_EQ(0u, doc.start_markup);
        EXPECT_EQ(11u, doc.end_markup);
        ASSERT_EQ(1u, doc.attributes.size());
        EXPECT_EQ("t", doc.attributes[0].first);
        EXPECT_EQ("1", doc.attributes[0].second);
        EXPECT_EQ(i > 0, doc.continued_from_previous) << i;
        EXPECT_EQ(i + 1 < segments.size(), doc.continues_to_next) << i;
        EXPECT_EQ(0, doc.number);
    }
    // The first p is nested in doc and numbered 1, after doc's 0.
    const read_markup& first_p = segments[0].markup[0].nested[0];
    EXPECT_EQ(std::vector<std::string>({"alpha \xC3\x9F"}), first_p.regions);
    EXPECT_EQ(1, first_p.number);
    // The last segment ends at the document's final character position, and "</doc>" is six
    // characters, so doc's region ends six before it.
    EXPECT_EQ(segments.back().start_offset + segments.back().offsets.size() - 1,
              segments.back().markup[0].end_region + 6);
}

TEST(HtmlSegmentCutting, ConfiguredStackRules) {
    struct {
        const char* name;
        const char* document;
        std::vector<std::string> units;
        unsigned long segments;
    } cases[] = {
        {"embedded tags are gaps", "<td>a<b>b</b>c</td>", {"abc"}, 1},
        {"other tags end the unit", "<td>a<i>b</i>c</td>", {"a", "b", "c"}, 1},
        {"dropped regions vanish", "a<script>var x;</script>b", {"a", "b"}, 1},
        {"unrecorded markup keeps its text", "a<font>b</font>c", {"a", "b", "c"}, 1},
        {"optional end tags close", "<ul><li>a<li>b</ul>", {"a", "b"}, 1},
        {"an enclosing element of higher priority cuts instead", "<body><p>a</p>b</body>", {"a", "b"}, 1},
        {"an inner element of equal priority cuts", "<body><p2>a</p2>b</body>", {"a", "b"}, 2},
    };
    listed_rules rules;
    rules.embedded = {"b", "td"};
    rules.dropped_region = {"script"};
    rules.unrecorded = {"font"};
    rules.optional_end = {{"li", "li"}};
    // With p at 1 inside body at 2 the document stays one segment; with p2 at 2 inside body at 2
    // the inner element cuts, giving two.
    rules.segment = {{"p", 1}, {"body", 2}, {"p2", 2}, {"div2", 3}};
    for (const auto& c : cases) {
        loose_reader r(c.document, &rules);
        r.generator->set_encoding("cp_1252");
        std::vector<read_segment> segments = r.read();
        EXPECT_EQ(c.units, unit_texts(segments)) << c.name;
        EXPECT_EQ(c.segments, segments.size()) << c.name;
    }

    loose_reader dropped("a<script><i>x</i></script><font>b</font>", &rules);
    dropped.generator->set_encoding("cp_1252");
    std::vector<read_segment> segments = dropped.read();
    // Nothing inside the dropped script region is recorded, not even the i element, and font is
    // unrecorded, so no markup records remain.
    EXPECT_TRUE(segments[0].markup.empty());

    loose_reader list("<ul><li>a<li>b</ul>", &rules);
    list.generator->set_encoding("cp_1252");
    segments = list.read();
    ASSERT_EQ(1u, segments[0].markup.size());
    // The second li start tag closes the first through the optional end rule, so the two items are
    // siblings with one region each.
    ASSERT_EQ(2u, segments[0].markup[0].nested.size());
    EXPECT_EQ(std::vector<std::string>({"a"}), segments[0].markup[0].nested[0].regions);
    EXPECT_EQ(std::vector<std::string>({"b"}), segments[0].markup[0].nested[1].regions);
}

// 201 nested start tags go one past the depth limit of 200; the failure carries 200 as its
// position.
TEST(HtmlSegmentCutting, DepthLimit) {
    listed_rules rules;
    std::string document;
    for (int i = 0; i < 201; ++i)
        document += "<i>";
    loose_reader r(document, &rules);
    r.generator->set_encoding("cp_1252");
    try {
        r.read();
        FAIL();
    } catch (const unbalanced_markup& f) {
        EXPECT_STREQ("HTML: the number of nested tags in the document exceeds the "
                     "maximum-markup-depth value, 200.",
                     f.what());
        EXPECT_EQ(200u, f.position());
    }
}

TEST(HtmlSegmentCutting, LongTagsAndTextAreCut) {
    listed_rules rules;
    const std::string long_tag = "<x a='" + std::string(40, 'v') + "'>tail";
    // The tag is 6 + 40 + 2 = 48 characters, three times the limit of 16, so it fits no segment;
    // its characters must still be covered, giving 52 in all with "tail".
    loose_reader r(long_tag, &rules, 16, 4);
    r.generator->set_encoding("cp_1252");
    std::vector<read_segment> segments = r.read();
    // The tag too long for a segment is skipped; the text after it stays.
    std::string after;
    for (const std::string& u : unit_texts(segments))
        after += u;
    EXPECT_EQ("tail", after);
    unsigned long covered = 0;
    for (const read_segment& s : segments)
        covered += s.offsets.size() - 1;
    EXPECT_EQ(long_tag.size(), covered);

    // These 39 characters of words need at least three segments of 16; joining the units must give
    // the text back with nothing lost at the cuts.
    const std::string words = "one two three four five six seven eight";
    loose_reader t(words, &rules, 16, 4);
    t.generator->set_encoding("cp_1252");
    segments = t.read();
    EXPECT_GT(segments.size(), 2u);
    std::string joined;
    for (const std::string& u : unit_texts(segments))
        joined += u;
    EXPECT_EQ(words, joined);
}

TEST(HtmlSegmentCutting, StartTagCarriedAtTheEndOfTheInputIsKept) {
    listed_rules rules;
    rules.optional_end = {{"li", "li"}};
    rules.segment = {{"li", 1}};
    // li both cuts segments and is closed by another li, and here the second li tag ends the
    // input.
    const std::string document = "<ul><li>a<li>";
    loose_reader r(document, &rules);
    r.generator->set_encoding("cp_1252");
    std::vector<read_segment> segments = r.read();
    ASSERT_EQ(2u, segments.size());
    EXPECT_EQ(std::vector<std::string>({"a"}), unit_texts(segments));
    // "<ul>" and "<li>" are four characters each and "a" is one, so the second li starts at 9;
    // that segment runs to the end at 13 and holds no text.
    EXPECT_EQ(9u, segments[1].start_offset);
    EXPECT_EQ(document.size(), segments[1].offsets.back());
    ASSERT_EQ(1u, segments[1].markup.size());
    const read_markup& ul = segments[1].markup[0];
    EXPECT_TRUE(ul.continued_from_previous);
    ASSERT_EQ(1u, ul.nested.size());
    EXPECT_EQ("li", ul.nested[0].name);
    EXPECT_EQ(9u, ul.nested[0].start_markup);
    // The new li starts in this segment, so only the carried ul is marked as continued.
    EXPECT_FALSE(ul.nested[0].continued_from_previous);
}

TEST(HtmlSegmentBuilding, WideDocumentsGiveTwoBytesACharacter) {
    const std::string source = "<?xml version=\"1.0\" encoding=\"utf-16\"?><a>x</a>";
    // For UTF-16 input in both byte orders, with and without a leading two-byte mark, every
    // character takes two bytes, so offsets[k] is 2k, or 2k + 2 with the mark.
    for (bool mark : {false, true}) {
        for (velnor_test::byte_layout layout :
             {velnor_test::byte_layout::utf16_big_endian, velnor_test::byte_layout::utf16_little_endian}) {
            const std::string bytes = velnor_test::encode_document(source, layout, mark);
            std::vector<read_segment> segments = velnor_test::read_strict(bytes);
            ASSERT_EQ(1u, segments.size());
            const read_segment& s = segments[0];
            EXPECT_EQ(std::vector<std::string>({"x"}), unit_texts(segments));
            // One offset per character of the ASCII source, plus one for the end.
            ASSERT_EQ(source.size() + 1, s.offsets.size());
            const unsigned long first = mark ? 2 : 0;
            for (unsigned long k = 0; k < s.offsets.size(); ++k)
                EXPECT_EQ(first + 2 * k, s.offsets[k]) << k;
            EXPECT_EQ(bytes.size(), s.offsets.back());
        }
    }
}
