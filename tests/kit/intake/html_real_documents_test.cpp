// What real pages carry: the HTML5 charset declaration, standard encoding
// labels, and '<' in running text. Each document is read by the configured
// HTML generator, by the generator without a configuration, and through the
// language identifier's HTML road; byte offsets stay exact.
#include "kit/foundation/byte_stream.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "tests/support/intake/configured_html.h"
#include "tests/support/intake/langid_resources.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velnor;

namespace {

// What a document gave: its text units joined by '|', its top-level markup
// names, and whether the offsets tiled the whole document.
struct reading {
    std::string text;
    std::string markup;
    bool offsets_tile = true;
};

reading summarise(const std::vector<velnor_test::read_segment>& segments, std::size_t size) {
    reading r;
    unsigned long at = 0;
    for (const velnor_test::read_segment& s : segments) {
        for (const velnor_test::read_text_unit& u : s.units)
            r.text += u.text + "|";
        for (const velnor_test::read_markup& m : s.markup)
            r.markup += m.name + " ";
        if (s.offsets.empty() || s.offsets.front() != at)
            r.offsets_tile = false;
        for (std::size_t i = 1; i < s.offsets.size(); ++i)
            if (s.offsets[i] < s.offsets[i - 1])
                r.offsets_tile = false;
        if (!s.offsets.empty())
            at = s.offsets.back();
    }
    if (at != size)
        r.offsets_tile = false;
    return r;
}

enum generator_kind { configured, unconfigured };

// The document read with cp_1252 as the default encoding, as hosts read
// pages that may declare their own.
reading read_html(generator_kind kind, const std::string& document) {
    byte_array_byte_stream stream(document.data(), document.size());
    std::vector<velnor_test::read_segment> segments;
    if (kind == configured) {
        velnor_test::configured_html_kit kit{velnor_test::config_markup()};
        velnor_test::html_generator_ptr g = kit.generator(stream);
        g->set_language("english");
        g->set_default_encoding("cp_1252");
        segments = velnor_test::read_all(dynamic_cast<html_generator_implementation&>(*g));
    } else {
        velnor_test::test_platform platform;
        html_generator_implementation::configured_settings settings;
        settings.language_map = velnor_test::built_in_names(platform);
        html_generator_implementation g(platform.get(), stream, 4096, settings);
        g.set_language("english");
        g.set_default_encoding("cp_1252");
        segments = velnor_test::read_all(g);
    }
    return summarise(segments, document.size());
}

const std::string cafe = "caf\xC3\xA9";            // UTF-8
const std::string cafe_read = "cafe\xCC\x81";      // decomposed, as read
const std::string cafe_as_1252 = "cafA\xCC\x83\xC2\xA9";  // the same bytes read as cp_1252, decomposed
const std::string privet_1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
const std::string privet_koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // UTF-8 of the Cyrillic word
const std::string nihon_sjis = "\x93\xFA\x96\x7B";
const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";

struct document_case {
    const char* what;
    std::string document;
    std::string text;
};

const std::vector<document_case>& declaration_cases() {
    static const std::vector<document_case> cases = {
        {"HTML5 charset, double quotes", "<meta charset=\"utf-8\"><p>" + cafe + "</p>", cafe_read + "|"},
        {"HTML5 charset, single quotes", "<meta charset='utf-8'><p>" + cafe + "</p>", cafe_read + "|"},
        {"HTML5 charset, unquoted", "<meta charset=utf-8><p>" + cafe + "</p>", cafe_read + "|"},
        {"HTML5 charset, capitals", "<META CHARSET=\"UTF-8\"><p>" + cafe + "</p>", cafe_read + "|"},
        {"http-equiv form", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><p>" + cafe + "</p>",
         cafe_read + "|"},
        {"standard label windows-1251", "<meta charset=\"windows-1251\"><p>" + privet_1251 + "</p>", privet + "|"},
        {"standard label KOI8-R in content",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\"><p>" + privet_koi8 + "</p>",
         privet + "|"},
        {"standard label x-sjis", "<meta charset=\"x-sjis\"><p>" + nihon_sjis + "</p>", nihon + "|"},
        // The first declaration read decides; a later one changes nothing.
        {"two declarations", "<meta charset=\"koi8-r\"><meta content=\"text/html; charset=windows-1251\"><p>" +
                                 privet_koi8 + "</p>",
         privet + "|"},
        // A charset the kit cannot read leaves the default in force, and a
        // later declaration can still decide.
        {"unsupported charset", "<meta charset=\"x-mac-roman\"><p>" + cafe + "</p>", cafe_as_1252 + "|"},
        {"unsupported, then supported", "<meta charset=\"x-mac-roman\"><meta charset=\"utf-8\"><p>" + cafe + "</p>",
         cafe_read + "|"},
        {"no declaration", "<p>" + cafe + "</p>", cafe_as_1252 + "|"},
    };
    return cases;
}

TEST(HtmlRealDocuments, CharsetDeclarationsAndStandardLabels) {
    for (generator_kind kind : {configured, unconfigured}) {
        for (const document_case& c : declaration_cases()) {
            SCOPED_TRACE(std::string(kind == configured ? "configured: " : "unconfigured: ") + c.what);
            const reading r = read_html(kind, c.document);
            EXPECT_EQ(r.text, c.text);
            EXPECT_TRUE(r.offsets_tile);
        }
    }
}

// '<' opens markup only before a letter, '/', '!' or '?'.
TEST(HtmlRealDocuments, LessThanBeforeAnythingElseIsText) {
    const document_case cases[] = {
        {"template code", "<p>a <%= data.answer %> b</p>", "a <%= data.answer %> b|"},
        {"a dollar sign", "<p>use <$limit constraints to limit the rows> here</p>",
         "use <$limit constraints to limit the rows> here|"},
        {"digits and signs", "<p>x<3 y<=z <1> <-></p>", "x<3 y<=z <1> <->|"},
        {"markup still opens", "<p>a<b>b</b><!-- c --><?php d ?>e</p>", "a|b|e|"},
    };
    for (generator_kind kind : {configured, unconfigured}) {
        for (const document_case& c : cases) {
            SCOPED_TRACE(std::string(kind == configured ? "configured: " : "unconfigured: ") + c.what);
            const reading r = read_html(kind, c.document);
            EXPECT_EQ(r.text, c.text);
            EXPECT_EQ(r.markup.substr(0, 2), "p ");
            EXPECT_TRUE(r.offsets_tile);
        }
    }
}

// The identifier's HTML road: a declared charset fixes the encoding (when
// the configuration says to use it), in either form and under any standard
// label; '<' before anything but markup stays text there too.
TEST(HtmlRealDocuments, TheIdentifiersHtmlRoad) {
    velnor_test::langid_settings settings;
    settings.markup_elements = {"p", "meta"};
    settings.use_charset_setting = true;
    settings.encodings_languages = {{"utf_8", {"english", "french"}}, {"cp_1252", {"english", "french"}}};
    const std::string body = "<p>le th\xC3\xA9 est une cr\xC3\xA8me et le caf\xC3\xA9 <%= x %> est l\xC3\xA0</p>";
    const struct {
        const char* head;
        const char* encoding;
    } cases[] = {
        {"", "utf_8"},
        {"<meta charset=\"windows-1252\">", "cp_1252"},
        {"<meta charset=latin1>", "cp_1252"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", "cp_1252"},
        {"<meta charset=\"x-mac-roman\">", "utf_8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const std::string document = std::string(c.head) + body;
        velnor_test::test_platform platform;
        byte_array_byte_stream stream(document.data(), document.size());
        language_id_generator_implementation identifier(
            platform.get(),
            std::unique_ptr<langid_resources>(
                new velnor_test::test_langid_resources(platform, settings, velnor_test::english_and_french())),
            stream);
        std::vector<velnor_test::read_segment> segments;
        while (identifier.more()) {
            segment s(identifier);
            segments.push_back(velnor_test::snapshot(s));
        }
        EXPECT_STREQ(identifier.encoding(), c.encoding);
        EXPECT_STREQ(identifier.format(), "html");
        const reading r = summarise(segments, document.size());
        EXPECT_NE(r.text.find("<%= x %>"), std::string::npos) << r.text;
        EXPECT_TRUE(r.offsets_tile);
    }
}

}  // namespace
