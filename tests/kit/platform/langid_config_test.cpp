/*
 * Tests langid_config and frequency_file. langid_config is built from the reading platform and a
 * file_configuration, then read with read_file, read_built or read_bytes. The tests check
 * defaults, flags, element sets, buffer sizes and language lists per encoding, along with the
 * refusal numbers: 8 for syntax and values, 11 for an unsupported language and 12 for an
 * unsupported encoding. frequency_file collects lambda values, alpha values and n-gram scores
 * while it reads, and finish_reading must run before the weights are used. The lambda count is
 * enforced in finish_reading, since read_file alone accepts two values. The final test feeds
 * encoded bytes through the strict reader.
 */
#include "kit/platform/langid_config.h"

#include "kit/platform/resource_configuration.h"
#include "tests/kit/platform/config_reading.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_markup;
using velnor_test::refused;

namespace {

// Identification expected in langid_config refusals.
const char* const id = "/kit/langid-config";
// Identification expected in frequency_file refusals.
const char* const freq_id = "/kit/english-frequency-file";

// configuration is declared before config, so it is constructed first. config's constructor is
// passed configuration, so swapping the two members would hand it an object that is not yet built.
struct langid_fixture {
    langid_fixture() : configuration("std"), config(velnor_test::reading_platform().get(), configuration, id) {}
    file_configuration configuration;
    langid_config config;
};

// Copies each char_ptr's ptr() into a std::string, so lists compare against string literals.
std::vector<std::string> strings_of(const resizable_array<char_ptr>& names) {
    std::vector<std::string> out;
    for (unsigned long i = 0; i < names.size(); ++i)
        out.push_back(names[i].ptr());
    return out;
}

typedef std::vector<std::string> strings;

// Uses a fresh fixture on every call, so no earlier read affects the refusal.
velnor_test::refusal langid_refusal(const config_markup& file) {
    langid_fixture f;
    return refused([&] { velnor_test::read_file(f.config, file); });
}

// finish_reading runs inside the same refused call, so refusals raised after reading, such as too
// few lambda values, are also caught.
velnor_test::refusal frequency_refusal(const config_markup& file) {
    frequency_file ff(freq_id);
    return refused([&] {
        velnor_test::read_file(ff, file);
        ff.finish_reading();
    });
}

// Narrows each code to a char. The score keys in these tests are ASCII.
std::string text_of(const text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i)
        out.push_back(static_cast<char>(t[i].code()));
    return out;
}

}  // namespace

TEST(LangidConfig, EmptyFileGivesTheDefaults) {
    langid_fixture f;
    velnor_test::read_file(f.config, config_markup());
    EXPECT_EQ(f.config.highest_ngram_order(), 3u);
    EXPECT_EQ(f.config.markup_threshold(), 0u);
    EXPECT_EQ(f.config.langid_buffer_size(), 4096u);
    EXPECT_EQ(f.config.detection_buffer_size(), 256u);
    EXPECT_EQ(f.config.encoding_buffer_size(), 256u);
    EXPECT_FALSE(f.config.automatic_encoding_detection());
    EXPECT_FALSE(f.config.use_charset_setting());
    EXPECT_FALSE(f.config.html_first_time_only());
    EXPECT_FALSE(f.config.encoding_first_time_only());
    EXPECT_FALSE(f.config.language_first_time_only());
    EXPECT_TRUE(f.config.encodings().empty());
    // When no encodings-languages-covered list has been read, there is no language list for any
    // encoding.
    EXPECT_TRUE(f.config.get_language_list("cp_1252").empty());
    // identification returns the id given to the constructor.
    EXPECT_STREQ(f.config.identification(), id);
}

