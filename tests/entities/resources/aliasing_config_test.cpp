/*
 * Checks how aliasing_config reads a list-based config file. The fixture writes markup to disk,
 * and engine_config::read_file passes each segment it reads to read_config_file. The tests then
 * inspect the config's sets and lookup methods. The expected behaviour is: keys and values are
 * upper-cased, repeated abbreviation keys keep their first value, items without a value add
 * nothing, uppercase writes to separate storage, and malformed items stop the read with a pq
 * error.
 */
#include "entities/resources/aliasing_config.h"

#include "engine_files_fixture.h"
#include "entities/resources/engine_config_reading.h"

#include <vector>

namespace {

using velnor_test::aliasing_description;
using velnor_test::config_markup;

class AliasingConfig : public EngineFiles {
protected:
    // Writes the markup as "english-pq.aliasing-config" and reads it back as English UTF-8. The
    // lambda passes each segment to config.read_config_file, so the config is filled only as a
    // side effect and must outlive the call.
    void read(aliasing_config& config, const config_markup& m) {
        const std::string path = files.write("english-pq.aliasing-config", m);
        engine_config::read_file(platform, path.c_str(), "english", "utf_8",
                                 engine_config::encoding_call::default_encoding,
                                 [&config](const velnor::segment_interface& s) { config.read_config_file(s); });
    }
};

// Owns a copy of the code points, and text() points into that copy. A temporary such as
// chars(U"MR").text() is therefore valid only until the end of the full expression that uses it.
struct chars {
    explicit chars(const std::u32string& s) : v(s.begin(), s.end()) {}
    velnor::text text() const { return velnor::text(v.data(), v.size()); }
    std::vector<velnor::character> v;
};

TEST_F(AliasingConfig, ListsAndMapsUpperCased) {
    aliasing_description d;
    d.lists = {
        {"titles", {{"mr"}, {"Dr"}}},
        {"skip-words", {{"the"}}},
        {"ignored-punctuations", {{"."}}},
        {"entity-types", {{"person"}}},
        {"organization-descriptors", {{"association"}}},
        {"company-descriptors", {{"inc", std::string("ignored")}}},
        {"abbreviations", {{"st", std::string("Street")}, {"st", std::string("Saint")}, {"rd", std::string(" ")},
                           {"ave"}}},
        {"acronyms", {{"ibm", std::string("International business machines")}}},
        {"unknown-list", {{"whatever", std::string("x")}}},
    };
    aliasing_config c;
    read(c, velnor_test::aliasing_markup(d));
    // Lists written as "mr" and "Dr" are both stored upper-cased, so "MR" and "DR" are found and
    // lower-case "mr" is not.
    EXPECT_NE(c.m_titles.find(chars(U"MR").text()), c.m_titles.end());
    EXPECT_NE(c.m_titles.find(chars(U"DR").text()), c.m_titles.end());
    EXPECT_EQ(c.m_titles.find(chars(U"mr").text()), c.m_titles.end());
    EXPECT_EQ(c.m_skip_words.size(), 1u);
    EXPECT_EQ(c.m_ignored_punctuations.size(), 1u);
    EXPECT_NE(c.m_entity_types.find(CvPQString("PERSON")), c.m_entity_types.end());
    EXPECT_EQ(c.m_organization_descriptors.size(), 1u);
    EXPECT_NE(c.m_company_descriptors.find(CvPQString("INC")), c.m_company_descriptors.end());

    EXPECT_TRUE(c.find_abbreviation(chars(U"ST").text()) == chars(U"Street").text());  // first kept
    // "rd" counts towards the two abbreviation entries along with "st", yet its whitespace-only
    // value reads back as a text of length zero with a null pointer.
    const velnor::text empty = c.find_abbreviation(chars(U"RD").text());
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.characters(), nullptr);
    EXPECT_EQ(c.m_abbreviations.size(), 2u);  // "ave" has no value: nothing added
    // Acronym values are upper-cased like their keys. Lookups compare exactly, so the lower-case
    // key "ibm" finds nothing.
    EXPECT_TRUE(c.find_acronym(chars(U"IBM").text()) == chars(U"INTERNATIONAL BUSINESS MACHINES").text());
    EXPECT_EQ(c.find_acronym(chars(U"ibm").text()).length(), 0u);
}

TEST_F(AliasingConfig, UppercaseCopiesIntoTheArena) {
    aliasing_config c;
    velnor::text out;
    chars in(U"stra\u00DFe \u00E9t\u00E9");
    c.uppercase(in.text(), out);
    // "ß" is left unchanged because it has no one-character upper case, while each "é" becomes
    // "É".
    EXPECT_TRUE(out == chars(U"STRA\u00DFE \u00C9T\u00C9").text());  // simple mappings only
    // A different pointer shows that the result was copied, not upper-cased in place.
    EXPECT_NE(out.characters(), in.text().characters());
}

TEST_F(AliasingConfig, RefusesBadItems) {
    const std::string file = " in \"pq.aliasing-config\"";
    // Each pair holds the attributes of one "item" element and the exact error text expected for
    // it.
    const std::pair<velnor_test::attribute_list, std::string> items[] = {
        {{}, "No first attribute found within the \"item\" markup" + file},
        {{{"value", "x"}, {"key", "y"}}, " The first attribute in the \"item\" markup must be \"key\"" + file},
    };
    for (const auto& c : items) {
        config_markup m;
        m.open("any-list").element("item", c.first).close();  // checked under any list name
        aliasing_config config;
        // Each refusal must carry the given message and code 248.
        expect_pq_error([&] { read(config, m); }, c.second, 248);
    }
    config_markup m;
    // The comment and the valid "mr" item are accepted; it is the "entry" element after them that
    // stops the read.
    m.open("titles").comment("ok").item("mr").element("entry", {{"key", "x"}}).close();
    aliasing_config config;
    expect_pq_error([&] { read(config, m); }, "expected only \"item\" markup in \"titles\" in \"pq.aliasing-config\" file",
                    248);
}

}  // namespace
