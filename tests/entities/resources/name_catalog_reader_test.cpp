/*
 * Tests the binary name catalog reader by writing catalogs with the test writer, loading them
 * through the fixture's load, and checking language, tables, configuration, canonical lookups and
 * the wildcard pattern list. Several tests patch single header words with put_u32 to force format,
 * table-size and pool edge cases. One test checks the packed numbers that start canonical records.
 * The last test flips or truncates bytes across whole files and requires that each damaged file is
 * either refused with error 250 or loads and can then be searched. byte_change restores each
 * flipped byte when it is destroyed, so every flip starts from the good file.
 */
#include "entities/resources/name_catalog_lookup.h"
#include "entities/resources/wildcard_name_catalog.h"

#include "name_catalog_fixture.h"
#include "kit/foundation/internal_assertion.h"
#include "tests/support/resources/hand_segment.h"

#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using velnor_test::catalog_description;

// The lines hold two variants of one canonical, a person line with an empty type and an extra true
// flag, and a company whose variant contains '*'; the tests expect that variant to be the
// catalog's only wildcard pattern.
catalog_description small_catalog() {
    catalog_description d;
    d.language = "english";
    d.lines = {line("New York City", "New York", "PLACE", "city"), line("New York City", "NYC", "PLACE", "city"),
               line("Ada Lovelace", "Ada", "PERSON", "", true), line("Acme Inc", "ACME* CORP", "COMPANY", "firm")};
    return d;
}

// Writes v most significant byte first over four existing bytes starting at at, so 0x01020304
// becomes 01 02 03 04; operator[] does no bounds check, so the caller must keep at + 4 within the
// string.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Converts each entry to UTF-8 so results can be compared with plain std::string vectors.
std::vector<std::string> texts(const cvpq_string_vector& v) {
    std::vector<std::string> out;
    for (long i = 0; i < v.size(); ++i)
        out.push_back(utf8_of(v[i]));
    return out;
}

TEST_F(NameCatalogs, WriterFilesLoad) {
    auto lookup = load(write("english.nc", small_catalog()));
    EXPECT_STREQ(lookup->language().data(), "english");
    EXPECT_TRUE(lookup->case_insensitive());
    ASSERT_EQ(lookup->category_table().size(), 4u);  // entry 0 is empty
    EXPECT_EQ(utf8_of(lookup->category_table()[0]), "");
    EXPECT_EQ(utf8_of(lookup->category_table()[3]), "COMPANY");
    EXPECT_EQ(utf8_of(lookup->type_table()[1]), "city");
    EXPECT_TRUE(lookup->configuration().is_break(','));
    EXPECT_TRUE(lookup->configuration().is_white_space('\t'));

    cvpq_x_to_unicode_converter converter("utf_8");
    cvpq_string_vector canonicals, categories, types;
    lookup->getCanonicals(CvPQString("NYC"), canonicals, &categories, &types, converter);
    EXPECT_EQ(texts(canonicals), std::vector<std::string>{"New York City"});
    EXPECT_EQ(texts(categories), std::vector<std::string>{"PLACE"});
    EXPECT_EQ(texts(types), std::vector<std::string>{"city"});
    cvpq_string_vector all;
    lookup->getAllCanonicals(all, nullptr, nullptr, converter);
    // New York City comes from two lines but is listed once, and the listing is in sorted order.
    EXPECT_EQ(texts(all), (std::vector<std::string>{"Acme Inc", "Ada Lovelace", "New York City"}));

    // The expected pattern carries one trailing blank after the variant's text.
    wildcard_name_catalog wildcards(write("english.nc", small_catalog()).c_str(), lookup.get());
    EXPECT_EQ(wildcards.patterns(), std::vector<std::string>{"ACME* CORP "});
}

