/*
 * Tests how html_config reads an HTML configuration file. Each test writes a file with
 * config_markup, reads it through velnor_test::read_file or read_built, and then checks either the
 * getters or the exact refusal message. An empty file gives the defaults, and later tests cover
 * each setting, repeated items, conflicts between lists, malformed files and the number
 * conversion. The last test shows that several built segments read into one config add to each
 * other, and that each new segment is checked against what the earlier ones already hold.
 */
#include "kit/platform/html_config.h"

#include "tests/kit/platform/config_reading.h"
#include "tests/kit/platform/config_test_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;
using velnor_test::holds;
using velnor_test::refused;
using velnor_test::word;

namespace {

// Resource identification given to every html_config in this file and expected in its refusals.
const char* const id = "/kit/html-config";

// Copies each character's code into a u32string, so that pairs from optional_end_tags can be
// sorted and compared with U"" literals.
std::u32string chars(const text& t) {
    std::u32string out;
    for (unsigned long i = 0; i < t.length(); ++i)
        out += static_cast<char32_t>(t[i].code());
    return out;
}

// Returns the text of the refusal for this file. built is set only for cases whose value is empty,
// because the strict reader refuses an empty attribute value before html_config sees it.
std::string refusal_of(const config_markup& file, bool built = false) {
    return velnor_test::bad_configuration_message<html_config>(id, file, built);
}

}  // namespace

// With no elements, every flag and limit keeps its default and every list is empty.
TEST(HtmlConfig, EmptyFileGivesTheDefaults) {
    html_config config(id);
    velnor_test::read_file(config, config_markup());
    EXPECT_TRUE(config.favor_cp1252_numeric_references());
    EXPECT_EQ(config.maximum_segment_size(), 131072u);
    EXPECT_EQ(config.maximum_markup_depth(), 200u);
    EXPECT_EQ(config.segment_boundary_threshold(), 1024u);
    EXPECT_TRUE(config.embedded_markup().empty());
    EXPECT_TRUE(config.empty_markup().empty());
    EXPECT_TRUE(config.multimedia_markup().empty());
    EXPECT_TRUE(config.remove_markup().empty());
    EXPECT_TRUE(config.remove_region().empty());
    EXPECT_EQ(config.segment_markup().size(), 0u);
    EXPECT_EQ(config.optional_end_tags().size(), 0u);
    // A tag with no segment-markup entry has priority 0, so 0 stands for "not a segment tag".
    EXPECT_EQ(config.segment_markup_priority(word("p").get()), 0u);
}

TEST(HtmlConfig, SettingsOfAFullFile) {
    config_markup file;
    // Flag and threshold take their value from a key attribute, and the other settings take it
    // from items. Comments between items are skipped, so embedded-markup still holds exactly b and
    // i.
    file.comment("settings")
        .open("favor-cp1252-numeric-references", {{"key", "false"}})
        .close()
        .open("segment-boundary-threshold", {{"key", "0"}})
        .close()
        .open("embedded-markup").item("b").comment("bold").item("i").close()
        .open("empty-markup").item("br").close()
        .open("multimedia-markup").item("script").close()
        .open("remove-markup").item("style").close()
        .open("remove-region").item("noscript").close()
        .open("segment-markup").item("p", "priority", "2").item("h1", "priority", "1")
        .item("p", "priority", "5").close()
        .open("maximum-segment-size").item("4096").item("8").close()
        .open("maximum-markup-depth").item("30").close();
    html_config config(id);
    velnor_test::read_file(config, file);
    EXPECT_FALSE(config.favor_cp1252_numeric_references());
    EXPECT_EQ(config.segment_boundary_threshold(), 0u);
    EXPECT_TRUE(holds(config.embedded_markup(), "b"));
    EXPECT_TRUE(holds(config.embedded_markup(), "i"));
    EXPECT_EQ(config.embedded_markup().size(), 2u);
    EXPECT_TRUE(holds(config.empty_markup(), "br"));
    EXPECT_TRUE(holds(config.multimedia_markup(), "script"));
    EXPECT_TRUE(holds(config.remove_markup(), "style"));
    EXPECT_TRUE(holds(config.remove_region(), "noscript"));
    // A later item for the same tag replaces its priority.
    EXPECT_EQ(config.segment_markup_priority(word("p").get()), 5u);
    EXPECT_EQ(config.segment_markup_priority(word("h1").get()), 1u);
    // div is in no list, so it gets the default 0.
    EXPECT_EQ(config.segment_markup_priority(word("div").get()), 0u);
    // Only the first item of a limit counts.
    EXPECT_EQ(config.maximum_segment_size(), 4096u);
    // A single item sets the depth limit directly.
    EXPECT_EQ(config.maximum_markup_depth(), 30u);
}

// Case variants and "no" all leave the flag at its default of true. Of the values tried in these
// tests, only the lowercase false used in SettingsOfAFullFile clears it.
TEST(HtmlConfig, FavorFlagChangesOnlyForFalse) {
    for (const char* value : {"False", "no", "FALSE"}) {
        config_markup file;
        file.open("favor-cp1252-numeric-references", {{"key", value}}).close();
        html_config config(id);
        velnor_test::read_file(config, file);
        EXPECT_TRUE(config.favor_cp1252_numeric_references()) << value;
    }
}

