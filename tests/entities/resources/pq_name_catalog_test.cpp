/*
 * Tests the PQ_NameCatalog interface over catalogs made by the test writer: argument checks, an
 * empty catalog, canonical and variant queries with category and type filters, entity types,
 * language, joining catalogs, and the encoding converters. Results are read back through strings,
 * which walks a PQ_StringList from first_string up to last_string. A result list passed with true
 * as the third argument holds only the new results afterwards, while false keeps what it held, as
 * the Apple case shows.
 */
#include "entities/resources/pq_name_catalog.h"

#include "name_catalog_fixture.h"

#include <vector>

namespace {

using velnor_test::catalog_description;

std::vector<std::string> strings(const PQ_StringList& list) {
    std::vector<std::string> out;
    // Stops on reaching last_string, which the tests use as the end marker, since every expected
    // name appears in the output.
    for (const PQ_String* s = list.first_string(); s != list.last_string(); s = s->next())
        out.push_back(std::string(s->data(), s->length()));
    return out;
}

// Builds a UTF-8 filter list that the caller owns through the unique_ptr.
std::unique_ptr<PQ_StringList> list_of(std::initializer_list<const char*> names) {
    std::unique_ptr<PQ_StringList> l(new PQ_StringList("utf_8"));
    for (const char* n : names)
        l->insert(n);
    return l;
}

class NameCatalogInterface : public NameCatalogs {
protected:
    catalog_description catalog() {
        catalog_description d;
        d.language = "english";
        // NEW YORK is a variant of two canonicals, APPLE appears twice for Apple Inc with
        // different types, STAR\*CORP carries an escaped star, and ACME* is a pattern.
        d.lines = {line("New York City", "NEW YORK", "PLACE", "city"),
                   line("New York City", "NYC", "PLACE", "city"),
                   line("New York City", "BIG APPLE", "NICKNAME", "slang"),
                   line("New York State", "NEW YORK", "PLACE", "state"),
                   line("Apple Inc", "APPLE", "COMPANY", "firm"),
                   line("Apple Inc", "APPLE", "COMPANY", "brand"),
                   line("Star \\*Corp", "STAR\\*CORP", "COMPANY", "firm"),
                   line("Acme Inc", "ACME*", "COMPANY", "firm")};
        return d;
    }
};

TEST_F(NameCatalogInterface, ArgumentsRefusedBeforeWork) {
    // A null module directory is refused with 248 before the missing file matters.
    expect_pq_error([] { PQ_NameCatalog c("/nonexistent.nc", nullptr, true); },
                    "NULL is not a valid value for aLanguageModuleDir", 248);
    PQ_NameCatalog empty("", dir(), true);
    PQ_StringList result("utf_8");
    PQ_String name("NYC");
    expect_pq_error([&] { empty.getCanonical(&name, result, true, nullptr, nullptr, nullptr); },
                    "NULL is not a valid value for aEncoding", 248);
    // "auto" is refused with 249 for both getCanonical and getVariants, and a null encoding with
    // 248.
    expect_pq_error([&] { empty.getCanonical(&name, result, true, "auto", nullptr, nullptr); },
                    "\"auto\" is not supported for PQ_NameCatalog::getCanonical", 249);
    expect_pq_error([&] { empty.getVariants(&name, result, true, "auto", nullptr, nullptr, nullptr); },
                    "\"auto\" is not supported for PQ_NameCatalog::getVariants", 249);
    expect_pq_error([&] { empty.getVariants(&name, result, true, nullptr, nullptr, nullptr, nullptr); },
                    "NULL is not a valid value for aEncoding", 248);
}

TEST_F(NameCatalogInterface, EmptyCatalog) {
    PQ_NameCatalog empty("", dir(), true);
    const PQ_NameCatalogImpl* impl = empty;
    EXPECT_FALSE(impl->contains_wildcard_patterns());
    // An empty catalog makes no lookup buffer.
    EXPECT_EQ(impl->make_lookup_buffer(), nullptr);
    PQ_String language("x");
    empty.getLanguage(language);
    EXPECT_STREQ(language.data(), "");
    PQ_StringList result("utf_8");
    empty.getCanonical(nullptr, result, true, "utf_8", nullptr, nullptr);
    EXPECT_EQ(result.size(), 0u);
    // A default-constructed catalog also reports an empty language.
    PQ_NameCatalog defaulted;
    defaulted.getLanguage(language);
    EXPECT_STREQ(language.data(), "");
}

TEST_F(NameCatalogInterface, Canonicals) {
    PQ_NameCatalog c(write("english.nc", catalog()).c_str(), dir(), false);
    PQ_StringList result("utf_8");
    PQ_String query("NEW YORK");
    c.getCanonical(&query, result, true, "utf_8", nullptr, nullptr);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"New York City", "New York State"}));

    PQ_String spaced("NEW    YORK");  // blanks between words are normalised
    const auto states = list_of({"state"});
    c.getCanonical(&spaced, result, true, "utf_8", nullptr, states.get());
    EXPECT_EQ(strings(result), std::vector<std::string>{"New York State"});

    PQ_String lower("new york");  // byte for byte: a case-insensitive catalog stores upper case
    c.getCanonical(&lower, result, true, "utf_8", nullptr, nullptr);
    EXPECT_EQ(result.size(), 0u);

    // One canonical through two entries: once; names already in the list
    // before the call are not compared.
    PQ_String apple("APPLE");
    result.insert("Apple Inc");
    c.getCanonical(&apple, result, false, "utf_8", nullptr, nullptr);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"Apple Inc", "Apple Inc"}));

    // A null query lists every canonical once, in sorted order.
    c.getCanonical(nullptr, result, true, "utf_8", nullptr, nullptr);
    EXPECT_EQ(strings(result),
              (std::vector<std::string>{"Acme Inc", "Apple Inc", "New York City", "New York State", "Star \\*Corp"}));

    const auto companies = list_of({"COMPANY"});
    PQ_String acme("ACMEX");
    // The COMPANY category filter still lets the pattern match through.
    c.getCanonical(&acme, result, true, "utf_8", companies.get(), nullptr);
    EXPECT_EQ(strings(result), std::vector<std::string>{"Acme Inc"});  // through the wildcard pattern
}