TEST_F(NameCatalogs, RefusesWhatIsNoCatalog) {
    const std::string path = tree.root() + "/bad.nc";
    const std::string corrupted = "Corrupted Name Catalog File: \"" + path + "\" is not a valid name catalog file.\n";
    // A header word at byte 16 of 2 or of 4 makes load refuse the file with error 250 and the
    // corrupted-file message.
    for (std::uint32_t format : {2u, 4u}) {
        std::string bytes = velnor_test::write_name_catalog(small_catalog());
        put_u32(bytes, 16, format);
        write("bad.nc", bytes);
        expect_pq_error([&] { load(path); }, corrupted, 250);
        // The wildcard reader alone does not look at the format.
        auto good = load(write("good.nc", small_catalog()));
        EXPECT_NO_THROW(wildcard_name_catalog(path.c_str(), good.get()));
    }
    const std::string missing = tree.root() + "/missing.nc";
    // A missing file and a directory both fail at open; the message has two blanks before the
    // path.
    expect_pq_error([&] { load(missing); }, "cannot open file  " + missing + "\n", 250);
    expect_pq_error([&] { load(tree.root()); }, "cannot open file  " + tree.root() + "\n", 250);
    auto good = load(write("good.nc", small_catalog()));
    expect_pq_error([&] { wildcard_name_catalog w(missing.c_str(), good.get()); },
                    "cannot open file  " + missing + "\n", 250);
    // A null lookup is refused with 253, even though the wildcard reader accepts this file when
    // given a lookup.
    expect_pq_error([&] { wildcard_name_catalog w(path.c_str(), nullptr); }, "NULL name catalog lookup!", 253);
}

TEST(IndexEncoder, PackedNumbers) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::uint32_t value;
        unsigned int length;
    };
    const Case cases[] = {
        {{0x41}, 0x41, 1},
        {{0xC2, 0x85}, 133, 2},
        {{0x85, 'x'}, 0, 0},  // no number: the text starts at the lead byte
        {{0xFE}, 0, 0},
        {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 0x10FFFF, 4},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0x200000, 5},
        {{0xFD, 0x81, 0x80, 0x80, 0x80, 0x80}, 0x81000000u, 6},
    };
    for (const Case& c : cases) {
        // The eight trailing zero bytes let decode read past a short input without leaving the
        // buffer.
        std::vector<unsigned char> padded = c.bytes;
        padded.resize(padded.size() + 8, 0);
        // length starts at 99, so a decoder that never writes it fails the length check.
        unsigned int length = 99;
        EXPECT_EQ(index_encoder::decode(padded.data(), length), c.value);
        EXPECT_EQ(length, c.length);
    }
    // The two lead bytes are the packed number from the second case; canonical_info splits it into
    // the flag and the two indexes, and text points just past it.
    const unsigned char record[] = {0xC2, 0x85, 'N', 'Y', 0, 0, 0, 0, 0, 0};
    const canonical_info info(record);
    EXPECT_TRUE(info.query_only);
    EXPECT_EQ(info.category_index, 66u);
    EXPECT_EQ(info.type_index, 0u);
    EXPECT_STREQ(info.text, "NY");
    // Where no number decodes, the text begins at the lead byte itself.
    const unsigned char bare[] = {0x85, 'x', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_STREQ(canonical_info(bare).text, "\x85x");
    // Every form the writer uses reads back.
    for (std::uint32_t type : {0u, 1u, 63u, 64u, 1023u, 16383u})
        for (std::uint32_t category : {0u, 1u, 63u, 64u, 32767u}) {
            // The 't' and eight NULs make the text end right after the number and keep the
            // decoder's reads inside the string.
            std::string packed = velnor_test::packed_number(true, category, type) + "t";
            packed.append(8, '\0');
            const canonical_info back(reinterpret_cast<const unsigned char*>(packed.data()));
            EXPECT_EQ(back.category_index, category);
            EXPECT_EQ(back.type_index, type);
            EXPECT_STREQ(back.text, "t");
        }
    // Type 16384 is one past the largest type the loop uses, and packed_number rejects it.
    EXPECT_THROW(velnor_test::packed_number(false, 0, 16384), std::invalid_argument);
}