// Each list key is an open tag, and each item is a start tag that ends it. The map is keyed by the
// item and holds the list key as its value, so list p with items p and div gives (p,p) and
// (div,p).
TEST(HtmlConfig, OptionalEndTagListGivesOnePairPerItem) {
    config_markup file;
    file.open("optional-end-tag")
        .comment("a start tag p or div ends an open p")
        .list("p").item("p").comment("and").item("div").close()
        .list("li").item("li").close()
        .close();
    html_config config(id);
    velnor_test::read_file(config, file);
    // The map's iteration order is not relied on, so the pairs are collected and sorted before
    // they are compared.
    std::vector<std::pair<std::u32string, std::u32string>> pairs;
    for (html_config::end_tag_map::const_iterator i = config.optional_end_tags().begin();
         i != config.optional_end_tags().end(); ++i)
        pairs.emplace_back(chars((*i).first), chars((*i).second));
    std::sort(pairs.begin(), pairs.end());
    const std::vector<std::pair<std::u32string, std::u32string>> expected = {
        {U"div", U"p"}, {U"li", U"li"}, {U"p", U"p"}};
    EXPECT_EQ(pairs, expected);
}

TEST(HtmlConfig, ListsThatNameOneTagConflictWhenTheSecondIsRead) {
    // Multimedia markup is the only list that looks at empty markup, so the
    // order of those two decides.
    config_markup multimedia_first;
    multimedia_first.open("multimedia-markup").item("img").close()
        .open("empty-markup").item("img").close();
    // Read in this order, the later empty-markup item is accepted, so img ends up in both lists.
    html_config config(id);
    velnor_test::read_file(config, multimedia_first);
    EXPECT_TRUE(holds(config.multimedia_markup(), "img"));
    EXPECT_TRUE(holds(config.empty_markup(), "img"));

    struct conflict {
        const char* first;
        const char* second;
        const char* expected;
    };
    // Each message names the list that was read first, which shows that the conflict is found
    // while the second list is read. remove-markup and segment-markup clash in either order, and
    // so do embedded-markup and remove-region.
    const conflict cases[] = {
        {"remove-markup", "segment-markup", "\"script\" also appears in remove-markup list"},
        {"segment-markup", "remove-markup", "\"script\" also appears in segment-markup list"},
        {"remove-region", "embedded-markup", "\"script\" also appears in remove-region list"},
        {"embedded-markup", "remove-region", "\"script\" also appears in embedded-markup list"},
        {"segment-markup", "embedded-markup", "\"script\" also appears in segment-markup list"},
        {"remove-markup", "remove-region", "\"script\" also appears in remove-markup list"},
        {"embedded-markup", "multimedia-markup", "\"script\" also appears in embedded-markup list"},
        {"empty-markup", "multimedia-markup", "\"script\" also appears in empty-markup list"},
    };
    for (const conflict& c : cases) {
        config_markup file;
        for (const char* list : {c.first, c.second}) {
            file.open(list);
            // A segment-markup item needs a priority attribute. Without one the file would be
            // refused for the missing attribute rather than for the conflict.
            if (std::string(list) == "segment-markup")
                file.item("script", "priority", "2");
            else
                file.item("script");
            file.close();
        }
        EXPECT_EQ(refusal_of(file), c.expected) << c.first << " then " << c.second;
    }
}

