// Documents stitched at random from markup fragments, read strictly and
// loosely, with and without rules, through small blocks and small segment
// sizes: every read ends, fails only with a markup or encoding failure,
// and its segments cover the input exactly once.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/html_scanner.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::read_segment;

namespace {

// The cast keeps bytes above 127 positive so they compare equal to the character's code.
bool is_one(const text& n, char c) { return n.length() == 1 && n[0].code() == static_cast<unsigned char>(c); }

// One element name for each kind of rule.
struct mixed_rules : html_markup_rules {
    // Any two-character name counts as empty markup, so random pairs such as "ab" or "pb" reach
    // that path.
    bool empty_markup(const text& n) const override { return n.length() == 2; }
    bool multimedia_markup(const text& n) const override { return is_one(n, 's'); }
    bool embedded_markup(const text& n) const override { return is_one(n, 'b'); }
    bool remove_region(const text& n) const override { return is_one(n, 'x'); }
    bool remove_markup(const text& n) const override { return is_one(n, 'f'); }
    bool segment_markup(const text& n, unsigned long& priority) const override {
        priority = 1;
        return is_one(n, 'p');
    }
    // Only an element of the same name ends the open one optionally, so a second <p> closes the
    // first.
    bool optionally_ends(const text& start, const text& element) const override { return start == element; }
};

// An empty result passes untested; otherwise the first offset must be 0, the last must equal the
// document size, and neighbouring segments must share their boundary offset.
void expect_cover(const std::string& document, const std::vector<read_segment>& segments) {
    if (segments.empty())
        return;
    EXPECT_EQ(0u, segments.front().offsets.front()) << document;
    EXPECT_EQ(document.size(), segments.back().offsets.back()) << document;
    unsigned long next = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        EXPECT_EQ(next, segments[k].start_offset) << document;
        // A segment with k offsets advances the expected start by k - 1, so the next segment must
        // begin exactly where this one stops, with no gap or overlap.
        next = segments[k].start_offset + segments[k].offsets.size() - 1;
        if (k > 0) {
            EXPECT_EQ(segments[k - 1].offsets.back(), segments[k].offsets.front()) << document;
        }
    }
}

}  // namespace

TEST(HtmlScannerRobustness, RandomFragmentsAlwaysReadToTheEnd) {
    // The fragments mix bare syntax characters, names picked out by mixed_rules, a two-byte UTF-8
    // sequence, lang attributes and a charset declaration, so random documents reach tags,
    // comments, references, language and encoding handling.
    const char* fragments[] = {"<", ">", "/", "!", "-", "&", ";", "#", "a", "b", "p", "s", "x", "f",
                               " ", "\n", "\r", "=", "'", "\"", "?", "xml", "amp", "<p>", "</p>", "<s>",
                               "</s>", "<!--", "-->", "\xC3\x9F", "lang=fr ", "xml:lang='de'",
                               "<meta content='charset=utf-8'>", "charset"};
    const int count = sizeof(fragments) / sizeof(fragments[0]);
    mixed_rules rules;
    // The fixed seed makes the 500 documents the same on each run, so a document printed in a
    // failure message can be replayed.
    std::mt19937 random(1234);
    for (int round = 0; round < 500; ++round) {
        std::string document;
        // Up to 39 fragments per document, and possibly none.
        const int length = random() % 40;
        for (int i = 0; i < length; ++i)
            document += fragments[random() % count];

        // Strict reading may reject a document for bad syntax or an undeclared or unsupported
        // encoding; any other failure fails the test.
        try {
            expect_cover(document, velnor_test::read_strict(document, "english", 1 + random() % 8));
        } catch (const html_wrong_syntax&) {
        } catch (const encoding_not_declared&) {
        } catch (const encoding_not_supported&) {
        } catch (const failure& f) {
            ADD_FAILURE() << "strict: " << document << ": " << f.what();
        }

        // Each document is then read loosely twice, first without rules and then with mixed_rules.
        for (int with_rules = 0; with_rules < 2; ++with_rules) {
            velnor_test::test_platform platform;
            byte_array_byte_stream stream(document.data(), document.size());
            html_generator_implementation::configured_settings settings;
            settings.language_map = velnor_test::built_in_names(platform);
            settings.strict = false;
            settings.ignore_lang_attributes = false;
            // Segment sizes of 3 to 14 and thresholds of 0 to 3 keep segments short, so boundaries
            // fall often and inside markup.
            settings.max_segment_size = 3 + random() % 12;
            settings.boundary_threshold = random() % 4;
            settings.max_markup_depth = 5;
            html_generator_implementation generator(platform.get(), stream, 1 + random() % 8, settings);
            if (with_rules)
                generator.scanner().set_markup_rules(&rules);
            generator.set_language("english");
            generator.set_default_encoding("cp_1252");
            // Loose reading tolerates only unbalanced_markup; any other failure fails the test.
            try {
                expect_cover(document, velnor_test::read_all(generator));
            } catch (const unbalanced_markup&) {
            } catch (const failure& f) {
                ADD_FAILURE() << "loose " << with_rules << ": " << document << ": " << f.what();
            }
        }
    }
}
