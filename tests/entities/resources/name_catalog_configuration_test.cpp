/*
 * Tests the configuration that reads white-space and token-breaking characters from a name-catalog
 * configuration file into two byte tables of table_size entries each. An item key is a hex code
 * point or a range lo-hi, and a malformed or reversed range marks nothing. A list element other
 * than item, and an unknown list, are ignored. A second constructor builds a configuration from
 * two existing tables and keeps its own copies.
 */
#include "entities/resources/name_catalog_configuration.h"

#include "engine_files_fixture.h"
#include "kit/foundation/failure.h"

#include <vector>

namespace {

using velnor_test::config_markup;

class NameCatalogConfiguration : public EngineFiles {
protected:
    // Counts the nonzero entries in a table, so a test can check exactly how many characters a key
    // marked.
    unsigned long marked(const unsigned char* table) {
        unsigned long n = 0;
        for (unsigned long c = 0; c < name_catalog_configuration::table_size; ++c)
            n += table[c] != 0;
        return n;
    }
};

TEST_F(NameCatalogConfiguration, MarksSinglesAndRanges) {
    struct Case {
        const char* key;
        unsigned long count;
        unsigned long first;
        unsigned long last;
    };
    // A range that runs past the table is cut at its end (FFF0-1FFFF marks FFF0 through FFFF, 16
    // entries), while a single key past it, such as 10000, marks nothing. A reversed range marks
    // nothing.
    const Case cases[] = {
        {"0020", 1, 0x20, 0x20},
        {"2000-200A", 11, 0x2000, 0x200A},
        {"FFF0-1FFFF", 16, 0xFFF0, 0xFFFF},
        {"10000", 0, 0, 0},
        {"0041-", 0, 0, 0},  // a range without an upper bound
        {"0042-0041", 0, 0, 0},
        {"-0002", 3, 0, 2},  // an empty lower bound reads 0
        {"10000000000000041", 0, 0, 0},  // no wrap round to U+0041
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        velnor_test::name_catalog_description d;
        d.token_breaking_characters = {c.key};
        files.name_catalog(d);
        name_catalog_configuration nc(dir(), "pq.nc-config", platform);
        EXPECT_EQ(marked(nc.break_map()), c.count);
        // A break list must leave the white-space table untouched.
        EXPECT_EQ(marked(nc.white_space_map()), 0u);
        if (c.count > 0) {
            EXPECT_TRUE(nc.is_break(static_cast<std::uint32_t>(c.first)));
            EXPECT_TRUE(nc.is_break(static_cast<std::uint32_t>(c.last)));
        }
    }
}

TEST_F(NameCatalogConfiguration, TwoTablesAndIgnoredElements) {
    config_markup m;
    m.comment("maps");
    // The range element is not an item and is ignored, so only 0009 and 0020 are marked.
    m.open("whitespace-characters").item("0009").item("0020").element("range", {{"key", "0041"}}).close();
    m.open("token-breaking-characters").item("0020").item("002C").close();
    // An unknown list is skipped without an error.
    m.open("other-characters").item("0030").close();
    files.write("pq.nc-config", m);
    name_catalog_configuration nc(dir(), "pq.nc-config", platform);
    EXPECT_EQ(marked(nc.white_space_map()), 2u);
    EXPECT_TRUE(nc.is_white_space(9));
    EXPECT_EQ(marked(nc.break_map()), 2u);
    EXPECT_TRUE(nc.is_break(','));
    // 0x10020 is beyond the table, so it is not a break even though it differs from the space only
    // above the table's range.
    EXPECT_FALSE(nc.is_break(0x10020));

    // The copy is built from nc's two tables; the different pointer shows it holds its own storage
    // with the same marks.
    name_catalog_configuration copy(nc.break_map(), nc.white_space_map());
    EXPECT_NE(copy.break_map(), nc.break_map());
    EXPECT_EQ(marked(copy.break_map()), 2u);
    EXPECT_TRUE(copy.is_white_space(' '));
}

TEST_F(NameCatalogConfiguration, RefusesBadKeys) {
    velnor_test::name_catalog_description d;
    // A lower-case hex digit in a key is refused with PQ_Error.
    d.whitespace_characters = {"00a0"};
    files.name_catalog(d);
    expect_pq_error([this] { name_catalog_configuration nc(dir(), "pq.nc-config", platform); },
                    "Illegal character \"97\" in a number \n", 253);

    struct Case {
        velnor_test::attribute_list attributes;
        const char* message;
        const char* resource;
    };
    // An item with no attributes, and an item whose first attribute is not key, are both refused;
    // each case compares the message and the resource name exactly.
    const Case cases[] = {
        {{}, "No first attribute found within the \"item\" markup", "name-catalog-configuraiton"},
        {{{"value", "0020"}, {"key", "0020"}},
         "The first attribute in the \"item\" markup must be \"key\"",
         "name-catalog-configuration"},
    };
    for (const Case& c : cases) {
        config_markup m;
        m.open("token-breaking-characters").element("item", c.attributes).close();
        files.write("pq.nc-config", m);
        try {
            name_catalog_configuration nc(dir(), "pq.nc-config", platform);
            ADD_FAILURE();
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_STREQ(e.resource_name(), c.resource);
        }
    }
}

}  // namespace