// Each case writes one malformed file and gives the exact refusal message expected for it.
TEST(HtmlConfig, RefusedFiles) {
    struct refused_file {
        std::function<void(config_markup&)> write;
        const char* expected;
        // Set only where the value is empty, so that the file is read as a built segment instead
        // of going through the strict reader.
        bool built = false;
    };
    const std::string optional_context =
        "Reading HTML configuration file, in < optional-end-tag> list: \n";
    const std::vector<refused_file> cases = {
        {[](config_markup& f) { f.item("p"); },
         "Reading HTML configuration file, unexpected list: item"},
        {[](config_markup& f) { f.open("list", {{"key", "p"}}).close(); },
         "Reading HTML configuration file, unexpected list: list"},
        {[](config_markup& f) { f.open("segment-size").close(); },
         "Reading HTML configuration file, unexpected list: segment-size"},
        {[](config_markup& f) { f.open("embedded-markup").element("foo").close(); },
         "Reading HTML configuration file, in embedded-markup list: tag name \"foounrecognized."},
        {[](config_markup& f) { f.open("remove-markup").element("item").close(); },
         "Expecting a \"key\" attribute in each item"},
        {[](config_markup& f) { f.open("remove-markup").element("item", {{"KEY", "x"}}).close(); },
         "Expecting a \"key\" attribute instead of \"KEY\""},
        {[](config_markup& f) { f.open("segment-markup").item("p").close(); },
         "Expecting attributes: \"key\" and \"priority\" in each item"},
        {[](config_markup& f) { f.open("segment-markup").item("p", "weight", "2").close(); },
         "Expecting \"priority\" instead of \"weight\""},
        {[](config_markup& f) { f.open("segment-markup").item("p", "priority", "2x").close(); },
         "The priority value for \"p\" is not a valid decimal value"},
        {[](config_markup& f) { f.open("segment-markup").item("p", "priority", "0").close(); },
         "The priority value of \"p\" must be > 0."},
        {[](config_markup& f) { f.open("segment-markup").item("p", "priority", "").close(); },
         "The priority value of \"p\" must be > 0.", true},
        {[](config_markup& f) { f.open("maximum-segment-size").item("12k").close(); },
         "The max segment size '12k' is not a non-negative decimal value"},
        {[](config_markup& f) { f.open("maximum-segment-size").item("0").close(); },
         "The max segment size must be > 0"},
        // Past the range of the setting: refused rather than wrapped.
        {[](config_markup& f) {
             // Twenty digits is larger than any 64-bit unsigned value, so convert_to_int fails and
             // the size is refused.
             f.open("maximum-segment-size").item("99999999999999999999").close();
         },
         "The max segment size '99999999999999999999' is not a non-negative decimal value"},
        {[](config_markup& f) { f.open("maximum-markup-depth").item("-1").close(); },
         "The maximum markup depth must be a non-negative decimal value"},
        {[](config_markup& f) { f.open("maximum-markup-depth").item("").close(); },
         "The maximum markup depth must be > 0", true},
        {[](config_markup& f) { f.open("segment-boundary-threshold", {{"key", "-1"}}).close(); },
         "The segment bound threshold window size '-1' is not a non-negative decimal value"},
        {[](config_markup& f) { f.open("segment-boundary-threshold").close(); },
         "Expecting a \"key\" attribute"},
        {[](config_markup& f) { f.open("favor-cp1252-numeric-references", {{"value", "false"}}).close(); },
         "Expecting a \"key\" attribute instead of \"value\""},
        {[](config_markup& f) { f.open("optional-end-tag").item("p").close(); },
         "Reading HTML configuration file, in < optional-end-tag> list: \nExpecting <list> instead of <item>"},
        {[](config_markup& f) { f.open("optional-end-tag").open("list").close().close(); },
         "Reading HTML configuration file, in < optional-end-tag> list: \nExpected a \"key\" attribute in the <list>"},
        {[](config_markup& f) { f.open("optional-end-tag").list("p").element("p").close().close(); },
         "Reading HTML configuration file, in < optional-end-tag> list: \nExpected \"item\" or comments, not p"},
        {[](config_markup& f) { f.open("optional-end-tag").list("p").element("item").close().close(); },
         "Expecting a \"key\" attribute in each item"},
    };
    // file.source() is printed on failure, so the written markup shows which case went wrong.
    for (const refused_file& c : cases) {
        config_markup file;
        c.write(file);
        EXPECT_EQ(refusal_of(file, c.built), c.expected) << file.source();
    }
}

// convert_to_int accepts decimal digits only, and it writes result whether it succeeds or fails.
// On failure, result holds the value of the digits read before the first bad character: "12x4"
// gives 12 and "1.5" gives 1. An empty text succeeds with 0, which is why an empty priority
// reaches the "> 0" check.
TEST(HtmlConfig, ConvertToIntAcceptsDigitsOnly) {
    html_config config(id);
    struct conversion {
        const char* value;
        bool converts;
        unsigned long result;
    };
    const conversion cases[] = {
        {"", true, 0},       {"0", true, 0},     {"007", true, 7},
        {"18446744073709551615", true, 18446744073709551615ul},
        {"18446744073709551616", false, 1844674407370955161ul},
        {"12x4", false, 12}, {" 1", false, 0},   {"+1", false, 0},
        {"1.5", false, 1},
    };
    for (const conversion& c : cases) {
        word n(c.value);
        // Starts at 99, so that every case proves result was overwritten.
        unsigned long result = 99;
        EXPECT_EQ(config.convert_to_int(n.get(), result), c.converts) << c.value;
        EXPECT_EQ(result, c.result) << c.value;
    }
}

// Lists from separate built segments accumulate in one config.
TEST(HtmlConfig, WhatSeveralSegmentsHoldAccumulates) {
    html_config config(id);
    config_markup first;
    first.open("remove-markup").item("script").close();
    velnor_test::read_built(config, first);
    config_markup second;
    second.open("empty-markup").item("br").close();
    velnor_test::read_built(config, second);
    EXPECT_TRUE(holds(config.remove_markup(), "script"));
    EXPECT_TRUE(holds(config.empty_markup(), "br"));
    config_markup third;
    // script was put in remove-markup by the first segment, so this third segment is refused for
    // the clash even though script is its only entry.
    third.open("segment-markup").item("script", "priority", "2").close();
    velnor_test::refusal r = refused([&] { velnor_test::read_built(config, third); });
    EXPECT_EQ(r.message, "\"script\" also appears in remove-markup list");
}
