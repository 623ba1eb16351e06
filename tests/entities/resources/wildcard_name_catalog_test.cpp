#include "entities/resources/wildcard_name_catalog.h"

#include "entities/engine/types/pq_meta_data.h"
#include "name_catalog_fixture.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/engine/group_builder.h"
#include "tests/support/intake/test_platform.h"

#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using velnor_test::catalog_description;

// A group's tokens (UTF-8) over characters that the test keeps alive.
class group {
public:
    explicit group(const std::vector<std::string>& tokens) {
        unsigned long at = 0;
        for (const std::string& t : tokens) {
            const std::u32string code_points = velnor_test::characters_of(t);
            s_chars.emplace_back(code_points.begin(), code_points.end());
            s_offsets.push_back({at, at + t.size()});
            at += t.size() + 1;
        }
        for (std::size_t i = 0; i < tokens.size(); ++i)
            s_tokens.push_back({velnor::text(s_chars[i].data(), s_chars[i].size()), s_offsets[i].first,
                                s_offsets[i].second});
    }
    const std::vector<wildcard_token>& tokens() const { return s_tokens; }

private:
    std::vector<std::vector<velnor::character>> s_chars;
    std::vector<std::pair<unsigned long, unsigned long>> s_offsets;
    std::vector<wildcard_token> s_tokens;
};

class WildcardCatalog : public NameCatalogs {
protected:
    std::vector<pq_nc_match> extract(const PQ_NameCatalogImpl& catalog, const std::vector<std::string>& tokens) {
        group g(tokens);
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        catalog.lookup_wildcard_group(g.tokens(), matches);
        std::vector<pq_nc_match> out;
        for (auto i = matches.begin(); i != matches.end(); ++i)
            out.push_back(*i);
        return out;
    }
};

// '*' in a pattern token: any run of characters of one text token; a
// pattern token that is a lone '*': any number of whole text tokens.
bool token_glob(const std::string& p, const std::string& t) {
    if (p.empty())
        return t.empty();
    if (p[0] == '*')
        return token_glob(p.substr(1), t) || (!t.empty() && token_glob(p, t.substr(1)));
    return !t.empty() && p[0] == t[0] && token_glob(p.substr(1), t.substr(1));
}

bool sequence_glob(const std::vector<std::string>& p, std::size_t i, const std::vector<std::string>& t,
                   std::size_t first, std::size_t last) {
    if (i == p.size())
        return first == last;
    if (p[i] == "*")
        return sequence_glob(p, i + 1, t, first, last) || (first < last && sequence_glob(p, i, t, first + 1, last));
    return first < last && token_glob(p[i], t[first]) && sequence_glob(p, i + 1, t, first + 1, last);
}

