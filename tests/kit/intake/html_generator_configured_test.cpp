/*
 * Tests the HTML generator as built from configuration files: the rules it reads from those files,
 * its factory forms, and how it cuts a document into segments, text units and markup records.
 * configured_html_kit supplies the directory, platform and configuration. configured_reader builds
 * a generator over one document, and read_all gathers every segment into read_segment snapshots. A
 * test that reuses a generator repeats reset(), resets the stream, and sets the language and
 * encoding again before reading.
 */
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/suballocator.h"
#include "kit/intake/html_config_rules.h"
#include "kit/intake/html_generator.h"
#include "kit/platform/html_config.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/intake/configured_html.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::config_encoding;
using velnor_test::config_markup;
using velnor_test::read_markup;
using velnor_test::read_segment;

namespace {

// The names the configured generators map through, and the directory,
// platform and configuration they are made from.
using configured_kit = velnor_test::configured_html_kit;
using velnor_test::html_generator_ptr;
// The names file every configured kit in these tests is built with.
config_markup names_file() { return velnor_test::standard_names_file(); }

// A file holding only a comment, so each setting takes its default, such as the depth limit of
// 200.
config_markup default_config() {
    config_markup file;
    file.comment("every setting at its default");
    return file;
}

typedef html_generator_ptr generator_ptr;

// Factory 1 over one document, not strict, language English, utf_8 unless
// the test sets something else.
struct configured_reader {
    // Declaration order matters: document must be constructed before stream, which is built over
    // document.data(). Since members are destroyed in reverse order, generator goes first, before
    // the stream and document it reads.
    configured_kit kit;
    std::string document;
    byte_array_byte_stream stream;
    generator_ptr generator;

    // The factory gets 65536 and false for strict mode, and ignore_lang as its last argument.
    // set_utf8 false leaves the encoding unset, for tests that set it themselves or need it
    // missing.
    configured_reader(const config_markup& html, const std::string& doc, bool ignore_lang = true,
                      bool set_utf8 = true)
        : kit(html), document(doc), stream(document.data(), document.size()) {
        generator.reset(make_html_generator(kit.configuration, *kit.platform, stream, 65536, false, ignore_lang));
        generator->set_language("english");
        if (set_utf8)
            generator->set_encoding("utf_8");
    }
    // dynamic_cast to a reference throws std::bad_cast if the factory returned some other
    // implementation.
    html_generator_implementation& impl() { return dynamic_cast<html_generator_implementation&>(*generator); }
    std::vector<read_segment> read() { return velnor_test::read_all(impl()); }
};

// Flattens the units of all segments in order, so segment boundaries are lost; tests that care
// about them check segments.size() as well.
std::vector<std::string> unit_texts(const std::vector<read_segment>& segments) {
    std::vector<std::string> out;
    for (const read_segment& s : segments)
        for (const auto& u : s.units) out.push_back(u.text);
    return out;
}

std::vector<std::string> names_of(const std::vector<read_markup>& list) {
    std::vector<std::string> out;
    for (const read_markup& m : list) out.push_back(m.name);
    return out;
}

}  // namespace

// The rules are built over the html_config the platform returns for the configuration. The
// optional-end-tag entry lists li with the start tags that end it, so optionally_ends takes the
// start tag first and the open element second. Listing script under remove-region does not make it
// remove-markup, and an element missing from segment-markup gives false.
TEST(HtmlConfigRules, AnswerFromTheConfigurationsLists) {
    config_markup file;
    file.open("optional-end-tag").list("li").item("li").item("ul").close().close()
        .open("embedded-markup").item("b").close()
        .open("empty-markup").item("br").close()
        .open("multimedia-markup").item("style").close()
        .open("remove-markup").item("font").close()
        .open("remove-region").item("script").close()
        .open("segment-markup").item("p", "priority", "3").close();
    configured_kit kit(file);
    const html_config& config = kit.platform->get_html_config(kit.configuration.html_config(), "no_language", nullptr);
    html_config_rules rules(config);
    suballocator arena(kit.memory, "rules-test", 1024, 2.0f);
    auto t = [&](const char* s) { return text_suballocation(arena, s).get_text(); };

    EXPECT_TRUE(rules.embedded_markup(t("b")));
    EXPECT_FALSE(rules.embedded_markup(t("br")));
    EXPECT_TRUE(rules.empty_markup(t("br")));
    EXPECT_TRUE(rules.multimedia_markup(t("style")));
    EXPECT_TRUE(rules.remove_markup(t("font")));
    EXPECT_FALSE(rules.remove_markup(t("script")));
    EXPECT_TRUE(rules.remove_region(t("script")));
    unsigned long priority = 0;
    EXPECT_TRUE(rules.segment_markup(t("p"), priority));
    EXPECT_EQ(priority, 3u);
    EXPECT_FALSE(rules.segment_markup(t("b"), priority));
    // (start tag, element): a start tag li or ul ends an open li.
    EXPECT_TRUE(rules.optionally_ends(t("li"), t("li")));
    EXPECT_TRUE(rules.optionally_ends(t("ul"), t("li")));
    EXPECT_FALSE(rules.optionally_ends(t("li"), t("ul")));
    EXPECT_FALSE(rules.optionally_ends(t("p"), t("li")));
}