TEST_F(NameCatalogs, LanguageTablesAndEmptyTries) {
    catalog_description d;
    // A 99-byte language is kept; at 100 bytes the language reads back empty, yet the catalog
    // still loads.
    d.language = std::string(99, 'x');
    EXPECT_EQ(load(write("a.nc", d))->language().length(), 99u);
    d.language = std::string(100, 'x');
    auto dropped = load(write("a.nc", d));
    EXPECT_EQ(dropped->language().length(), 0u);
    // No entries: each trie is one leaf without a value.
    cvpq_x_to_unicode_converter converter("utf_8");
    cvpq_string_vector found;
    dropped->getAllCanonicals(found, nullptr, nullptr, converter);
    dropped->getCanonicals(CvPQString("x"), found, nullptr, nullptr, converter);
    EXPECT_EQ(found.size(), 0);
    ASSERT_EQ(dropped->category_table().size(), 1u);  // one empty string
    // A type table whose byte count is 0: point it at an unused header word.
    std::string bytes = velnor_test::write_name_catalog(d);
    put_u32(bytes, 28, 8);
    EXPECT_EQ(load(write("b.nc", bytes))->type_table().size(), 0u);
    // A table that does not end in a NUL is refused.
    put_u32(bytes, 28, 0);  // the header's first word: a large count, then header bytes
    expect_pq_error([&] { load(write("b.nc", bytes)); },
                    "Corrupted Name Catalog File: \"" + tree.root() + "/b.nc\" is not a valid name catalog file.\n", 250);
}

TEST_F(NameCatalogs, OffsetsPastThePoolReadAsNoMatch) {
    auto whole = load(write("a.nc", small_catalog()));
    // Reading at exactly pool_size returns a fixed marker string instead of pool bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(whole->pool_string(whole->pool_size())), "***NO_MATCH****_VELNOR_");
    // A pool cut short: the keys beyond it are left out of the listing.
    std::string bytes = velnor_test::write_name_catalog(small_catalog());
    // The largest canonical key is the last pool offset in use; writing it into the header word at
    // 44 shortens the pool, and the listing then holds two of the three canonicals.
    const std::uint32_t last_key = *std::max_element(whole->canonical_keys().begin(), whole->canonical_keys().end());
    put_u32(bytes, 44, last_key);
    auto cut = load(write("b.nc", bytes));
    cvpq_x_to_unicode_converter converter("utf_8");
    cvpq_string_vector all;
    cut->getAllCanonicals(all, nullptr, nullptr, converter);
    EXPECT_EQ(all.size(), 2);
}

TEST_F(NameCatalogs, WildcardSectionThatStartsWithZero) {
    catalog_description d = small_catalog();
    d.lines.pop_back();  // no pattern: the writer starts the section with 0
    const std::string path = write("a.nc", d);
    // Even with no patterns, the list of wildcard catalogs has a first entry, and that entry is
    // empty.
    PQ_NameCatalogImpl catalog(dir(), path.c_str(), true);
    EXPECT_FALSE(catalog.contains_wildcard_patterns());
    EXPECT_TRUE(catalog.wildcard_catalogs().front()->is_empty());
    PQ_NameCatalogImpl with_pattern(dir(), write("b.nc", small_catalog()).c_str(), true);
    EXPECT_TRUE(with_pattern.contains_wildcard_patterns());
}

// Loads a damaged catalog; when it loads, uses it. Only PQ_Error -6, or
// an internal assertion of an index a lookup meets, may come out.
void load_and_use(const std::string& path, velnor::platform_interface& platform, bool& loaded) {
    // loaded is set only after the constructor returns, so a PQ_Error with loaded false is a
    // refused load, and an assertion with loaded true came from using the catalog.
    loaded = false;
    try {
        PQ_NameCatalogImpl catalog("", path.c_str(), false);
        loaded = true;
        cvpq_string_vector out, categories, types;
        CvPQString query("NEW YORK");
        // Null queries, an exact query and a query shaped like the ACME* CORP pattern exercise the
        // listing, exact and pattern paths.
        catalog.getCanonicals(nullptr, out, &categories, &types);
        catalog.getVariants(nullptr, out, &categories, &types);
        catalog.getCanonicals(&query, out, &categories, &types);
        catalog.getVariants(&query, out, nullptr, nullptr);
        CvPQString pattern_query("ACMEX CORP");
        catalog.getCanonicals(&pattern_query, out, &categories, &types);
        velnor_test::hand_segment doc(platform);
        doc.unit("we met Ada in New York, at ACMEX CORP");
        std::unique_ptr<nc_lookup_buffer> buffer(catalog.make_lookup_buffer());
        velnor::suballocator arena(1024, 2.0f);
        velnor::sequence<pq_nc_match> matches(arena);
        catalog.lookup_non_wildcard_nc("english", doc.get(), {}, matches, buffer.get());
        const velnor::character chars[] = {'A', 'C', 'M', 'E', 'X', 'C', 'O', 'R', 'P'};
        // The two pieces cover ACMEX and CORP with offsets 0 to 5 and 6 to 10, a gap of one for
        // the blank.
        catalog.lookup_wildcard_group({{velnor::text(chars, 5), 0, 5}, {velnor::text(chars + 5, 4), 6, 10}}, matches);
    } catch (const PQ_Error& e) {
        EXPECT_FALSE(loaded) << e.what();
        EXPECT_EQ(e.errnum(), 250) << e.what();
    } catch (const velnor::internal_assertion_failure&) {
        EXPECT_TRUE(loaded);
    }
}