std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::string current;
    for (char c : s) {
        if (c == ' ') {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

// The (pattern, end token) pairs a token glob finds; a pattern ending in
// '*' reports once, at the group's last token.
std::set<std::pair<std::string, std::size_t>> brute_force(const std::vector<std::string>& patterns,
                                                          const std::vector<std::string>& tokens) {
    std::set<std::pair<std::string, std::size_t>> out;
    for (const std::string& p : patterns) {
        const std::vector<std::string> pt = split(p);
        for (std::size_t last = 1; last <= tokens.size(); ++last) {
            bool hit = false;
            for (std::size_t first = 0; first < last && !hit; ++first)
                hit = sequence_glob(pt, 0, tokens, first, last);
            if (!hit)
                continue;
            out.insert({p, p.back() == '*' ? tokens.size() - 1 : last - 1});
            if (p.back() == '*')
                break;
        }
    }
    return out;
}

// The automaton runs bit by bit, so it can also accept the bits of the text
// at another offset across a byte boundary; the reader keeps only what the
// pattern's tokens match. Among the letters, 'A' followed by one of even
// code holds the bits of a blank one bit late.
TEST_F(WildcardCatalog, AgreesWithATokenGlobOnRandomGroups) {
    std::mt19937 random(20240611);
    const std::string letters = "ABHPE";
    auto word = [&](int min, int max) {
        std::string w;
        const int n = std::uniform_int_distribution<int>(min, max)(random);
        for (int k = 0; k < n; ++k)
            w += letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
        return w;
    };
    std::vector<std::string> patterns;
    catalog_description d;
    while (patterns.size() < 40) {
        std::string p = word(2, 3);  // a literal run long enough for the filters
        const int more = std::uniform_int_distribution<int>(1, 3)(random);
        for (int k = 0; k < more; ++k) {
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0: p += " " + word(1, 3); break;
            case 1: p += " " + word(1, 2) + "*" + word(0, 2); break;
            case 2: p += "*"; break;
            default: p += " * " + word(1, 2); break;
            }
            if (p.back() == '*')
                break;
        }
        if (p.find('*') == std::string::npos)
            p += "*";
        if (std::find(patterns.begin(), patterns.end(), p) != patterns.end())
            continue;
        patterns.push_back(p);
        d.lines.push_back(line("P" + std::to_string(patterns.size() - 1), p, "THING"));
    }
    PQ_NameCatalogImpl catalog(dir(), write("w.nc", d).c_str(), false);
    ASSERT_TRUE(catalog.contains_wildcard_patterns());
    unsigned long hits = 0;
    for (int g = 0; g < 400; ++g) {
        std::vector<std::string> tokens;
        const int n = std::uniform_int_distribution<int>(1, 7)(random);
        for (int k = 0; k < n; ++k)
            tokens.push_back(word(1, 4));
        std::set<std::pair<std::string, std::size_t>> found;
        for (const pq_nc_match& m : extract(catalog, tokens)) {
            const std::size_t index = static_cast<std::size_t>(std::stoul(utf8_of(m.canonical).substr(1)));
            std::size_t last = 0;
            while (last < tokens.size() && group(tokens).tokens()[last].end != m.end)
                ++last;
            found.insert({patterns[index], last});
            EXPECT_EQ(utf8_of(m.category), "THING");
        }
        hits += found.size();
        std::string text;
        for (const std::string& t : tokens)
            text += t + " ";
        EXPECT_EQ(found, brute_force(patterns, tokens)) << text;
    }
    EXPECT_GT(hits, 50u);
}

TEST_F(WildcardCatalog, MatchesAndWhatTheyReport) {
    catalog_description d;
    d.breaks = {"0009-000D", "0020-002C"};  // '.' is no break
    d.lines = {line("ACME*", "ACME*", "COMPANY"),          line("Star \\*Corp", "STAR* CORP", "COMPANY"),
               line("Aye Bee", "A. B*", "THING"),          line("New * City", "NEW * CITY", "PLACE"),
               line("Literal", "LITERAL", "PLACE")};
    PQ_NameCatalogImpl catalog(dir(), write("w.nc", d).c_str(), false);

    // Lower-case document tokens meet upper-case patterns; the matched text
    // keeps the document's spelling and stands in for a canonical with '*'.
    std::vector<pq_nc_match> m = extract(catalog, {"we", "met", "acmex", "people", "here"});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(utf8_of(m[0].canonical), "we met acmex people here");  // the start walk finds no text token "ACME": the first
    EXPECT_EQ(m[0].end, 24u);  // a pattern ending in '*' reaches the group's last token

    m = extract(catalog, {"starry", "corp"});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(utf8_of(m[0].canonical), "Star \\*Corp");  // an escaped '*' is reported as stored
    EXPECT_EQ(utf8_of(m[0].matched_text), "starry corp");
    EXPECT_EQ(m[0].start, 0u);
    EXPECT_EQ(m[0].end, 11u);

    // '.' is punctuation outside the break map: "A." is searched as one
    // token, and the matched text joins it without a blank.
    m = extract(catalog, {"A", ".", "Bee"});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(utf8_of(m[0].matched_text), "A. Bee");
    EXPECT_EQ(utf8_of(m[0].canonical), "Aye Bee");

    m = extract(catalog, {"in", "new", "york", "city", "now"});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(utf8_of(m[0].matched_text), "new york city");
    EXPECT_EQ(m[0].start, 3u);
    EXPECT_EQ(extract(catalog, {"new", "city"}).size(), 1u);
    EXPECT_TRUE(extract(catalog, {"literal"}).empty());  // not a pattern: the exact lookup finds it

    cvpq_string_vector found, categories, types;
    const CvPQString query("ACMEX");
    catalog.wildcard_catalogs().front()->get_canonicals(&query, found, &categories, &types,
                                                        *std::make_unique<cvpq_x_to_unicode_converter>("utf_8"));
    ASSERT_EQ(found.size(), 1);  // queries are not upper-cased
    EXPECT_EQ(utf8_of(found[0]), "ACME*");
    EXPECT_EQ(utf8_of(categories[0]), "COMPANY");
    catalog.wildcard_catalogs().front()->get_canonicals(nullptr, found, nullptr, nullptr,
                                                        *std::make_unique<cvpq_x_to_unicode_converter>("utf_8"));
    EXPECT_EQ(found.size(), 1);
}

// The finder's road: the wildcard groups that the document record holds,
// from the first group of the segment on, each searched on its own.
TEST_F(WildcardCatalog, TheDocumentLookupSearchesTheRecordsWildcardGroups) {
    catalog_description d;
    d.lines = {line("Star \\*Corp", "STAR* CORP", "COMPANY"), line("New * City", "NEW * CITY", "PLACE")};
    PQ_NameCatalogImpl catalog(dir(), write("w.nc", d).c_str(), false);

    velnor_test::test_platform platform;
    velnor_test::group_builder doc(platform.get(), "\u00df starry corp in new york city");
    doc_meta_data record;
    record.add_group(doc.group("NONV", {doc.term("starry"), doc.term("corp")}), 0, 0, 0, wildcard_group_request,
                     doc.segment());
    record.add_group(doc.group("NONV", {doc.term("new"), doc.term("york"), doc.term("city")}), 0, 0, 0,
                     wildcard_group_request, doc.segment());
    auto found = [&](unsigned long first, bool enabled) {
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        if (enabled)
            catalog.lookup_wildcard_nc("english", record, first, doc.segment(), nullptr, {}, matches);
        else
            catalog.wildcard_catalogs().front()->extract_entities(record, first, &doc.segment(), nullptr, {}, matches,
                                                                  false);
        std::vector<std::string> out;
        for (auto m = matches.begin(); m != matches.end(); ++m)
            out.push_back(utf8_of((*m).matched_text) + "@" + std::to_string((*m).start) + "-" +
                          std::to_string((*m).end) + " " + utf8_of((*m).category));
        return out;
    };
    EXPECT_EQ(found(0, true), (std::vector<std::string>{"starry corp@3-14 COMPANY", "new york city@18-31 PLACE"}));
    EXPECT_EQ(found(1, true), (std::vector<std::string>{"new york city@18-31 PLACE"}));
    EXPECT_TRUE(found(2, true).empty());
    EXPECT_TRUE(found(0, false).empty());
}

// The block hash reads two bytes up to 500 patterns and three above; the
// tables must have a row for every hash and the next.
TEST_F(WildcardCatalog, FiveHundredAndFiveHundredAndOnePatterns) {
    for (std::size_t count : {500u, 501u}) {
        catalog_description d;
        for (std::size_t k = 0; k < count; ++k) {
            std::string p;
            for (std::size_t v = k; p.size() < 4; v /= 7)
                p += static_cast<char>('A' + v % 7);
            d.lines.push_back(line("C" + std::to_string(k), p + "*", "THING"));
        }
        const std::string bytes = velnor_test::write_name_catalog(d);
        PQ_NameCatalogImpl catalog(dir(), write("w.nc", bytes).c_str(), false);
        const std::vector<pq_nc_match> m = extract(catalog, {"XX", "BAAAZ"});
        ASSERT_EQ(m.size(), 1u) << count;
        EXPECT_EQ(utf8_of(m[0].matched_text), "XX BAAAZ");
        EXPECT_GE(catalog.wildcard_catalogs().front()->window(), count > 500 ? 3u : 2u);
    }
}

TEST_F(WildcardCatalog, TablesThatDoNotFitAreRefused) {
    catalog_description d;
    d.lines = {line("ACME*", "ACME*", "COMPANY")};
    const std::string good = velnor_test::write_name_catalog(d);
    const std::uint32_t section = velnor_test::layout_of(good).wildcard_section;
    // The head: present, two unused numbers, window, two piece lengths,
    // no unused strings, a count and one pattern "ACME* " (4 + 6 bytes), no
    // further strings, a count and one entry offset; then the row count.
    const std::size_t window = section + 12;
    const std::size_t entry_offset = section + 50;
    const std::size_t rows = section + 54;
    auto with = [&](std::size_t at, std::uint32_t v) {
        std::string bad = good;
        for (int k = 0; k < 4; ++k)
            bad[at + k] = static_cast<char>(v >> (24 - 8 * k));
        return bad;
    };
    const std::string cases[] = {with(window, 7), with(window + 4, 5), with(rows, 1531),
                                 with(entry_offset, 1u << 29)};
    for (const std::string& bad : cases) {
        const std::string path = write("bad.nc", bad);
        expect_pq_error([&] { PQ_NameCatalogImpl c(dir(), path.c_str(), false); },
                        "Corrupted Name Catalog File: \"" + path + "\" is not a valid name catalog file.\n", 250);
    }
}

// Hits of the verifier over a text, as (start, end) byte positions.
std::vector<std::pair<std::uint32_t, std::uint32_t>> hits_in(const wildcard_name_catalog& w, std::string text) {
    const unsigned long length = text.size();
    text.append(w.window() + 3, '\0');
    std::vector<match_info> hits;
    w.match_patterns(hits, reinterpret_cast<const unsigned char*>(text.data()), length);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const match_info& h : hits)
        out.push_back({h.start, h.end});
    return out;
}