// Comparing addresses shows that both generators' rules refer to the one html_config object the
// platform caches, not to copies.
TEST(HtmlGeneratorConfigured, FactoryTakesTheCachedConfigurationAndRefusesWhatIsMissing) {
    {
        configured_kit kit(default_config());
        std::string doc = "x";
        byte_array_byte_stream stream(doc.data(), doc.size());
        generator_ptr a(make_html_generator(kit.configuration, *kit.platform, stream, 65536, false, true));
        generator_ptr b(make_html_generator(kit.configuration, *kit.platform, stream, 65536, false, true));
        const html_config& cached =
            kit.platform->get_html_config(kit.configuration.html_config(), "no_language", nullptr);
        // Both generators ask the one configuration the platform caches.
        for (html_generator_interface* g : {a.get(), b.get()}) {
            const html_markup_rules* rules = dynamic_cast<html_generator_implementation&>(*g).scanner().markup_rules();
            ASSERT_NE(rules, nullptr);
            EXPECT_EQ(&dynamic_cast<const html_config_rules&>(*rules).configuration(), &cached);
        }
    }
    {
        // No html-config file: the platform's failure comes out of the factory.
        velnor_test::resource_tree tree;
        // Only the language-encoding file is written, so the html-config lookup fails, and
        // file_not_found passes out of the factory unchanged.
        tree.write("default.language-encoding-config", names_file().bytes(config_encoding::cp_1252));
        new_delete_memory_allocator memory;
        file_accessor files(tree.root().c_str());
        platform_implementation platform(memory, files, single_threading_option);
        file_configuration configuration("default");
        std::string doc = "x";
        byte_array_byte_stream stream(doc.data(), doc.size());
        EXPECT_THROW(make_html_generator(configuration, platform, stream, 65536, false, true), file_not_found);
    }
}

TEST(HtmlGeneratorConfigured, ThresholdAboveTheSegmentSizeIsLoweredToIt) {
    // With the threshold lowered to the size, the soft limit sits at the
    // segment's start and every blank ends a segment; a threshold left above
    // the size would put it out of reach.
    config_markup file;
    file.element("segment-boundary-threshold", {{"key", "5000"}})
        .open("maximum-segment-size").item("4000").close();
    configured_reader r(file, "one two three");
    const std::vector<read_segment> segments = r.read();
    // Three words give three segments, one per blank, with the blank kept at the end of its unit.
    EXPECT_EQ(segments.size(), 3u);
    EXPECT_EQ(unit_texts(segments), (std::vector<std::string>{"one ", "two ", "three"}));
}

TEST(HtmlGeneratorConfigured, WithoutAnEncodingNoSegmentIsMade) {
    configured_reader r(default_config(), "<p>x</p>", true, false);
    try {
        // Reading without any encoding set throws assertion_failure with the message below.
        r.read();
        FAIL() << "a segment was made without an encoding";
    } catch (const assertion_failure& e) {
        EXPECT_STREQ(e.what(),
                     "Generating segment: encoding need to be set. This can be done by calling the "
                     "html_generator's set_encoding(...) or set_default_encoding(...)");
    }
}