TEST(LangidConfig, SettingsFlagsAndElementSets) {
    config_markup file;
    // Each item names a flag by its key and takes the value from its second attribute, whatever
    // that attribute is called.
    file.open("first-time-only")
        .item("html", "value", "true")
        .item("encoding", "value", "false")
        .item("language", "anything", "true")
        .item("format", "value", "true")
        .close()
        .open("automatic-encoding-detection").item("true").close()
        .open("use-charset-setting").item("yes").close()
        .open("highest-ngram-order").item("4").close()
        .open("markup-threshold").item("2").item("5").close()
        .open("langid-buffer-size").item("8192").close()
        .open("detection-buffer-size").item("").close()
        .open("encoding-buffer-size").item("512").close()
        .open("markup-elements").item("p").item("script").comment("kept apart").item("p").close()
        .open("remove-markup-content").item("script").close()
        .open("unknown-setting").item("ignored").close();
    langid_fixture f;
    // Built rather than read: the strict reader itself refuses the empty value.
    velnor_test::read_built(f.config, file);
    EXPECT_TRUE(f.config.html_first_time_only());
    EXPECT_FALSE(f.config.encoding_first_time_only());
    EXPECT_TRUE(f.config.language_first_time_only());  // the second attribute's name is not looked at
    EXPECT_TRUE(f.config.automatic_encoding_detection());
    // "yes" is not read as true, so the flag stays false.
    EXPECT_FALSE(f.config.use_charset_setting());
    EXPECT_EQ(f.config.highest_ngram_order(), 4u);
    EXPECT_EQ(f.config.markup_threshold(), 5u);  // a later item overwrites
    EXPECT_EQ(f.config.langid_buffer_size(), 8192u);
    EXPECT_EQ(f.config.detection_buffer_size(), 0u);  // an empty value is 0
    EXPECT_EQ(f.config.encoding_buffer_size(), 512u);
    // p is listed twice but held once, so the set holds only p and script.
    EXPECT_EQ(f.config.markup_elements().size(), 2u);
    // A one-character text is built so that find can be given a text key.
    const character p[] = {character('p')};
    EXPECT_TRUE(f.config.markup_elements().find(text(p, 1)) != f.config.markup_elements().end());
    EXPECT_EQ(f.config.remove_markup_content().size(), 1u);
}

// With no second attribute there is no value to read, so the flag keeps its default of false.
TEST(LangidConfig, AFirstTimeOnlyItemWithoutSecondAttributeChangesNothing) {
    config_markup file;
    file.open("first-time-only").item("html").close();
    langid_fixture f;
    velnor_test::read_file(f.config, file);
    EXPECT_FALSE(f.config.html_first_time_only());
}

// Languages are collected per encoding in file order. A second list for cp_1252 appends to the
// first, which puts klingon after french.
TEST(LangidConfig, LanguagesPerEncodingInFileOrder) {
    config_markup file;
    file.open("encodings-languages-covered")
        .item("english")  // directly under the element: no encoding, nothing added
        .list("cp_1252").item("english").item("french").close()
        .list("shift_jis").item("japanese").open("note").close().close()
        .list("cp_1252").item("klingon").close()
        .close();
    langid_fixture f;
    velnor_test::read_file(f.config, file);
    EXPECT_EQ(strings_of(f.config.get_language_list("cp_1252")), strings({"english", "french", "klingon"}));
    EXPECT_EQ(strings_of(f.config.get_language_list("shift_jis")), strings({"japanese"}));
    EXPECT_TRUE(f.config.get_language_list("utf_8").empty());
    // A null encoding name gives an empty list.
    EXPECT_TRUE(f.config.get_language_list(nullptr).empty());
    // encodings() records each list key as it was read, so cp_1252 appears twice.
    EXPECT_EQ(strings_of(f.config.encodings()), strings({"cp_1252", "shift_jis", "cp_1252"}));
}

// Language codes are stored unmapped: en stays en and is not turned into a canonical name.
TEST(LangidConfig, LanguageNamesAreKeptAsWritten) {
    config_markup file;
    file.open("encodings-languages-covered").list("cp_1252").item("en").close().close();
    langid_fixture f;
    velnor_test::read_file(f.config, file);
    EXPECT_EQ(strings_of(f.config.get_language_list("cp_1252")), strings({"en"}));
}

TEST(LangidConfig, EncodingsMustBeWrittenByTheirCanonicalNames) {
    config_markup alias;
    alias.open("encodings-languages-covered").list("windows-1252").item("english").close().close();
    velnor_test::refusal r = langid_refusal(alias);
    // An alias is refused as a syntax error (8), and the message names the canonical spelling to
    // use.
    EXPECT_EQ(r.number, 8);
    EXPECT_EQ(r.resource, id);
    EXPECT_EQ(r.message, "The encoding \"windows-1252\" in encodings-languages-covered must be written by its "
                         "canonical name \"cp_1252\"");

    config_markup unknown;
    unknown.open("encodings-languages-covered").list("x-mac-roman").item("english").close().close();
    r = langid_refusal(unknown);
    // A name with no canonical form is refused as an unsupported encoding (12).
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.message, "Character encoding \"x-mac-roman\" is not supported.");
}

TEST(LangidConfig, AnEmptyLanguageIsNotSupported) {
    // The strict reader refuses an empty attribute value first, so the
    // configuration's own check is reached through a built segment.
    config_markup file;
    file.open("encodings-languages-covered").list("cp_1252").item("").close().close();
    langid_fixture f;
    velnor_test::refusal r = refused([&] { velnor_test::read_built(f.config, file); });
    // The empty code is refused as an unsupported language, not as a syntax error.
    EXPECT_EQ(r.number, 11);
    EXPECT_EQ(r.message, "Language code \"\" is not supported.");
}