// The automaton of "*AB", worked out by hand: the bytes 'A', 'B' and the
// blank after the token, least significant bit first, one state per bit;
// state j + 1 follows state j on bit j and state 0 is open at every bit (the
// leading '*' keeps it under other bytes, which changes nothing). Bits 1 are
// read by states 1, 7 (0x41), 10, 15 (0x42) and 22 (0x20); the accepting
// state is 8 * 3 = 24. Both state vectors start all ones, so the first byte
// of the text cannot begin a match: the first state of the pattern's bits is
// reached one bit after the first bit is read.
TEST_F(WildcardCatalog, AHandCheckedAutomatonMatchesWhereItShould) {
    velnor_test::automaton_tables t;
    t.length = 3;
    t.for_one = {0xFFBF7B7Cu};
    t.for_zero = {0xFE408482u};
    t.at_other = {0xFFFFFFFEu};
    t.at_blank = {0xFFFFFFFFu};
    catalog_description by_hand;
    by_hand.lines = {line("AB", "*AB", "THING")};
    by_hand.lines[0].automaton = t;
    catalog_description written;
    written.lines = {line("AB", "*AB", "THING")};
    EXPECT_TRUE(velnor_test::write_name_catalog(by_hand) == velnor_test::write_name_catalog(written))
        << "the writer's automaton of \"*AB\" is not the one worked out by hand";

    PQ_NameCatalogImpl catalog(dir(), write("h.nc", by_hand).c_str(), false);
    const wildcard_name_catalog& w = *catalog.wildcard_catalogs().front();
    using hits = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(hits_in(w, "  AB  XAB  ABX  AB  "), (hits{{2, 3}, {6, 8}, {16, 17}}));
    EXPECT_EQ(hits_in(w, " AB  "), (hits{{1, 2}}));  // a query's text: one blank first
    EXPECT_EQ(hits_in(w, "AB  AB  "), (hits{{4, 5}}));
}

