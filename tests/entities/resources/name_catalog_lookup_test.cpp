/*
 * Tests the name-catalog lookup over documents. A catalog of variant spellings, each with a
 * canonical name and a category, is written and loaded, and getCanonicals scans a document and
 * records each variant that begins at a token start and ends at a break. The find helper sorts the
 * matches by pq_nc_match's order and converts them to found records holding document byte offsets
 * and UTF-8 texts. Further tests cover case folding, white-space runs, markup gaps, multi-byte
 * characters, the match order, the UTF-8 converters and the segmenter's offset mapping. The last
 * test feeds real markup through the kit's reader.
 */
#include "entities/resources/name_catalog_lookup.h"

#include "name_catalog_fixture.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "tests/support/resources/hand_segment.h"

#include <algorithm>
#include <vector>

namespace {

using velnor_test::catalog_description;
using velnor_test::hand_segment;

// A match reduced to comparable values: start and end are byte offsets in the document, and
// matched is the document's own spelling.
struct found {
    unsigned long start;
    unsigned long end;
    std::string category;
    std::string canonical;
    std::string matched;
    bool operator==(const found& o) const {
        return start == o.start && end == o.end && category == o.category && canonical == o.canonical &&
               matched == o.matched;
    }
};

// Lets gtest print found values when a comparison fails.
std::ostream& operator<<(std::ostream& os, const found& f) {
    return os << "{" << f.start << "," << f.end << "," << f.category << "," << f.canonical << "," << f.matched << "}";
}

class DocumentLookup : public NameCatalogs {
protected:
    // Two variants share the canonical New York City; New alone maps to New Jersey, so it matches
    // as a prefix; Hidden is query-only and must never be reported.
    catalog_description places() {
        catalog_description d;
        d.lines = {line("New York City", "New York", "PLACE"),    line("New York City", "New York City", "PLACE"),
                   line("New Jersey", "New", "PLACE"),            line("Ada Lovelace", "Ada", "PERSON"),
                   line("Secret", "Hidden", "PLACE", "", true),   line("IBM Corporation", "IBM", "COMPANY"),
                   line("Caf\xC3\xA9 Noir", "Caf\xC3\xA9", "PLACE")};
        return d;
    }
    // The matches of the document in match order.
    std::vector<found> find(const catalog_description& d, hand_segment& doc,
                            const std::set<CvPQString>& wanted = {}) {
        auto lookup = load(write("doc.nc", d));
        // The buffer takes the lookup's break and white-space tables and its case setting, so a
        // case-sensitive catalog is searched exactly.
        nc_lookup_buffer buffer(lookup->configuration(), lookup->case_insensitive());
        // The arena is declared before the sequence that allocates from it, so it is destroyed
        // after it.
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        // wanted filters by category; the empty default reports every category.
        lookup->getCanonicals(doc.get(), wanted, matches, buffer);
        std::vector<pq_nc_match> sorted;
        for (auto i = matches.begin(); i != matches.end(); ++i)
            sorted.push_back(*i);
        // stable_sort keeps the lookup's order among equal matches, so the expected lists stay
        // deterministic.
        std::stable_sort(sorted.begin(), sorted.end());
        std::vector<found> out;
        for (const pq_nc_match& m : sorted) {
            // Each of these documents is one sentence, so every match is in sentence 0.
            EXPECT_EQ(m.sentence, 0u);
            out.push_back({m.start, m.end, utf8_of(m.category), utf8_of(m.canonical), utf8_of(m.matched_text)});
        }
        return out;
    }
};

TEST_F(DocumentLookup, FindsVariantsAtTokenStartsEndingAtBreaks) {
    hand_segment doc(platform);
    doc.unit("Newton met Ada in New York City, not New York-based Hidden folk.");
    const auto at = [&doc](const std::string& s) { return doc.byte_of(s); };
    // At New York City, three variants start at the same byte and are listed longest span first:
    // 13, 8, then 3 bytes. In New York-based the hyphen ends the match, so New York and New match
    // but City does not.
    const std::vector<found> expected = {
        {at("Ada"), at("Ada") + 3, "PERSON", "Ada Lovelace", "Ada"},
        {at("New York City"), at("New York City") + 13, "PLACE", "New York City", "New York City"},
        {at("New York City"), at("New York City") + 8, "PLACE", "New York City", "New York"},
        {at("New York City"), at("New York City") + 3, "PLACE", "New Jersey", "New"},
        {at("New York-"), at("New York-") + 8, "PLACE", "New York City", "New York"},
        {at("New York-"), at("New York-") + 3, "PLACE", "New Jersey", "New"},
    };
    EXPECT_EQ(find(places(), doc), expected);  // 'New' in 'Newton' and the query-only entry: none

    hand_segment people(platform);
    people.unit("Ada in New York");
    const std::set<CvPQString> wanted = {CvPQString("PERSON")};
    // Restricting the search to PERSON leaves only Ada.
    EXPECT_EQ(find(places(), people, wanted).size(), 1u);
}

// Byte offsets come from the document: a markup gap inside the unit and
// multi-byte characters before the match shift them.
TEST_F(DocumentLookup, ByteOffsetsAcrossMarkupAndMultiByteCharacters) {
    hand_segment doc(platform);
    doc.markup("<p>");
    // Pieces flagged true are markup: they take up document bytes but are gaps in the searched
    // text.
    doc.unit({{"\xE2\x82\xAC\xC3\xA9 met ", false}, {"<b>", true}, {"Ada", false}, {"</b>", true},
              {" at the Caf\xC3\xA9.", false}});
    const unsigned long ada = doc.byte_of("Ada");
    const unsigned long cafe = doc.byte_of("Caf");
    // Ends are counted in document bytes, so the multi-byte character in the second match makes
    // its end 5 bytes past its start.
    const std::vector<found> expected = {
        {ada, ada + 3, "PERSON", "Ada Lovelace", "Ada"},
        {cafe, cafe + 5, "PLACE", "Caf\xC3\xA9 Noir", "Caf\xC3\xA9"},
    };
    EXPECT_EQ(find(places(), doc), expected);

    hand_segment split(platform);
    split.unit({{"New ", false}, {"<i>", true}, {"York", false}});
    // The longer match comes first in match order, so across[0] is the one that spans the tag.
    const std::vector<found> across = find(places(), split);
    ASSERT_EQ(across.size(), 2u);
    EXPECT_EQ(across[0].end, split.document().size());  // "New <i>York": the match covers the tag
    EXPECT_EQ(across[0].matched, "New York");
}

TEST_F(DocumentLookup, CaseWhiteSpaceAndCharactersBeyondTheBmp) {
    hand_segment doc(platform);
    // Lower-case ibm matches IBM because the catalog is case-insensitive unless it says otherwise.
    doc.unit("ibm and new\t \n york and Ada\xF0\x9F\x98\x80 and Ada, Ada\xE2\x80\x83");
    const std::vector<found> got = find(places(), doc);
    // The four matches are ibm, new york, its New prefix, and the Ada that a comma follows.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].matched, "ibm");  // the document's spelling
    EXPECT_EQ(got[0].canonical, "IBM Corporation");
    EXPECT_EQ(got[1].matched, "new york");  // a run of white space is one blank
    // The end falls just after york in the document, so the tab, blank and newline before it are
    // all inside the span.
    EXPECT_EQ(got[1].end, doc.byte_of("york") + 4);
    EXPECT_EQ(got[2].canonical, "New Jersey");
    // U+1F600 after Ada fails, and so does U+2003, which is not in the break map.
    EXPECT_EQ(got[3].start, doc.byte_of("Ada,"));

    catalog_description sensitive = places();
    sensitive.case_sensitive = true;
    hand_segment lower(platform);
    lower.unit("ibm IBM");
    const std::vector<found> exact = find(sensitive, lower);
    ASSERT_EQ(exact.size(), 1u);
    // With a case-sensitive catalog only the upper-case IBM at byte 4 matches.
    EXPECT_EQ(exact[0].start, 4u);
}

// U+0131 has two bytes and its upper case I one: the matched text is taken
// by characters, not by the search buffer's bytes.
TEST_F(DocumentLookup, UpperCaseThatChangesLength) {
    catalog_description d;
    d.lines = {line("Istanbul", "ISTANBUL", "PLACE")};
    hand_segment doc(platform);
    doc.unit("to \xC4\xB1stanbul now");
    const std::vector<found> got = find(d, doc);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].matched, "\xC4\xB1stanbul");
    EXPECT_EQ(got[0].start, 3u);
    // The match has 8 characters, but one of them takes two bytes, so it spans 9 bytes: from 3 to
    // 12.
    EXPECT_EQ(got[0].end, 3u + 9u);
}

