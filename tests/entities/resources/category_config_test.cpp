/*
 * Checks category_config, which reads a category file from a directory and exposes several
 * results. These are a full-pipeline flag taken from the format version, a remapper flag,
 * per-category weights, and two multimaps of grouper entries: one keyed by category and one by
 * grouper identifier. The fixture writes either raw markup or a category_description, then builds
 * a category_config from dir() and the file name. The tests cover version parsing, which attribute
 * wins, default and partly numeric weights, duplicate and nested groupers, and exact matching of
 * element and attribute names.
 */
#include "entities/resources/category_config.h"

#include "engine_files_fixture.h"

#include <map>
#include <set>
#include <string>

namespace {

using velnor_test::category_description;
using velnor_test::category_list;
using velnor_test::config_markup;

class CategoryConfig : public EngineFiles {
protected:
    // Writes the English category file from the description, then constructs the config from it,
    // returning it by value.
    category_config read(const category_description& d) {
        files.categories("english", d);
        return category_config(dir(), "english-pq.config", platform);
    }
};

// The grouper identifiers listed under a key of a map.
std::set<std::string> groupers(const category_map& map, const char* key) {
    // A set drops both duplicates and multimap order, so tests that care about repeated entries
    // check the map's size instead.
    std::set<std::string> ids;
    auto range = map.equal_range(CvPQString(key));
    for (auto v = range.first; v != range.second; ++v)
        ids.insert((*v).second.id().c_str());
    return ids;
}

TEST_F(CategoryConfig, FormatVersions) {
    struct Case {
        const char* version;
        bool accepted;
        bool full;
    };
    // Of the accepted versions only "3.5" sets the full pipeline. Refused ones throw "Unsupported
    // Format version" followed by the string, with code 253.
    const Case cases[] = {
        {"3.5", true, true},   {"3.4", true, false},  {"3.0", true, false}, {"2.9", true, false},
        {"2.x", true, false},  {"0.0", true, false},  {"1.A", true, false}, {"3.6", false, false},
        {"4.0", false, false}, {"3.50", false, false}, {"35", false, false}, {"3,5", false, false},
        {"2. ", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        config_markup m;
        m.element("format-version", {{"key", c.version}});
        // Each case overwrites the same file, so each construction sees only its own version
        // element.
        files.write("english-pq.config", m);
        if (c.accepted) {
            category_config config(dir(), "english-pq.config", platform);
            EXPECT_EQ(config.full_pipeline(), c.full);
        } else {
            expect_pq_error([this] { category_config config(dir(), "english-pq.config", platform); },
                            std::string("Unsupported Format version ") + c.version, 253);
        }
    }
}

TEST_F(CategoryConfig, FlagsFromKeyAttributes) {
    config_markup m;
    m.element("format-version", {{"value", "9.9"}});                   // no key: nothing happens
    m.element("format-version", {{"version", "1.0"}, {"key", "3.5"}});  // the first `key` counts
    m.element("format-version", {{"key", "2.0"}});                     // never clears the flag
    // The flag stays true for "NO", while the lower-case "no" written through the description
    // below turns it off. The comparison is case-sensitive, and the default is on.
    m.element("use-remapper", {{"key", "NO"}});
    files.write("english-pq.config", m);
    category_config kept(dir(), "english-pq.config", platform);
    EXPECT_TRUE(kept.full_pipeline());
    EXPECT_TRUE(kept.use_remapper());

    category_description d;
    d.use_remapper = "no";
    EXPECT_FALSE(read(d).use_remapper());
}

std::string utf8_of(const CvPQString& s) {
    // Encodes into a CvPQCString and returns its bytes as a std::string, so weights can be keyed
    // by readable names.
    CvPQCString bytes("");
    s.asUTF8(bytes);
    return bytes.c_str();
}

TEST_F(CategoryConfig, ListsCategoriesAndGroupers) {
    category_description d;
    // Weights: "7" gives 7, "12abc" gives 12 from its leading digits, and the empty "DATE" weight
    // gives the default 5.
    d.lists = {
        {"PERSON", "7", {{"person_grouper", true}, {"name_grouper"}, {"person_grouper", false}}},
        {"PERSON", "9", {{"title_grouper"}}},
        {"PLACE", "12abc", {{"place_grouper"}, {"name_grouper"}}},
        {"", "1", {{"lost_grouper"}}},  // no category attribute: ignored with its items
        {"DATE", "", {}},
    };
    category_config c = read(d);
    std::map<std::string, int> weights;
    for (const category_info& info : c.categories())
        weights[utf8_of(info.name)] = info.weight;
    // PERSON reports 7, from its first list, rather than the 9 of the second list.
    EXPECT_EQ(weights, (std::map<std::string, int>{{"DATE", 5}, {"PERSON", 7}, {"PLACE", 12}}));
    EXPECT_TRUE(c.is_in_config_file(CvPQString("DATE")));
    // Category names are matched case-sensitively.
    EXPECT_FALSE(c.is_in_config_file(CvPQString("person")));

    const category_map& by_category = c.categories_to_groupers();
    EXPECT_EQ(groupers(by_category, "PERSON"),
              (std::set<std::string>{"person_grouper", "name_grouper", "title_grouper"}));
    // PERSON contributes three distinct groupers and PLACE two (place_grouper and name_grouper),
    // giving 3 + 2 = 5 entries.
    EXPECT_EQ(by_category.size(), 5u);  // person_grouper once, with the first item's flag
    auto range = by_category.equal_range(CvPQString("PERSON"));
    for (auto v = range.first; v != range.second; ++v)
        EXPECT_EQ((*v).second.disambiguate(), (*v).second.id() == CvPQCString("person_grouper"));

    const category_map& index = c.grouper_index();
    // The four identifiers are person_grouper, name_grouper, title_grouper and place_grouper.
    // name_grouper is listed under two categories but is indexed once.
    EXPECT_EQ(index.size(), 4u);  // each identifier once
    EXPECT_EQ(groupers(index, "name_grouper"), std::set<std::string>{"name_grouper"});
    EXPECT_EQ(index.find(CvPQString("lost_grouper")), index.end());
}

TEST_F(CategoryConfig, NestedListsHangUnderTheirGrouper) {
    category_description d;
    category_list nested{"TITLE", "3", {{"title_grouper"}}};
    d.lists = {
        {"PERSON", "", {{"person_grouper", false, {nested}}}},
        {"ROLE", "", {{"person_grouper", false, {{"JOB", "", {{"job_grouper"}}}}}}},
    };
    // Both outer lists name person_grouper, and their nested lists are merged into that grouper's
    // one nested map.
    category_config c = read(d);
    EXPECT_TRUE(c.is_in_config_file(CvPQString("TITLE")));
    EXPECT_TRUE(c.is_in_config_file(CvPQString("JOB")));
    // The nested groupers are under the outer grouper, not the outer category.
    EXPECT_EQ(groupers(c.categories_to_groupers(), "PERSON"), std::set<std::string>{"person_grouper"});
    EXPECT_TRUE(groupers(c.categories_to_groupers(), "TITLE").empty());
    auto outer = c.grouper_index().find(CvPQString("person_grouper"));
    ASSERT_NE(outer, c.grouper_index().end());
    const category_map* inner = (*outer).second.nested();
    ASSERT_NE(inner, nullptr);  // one map for both items of the grouper
    EXPECT_EQ(groupers(*inner, "TITLE"), std::set<std::string>{"title_grouper"});
    EXPECT_EQ(groupers(*inner, "JOB"), std::set<std::string>{"job_grouper"});
    // Nested items enter the index too; category-map entries own no nested map.
    EXPECT_NE(c.grouper_index().find(CvPQString("job_grouper")), c.grouper_index().end());
    auto listed = c.categories_to_groupers().equal_range(CvPQString("ROLE"));
    // The entry reached through the category map carries no nested map, even though the same
    // grouper's entry in the index does.
    EXPECT_EQ((*listed.first).second.nested(), nullptr);
}

TEST_F(CategoryConfig, NamesMatchInFull) {
    config_markup m;
    m.element("format-version", {{"key", "3.5"}});
    // "lis" and "lists" are not the "list" element, so neither category A nor B is read.
    m.open("lis", {{"category", "A"}}).element("item", {{"grouperID", "a"}}).close();
    m.open("lists", {{"category", "B"}}).element("item", {{"grouperID", "b"}}).close();
    // "Category" differs in case and is ignored, and of the two "category" attributes the later
    // one, "F", is used.
    m.open("list", {{"Category", "D"}, {"category", "E"}, {"category", "F"}})
        .element("item", {{"grouperid", "x"}})
        .element("items", {{"grouperID", "y"}})
        .close();
    files.write("english-pq.config", m);
    category_config c(dir(), "english-pq.config", platform);
    EXPECT_EQ(c.categories().size(), 1u);
    EXPECT_TRUE(c.is_in_config_file(CvPQString("F")));  // the later attribute replaces
    // An item without grouperID stands for the empty identifier; "items" is no item.
    EXPECT_EQ(groupers(c.categories_to_groupers(), "F"), std::set<std::string>{""});
}

}  // namespace