// "HP*" reads the bits of a blank, 'H' and 'P' across the bytes of "AŠ";
// no token of these groups starts with HP.
TEST_F(WildcardCatalog, NoMatchRunsAcrossAByteBoundary) {
    catalog_description d;
    d.lines = {line("HP", "HP*", "COMPANY")};
    PQ_NameCatalogImpl catalog(dir(), write("hp.nc", d).c_str(), false);
    const struct {
        std::vector<std::string> tokens;
        std::size_t matches;
    } rows[] = {{{"XHP", "A\u0160"}, 0}, {{"XHP", "A\u0160", "HPX"}, 1}, {{"XHP", "HP"}, 1}, {{"AHP"}, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(extract(catalog, r.tokens).size(), r.matches) << r.tokens.front() << " ... " << r.tokens.back();
    const wildcard_name_catalog& w = *catalog.wildcard_catalogs().front();
    EXPECT_TRUE(hits_in(w, "  XHP  A\xC5\xA0  ").empty());
}

// A pattern ending in '?' accepts one step later in its state word and
// starts again after each hit; its start walk consumes a text token for the
// '?'. The tables are set by hand: every state follows on any bit, so the
// automaton accepts at every byte from the third on. What it accepts before
// "XY" and a further token are read is no match of the pattern's tokens; the
// hit at the blank after "Q" starts the vectors again, so the next blank
// gives none.
TEST_F(WildcardCatalog, QuestionMarkWithHandSetTables) {
    velnor_test::automaton_tables t;
    t.length = 2;  // accepting state 8 * 2 + 7 = 23
    t.for_zero = t.for_one = {0xFF000000u};
    t.at_blank = t.at_other = {0xFFFFFFFFu};
    catalog_description d;
    d.lines = {line("XY", "XY?", "THING")};
    d.lines[0].automaton = t;
    PQ_NameCatalogImpl catalog(dir(), write("q.nc", d).c_str(), false);
    const wildcard_name_catalog& w = *catalog.wildcard_catalogs().front();
    EXPECT_EQ(hits_in(w, "  XY  Q  "), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 6}}));
    EXPECT_THROW(velnor_test::write_name_catalog([] {
                     catalog_description q;
                     q.lines = {line("XY", "XY?", "THING")};
                     return q;
                 }()),
                 std::invalid_argument);
}

}  // namespace