TEST(HtmlGeneratorConfigured, SegmentPrioritiesDecideWhereTheDocumentIsCut) {
    struct case_t {
        const char* p_priority;
        const char* body_priority;
        size_t segments;
    } cases[] = {
        // The enclosing body outranks p: it cuts instead, at its own end.
        {"1", "2", 1},
        // p outranks body: every closing p cuts.
        {"2", "1", 3},
        {"1", "1", 3},
    };
    // The units are "a" and "b" in every case; only the number of segments changes with the
    // priorities.
    for (const case_t& c : cases) {
        config_markup file;
        file.open("segment-markup").item("p", "priority", c.p_priority).item("body", "priority", c.body_priority).close();
        configured_reader r(file, "<body><p>a</p><p>b</p></body>");
        const std::vector<read_segment> segments = r.read();
        EXPECT_EQ(segments.size(), c.segments) << c.p_priority << "/" << c.body_priority;
        EXPECT_EQ(unit_texts(segments), (std::vector<std::string>{"a", "b"}));
    }
}

TEST(HtmlGeneratorConfigured, TagListsShapeTextUnitsAndMarkup) {
    struct case_t {
        const char* what;
        config_markup file;
        const char* document;
        std::vector<std::string> units;
        std::vector<std::string> top_markup;
    };
    config_markup optional;
    optional.open("optional-end-tag").list("li").item("li").close().close();
    config_markup embedded;
    embedded.open("embedded-markup").item("td").close();
    config_markup region;
    region.open("remove-region").item("script").close();
    config_markup unrecorded;
    unrecorded.open("remove-markup").item("font").close();
    config_markup empty;
    empty.open("empty-markup").item("br").close();
    config_markup literal;
    literal.open("multimedia-markup").item("style").close();
    const std::vector<case_t> cases = {
        {"style content read as it stands", literal, "<style>x<b>y</style>z", {"x<b>y", "z"}, {"style"}},
        // A candidate end tag ends at the first character that does not
        // continue it; a '<' there starts the next candidate.
        {"a partial end tag stays literal", literal, "<style>a</b</style>z", {"a</b", "z"}, {"style"}},
        {"a near miss stays literal", literal, "<style>a</styl</stylex></style>z", {"a</styl</stylex>", "z"},
         {"style"}},
        {"the end tag in any case", literal, "<style>a</StYlE\n>z", {"a", "z"}, {"style"}},
        {"td listed as embedded: its tags are gaps", embedded, "<td>a</td>b", {"ab"}, {"td"}},
        {"td not listed: its end tag ends the unit", default_config(), "<td>a</td>b", {"a", "b"}, {"td"}},
        {"script dropped with what it holds", region, "a<script>x<b>y</b></script>c", {"a", "c"}, {}},
        {"font not recorded, its text a unit of its own", unrecorded, "a<font>b</font>c", {"a", "b", "c"}, {}},
        {"br has no end tag", empty, "<div>a<br>b</div>", {"a", "b"}, {"div"}},
        {"li ends an open li", optional, "<ul><li>a<li>b</ul>", {"a", "b"}, {"ul"}},
    };
    // Each document is short enough to fit in one segment. An element under remove-markup leaves
    // no markup record, yet its tags still split the units, giving "a", "b" and "c". A
    // remove-region element drops its content too.
    for (const case_t& c : cases) {
        configured_reader r(c.file, c.document);
        const std::vector<read_segment> segments = r.read();
        ASSERT_EQ(segments.size(), 1u) << c.what;
        EXPECT_EQ(unit_texts(segments), c.units) << c.what;
        EXPECT_EQ(names_of(segments[0].markup), c.top_markup) << c.what;
    }

    // The li pair makes the two items siblings; without it the second nests
    // in the first.
    {
        configured_reader r(optional, "<ul><li>a<li>b</ul>");
        const read_markup ul = r.read()[0].markup.at(0);
        EXPECT_EQ(names_of(ul.nested), (std::vector<std::string>{"li", "li"}));
        EXPECT_TRUE(ul.nested[0].nested.empty());
    }
    {
        configured_reader r(default_config(), "<ul><li>a<li>b</ul>");
        const read_markup ul = r.read()[0].markup.at(0);
        ASSERT_EQ(names_of(ul.nested), (std::vector<std::string>{"li"}));
        EXPECT_EQ(names_of(ul.nested[0].nested), (std::vector<std::string>{"li"}));
    }
    // br inside div: div holds it and stays open around it.
    {
        configured_reader r(empty, "<div>a<br>b</div>");
        const read_markup div = r.read()[0].markup.at(0);
        EXPECT_EQ(names_of(div.nested), (std::vector<std::string>{"br"}));
        // regions records the text on either side of the br inside div.
        EXPECT_EQ(div.regions, (std::vector<std::string>{"a", "b"}));
    }
}