// Every case here is refused with 8. A null message means that only the number is checked.
TEST(LangidConfig, SyntaxErrors) {
    const struct {
        config_markup file;
        int number;
        const char* message;
    } cases[] = {
        {config_markup().item("x"), 8, "An \"item\" or \"list\" markup must be nested"},
        {config_markup().open("markup-elements").list("p").close().close(), 8,
         "LID configuration does not expect a nested \"list\" markup except for encodings-languages-covered"},
        {config_markup().open("markup-elements").open("list").close().close(), 8,
         "No first attribute found within the \"list\" markup"},
        {config_markup().open("markup-elements").open("list", {{"name", "x"}}).close().close(), 8,
         "The first attribute in the \"list\" markup must be \"key\""},
        {config_markup().open("markup-elements").open("entry").close().close(), 8,
         "Only \"item\" or \"list\" markup or comments can be nested"},
        {config_markup().open("markup-elements").element("item").close(), 8,
         "No first attribute found within the \"item\" markup"},
        {config_markup().open("markup-elements").element("item", {{"value", "p"}}).close(), 8,
         "The first attribute in the \"item\" markup must be \"key\""},
        {config_markup().open("langid-buffer-size").item("0").close(), 8, nullptr},
        {config_markup().open("highest-ngram-order").item("-1").close(), 8, nullptr},
        {config_markup().open("markup-threshold").item("3x").close(), 8, nullptr},
    };
    for (const auto& c : cases) {
        velnor_test::refusal r = langid_refusal(c.file);
        EXPECT_EQ(r.number, c.number) << c.file.source();
        if (c.message) {
            EXPECT_EQ(r.message, c.message) << c.file.source();
        }
    }
}

// Lambda values from several items are appended in order. An item without a score gets -20.0. For
// th, the first score is kept and the later 9 is ignored. The other element is skipped.
TEST(FrequencyFile, WeightsAndScores) {
    config_markup file;
    // The trailing blank of the second item adds no value: the empty piece after the last
    // white-space character is dropped.
    file.open("lambda-values").item("l", "values", "0.5 0.25").item("more", "values", " 0.125\t0.0625 ").close()
        .open("alpha-values").item("a", "values", "7").close()
        .open("frequency-scores")
        .item("th", "score", "1.5")
        .item("e")
        .item("th", "score", "9")
        .item("-x", "score", "-3.5")
        .close()
        .open("other").item("ignored").close();
    // finish_reading must follow read_file before the weights are read.
    frequency_file ff(freq_id);
    velnor_test::read_file(ff, file);
    ff.finish_reading();
    // The leading blank of the second item stands for a 0.0 of its own.
    EXPECT_EQ(std::vector<double>(ff.lambda_values().begin(), ff.lambda_values().end()),
              (std::vector<double>{0.5, 0.25, 0.0, 0.125, 0.0625}));
    ASSERT_EQ(ff.alpha_values().size(), 1u);
    EXPECT_EQ(ff.alpha_values()[0], 7.0);

    std::map<std::string, double> scores;
    for (auto it = ff.frequency_scores().begin(); it != ff.frequency_scores().end(); ++it)
        scores[text_of((*it).first)] = (*it).second;
    EXPECT_EQ(scores, (std::map<std::string, double>{{"th", 1.5}, {"e", -20.0}, {"-x", -3.5}}));
}

// Every white-space character ends a value and an empty value is 0.0: a
// value's place decides which n-gram order it weighs.
TEST(FrequencyFile, EachWhiteSpaceCharacterEndsOneValue) {
    // Each white-space character ends a piece, and an empty piece counts as 0.0 unless it is the
    // one after the final character. So "0.5 " gives {0.5} but "0.5  " gives {0.5, 0.0}, and "\t"
    // gives {0.0}.
    const struct {
        const char* values;
        std::vector<double> expected;
    } cases[] = {
        {"0.5 0.25", {0.5, 0.25}},
        {"0.5  0.25", {0.5, 0.0, 0.25}},
        {" 0.5", {0.0, 0.5}},
        {"0.5 ", {0.5}},
        {"0.5  ", {0.5, 0.0}},
        {"0.5\n\n0.125", {0.5, 0.0, 0.125}},
        {"\t", {0.0}},
    };
    for (const auto& c : cases) {
        config_markup file;
        file.open("lambda-values").item("l", "values", c.values).close();
        frequency_file ff(freq_id);
        // finish_reading is not called here. Some cases give fewer than three values, which
        // read_file still accepts.
        velnor_test::read_file(ff, file);
        EXPECT_EQ(std::vector<double>(ff.lambda_values().begin(), ff.lambda_values().end()), c.expected)
            << "\"" << c.values << "\"";
    }
}