TEST_F(NameCatalogInterface, Variants) {
    PQ_NameCatalog c(write("english.nc", catalog()).c_str(), dir(), false);
    PQ_StringList result("utf_8");
    PQ_StringList types("utf_8");
    PQ_String nyc("NYC");
    c.getVariants(&nyc, result, true, "utf_8", nullptr, nullptr, nullptr);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"BIG APPLE", "NEW YORK", "NYC"}));  // sorted, once

    // With a type list, results follow entry order, and types pair with variants by position.
    c.getVariants(&nyc, result, true, "utf_8", nullptr, nullptr, &types);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"NEW YORK", "NYC", "BIG APPLE"}));
    EXPECT_EQ(strings(types), (std::vector<std::string>{"city", "city", "slang"}));

    const auto places = list_of({"PLACE"});
    PQ_String york("NEW YORK");
    c.getVariants(&york, result, true, "utf_8", places.get(), nullptr, nullptr);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"NEW YORK", "NYC", "NEW YORK"}));  // duplicates kept

    PQ_String star("STAR*CORP");
    c.getVariants(&star, result, true, "utf_8", nullptr, nullptr, nullptr);
    EXPECT_EQ(strings(result), std::vector<std::string>{"STAR*CORP"});  // escapes removed

    // A null query lists every variant as stored, so STAR\*CORP keeps its escape here.
    c.getVariants(nullptr, result, true, "utf_8", nullptr, nullptr, nullptr);
    EXPECT_EQ(strings(result), (std::vector<std::string>{"ACME*", "APPLE", "BIG APPLE", "NEW YORK", "NYC",
                                                         "STAR\\*CORP"}));
}

TEST_F(NameCatalogInterface, TypesLanguageAndJoinedCatalogs) {
    PQ_NameCatalog c(write("english.nc", catalog()).c_str(), dir(), false);
    PQ_StringList types("utf_8");
    c.getEntityTypes(types);
    // Categories appear once each, in the order their lines first appear.
    EXPECT_EQ(strings(types), (std::vector<std::string>{"PLACE", "NICKNAME", "COMPANY"}));
    PQ_String language;
    c.getLanguage(language);
    EXPECT_STREQ(language.data(), "english");

    catalog_description other;
    other.language = "french";
    other.case_sensitive = true;
    other.lines = {line("Paris", "Paname", "PLACE")};
    PQ_NameCatalog french(write("french.nc", other).c_str(), dir(), true);
    c.add(c);  // itself: nothing changes
    c.add(french);
    PQ_StringList names("utf_8");
    c.getCanonical(nullptr, names, true, "utf_8", nullptr, nullptr);
    // The five English canonicals plus Paris from the French catalog make six.
    EXPECT_EQ(names.size(), 6u);
    c.getLanguage(language);
    EXPECT_STREQ(language.data(), "english");  // the catalog loaded by this object
    const PQ_NameCatalogImpl* impl = c;
    // Two exact catalogs, the loaded one and the French one; the self-add adds none, and the case
    // flag stays that of the English catalog.
    EXPECT_EQ(impl->exact_catalogs().size(), 2u);
    EXPECT_TRUE(impl->case_insensitive());

    // An empty catalog joined with a case-sensitive one takes that catalog's
    // maps and case flag for its lookup buffer.
    PQ_NameCatalog joined;
    joined.add(french);
    std::unique_ptr<nc_lookup_buffer> buffer(static_cast<const PQ_NameCatalogImpl*>(joined)->make_lookup_buffer());
    ASSERT_NE(buffer, nullptr);
    // The French catalog is case-sensitive, so the segmenter does not upper-case.
    EXPECT_FALSE(buffer->segmenter.upper_case());
}

TEST(CvpqConverters, RoundTripThroughEncodings) {
    cvpq_x_to_unicode_converter from_latin("cp_1252");
    CvPQString s("x");
    const unsigned char latin[] = {'c', 'a', 'f', 0xE9, 0x80};
    from_latin.get_string(s, latin, 5);  // appended
    ASSERT_GE(s.length(), 6u);
    EXPECT_EQ(s.codePoints()[0], static_cast<unsigned int>('x'));
    cvpq_unicode_to_x_converter to_utf8("utf_8");
    CvPQCString bytes("old");
    to_utf8.get_string(bytes, s);
    // Byte 0x80 in cp_1252 comes out as the euro sign's three UTF-8 bytes, and the old content
    // "old" is replaced.
    EXPECT_EQ(std::string(bytes.c_str()), "xcaf\xC3\xA9\xE2\x82\xAC");
    PQ_String* made = nullptr;
    cvpq_unicode_to_x_converter to_latin("cp_1252");
    to_latin.get_string(made, s);
    // get_string allocated made, so the test takes ownership of it.
    std::unique_ptr<PQ_String> owned(made);
    EXPECT_EQ(std::string(made->data(), made->length()), "xcaf\xE9\x80");
    from_latin.get_string(s, latin, 0);
    // An unknown encoding throws velnor::failure at construction.
    EXPECT_THROW(cvpq_x_to_unicode_converter bad("no-such-encoding"), velnor::failure);
}

}  // namespace