TEST(HtmlGeneratorConfigured, NestingDeeperThanTheConfiguredDepthIsRefused) {
    struct case_t {
        config_markup file;
        int depth_allowed;
        const char* message;
    };
    config_markup shallow;
    shallow.open("maximum-markup-depth").item("3").close();
    const std::vector<case_t> cases = {
        {default_config(), 200,
         "HTML: the number of nested tags in the document exceeds the maximum-markup-depth value, 200."},
        {shallow, 3, "HTML: the number of nested tags in the document exceeds the maximum-markup-depth value, 3."},
    };
    for (const case_t& c : cases) {
        // nested(2) gives "<div><div>x</div></div>"; a depth exactly at the limit passes and one
        // more fails.
        auto nested = [](int n) {
            std::string doc;
            for (int i = 0; i < n; ++i) doc += "<div>";
            doc += "x";
            for (int i = 0; i < n; ++i) doc += "</div>";
            return doc;
        };
        {
            configured_reader r(c.file, nested(c.depth_allowed));
            EXPECT_NO_THROW(r.read());
        }
        configured_reader r(c.file, nested(c.depth_allowed + 1));
        try {
            r.read();
            FAIL() << "nesting past the limit was accepted";
        } catch (const unbalanced_markup& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A reset takes the limit again from the configuration.
        const std::string again = nested(c.depth_allowed + 1);
        // The reset reads the limit from the configuration again, so a third read of the same
        // over-deep document still throws.
        r.generator->reset();
        r.stream.reset(again.data(), again.size());
        r.generator->set_language("english");
        r.generator->set_encoding("utf_8");
        EXPECT_THROW(r.read(), unbalanced_markup);
    }
}

TEST(HtmlGeneratorConfigured, SizeCutsCarryRecordsAndTileTheDocument) {
    config_markup file;
    file.element("segment-boundary-threshold", {{"key", "8"}})
        .open("maximum-segment-size").item("30").close();
    // Multi-byte characters make byte and character offsets differ.
    std::string body;
    // Each repetition is 10 bytes, some of them in multi-byte characters, so a segment's character
    // positions differ from its byte offsets.
    for (int i = 0; i < 12; ++i) body += "we\xCC\x81rd\xE2\x82\xAC ";  // already NFD
    const std::string prefix = "<div class=\"k\" id='z'>";
    const std::string doc = prefix + body + "</div>";
    for (int round = 0; round < 2; ++round) {
        configured_reader r(file, doc);
        if (round == 1) {
            // The same again after a reset: the limits still hold.
            r.read();
            r.generator->reset();
            r.stream.reset(r.document.data(), r.document.size());
            r.generator->set_language("english");
            r.generator->set_encoding("utf_8");
        }
        const std::vector<read_segment> segments = r.read();
        ASSERT_GE(segments.size(), 3u);

        std::string joined;
        std::string texts;
        unsigned long expected_start = 0;
        // offsets maps character positions, counted from s.start_offset, to byte positions in the
        // document; its last entry is the segment's end byte. Joining the byte ranges of all
        // segments must rebuild the whole document, with no gap or overlap.
        for (size_t k = 0; k < segments.size(); ++k) {
            const read_segment& s = segments[k];
            ASSERT_FALSE(s.offsets.empty());
            // Each segment starts where the previous one ended, in bytes.
            EXPECT_EQ(s.offsets.front(), expected_start) << "segment " << k;
            const unsigned long end = s.offsets.back();
            joined += doc.substr(s.offsets.front(), end - s.offsets.front());
            expected_start = end;
            for (const auto& u : s.units) {
                // Every unit stands at the bytes its offsets name.
                const unsigned long from = s.offsets.at(u.start - s.start_offset);
                const unsigned long to = s.offsets.at(u.end - s.start_offset);
                EXPECT_EQ(doc.substr(from, to - from), u.text) << "segment " << k;
                texts += u.text;
            }
            // The div record is repeated in every segment with the byte range of its start tag, 0
            // to prefix.size(), and its attributes in document order whatever quotes they use;
            // only the continuation flags change between segments.
            ASSERT_EQ(s.markup.size(), 1u) << "segment " << k;
            const read_markup& div = s.markup[0];
            EXPECT_EQ(div.name, "div");
            EXPECT_EQ(div.start_markup, 0u);
            EXPECT_EQ(div.end_markup, prefix.size());
            EXPECT_EQ(div.attributes,
                      (std::vector<std::pair<std::string, std::string>>{{"class", "k"}, {"id", "z"}}));
            EXPECT_EQ(div.continued_from_previous, k > 0) << "segment " << k;
            EXPECT_EQ(div.continues_to_next, k + 1 < segments.size()) << "segment " << k;
            EXPECT_EQ(s.encoding, "utf_8");
            EXPECT_EQ(s.format, "html");
        }
        EXPECT_EQ(joined, doc);
        EXPECT_EQ(expected_start, doc.size());
        EXPECT_EQ(texts, body);
    }
}

// The first meta charset replaces the default encoding of windows-1252, and the generator reports
// the name as utf_8; the second meta is ignored. In the second block the encoding was set
// explicitly, so neither meta changes it, and the set name is reported as cp_1252.
TEST(HtmlGeneratorConfigured, MetaCharsetSwitchesTheDefaultOnceAndNeverASetEncoding) {
    const std::string doc =
        "<meta content='text/html; charset=utf-8'>\xC3\x9F<meta content='charset=cp_1252'>\xC3\x9F";
    {
        configured_reader r(default_config(), doc, true, false);
        r.generator->set_default_encoding("windows-1252");
        const std::vector<read_segment> segments = r.read();
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].encoding, "utf_8");
        EXPECT_EQ(unit_texts(segments), (std::vector<std::string>{"\xC3\x9F", "\xC3\x9F"}));
        EXPECT_STREQ(r.impl().final_encoding(), "utf_8");
    }
    {
        configured_reader r(default_config(), doc, true, false);
        r.generator->set_encoding("windows-1252");
        const std::vector<read_segment> segments = r.read();
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].encoding, "cp_1252");
        // Each UTF-8 pair read as two cp_1252 characters, decomposed.
        EXPECT_EQ(unit_texts(segments), (std::vector<std::string>{"A\xCC\x83Y\xCC\x88", "A\xCC\x83Y\xCC\x88"}));
    }
}