TEST_F(DocumentLookup, EmptyVariantKeyMatchesNothing) {
    catalog_description d;
    // An empty variant never matches, so only Ada is found.
    d.lines = {line("Nothing", "", "PLACE"), line("Ada Lovelace", "Ada", "PERSON")};
    hand_segment doc(platform);
    doc.unit("Ada");
    EXPECT_EQ(find(d, doc).size(), 1u);
}

TEST(MatchOrder, StartThenLongerSpanThenLongerCanonical) {
    auto m = [](unsigned long start, unsigned long end, const char* canonical) {
        pq_nc_match x;
        x.sentence = 0;
        x.start = start;
        x.end = end;
        x.canonical = CvPQString(canonical);
        return x;
    };
    struct Case {
        pq_nc_match a, b;
        bool less;
    };
    // a < b orders by start, then puts the longer span first, then the longer canonical.
    // Equal-length canonicals are not ordered by their text, so ab is not less than xy.
    const Case cases[] = {
        {m(1, 2, "a"), m(2, 9, "a"), true},
        {m(1, 9, "a"), m(1, 2, "a"), true},
        {m(1, 5, "abc"), m(1, 5, "ab"), true},
        {m(1, 5, "ab"), m(1, 5, "abc"), false},
        {m(1, 5, "ab"), m(1, 5, "xy"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less);
}

TEST(NcUtf8, EncodeAndDecode) {
    struct Case {
        std::uint32_t c;
        std::string bytes;
    };
    // 0x110000 is past the Unicode range, so convert_character writes a fixed three-byte sequence
    // instead, and the decode check below is skipped.
    const Case cases[] = {{0x41, "A"},
                          {0xE9, "\xC3\xA9"},
                          {0x20AC, "\xE2\x82\xAC"},
                          {0x1F600, "\xF0\x9F\x98\x80"},
                          {0x110000, "\xEF\xBF\xBD"}};
    for (const Case& c : cases) {
        unsigned char out[4];
        const int n = nc_unicode_to_utf8::convert_character(c.c, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), c.bytes);
        // Only valid code points are decoded back, and they must round-trip.
        if (c.c <= 0x10FFFF) {
            EXPECT_EQ(name_catalog_configuration::convert_to_unicode(
                          reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                      c.c);
        }
    }
    // Empty input, a lone continuation byte, an invalid lead byte and a sequence cut short all
    // decode to 0xFFFD.
    const std::pair<std::string, unsigned long> bad[] = {{"", 0}, {"\x80", 1}, {"\xF8\x80", 2}, {"\xE2\x82", 2}};
    for (const auto& b : bad)
        EXPECT_EQ(name_catalog_configuration::convert_to_unicode(
                      reinterpret_cast<const unsigned char*>(b.first.data()), b.second),
                  0xFFFDu);
}

TEST_F(DocumentLookup, OffsetOutsideTheUnitsIsRefused) {
    auto lookup = load(write("doc.nc", places()));
    name_catalog_segmenter segmenter(lookup->configuration(), true);
    hand_segment doc(platform);
    doc.unit("Ada");
    segmenter.convert(doc.get());
    // Ada has three characters, so 2 is the last offset accepted and 3 raises assertion_failure.
    EXPECT_EQ(segmenter.unicode_to_doc_offset(2), 2u);
    try {
        segmenter.unicode_to_doc_offset(3);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "Offset 3 is out of range");
    }
}

}  // namespace