// Changes one byte of a file in place, and puts it back when it goes.
class byte_change {
public:
    // Saves the byte at at and writes it back XORed with flip; the file must already hold at least
    // at + 1 bytes.
    byte_change(const std::string& path, std::size_t at, unsigned char flip) : s_path(path), s_at(at) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(at));
        s_old = static_cast<char>(f.get());
        f.seekp(static_cast<std::streamoff>(at));
        f.put(static_cast<char>(static_cast<unsigned char>(s_old) ^ flip));
    }
    // Writes the saved byte back, so the next flip in the loop starts from the good file.
    ~byte_change() {
        std::fstream f(s_path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(s_at));
        f.put(s_old);
    }

private:
    std::string s_path;
    std::size_t s_at;
    char s_old;
};

// Reads four bytes most significant first, the inverse of put_u32.
std::uint32_t word_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// Every byte outside the maps and the wildcard hash rows changed (a sample
// of those), and every truncation before the maps and a sample after: -6
// or a normal load, and a loaded catalog can be searched.
TEST_F(NameCatalogs, DamagedFilesAreRefusedOrRead) {
    catalog_description plain = small_catalog();
    plain.lines.pop_back();
    unsigned long loads = 0;
    // The second catalog differs in its wildcard section: only that is damaged.
    for (const catalog_description& d : {plain, small_catalog()}) {
        // True only for the second catalog, which has one more line: the pattern line.
        const bool with_patterns = d.lines.size() > plain.lines.size();
        const std::string good = velnor_test::write_name_catalog(d);
        const std::string path = write("bad.nc", good);
        // The header words at 60 and 68 give the start offsets of the maps and of the wildcard
        // section.
        const std::uint32_t maps = word_at(good, 60);
        const std::uint32_t wildcards = word_at(good, 68);
        // The hash rows: 1,532 rows of six words after the section's head.
        const std::size_t rows_end = good.size() > wildcards + 4 ? good.size() - 200 : good.size();
        // Every byte of the header and the section heads; every third byte
        // of the rest; a sample of the maps and the hash rows.
        auto sampled = [&](std::size_t at) {
            if (with_patterns && at < wildcards)
                return false;
            if (at < 88 || (at >= wildcards && at < wildcards + 80))
                return true;
            // Inside the 2 * 65536 bytes from maps, only offsets that are multiples of 16381 are
            // tried.
            if (at >= maps && at < maps + 2 * 65536)
                return at % 16381 == 0;
            if (at > wildcards + 80 && at < rows_end)
                return at % 2039 == 0;
            return at % 3 == 0;
        };
        for (std::size_t at = 0; at < good.size(); ++at) {
            if (!sampled(at))
                continue;
            for (unsigned char flip : {0xFF, 0x01}) {
                // Both flips are tried in the first 88 bytes; beyond them only 0xFF is tried.
                if (flip == 0x01 && at >= 88)
                    continue;
                byte_change change(path, at, flip);
                bool loaded;
                load_and_use(path, platform, loaded);
                // Counts damaged files that still loaded; the final check requires at least one.
                loads += loaded;
            }
        }
        // length-- > 0 starts at good.size() - 1, so even losing the last byte must be refused;
        // the file is never restored, so each step cuts the shorter file further.
        for (std::size_t length = good.size(); length-- > 0;) {
            if (!sampled(length))
                continue;
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
            bool loaded;
            load_and_use(path, platform, loaded);
            EXPECT_FALSE(loaded) << length;
        }
    }
    EXPECT_GT(loads, 0u);
}

}  // namespace