// The English range ends where the span's start tag begins, the French range covers only the
// span's content up to its end tag, and English resumes after the seven bytes of "</span>".
TEST(HtmlGeneratorConfigured, LangAttributesGiveLanguageSettingsWhenHonoured) {
    const std::string doc = "<p>Hello <span lang='fr'>bonjour</span> there</p>";
    const unsigned long span_open = doc.find("<span");
    const unsigned long span_inside = doc.find("bonjour");
    const unsigned long span_close = doc.find("</span>");
    const unsigned long after_close = span_close + 7;
    {
        // Honoured from the first segment on.
        configured_reader r(default_config(), doc, false);
        const std::vector<read_segment> segments = r.read();
        ASSERT_EQ(segments.size(), 1u);
        const auto& l = segments[0].languages;
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[0].language, "english");
        EXPECT_EQ(l[0].start, 0u);
        EXPECT_EQ(l[0].end, span_open);
        EXPECT_EQ(l[1].language, "french");
        EXPECT_EQ(l[1].start, span_inside);
        EXPECT_EQ(l[1].end, span_close);
        EXPECT_EQ(l[2].language, "english");
        EXPECT_EQ(l[2].start, after_close);
        EXPECT_EQ(l[2].end, doc.size());
    }
    {
        // Ignored until set_default_language.
        configured_reader r(default_config(), doc, true);
        // With lang ignored, only the language set on the generator appears. After reset,
        // set_default_language("en") switches lang handling on, and the same document gives three
        // ranges.
        std::vector<read_segment> segments = r.read();
        ASSERT_EQ(segments.size(), 1u);
        ASSERT_EQ(segments[0].languages.size(), 1u);
        EXPECT_EQ(segments[0].languages[0].language, "english");

        r.generator->reset();
        r.stream.reset(r.document.data(), r.document.size());
        r.generator->set_default_language("en");
        r.generator->set_encoding("utf_8");
        segments = r.read();
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].languages.size(), 3u);
    }
}