TEST(FrequencyFile, Numbers) {
    frequency_file ff(freq_id);
    const struct {
        const char* in;
        double out;
    } good[] = {{"0.25", 0.25}, {"-3.5", -3.5}, {"7", 7.0}, {".5", 0.5}, {"", 0.0}};
    for (const auto& g : good) {
        // Widens each byte into a character to build the text argument.
        std::vector<character> c(g.in, g.in + std::strlen(g.in));
        EXPECT_EQ(ff.convert_to_double(text(c.data(), c.size())), g.out) << g.in;
    }
    // Exponents, commas, letters, a second point and a lone minus are each refused with 8 under
    // freq_id.
    for (const char* bad : {"1e5", "0,5", "abc", "1.2.3", "-"}) {
        std::vector<character> c(bad, bad + std::strlen(bad));
        velnor_test::refusal r = refused([&] { ff.convert_to_double(text(c.data(), c.size())); });
        EXPECT_EQ(r.number, 8) << bad;
        EXPECT_EQ(r.resource, freq_id) << bad;
    }
}

// Every case is refused with 8 under freq_id, and the message is checked exactly.
TEST(FrequencyFile, Refusals) {
    // Three values, enough that the second case is refused for its comment and not for the lambda
    // count.
    const char* enough = "0.6 0.3 0.1";
    const struct {
        config_markup file;
        const char* message;
    } cases[] = {
        {config_markup().open("lambda-values").item("l").close(),
         "There must be a score associated with lambda or alpha values."},
        {config_markup().open("lambda-values").item("l", "v", enough).close().open("frequency-scores").comment("x").close(),
         "Only \"item\" or \"list\" markup can be nested"},
        {config_markup().open("frequency-scores").list("x").close().close(),
         "Language ID configuration does not expect a nested \"list\" markup"},
        {config_markup().list("x").close(), "An \"item\" or \"list\" markup must be nested"},
        {config_markup().open("frequency-scores").element("item", {{"name", "x"}}).close(),
         "The first attribute in the \"item\" markup must be \"key\""},
        {config_markup().open("lambda-values").item("l", "v", "0.5 0.5").close(),
         "At least 3 lambda values are needed; the file gives 2"},
        {config_markup().open("frequency-scores").item("a", "s", "1").close(),
         "At least 3 lambda values are needed; the file gives 0"},
    };
    for (const auto& c : cases) {
        velnor_test::refusal r = frequency_refusal(c.file);
        EXPECT_EQ(r.number, 8) << c.file.source();
        EXPECT_EQ(r.resource, freq_id) << c.file.source();
        EXPECT_EQ(r.message, c.message) << c.file.source();
    }
}

// Files as the platform reads them: bytes through the strict reader, the
// weights of a frequency file after its scores.
TEST(LangidConfigFiles, ReadThroughTheStrictReader) {
    config_markup settings;
    settings.comment("identification settings")
        .open("markup-threshold").item("2").close()
        .open("encodings-languages-covered").list("utf_8").item("english").item("german").close().close();
    langid_fixture f;
    // The settings are encoded as cp_1252 bytes and read with the langid id.
    velnor_test::read_bytes(f.config, settings.bytes(velnor_test::config_encoding::cp_1252), id);
    EXPECT_EQ(f.config.markup_threshold(), 2u);
    EXPECT_EQ(strings_of(f.config.get_language_list("utf_8")), strings({"english", "german"}));

    config_markup frequencies;
    frequencies.open("frequency-scores");
    // 2000 score items make a large file. read_bytes reports how many segments it read, which must
    // be at least one.
    for (int i = 0; i < 2000; ++i)
        frequencies.item("n" + std::to_string(i), "score", std::to_string(i) + ".5");
    // The lambda values come after the scores and are still found, because only finish_reading
    // looks at them together.
    frequencies.close().open("lambda-values").item("l", "v", "0.6 0.3 0.1").close();
    frequency_file ff(freq_id);
    int segments = velnor_test::read_bytes(ff, frequencies.bytes(velnor_test::config_encoding::utf_8_declared), freq_id);
    EXPECT_GE(segments, 1);
    ff.finish_reading();
    EXPECT_EQ(ff.frequency_scores().size(), 2000u);
    EXPECT_EQ(ff.lambda_values().size(), 3u);
    // Looks up the last key written, n1999, whose score is 1999.5.
    const character n1999[] = {character('n'), character('1'), character('9'), character('9'), character('9')};
    auto it = ff.frequency_scores().find(text(n1999, 5));
    ASSERT_TRUE(it != ff.frequency_scores().end());
    EXPECT_EQ((*it).second, 1999.5);
}
