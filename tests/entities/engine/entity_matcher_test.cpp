/*
 * Tests EntityMatcher, which compares two names of a given type and returns 0, 1 or 2. In these
 * rows, 2 is given when both names are accounted for and 1 for the partial matches shown. The
 * fixture builds aliasing tables with read_aliasing and hands them to the matcher. These tables
 * list titles, skip words, abbreviations, acronyms, and company and organisation descriptors. The
 * static helpers for abbreviations, names without word spaces and internet addresses are also
 * tested on their own.
 */
#include "entities/engine/entity_matcher.h"

#include "tests/support/resources/aliasing_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<velnor::character> chars(const std::u32string& s) { return std::vector<velnor::character>(s.begin(), s.end()); }

// Widens each byte of a plain-ASCII test string to one code point.
std::u32string u32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// config is declared before matcher, so the matcher is destroyed first and never outlives the
// tables it was given. setConfig runs in the constructor body, after both members exist.
struct EntityMatching : ::testing::Test {
    EntityMatching()
        : config(velnor_test::read_aliasing({{{"titles", {{"mr"}, {"dr"}}},
                                              {"skip-words", {{"the"}, {"of"}}},
                                              {"abbreviations", {{"co.", std::string("COMPANY")}}},
                                              {"acronyms", {{"ibm", std::string("International Business Machines")}}},
                                              {"company-descriptors", {{"inc"}, {"corp"}}},
                                              {"organization-descriptors", {{"university"}}}}})) {
        matcher.setConfig(config.get());
    }

    // Converts both names and passes the four flags to match in the order acronyms, organisation,
    // skipping, partial.
    int match(int type, const std::string& a, const std::string& b, bool acronyms = false, bool organisation = false,
              bool skipping = false, bool partial = false) {
        const std::vector<velnor::character> x = chars(u32(a));
        const std::vector<velnor::character> y = chars(u32(b));
        return matcher.match(type, x.data(), y.data(), x.size(), y.size(), acronyms, organisation, skipping, partial);
    }

    std::unique_ptr<aliasing_config> config;
    EntityMatcher matcher;
};

TEST_F(EntityMatching, Persons) {
    struct row {
        const char* a;
        const char* b;
        int expected;
    } rows[] = {
        {"JOHN SMITH", "JOHN SMITH", 2},
        {"J. SMITH", "JOHN SMITH", 2},       // the abbreviation counts as matched
        {"JOHN SMITH", "J. SMITH", 2},
        {"MR JOHN SMITH", "JOHN SMITH", 2},  // a title is skipped
        {"JOHN SMITH", "SMITH", 1},          // the first side passes JOHN before it is used up
        {"SMITH", "JOHN SMITH", 1},
        {"JOHN SMITH", "JANE DOE", 0},
        {"J. SMITH", "JANE SMITH", 2},        // J. stands for any J-name
        {"K. SMITH", "JOHN SMITH", 0},
        {"GARCIA LOPEZ", "GARCIA", 0},       // only Spanish surnames match partly this way
        {"MR", "MR", 0},                      // nothing left once titles are skipped
    };
    for (const row& r : rows)
        EXPECT_EQ(match(EntityMatcher::person, r.a, r.b), r.expected) << r.a << " / " << r.b;
    // Once the language code is "ES", a surname pair that matched nothing above gives 1 in either
    // order.
    matcher.set_language_code("ES");
    EXPECT_EQ(match(EntityMatcher::person, "GARCIA LOPEZ", "GARCIA"), 1);
    EXPECT_EQ(match(EntityMatcher::person, "GARCIA", "GARCIA LOPEZ"), 1);
}

TEST_F(EntityMatching, CompaniesOrganisationsAndPlainTokens) {
    const int company = EntityMatcher::company;
    const int organization = EntityMatcher::organization;
    struct row {
        int type;
        const char* a;
        const char* b;
        bool acronyms, organisation, skipping, partial;
        int expected;
    } rows[] = {
        {company, "IBM", "INTERNATIONAL BUSINESS MACHINES", true, true, false, false, 1},
        {company, "INTERNATIONAL BUSINESS MACHINES", "IBM", true, true, false, false, 1},
        {company, "IBM", "INTERNATIONAL BUSINESS MACHINES", true, false, false, false, 0},
        {company, "IBM", "INTERNATIONAL BUSINESS", true, true, false, false, 0},  // letters left over
        {company, "ACME", "ACME INC", false, false, false, false, 1},  // a trailing descriptor
        {company, "ACME", "ACME WIDGETS", false, false, false, false, 0},
        {company, "ACME INC", "ACME INC", false, false, false, false, 2},
        {company, "THE ACME", "ACME", false, false, true, false, 2},
        {company, "THE ACME", "ACME", false, false, false, false, 0},  // skipping not allowed
        {company, "ACME THE", "ACME OF", false, false, true, false, 0},  // two different last skip words
        {company, "ACME WIDGETS", "ACME", false, false, false, false, 0},
        {organization, "UNIVERSITY OF OXFORD", "UNIVERSITY OF OXFORD", false, false, false, false, 2},
        {organization, "OXFORD UNIVERSITY", "UNIVERSITY", false, false, false, false, 1},  // a descriptor matched
        {organization, "OXFORD CITY", "CITY", false, false, false, false, 0},
        {7, "A B", "A B", false, false, false, false, 2},
        {7, "A B", "A C", false, false, false, false, 0},
        {7, "A B", "A", false, false, false, false, 0},
        {7, "A", "A B", false, false, false, true, 1},
        {7, "A", "A THE", false, false, false, true, 0},  // only skip words remain
        {7, "THE A", "A", false, false, true, true, 2},   // every token accounted for
        {7, "THE A B", "A", false, false, true, true, 1},
    };
    for (const row& r : rows)
        EXPECT_EQ(match(r.type, r.a, r.b, r.acronyms, r.organisation, r.skipping, r.partial), r.expected)
            << r.type << ": " << r.a << " / " << r.b;
}