namespace {

// The same through the kit's strict markup reader: its segments carry the
// gaps of the tags and the byte offsets of the characters.
TEST_F(DocumentLookup, OffsetsFromTheKitsReader) {
    // The declaration and the tags are part of the document, so every expected offset counts their
    // bytes.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><doc>Caf\xC3\xA9 \xE2\x82\xAC <b>Ada</b> Lovelace</doc>";
    catalog_description d;
    d.lines = {line("Ada Lovelace", "Ada Lovelace", "PERSON"), line("Ada Lovelace", "Ada", "PERSON"),
               line("Caf\xC3\xA9", "Caf\xC3\xA9", "PLACE")};
    auto lookup = load(write("doc.nc", d));
    nc_lookup_buffer buffer(lookup->configuration(), lookup->case_insensitive());
    velnor::byte_array_byte_stream stream(document.data(), document.size());
    std::unique_ptr<velnor::html_generator_interface, void (*)(velnor::html_generator_interface*)> generator(
        velnor::make_html_generator(platform, stream, 4096), velnor::delete_html_generator);
    generator->set_language("english");
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<pq_nc_match> matches(arena);
    // Each segment the reader yields is searched in turn and appended to one sequence, which is
    // compared below in the lookup's own order, unsorted.
    while (generator->more()) {
        velnor::segment segment(*generator);
        lookup->getCanonicals(segment, matches, buffer);
    }
    std::vector<found> got;
    for (auto i = matches.begin(); i != matches.end(); ++i)
        got.push_back({(*i).start, (*i).end, utf8_of((*i).category), utf8_of((*i).canonical),
                       utf8_of((*i).matched_text)});
    const unsigned long cafe = document.find("Caf");
    const unsigned long ada = document.find("Ada");
    // The longest match ends right before </doc>, so its span includes the </b> gap.
    const unsigned long end = document.find("</doc>");
    const std::vector<found> expected = {
        {cafe, cafe + 5, "PLACE", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {ada, ada + 3, "PERSON", "Ada Lovelace", "Ada"},  // one start: shorter keys first
        {ada, end, "PERSON", "Ada Lovelace", "Ada Lovelace"},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