// One generator reads the same document six times, alternating languages; the normalisation
// follows the language of each read, not the first one, and the alias "ja" behaves like
// "japanese".
TEST(HtmlGeneratorConfigured, NormalisationIsDecidedForEachDocument) {
    // U+FF21 (fullwidth A) becomes "A" only under NFKC. An alias of Japanese
    // folds the first block too: the input buffer converts it before the
    // first segment is asked for.
    const std::string doc = "<p>\xEF\xBC\xA1</p>";
    configured_reader r(default_config(), doc);
    const struct {
        const char* language;
        const char* text;
    } documents[] = {{"english", "\xEF\xBC\xA1"}, {"japanese", "A"}, {"english", "\xEF\xBC\xA1"},
                     {"japanese", "A"}, {"english", "\xEF\xBC\xA1"}, {"ja", "A"}};
    bool first = true;
    for (const auto& d : documents) {
        if (!first) {
            r.generator->reset();
            r.stream.reset(r.document.data(), r.document.size());
            r.generator->set_encoding("utf_8");
        }
        first = false;
        r.generator->set_language(d.language);
        EXPECT_EQ(unit_texts(r.read()), (std::vector<std::string>{d.text})) << d.language;
    }
}

// The caller's string is changed and then freed before the read, yet the generator reports
// "japanese" for "ja", and later "french" for "fr", so it does not depend on the caller's buffer.
TEST(HtmlGeneratorConfigured, LanguageNamesAreTheGeneratorsOwn) {
    configured_reader r(default_config(), "<p>x</p>");
    {
        std::unique_ptr<std::string> caller(new std::string("ja"));
        r.generator->set_language(caller->c_str());
        (*caller)[0] = 'e';
    }
    std::vector<read_segment> segments = r.read();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].languages.at(0).language, "japanese");

    r.generator->reset();
    r.stream.reset(r.document.data(), r.document.size());
    r.generator->set_encoding("utf_8");
    {
        std::unique_ptr<std::string> caller(new std::string("fr"));
        r.generator->set_default_language(caller->c_str());
    }
    segments = r.read();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].languages.at(0).language, "french");
}

namespace {

// Characters of two bytes each, as a stream that has converted them.
class two_byte_characters : public unicode_character_stream_with_offset_interface {
public:
    // Every character counts as two bytes: offset 2 * index, and total grows by 2 for each
    // character delivered.
    explicit two_byte_characters(std::u32string s) : s_text(std::move(s)) {}
    unsigned long read(character* out, unsigned long count) override {
        unsigned long total = 0;
        // The count of bytes is kept in a local and discarded, since this overload only returns
        // characters.
        return read(out, count, nullptr, total, false);
    }
    unsigned long read(character* out, unsigned long count, unsigned int* offsets, unsigned long& total,
                       bool) override {
        unsigned long n = 0;
        // Reading stops at count, at the end of the text, or at once if out is null, in which case
        // 0 is returned.
        for (; n < count && s_next < s_text.size() && out != nullptr; ++n, ++s_next) {
            out[n] = character(static_cast<std::uint32_t>(s_text[s_next]));
            if (offsets)
                offsets[n] = static_cast<unsigned int>(2 * s_next);
            total += 2;
        }
        return n;
    }
    void set_encoding(const char*) override {}
    const char* get_encoding() override { return "utf_16"; }

private:
    std::u32string s_text;
    unsigned long s_next = 0;
};

}  // namespace

