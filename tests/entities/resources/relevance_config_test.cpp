/*
 * Tests how relevance_config reads its markup file "pq.relevance-config": which defaults it keeps,
 * how it parses and range-checks values, which malformed files it refuses, and how it measures
 * sentences. The RelevanceConfig fixture writes the file through EngineFiles helpers, either from
 * a relevance_description or from hand-built config_markup, then constructs relevance_config from
 * dir() and the platform. Each test must write the file before constructing, because reading
 * happens in the constructor.
 */
#include "entities/resources/relevance_config.h"

#include "engine_files_fixture.h"
#include "kit/intake/analysis_records.h"

#include <functional>
#include <vector>

namespace {

using velnor_test::config_markup;
using velnor_test::relevance_description;

class RelevanceConfig : public EngineFiles {
protected:
    // Writes the described file, then constructs from it, so parse errors surface as exceptions
    // from this call.
    relevance_config read(const relevance_description& d) {
        files.relevance(d);
        return relevance_config(dir(), "pq.relevance-config", platform);
    }
    // Writes raw markup, so it can hold shapes that a relevance_description cannot express, and
    // expects construction to fail with exactly this message and code 248.
    void expect_refused(const config_markup& m, const std::string& message) {
        files.write("pq.relevance-config", m);
        expect_pq_error([this] { relevance_config r(dir(), "pq.relevance-config", platform); }, message, 248);
    }
};

TEST_F(RelevanceConfig, DefaultsWhenNothingIsListed) {
    // With no description, the file lists no values, so every member below reports its built-in
    // default.
    files.relevance();
    relevance_config r(dir(), "pq.relevance-config", platform);
    EXPECT_EQ(r.m_default_category_weight, 1.0);
    EXPECT_EQ(r.m_minimum_sentence_length, 1u);
    EXPECT_EQ(r.m_sentence_weight, 1.0);
    EXPECT_EQ(r.m_heading_weight, 1.0);
    EXPECT_EQ(r.m_title_weight, 1.0);
    EXPECT_EQ(r.m_minimum_negative_score, 0.0);
    EXPECT_EQ(r.m_negative_score_factor, 0.0);
    EXPECT_EQ(r.m_intro_paragraph.size(), 0u);
    EXPECT_EQ(r.m_other_paragraph.mid_sent, 0.0);
    EXPECT_EQ(r.get_category_weight(CvPQString("PERSON")), 1.0);
}

TEST_F(RelevanceConfig, ReadsEveryValue) {
    relevance_description d;
    // PLACE is listed twice on purpose; the later weight of 1 must win over 0.5.
    d.category_weights = {{"PERSON", "0.75"}, {"PLACE", "0.5"}, {"PLACE", "1"}};
    d.values = {{"default-category-weight", "0.25"}, {"heading-weight", "1"},
                {"title-weight", ".5"},               {"sentence-weight", "0.125"},
                {"minimum-negative-score", "-1.5"},   {"maximum-negative-score", "2"},
                {"negative-score-factor", "0"},       {"minimum-sentence-length", "3.9"}};
    d.intro_paragraph = {{"0.1", "0.2", "0.3"}, {"1", "0", "0.5"}};
    d.ending_paragraph = {{"0", "0", "1"}};
    d.other_paragraph = {{"0.4", "0.5", "0.6"}};
    files.relevance(d);
    relevance_config r(dir(), "pq.relevance-config", platform);
    EXPECT_EQ(r.get_category_weight(CvPQString("PERSON")), 0.75);
    EXPECT_EQ(r.get_category_weight(CvPQString("PLACE")), 1.0);  // the later item replaces
    // A category with no item falls back to default-category-weight, here 0.25 rather than the
    // built-in 1.0.
    EXPECT_EQ(r.get_category_weight(CvPQString("OTHER")), 0.25);
    EXPECT_EQ(r.m_heading_weight, 1.0);
    EXPECT_EQ(r.m_title_weight, 0.5);
    EXPECT_EQ(r.m_sentence_weight, 0.125);
    EXPECT_EQ(r.m_minimum_negative_score, -1.5);
    EXPECT_EQ(r.m_maximum_negative_score, 2.0);
    EXPECT_EQ(r.m_negative_score_factor, 0.0);
    // "3.9" is accepted but stored truncated to 3, not rounded to 4.
    EXPECT_EQ(r.m_minimum_sentence_length, 3u);
    ASSERT_EQ(r.m_intro_paragraph.size(), 2u);
    // Paragraph probabilities pass through float, so 0.1 compares equal only to 0.1f widened, not
    // to the double 0.1.
    EXPECT_EQ(r.m_intro_paragraph[0].first_sent, static_cast<double>(0.1f));  // single precision
    EXPECT_EQ(r.m_intro_paragraph[1].end_sent, 0.5);
    EXPECT_EQ(r.m_ending_paragraph[0].end_sent, 1.0);
    EXPECT_EQ(r.m_other_paragraph.mid_sent, 0.5);
}

TEST_F(RelevanceConfig, NegativeMinimumLengthMeansNone) {
    relevance_description d;
    d.values = {{"minimum-sentence-length", "-2"}};
    // A negative length is clamped to 0 instead of being refused or wrapped to a huge unsigned
    // value.
    EXPECT_EQ(read(d).m_minimum_sentence_length, 0u);
}

// The left-open cases, as decided: a single-value element without
// attributes keeps its default; other-paragraph takes comments.
TEST_F(RelevanceConfig, ElementsWithoutValuesAndComments) {
    config_markup m;
    m.element("heading-weight");
    m.comment("weights");
    m.open("sentence-location-score").comment("c").open("other-paragraph").comment("one");
    m.element("paragraph-prob", {{"first-sent", "0.5"}, {"mid-sent", "0"}, {"end-sent", "0"}});
    m.comment("two").close().close();
    files.write("pq.relevance-config", m);
    relevance_config r(dir(), "pq.relevance-config", platform);
    EXPECT_EQ(r.m_heading_weight, 1.0);
    EXPECT_EQ(r.m_other_paragraph.first_sent, 0.5);
}

TEST_F(RelevanceConfig, RefusesBadFiles) {
    const std::string range_tail = "\" is out of range in pq.relevance-config. The value should be greater than 0 and less than 1 ";
    const std::string file = " in \"pq.relevance-config\"";
    // Single-value elements carry their value in a "key" attribute.
    auto single = [](const char* name, const char* value) {
        config_markup m;
        m.element(name, {{"key", value}});
        return m;
    };
    // Category items need "key" first and then "weight"; the cases below drop, rename or misspell
    // these.
    auto category = [](velnor_test::attribute_list attributes) {
        config_markup m;
        m.open("category-weight").element("item", attributes).close();
        return m;
    };
    // Wraps the body's elements in sentence-location-score and the named list, for example
    // intro-paragraph.
    auto location = [](const char* list, std::function<void(config_markup&)> body) {
        config_markup m;
        m.open("sentence-location-score").open(list);
        body(m);
        m.close().close();
        return m;
    };
    auto prob = [](config_markup& m, velnor_test::attribute_list a) { m.element("paragraph-prob", a); };
    const velnor_test::attribute_list good = {{"first-sent", "0.1"}, {"mid-sent", "0.2"}, {"end-sent", "0.3"}};
    const std::string three =
        " Reading <intro-paragraph> list:\n  expects <paragraph-prob> with 3 attributes: \"first-sent\", \"mid-sent\", and \"end-sent\"";
    // Shown both for text that is not a plain decimal ("1e-3", ".") and for a negative value;
    // intro-list messages begin with a blank.
    const std::string values = " Reading <intro-paragraph> list:\n  expects 3 non negative floating point values.";

    // Each case pairs a whole file with the exact text its refusal must carry.
    const std::pair<config_markup, std::string> cases[] = {
        {single("heading-weight", "0"), "Value of parameter \"heading-weight\"= \"0.000000" + range_tail},
        {single("heading-weight", "1.5"), "Value of parameter \"heading-weight\"= \"1.500000" + range_tail},
        {single("title-weight", "-0.2"), "Value of parameter \"title-weight\"= \"-0.200000" + range_tail},
        {single("heading-weight", "1e-3"),
         "Value of parameter \"heading-weight\"= \"1e-3\" is not a number in pq.relevance-config."},
        {single("minimum-sentence-length", "3,5"),
         "Value of parameter \"minimum-sentence-length\"= \"3,5\" is not a number in pq.relevance-config."},
        {single("negative-score-factor", "-"),
         "Value of parameter \"negative-score-factor\"= \"-\" is not a number in pq.relevance-config."},
        {category({{"key", "PERSON"}, {"weight", "0"}}), "Value of parameter \"PERSON\"= \"0.000000" + range_tail},
        {category({{"key", "PERSON"}, {"weight", "x"}}),
         "Value of parameter \"PERSON\"= \"x\" is not a number in pq.relevance-config."},
        {category({}), "No first attribute found within the \"item\" markup" + file},
        {category({{"category", "PERSON"}}), "The first attribute in the \"item\" markup must be \"key\"" + file},
        {category({{"key", "PERSON"}}), "Attribute \"weight\" not specified for category \"PERSON\"" + file},
        {category({{"key", "PERSON"}, {"wieght", "0.5"}}),
         "Unknown attribute \"wieght\" for category \"PERSON\"" + file},
        {[] {
             config_markup m;
             // Inside sentence-ending-punct only item elements or comments are allowed, so a
             // nested list element is refused.
             m.open("sentence-ending-punct").element("list").close();
             return m;
         }(),
         "Only \"item\" or comments can be nested" + file},
        {[] {
             config_markup m;
             m.open("sentence-ending-punct").element("item").close();
             return m;
         }(),
         "No first attribute found within the \"item\" markup" + file},
        {[] {
             config_markup m;
             m.open("sentence-location-score").element("middle-paragraph").close();
             return m;
         }(),
         "Reading <sentence-location-score> list:\nUnknown sentence-location-score, <middle-paragraph>"},
        {location("other-paragraph", [&](config_markup& m) { prob(m, good); prob(m, good); }),
         "Reading <other-paragraph> list:\nAccepts comments and *one* <paragraph-prob> item."},
        {location("other-paragraph", [&](config_markup& m) { prob(m, good); m.element("extra"); }),
         "Reading <other-paragraph> list:\nUnknown item, <extra>"},
        {location("intro-paragraph", [](config_markup& m) { m.element("prob"); }),
         " Reading <intro-paragraph> list:\n  expects <paragraph-prob> instead of <prob>."},
        {location("intro-paragraph",
                  [&](config_markup& m) {
                      // The names are all right but in the wrong order, and that alone is refused.
                      prob(m, {{"mid-sent", "0.1"}, {"first-sent", "0.2"}, {"end-sent", "0.3"}});
                  }),
         three},
        {location("intro-paragraph", [&](config_markup& m) { prob(m, {{"first-sent", "0.1"}, {"mid-sent", "0.2"}}); }),
         three},
        {location("intro-paragraph",
                  [&](config_markup& m) {
                      // Duplicates end-sent to make a fourth attribute.
                      auto four = good;
                      four.push_back({"end-sent", "0"});
                      prob(m, four);
                  }),
         three},
        {location("intro-paragraph",
                  [&](config_markup& m) { prob(m, {{"first-sent", "1e-3"}, {"mid-sent", "0"}, {"end-sent", "0"}}); }),
         values},
        {location("intro-paragraph",
                  [&](config_markup& m) { prob(m, {{"first-sent", "."}, {"mid-sent", "0"}, {"end-sent", "0"}}); }),
         values},
        {location("intro-paragraph",
                  [&](config_markup& m) { prob(m, {{"first-sent", "0"}, {"mid-sent", "-0.5"}, {"end-sent", "0"}}); }),
         values},
    };
    for (const auto& c : cases) {
        // Puts the expected message in any failure report, since every case runs through the same
        // call.
        SCOPED_TRACE(c.second);
        expect_refused(c.first, c.second);
    }
}

TEST_F(RelevanceConfig, SentenceEndingPunctuation) {
    relevance_description d;
    d.sentence_ending_punct = {".", "!"};
    relevance_config r = read(d);
    // t1 and t3 share one character array; only their kinds and offsets differ.
    const velnor::character word[] = {'e', 'n', 'd'}, stop[] = {'.'};
    velnor::term t1(word, 3, velnor::term::alphabetic, 0, 3, nullptr, 0);
    velnor::term t2(stop, 1, velnor::term::punctuation, 3, 4, nullptr, 1);
    velnor::term t3(word, 3, velnor::term::alphabetic, 5, 8, nullptr, 2);
    // Linking t1, t2 and t3 lets sentence_length walk from a sentence's first term to its end
    // term, which is not counted; a null end walks to the end of the chain.
    t1.set_next(&t2);
    t2.set_next(&t3);
    struct Case {
        const velnor::term* first;
        const velnor::term* end;
        unsigned long count;
        bool ends;
    };
    // With "." listed, a sentence ends with punctuation only when its last counted term is the
    // full stop; the chain-long case ends on "end" and so reports false.
    const Case cases[] = {
        {&t1, &t3, 2, true},     // "end ." then the next sentence
        {&t2, &t3, 1, true},     // only the full stop
        {&t1, nullptr, 3, false},  // to the end of the chain
        {&t1, &t1, 0, false},    // empty
    };
    for (const Case& c : cases) {
        velnor::sentence s(c.first, c.end, false, false, 0);
        // Zeroed before each call, so each case's count and flag come from that call alone.
        relevance_config::sentence_prop p{};
        r.sentence_length(&s, p);
        EXPECT_EQ(p.term_count, c.count);
        EXPECT_EQ(p.ends_with_punctuation, c.ends);
    }
}

}  // namespace
