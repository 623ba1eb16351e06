#include "tests/support/resources/name_catalog_writer.h"

#include "name_catalog_fixture.h"

#include <stdexcept>

namespace {

using velnor_test::catalog_description;

// Two entries worked by hand. Pool: "X" @0, canonical record 02 'A' @2,
// "A" @5, variant record 02 'X' @7, "Y" @10, 02 'B' @12, "B" @15, 02 'Y' @17.
// 'A' and 'B' first differ at bit 6 (stored 7); the inner node holds "A",
// the largest key of its bit-0 side, and the head holds "B".
TEST(NameCatalogWriter, VariantTrieWorkedByHand) {
    catalog_description d;
    d.lines = {line("X", "A", "C"), line("Y", "B", "C")};
    const std::string bytes = velnor_test::write_name_catalog(d);
    const velnor_test::catalog_layout layout = velnor_test::layout_of(bytes);
    const std::string pool = bytes.substr(layout.pool, 20);
    EXPECT_EQ(pool, std::string("X\0\x02" "A\0A\0\x02X\0Y\0\x02" "B\0B\0\x02Y\0", 20));
    const unsigned char trie[] = {0x00, 0x07, 0x80, 0, 0, 0x05, 0xC0, 0, 0, 0x07,
                                  0x80, 0,    0,    0x0F, 0xC0, 0, 0, 0x11};
    EXPECT_EQ(bytes.substr(layout.variant_trie, sizeof trie), std::string(reinterpret_cast<const char*>(trie), sizeof trie));
}

TEST_F(NameCatalogs, SourceLinesMakeACatalog) {
    const std::string source =
        "# a sample\n"
        "language french\n"
        "case-sensitive yes\n"
        "white 0020\n"
        "break 0020 002C\n"
        "Paris|Paname|PLACE|city|no\n"
        "Paris|Ville Lumi\xC3\xA8re|PLACE|city\n"
        "Secret|Cach\xC3\xA9|PLACE||yes\n";
    const catalog_description d = velnor_test::parse_catalog_source(source);
    EXPECT_EQ(d.language, "french");
    EXPECT_TRUE(d.case_sensitive);
    EXPECT_EQ(d.white_space, std::vector<std::string>{"0020"});
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_TRUE(d.lines[2].query_only);
    auto lookup = load(write("fr.nc", d));
    EXPECT_FALSE(lookup->case_insensitive());
    EXPECT_FALSE(lookup->configuration().is_white_space('\t'));
    EXPECT_TRUE(lookup->configuration().is_break(','));
    EXPECT_FALSE(lookup->configuration().is_break('.'));
    cvpq_x_to_unicode_converter converter("utf_8");
    cvpq_string_vector canonicals;
    lookup->getCanonicals(CvPQString(std::string("Ville Lumi\xC3\xA8re")), canonicals, nullptr, nullptr, converter);
    ASSERT_EQ(canonicals.size(), 0);  // CvPQString(std::string) reads bytes: the query is Latin-1 here
    CvPQString query;
    converter.get_string(query, reinterpret_cast<const unsigned char*>("Ville Lumi\xC3\xA8re"), 14);
    lookup->getCanonicals(query, canonicals, nullptr, nullptr, converter);
    ASSERT_EQ(canonicals.size(), 1);
    EXPECT_EQ(utf8_of(canonicals[0]), "Paris");

    for (const char* bad : {"a|b|c\n", "a|b|c|d|maybe\n", "colour blue\n"})
        EXPECT_THROW(velnor_test::parse_catalog_source(bad), std::invalid_argument) << bad;
}

// The prefix search finds a shorter key inside a longer text only where
// the shorter key sits on the longer one's path; the writer refuses a set
// of keys where that fails.
TEST(NameCatalogWriter, RefusesKeysThePrefixSearchCannotFind) {
    catalog_description d;
    d.lines = {line("NJ", "NEW", "PLACE"), line("NYC", "NEW YORK", "PLACE"), line("N", "NEWTON", "PERSON")};
    EXPECT_THROW(velnor_test::write_name_catalog(d), std::invalid_argument);
    d.lines.pop_back();
    EXPECT_NO_THROW(velnor_test::write_name_catalog(d));
    d.lines = {line("A", "A*", "THING")};  // no literal run of two bytes for the filters
    EXPECT_THROW(velnor_test::write_name_catalog(d), std::invalid_argument);
}

}  // namespace