TEST(HtmlGeneratorConfigured, CharacterStreamFormReadsLooselyAndIgnoresLangUntilADefault) {
    configured_kit kit(default_config());
    const std::u32string doc = U"<p>a <span lang='fr'>b</span>";
    for (bool ignore : {false, true}) {
        two_byte_characters chars(doc);
        // This factory form takes the character stream and a single flag. Whether that flag is
        // false or true, the generator is not strict and does not honour lang, as the two
        // EXPECT_FALSE lines require.
        generator_ptr g(make_html_generator(kit.configuration, *kit.platform, chars, 65536, ignore));
        html_generator_implementation& impl = dynamic_cast<html_generator_implementation&>(*g);
        EXPECT_FALSE(impl.strict());
        EXPECT_FALSE(impl.honours_lang_attributes());
        g->set_language("english");
        g->set_encoding("utf_16");
        // An unclosed p is no error outside strict mode.
        const std::vector<read_segment> segments = velnor_test::read_all(impl);
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(unit_texts(segments), (std::vector<std::string>{"a ", "b"}));
        ASSERT_EQ(segments[0].languages.size(), 1u);
        EXPECT_EQ(segments[0].languages[0].language, "english");
        // Byte offsets are the stream's own.
        EXPECT_EQ(segments[0].offsets.at(3), 6u);
    }
}

TEST(HtmlGeneratorConfigured, StrictByteStreamFormSettlesItsEncodingAndSyntax) {
    configured_kit kit(default_config());
    {
        // In strict mode an XML declaration without an encoding makes the factory itself throw
        // encoding_not_declared.
        const std::string doc = "<?xml version=\"1.0\"?><a/>";
        byte_array_byte_stream stream(doc.data(), doc.size());
        EXPECT_THROW(make_html_generator(kit.configuration, *kit.platform, stream, 65536, true, true),
                     encoding_not_declared);
    }
    {
        const std::string doc = "<a>x</a><b>y";
        byte_array_byte_stream stream(doc.data(), doc.size());
        // Without any declaration the strict factory settles on cp_1252 at construction, before
        // any read; the b still open at the end of input then throws html_wrong_syntax.
        generator_ptr g(make_html_generator(kit.configuration, *kit.platform, stream, 65536, true, true));
        html_generator_implementation& impl = dynamic_cast<html_generator_implementation&>(*g);
        EXPECT_TRUE(impl.strict());
        EXPECT_STREQ(impl.final_encoding(), "cp_1252");
        g->set_language("english");
        try {
            velnor_test::read_all(impl);
            FAIL() << "an open element at the end was accepted";
        } catch (const html_wrong_syntax& e) {
            EXPECT_STREQ(e.what(), "Processing in strict mode -- EOF detected, but some tags are still open at line 1.");
        }
    }
}

TEST(HtmlGeneratorConfigured, HandleMadeFromAResourceConfigurationDrivesTheClientLoop) {
    config_markup file;
    file.open("segment-markup").item("p", "priority", "1").close();
    configured_kit kit(file);
    const std::string doc = "<p>a</p><p>b</p>";
    byte_array_byte_stream stream(doc.data(), doc.size());
    // The handle accepts the aliases "en" and "utf-8", and each segment reports the language as
    // "english". Each segment is built from the handle while more() is true, and the p priority
    // gives one segment per paragraph.
    html_generator handle(kit.configuration, *kit.platform, stream, 65536, false, true);
    handle.set_language("en");
    handle.set_encoding("utf-8");
    std::vector<std::string> texts;
    while (handle.more()) {
        segment s(handle);
        const read_segment r = velnor_test::snapshot(s);
        for (const auto& u : r.units) texts.push_back(u.text);
        EXPECT_EQ(r.languages.at(0).language, "english");
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
}

TEST(HtmlGeneratorConfigured, NumericReferencesFollowTheConfiguredCp1252Choice) {
    config_markup plain;
    plain.element("favor-cp1252-numeric-references", {{"key", "false"}});
    const struct {
        config_markup file;
        const char* text;
    } cases[] = {
        {default_config(), "a\xE2\x80\x93z"},  // U+2013, the cp_1252 character 150
        {plain, "a\xC2\x96z"},                  // U+0096 as written
    };
    for (const auto& c : cases) {
        // By default &#150; is read as the cp_1252 character 150; with
        // favor-cp1252-numeric-references false, the reference keeps its Unicode value.
        configured_reader r(c.file, "a&#150;z");
        EXPECT_EQ(unit_texts(r.read()), (std::vector<std::string>{c.text}));
    }
}