TEST_F(EntityMatching, EmptyNamesNeverMatch) {
    // For every type shown, an empty or all-blank name gives 0, even with all four flags set.
    for (int type : {0, 1, 2, 7}) {
        EXPECT_EQ(match(type, "", "", true, true, true, true), 0) << type;
        EXPECT_EQ(match(type, "ACME", "", true, true, true, true), 0) << type;
        EXPECT_EQ(match(type, "  ", "ACME", true, true, true, true), 0) << type;
    }
}

TEST_F(EntityMatching, TokensCarryTheirCaseFlags) {
    const std::vector<velnor::character> name = chars(U"ACME Widgets  ACME.COM/");
    const std::vector<velnor::character> other = chars(U"x");
    // The name is matched against "x" only so that first_tokens() holds its tokenisation.
    matcher.match(7, name.data(), other.data(), name.size(), other.size(), false, false, false, false);
    const std::vector<Token*>& t = matcher.first_tokens();
    ASSERT_EQ(t.size(), 3u);  // two blanks make no empty token
    // The case flags accumulate over the name so far: the first token is all upper case, and after
    // "Widgets" no later token is.
    EXPECT_TRUE(t[0]->all_upper());
    EXPECT_FALSE(t[0]->no_upper());
    EXPECT_FALSE(t[1]->all_upper());  // the flags hold over the whole name so far
    EXPECT_FALSE(t[2]->all_upper());
    EXPECT_EQ(t[2]->length(), 9);     // a final '/' still counts
    EXPECT_EQ(t[2]->at(8), 0u);       // but reads as the terminator
    EXPECT_FALSE(t[2]->is_abbreviation());
}

// In these rows cmpAbbrev is true only when the first token ends in its only dot and the letters
// before that dot start the second token. A missing dot, a dot before the end, a different letter
// or an empty token gives false.
TEST(EntityMatcherParts, AbbreviationsCompareUpToTheirDot) {
    struct row {
        const char* a;
        const char* b;
        bool expected;
    } rows[] = {{"J.", "JOHN", true},   {"JO.", "JOHN", true},   {"JOHN.", "JOHN", true},
                {"J", "JOHN", false},   {"JOHN", "JOHN", false}, {"JX.", "JOHN", false},
                {"J.X", "J.XY", false}, {"", "JOHN", false}};
    for (const row& r : rows) {
        const std::vector<velnor::character> a = chars(u32(r.a));
        const std::vector<velnor::character> b = chars(u32(r.b));
        Token ta(a.data(), static_cast<int>(a.size()), true, false);
        Token tb(b.data(), static_cast<int>(b.size()), true, false);
        EXPECT_EQ(EntityMatcher::cmpAbbrev(ta, tb), r.expected) << r.a << " / " << r.b;
    }
}

// Blanks in either name are ignored. In these rows, a first name equal to the second or ending it
// gives 2, and one starting it gives 1. Two empty names give 2.
TEST(EntityMatcherParts, NamesWithoutWordSpaces) {
    struct row {
        std::u32string a, b;
        int expected;
    } rows[] = {{U"李小龙", U"李小龙", 2}, {U"小龙", U"李小龙", 2}, {U"李 小", U"李小龙", 1},
                {U"王", U"李小龙", 0},     {U"李小龙", U"李小", 0}, {U"", U"", 2},
                {U"李小龙", U"李 小 龙  ", 2}};
    for (const row& r : rows) {
        const std::vector<velnor::character> a = chars(r.a);
        const std::vector<velnor::character> b = chars(r.b);
        EXPECT_EQ(EntityMatcher::matchCharacterString(a.data(), b.data(), a.size(), b.size()), r.expected);
    }
}

// The rows show leading blanks and a final '/' being dropped. A leading "WWW" plus the character
// after it is skipped on the first side, and everything up to and including the first dot is
// skipped on the second side, where no dot leaves an empty rest. The two rests are then compared.
TEST(EntityMatcherParts, InternetAddresses) {
    struct row {
        const char* a;
        const char* b;
        bool expected;
    } rows[] = {
        {"WWW.ACME.COM", "SHOP.ACME.COM", true},
        {"WWW.ACME.COM", "SHOP.OTHER.COM", false},
        {"  WWW.ACME.COM/", "SHOP.ACME.COM", true},  // leading blanks and a final '/' are left out
        {"ACME.COM", "SHOP.ACME.COM/", true},
        {"WWW", "SHOP.", true},   // nothing after "WWW" is skipped
        {"WWW", "SHOP", true},    // no dot: both rests are empty
        {"WW", "SHOP.WW", true},
        {"WWWXACME.COM", "SHOP.ACME.COM", true},  // any character after "WWW"
        {"WWW.ACME.COM", "SHOP.ACME.CO", false},
    };
    for (const row& r : rows) {
        const std::vector<velnor::character> a = chars(u32(r.a));
        const std::vector<velnor::character> b = chars(u32(r.b));
        EXPECT_EQ(EntityMatcher::matchInternetAddress(a.data(), b.data(), a.size(), b.size()), r.expected)
            << r.a << " / " << r.b;
    }
}

}  // namespace
