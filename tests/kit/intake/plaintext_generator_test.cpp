/*
 * Tests the plain-text generator: how it splits a byte or character stream into lines, groups the
 * lines into paragraphs marked p, h1 or li, and ends segments on a paragraph count or a character
 * budget. plain_document wraps one generator over a byte stream, and run_document collects the
 * segments of each run. outline prints them with "|" between paragraphs and " / " between
 * segments. The later tests build lines by hand with make_line and call the single-line rules
 * directly, after setting the language and, where a rule needs them, word lists.
 */
#include "kit/intake/plaintext_generator.h"

#include "kit/foundation/failure.h"
#include "tests/support/intake/plaintext_resources.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velnor;
using velnor_test::outline;
using velnor_test::run_document;
using velnor_test::segment_record;

namespace {

// A generator over a byte stream with the stand-in resources.
struct plain_document {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream{"", 0};
    std::unique_ptr<plain_text_generator_implementation> generator;

    // The constructor creates the generator once, and every run of this plain_document reuses it.
    explicit plain_document(plaintext_resources resources = velnor_test::standard_resources()) {
        generator.reset(new plain_text_generator_implementation(platform.get(), stream, std::move(resources)));
    }

    std::vector<segment_record> run(const std::string& document, const char* language = "english") {
        // The document is copied into held first, so the bytes the stream reads stay alive for the
        // whole run and not only as long as the caller's argument.
        held = document;
        return run_document(*generator, stream, held, language);
    }

    std::string run_outline(const std::string& document, const char* language = "english") {
        return outline(run(document, language));
    }

    std::string held;
};

// Returns the message of a failure thrown by f, or "(no failure)" when f returns normally;
// exceptions of other types pass through.
std::string failure_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const failure& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(PlainTextGenerator, OneLineDocumentIsOneParagraph) {
    plain_document d;
    const std::vector<segment_record> segments = d.run("Hello world.\n");
    ASSERT_EQ(segments.size(), 1u);
    const segment_record& s = segments[0];
    ASSERT_EQ(s.paragraphs.size(), 1u);
    const velnor_test::paragraph_record& p = s.paragraphs[0];
    EXPECT_EQ(p.element, "p");
    EXPECT_EQ(p.text, "Hello world.\n");
    EXPECT_EQ(p.start, 0u);
    // End offsets are one past the last character. "Hello world.\n" has 13 characters, so it runs
    // from 0 to 13, and with no markup before it both markup offsets are 0.
    EXPECT_EQ(p.end, 13u);
    EXPECT_EQ(p.markup_start, 0u);
    EXPECT_EQ(p.markup_end, 0u);
    EXPECT_EQ(p.region_start, 0u);
    EXPECT_EQ(p.region_end, 13u);
    EXPECT_EQ(p.region, "Hello world.\n");
    EXPECT_EQ(p.number, 0);
    ASSERT_EQ(s.languages.size(), 1u);
    EXPECT_EQ(s.languages[0].language, "english");
    EXPECT_EQ(s.languages[0].start, 0u);
    EXPECT_EQ(s.languages[0].end, 13u);
    EXPECT_EQ(s.languages[0].number, 0);
    EXPECT_EQ(s.format, "plaintext");
    EXPECT_EQ(s.encoding, "utf_8");
    EXPECT_EQ(s.start_offset, 0u);
    // There is one byte offset per character plus one for the end, 14 for 13 characters. In UTF-8
    // each ASCII character is one byte, so character i sits at byte i.
    ASSERT_EQ(s.byte_offsets.size(), 14u);
    for (unsigned long i = 0; i < 14; ++i) EXPECT_EQ(s.byte_offsets[i], i);
}

TEST(PlainTextGenerator, EveryWordCapitalisedMakesAHeading) {
    plain_document d;
    // Both words are capitalised and pass the title check, so the line becomes a heading instead
    // of a paragraph.
    EXPECT_EQ(d.run_outline("Hello World.\n"), "[h1]Hello World.\n");
}

// Line ends, blank lines, indents, titles and list items, one document per
// row, all in one segment (three paragraphs at most).
TEST(PlainTextGenerator, ParagraphsOfADocument) {
    struct {
        const char* language;
        std::string document;
        std::string expected;
    } cases[] = {
        {"english", "Hello world.\r\nNext line.\r\n", "[p]Hello world.\r\nNext line.\r\n"},
        // A break found on the line that meets the end of the input ends the
        // segment: that line opens one of its own.
        {"english", "One two.\r\rThree four.\r", "[p]One two.\r\r / [p]Three four.\r"},
        {"english", "One two.\r\n\r\nThree four.", "[p]One two.\r\n\r\n / [p]Three four."},
        {"english", "One two.\r\n\r\nThree four.\n\n", "[p]One two.\r\n\r\n|[p]Three four.\n\n"},
        {"english", "\n\n  \nHello world.\n", "[p]\n\n  \nHello world.\n"},
        {"english", "Alpha one.\n\n\nBeta two.\n", "[p]Alpha one.\n\n\n|[p]Beta two.\n"},
        {"english", "\n\n\n", "[p]\n\n\n"},
        {"english", "   ", "[p]   "},
        {"japanese", "\xE3\x81\x82\n\n   ", "[p]\xE3\x81\x82\n\n   "},
        // Lower case after a blank line: only sentence-ending punctuation
        // before the blank starts a paragraph.
        {"english", "Alpha one\n\nbeta two\n", "[p]Alpha one\n\nbeta two\n"},
        {"english", "Alpha one.\n\nbeta two\n", "[p]Alpha one.\n\n|[p]beta two\n"},
        // A line indented no deeper than the one before continues.
        {"english", "Alpha one.\nBeta two.\n", "[p]Alpha one.\nBeta two.\n"},
        {"english", "Alpha one\n  beta two\n", "[p]Alpha one\n  beta two\n"},
        {"english", "Alpha one.\n  beta two\n", "[p]Alpha one.\n|[p]  beta two\n"},
        {"english", "  Alpha one\n  Beta two\n", "[p]  Alpha one\n  Beta two\n"},
        // Titles.
        {"english", "Alpha one.\n\nThe Lord of the Rings\n", "[p]Alpha one.\n\n|[h1]The Lord of the Rings\n"},
        {"english", "Alpha one.\n\nThe lord of the Rings\n", "[p]Alpha one.\n\n|[p]The lord of the Rings\n"},
        {"english", "Alpha one.\nSummary\n", "[p]Alpha one.\n|[h1]Summary\n"},
        {"english", "Alpha one\nSummary\n", "[p]Alpha one\nSummary\n"},
        {"french", "Hello World.\n", "[p]Hello World.\n"},
        {"french", "Alpha one.\n\nThe Lord of the Rings\n", "[p]Alpha one.\n\n|[p]The Lord of the Rings\n"},
        // List items.
        {"english", "Shopping list:\n* milk\n* eggs\n", "[p]Shopping list:\n|[li]* milk\n|[li]* eggs\n"},
        {"english", "Take these :-\n- milk\n", "[p]Take these :-\n|[li]- milk\n"},
        {"english", "Alpha one.\n\xE2\x80\xA2 milk\n", "[p]Alpha one.\n|[li]\xE2\x80\xA2 milk\n"},
        {"english", "Some words\n\n* milk\n", "[p]Some words\n\n|[li]* milk\n"},
        {"english", "Some words\n* milk\n", "[p]Some words\n* milk\n"},
        {"english", "Some words\n\nnote this\n", "[p]Some words\n\nnote this\n"},
        {"english", "* milk\nSome words\n", "[li]* milk\nSome words\n"},
        // Caseless scripts: any line after a blank line, only a deeper
        // indent after a text line.
        {"japanese", "\xE3\x81\x82\n\n\xE3\x81\x84\n", "[p]\xE3\x81\x82\n\n|[p]\xE3\x81\x84\n"},
        {"japanese", "\xE3\x81\x82\n\xE3\x81\x84\n", "[p]\xE3\x81\x82\n\xE3\x81\x84\n"},
        {"japanese", "\xE3\x81\x82\n \xE3\x81\x84\n", "[p]\xE3\x81\x82\n|[p] \xE3\x81\x84\n"},
        // Words without letter case pass as title words.
        {"english", "\xE3\x81\x82\n\n\xE3\x81\x84\n", "[h1]\xE3\x81\x82\n\n|[h1]\xE3\x81\x84\n"},
        {"english", "\xE3\x81\x82\n\xE3\x81\x84\n", "[h1]\xE3\x81\x82\n\xE3\x81\x84\n"},
    };
    // A fresh plain_document for each case keeps one document's state, such as a pending line, out
    // of the next case.
    for (const auto& c : cases) {
        plain_document d;
        EXPECT_EQ(d.run_outline(c.document, c.language), c.expected) << c.language << ": " << c.document;
    }
}

TEST(PlainTextGenerator, TextUnitsTileTheSegments) {
    plain_document d(velnor_test::standard_resources(131072, 2));
    // Four paragraphs at two per segment make two segments, of 12 + 11 and 14 + 12 characters,
    // ending at 49.
    const std::vector<segment_record> segments =
        d.run("Alpha one.\n\nBeta two.\n\nGamma three.\n\nDelta four.\n");
    unsigned long expected_start = 0;
    for (const segment_record& s : segments) {
        EXPECT_EQ(s.start_offset, expected_start);
        int number = 0;
        for (const velnor_test::paragraph_record& p : s.paragraphs) {
            // Each paragraph starts where the previous one ended, across segment boundaries too,
            // and its length equals its character count, so the units leave no gaps and no
            // overlaps.
            EXPECT_EQ(p.start, expected_start);
            EXPECT_EQ(p.end - p.start, velnor_test::characters(p.text).size());
            EXPECT_EQ(p.region, p.text);
            EXPECT_EQ(p.number, number++);
            expected_start = p.end;
        }
        ASSERT_EQ(s.languages.size(), 1u);
        EXPECT_EQ(s.languages[0].start, s.start_offset);
        EXPECT_EQ(s.languages[0].end, expected_start);
        // There is one offset per character plus the end offset, and in ASCII input each offset
        // equals the character's position.
        EXPECT_EQ(s.byte_offsets.size(), expected_start - s.start_offset + 1);
        for (unsigned long i = 0; i < s.byte_offsets.size(); ++i)
            EXPECT_EQ(s.byte_offsets[i], s.start_offset + i);
    }
    EXPECT_EQ(expected_start, 49u);
}

TEST(PlainTextGenerator, ParagraphCountEndsSegments) {
    const std::string five = "Alpha one.\n\nBeta two.\n\nGamma three.\n\nDelta four.\n\nEpsilon five.\n";
    struct {
        unsigned int per_segment;
        std::string expected;
    } cases[] = {
        {3, "[p]Alpha one.\n\n|[p]Beta two.\n\n|[p]Gamma three.\n\n / [p]Delta four.\n\n|[p]Epsilon five.\n"},
        {1,
         "[p]Alpha one.\n\n / [p]Beta two.\n\n / [p]Gamma three.\n\n / [p]Delta four.\n\n / [p]Epsilon five.\n"},
        // No paragraph limit: only the budget ends a segment.
        {0, "[p]Alpha one.\n\n|[p]Beta two.\n\n|[p]Gamma three.\n\n|[p]Delta four.\n\n|[p]Epsilon five.\n"},
    };
    // A budget of 131072 leaves only the paragraph count to end a segment. With 3 per segment the
    // five paragraphs split 3 + 2, with 1 they make five segments, and with 0 they stay together.
    for (const auto& c : cases) {
        plain_document d(velnor_test::standard_resources(131072, c.per_segment));
        EXPECT_EQ(d.run_outline(five), c.expected) << c.per_segment;
    }
}

TEST(PlainTextGenerator, LineThatOpensTheNextSegmentWaitsAsThePendingLine) {
    plain_document d(velnor_test::standard_resources(131072, 3));
    const std::string document = "Alpha one.\n\nBeta two.\n\nGamma three.\n\nDelta four.\n";
    // The steps of run_document are done by hand so the generator can be inspected between
    // segments.
    d.held = document;
    d.stream.reset(d.held.data(), d.held.size());
    d.generator->reset();
    d.generator->set_language("english");
    d.generator->set_encoding("utf-8");
    ASSERT_TRUE(d.generator->more());
    { segment s(*d.generator); }
    // Every byte has been read; the last paragraph's first line waits.
    const plain_text_generator_implementation::line& pending = d.generator->pending_line();
    // The first segment takes three paragraphs. Finding that Delta's line opens a fourth meant
    // reading that line, so it is held back rather than dropped.
    EXPECT_EQ(velnor_test::characters(text(pending.s_chars.begin(), pending.size())), U"Delta four.\n");
    EXPECT_TRUE(d.generator->more());
    segment s(*d.generator);
    ASSERT_NE(s.first_text_unit(), s.end_text_unit());
    EXPECT_EQ(velnor_test::characters(s.first_text_unit()->characters()), U"Delta four.\n");
    // The pending line keeps its place in the document: 12 + 11 + 14 characters come before it, so
    // it starts at 37.
    EXPECT_EQ(s.first_text_unit()->start_char_offset(), 37u);
    // Emitting the pending line empties it, and with the stream used up, more() turns false.
    EXPECT_EQ(d.generator->pending_line().size(), 0u);
    EXPECT_FALSE(d.generator->more());
}

// A line running over the character budget is cut after its last white
// space, the rest opening the next segment; without white space it stays
// whole and the rest of the physical line is read as a new line.
TEST(PlainTextGenerator, CharacterBudgetCutsLines) {
    struct {
        unsigned long budget;
        std::string document;
        std::string expected;
    } cases[] = {
        {7, "aaaa bbbb cccc\n", "[p]aaaa  / [p]bbbb  / [p]cccc\n"},
        {4, "abcdefghij\n", "[p]abcd / [p]efgh / [p]ij\n"},
        {13, "Hello world.\n", "[p]Hello world.\n"},
        // The budget ends with the last blank line: the empty line that
        // follows has nothing to cut.
        {14, "Hello world.\n\n", "[p]Hello world.\n\n"},
        {1, "ab\n", "[p]a / [p]b / [p]\n"},
    };
    for (const auto& c : cases) {
        // The limit of three paragraphs is never reached here, so every segment break comes from
        // the budget. For budget 7 the first cut falls after the space at index 4, giving "aaaa ".
        // "abcdefghij" has no white space, so each piece of 4 characters is read as its own line.
        // Budget 1 puts even the line end in a segment of its own.
        plain_document d(velnor_test::standard_resources(c.budget, 3));
        EXPECT_EQ(d.run_outline(c.document), c.expected) << c.budget << ": " << c.document;
    }
}

TEST(PlainTextGenerator, CutKeepsAtMostTheLast128CharactersSearched) {
    // White space only before the last 128 characters: the line stays whole.
    const std::string far = "ab " + std::string(130, 'x');
    // The line and the budget are both 133 characters. The only space, at index 2, lies more than
    // 128 characters before the line's end, so there is no cut and the newline follows in a later
    // segment.
    plain_document d(velnor_test::standard_resources(133, 3));
    const std::vector<segment_record> segments = d.run(far + "\n");
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[0].paragraphs[0].text, far);

    // Here the space sits at index 100, within the last 128 of the 133 characters, so the cut
    // falls after it: 101 characters, then the 32 y's with the newline.
    const std::string near = std::string(100, 'x') + " " + std::string(32, 'y');
    plain_document e(velnor_test::standard_resources(133, 3));
    const std::vector<segment_record> cut = e.run(near + "\n");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].paragraphs[0].text, std::string(100, 'x') + " ");
    EXPECT_EQ(cut[1].paragraphs[0].text, std::string(32, 'y') + "\n");
}

TEST(PlainTextGenerator, EmptyDocumentMakesNoSegment) {
    plain_document d;
    // Input without characters yields no segment at all, not one empty segment.
    EXPECT_TRUE(d.run("").empty());
}

TEST(PlainTextGenerator, SecondDocumentAfterResetMatchesAFreshGenerator) {
    const std::string first = "Alpha one.\n\nBeta two.\n\nGamma three.\n\nDelta four.\n";
    const std::string second = "Shopping list:\n* milk\n\nThe End\n";
    plain_document reused;
    // The first run leaves four paragraphs of history behind. The second run's outline and offsets
    // must match a fresh generator's, with offsets starting again at 0.
    reused.run(first);
    const std::string again = reused.run_outline(second);
    plain_document fresh;
    EXPECT_EQ(again, fresh.run_outline(second));
    const std::vector<segment_record> s = reused.run(second);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start_offset, 0u);
    EXPECT_EQ(s[0].byte_offsets.front(), 0u);
}

TEST(PlainTextGenerator, WordListsAreTakenPerSegmentForTheDocumentLanguage) {
    plaintext_resources r = velnor_test::standard_resources();
    auto* source = static_cast<velnor_test::fake_word_list_source*>(r.word_list_source.get());
    plain_document d(std::move(r));
    // The short names "en" and "fr" reach the word-list source as "english" and "french", one
    // request for each document of one segment.
    d.run("Alpha one.\n", "en");
    d.run("Alpha one.\n", "fr");
    EXPECT_EQ(source->asked, (std::vector<std::string>{"english", "french"}));

    // Without word lists every word passes as a title word.
    plaintext_resources bare = velnor_test::standard_resources();
    bare.word_list_source.reset();
    plain_document b(std::move(bare));
    EXPECT_EQ(b.run_outline("Hello world.\n"), "[h1]Hello world.\n");
}

TEST(PlainTextGenerator, ListItemLexiconIsAskedForTheFirstWord) {
    std::vector<std::u32string> asked;
    plaintext_resources r = velnor_test::standard_resources();
    // The fake lookup records each word it is asked about. After the blank line and the indent,
    // "*" is the first word, and a tab separates it from "milk".
    static_cast<velnor_test::fake_list_item_lookup*>(r.list_item_lookup.get())->asked = &asked;
    plain_document d(std::move(r));
    d.run("Some words\n\n   *\tmilk and eggs\n");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), U"*");
}

TEST(PlainTextGenerator, SettersRefuseNullAndInconsistentNames) {
    plain_document d;
    EXPECT_EQ(failure_text([&] { d.generator->set_language(nullptr); }),
              "Passing NULL pointer to set_language()");
    EXPECT_EQ(failure_text([&] { d.generator->set_encoding(nullptr); }),
              "Passing NULL pointer to set_encoding()");
    // failure_text only shows the message; this line checks the exception type as well.
    EXPECT_THROW(d.generator->set_language(nullptr), assertion_failure);

    const std::string inconsistent =
        "It is an error to set inconsistent character encodings.Please set one unique encoding for a document.";
    d.generator->set_encoding("utf-8");
    // "utf-8" and "utf_8" name the same encoding, so repeating it is not inconsistent, and the
    // name stored is the underscore form.
    EXPECT_NO_THROW(d.generator->set_encoding("utf_8"));
    EXPECT_EQ(failure_text([&] { d.generator->set_encoding("cp_1252"); }), inconsistent);
    EXPECT_THROW(d.generator->set_encoding("cp_1252"), inconsistent_encoding_setting);
    // Once an encoding is set, even an unknown name is reported as inconsistent rather than
    // unsupported, and the first setting survives both refusals.
    EXPECT_EQ(failure_text([&] { d.generator->set_encoding("no-such-encoding"); }), inconsistent);
    EXPECT_STREQ(d.generator->encoding(), "utf_8");

    // An unmappable first encoding is the mapping's own refusal.
    d.generator->reset();
    // After reset no encoding is set, so the unknown name reaches the mapping, which throws
    // encoding_not_supported and leaves the encoding null.
    EXPECT_THROW(d.generator->set_encoding("no-such-encoding"), encoding_not_supported);
    EXPECT_EQ(d.generator->encoding(), nullptr);
    d.generator->set_encoding("cp_1252");
    EXPECT_STREQ(d.generator->encoding(), "cp_1252");
}

TEST(PlainTextGenerator, SegmentNeedsLanguageAndEncoding) {
    const std::string missing =
        "the plain-text generator needs to know both the language and character encoding of the input "
        "text.  Please use generator_interface::set_language to set the input language, and use "
        "generator_interface::set_encoding to set the input character encoding.";
    plain_document d;
    d.held = "Hello world.\n";
    d.stream.reset(d.held.data(), d.held.size());
    // target goes only to generate_segment, so the checks at the end show that a refused call
    // leaves it with no text units and no document format.
    segment_implementation target(d.platform.get());
    EXPECT_EQ(failure_text([&] { d.generator->generate_segment(target); }), missing);
    d.generator->set_language("english");
    EXPECT_EQ(failure_text([&] { d.generator->generate_segment(target); }), missing);
    // reset clears the language as well, so setting the encoding alone still fails with the same
    // message.
    d.generator->reset();
    d.generator->set_encoding("utf-8");
    EXPECT_EQ(failure_text([&] { d.generator->generate_segment(target); }), missing);
    EXPECT_EQ(target.first_text_unit(), target.end_text_unit());
    EXPECT_EQ(target.get_document_format(), nullptr);
}

// The normalisation mode is chosen for each document, so a Japanese document
// does not leave its compatibility folding to the next one.
TEST(PlainTextGenerator, NormalisationFollowsEachDocumentLanguage) {
    const std::string fullwidth_a = "\xEF\xBC\xA1\n";  // U+FF21
    plain_document d;
    // Japanese input uses NFKC, which folds the fullwidth letter to A. English uses NFD, which
    // leaves it as it is, and the single capital word then makes a heading.
    EXPECT_EQ(d.run_outline(fullwidth_a, "japanese"), "[p]A\n");
    EXPECT_STREQ(d.generator->input_buffer().normalization_mode(), "NFKC");
    EXPECT_EQ(d.run_outline(fullwidth_a, "english"), "[h1]" + fullwidth_a);
    EXPECT_STREQ(d.generator->input_buffer().normalization_mode(), "NFD");
    // An alias converts as the language it names.
    EXPECT_EQ(d.run_outline(fullwidth_a, "ja"), "[p]A\n");
    EXPECT_STREQ(d.generator->input_buffer().language(), "japanese");
    // U+00E9 is decomposed for English, composed for Thai.
    EXPECT_EQ(d.run_outline("\xC3\xA9\n", "english"), "[p]e\xCC\x81\n");
    EXPECT_EQ(d.run_outline("\xC3\xA9\n", "thai"), "[p]\xC3\xA9\n");
}

TEST(PlainTextGenerator, KeepsItsOwnCopyOfTheLanguageName) {
    plain_document d;
    d.held = "Hello world.\n";
    d.stream.reset(d.held.data(), d.held.size());
    d.generator->reset();
    {
        // A name outside the table is kept as given.
        std::unique_ptr<std::string> name(new std::string("klingon-with-a-long-name"));
        // The string is freed when this block ends, before any segment is made, so the checks
        // below pass only if the generator copied the name.
        d.generator->set_language(name->c_str());
    }
    d.generator->set_encoding("utf-8");
    ASSERT_TRUE(d.generator->more());
    segment s(*d.generator);
    ASSERT_NE(s.first_language_setting(), s.end_language_setting());
    EXPECT_STREQ(s.first_language_setting()->language(), "klingon-with-a-long-name");
    EXPECT_STREQ(d.generator->input_buffer().language(), "klingon-with-a-long-name");
}

namespace {

// Characters handed over with their byte offsets, as the language-identifying
// generator does: each character counts two bytes here.
class two_byte_characters : public unicode_character_stream_with_offset_interface {
public:
    explicit two_byte_characters(std::u32string s) : s_text(std::move(s)) {}
    // This count-only read calls the full read with no offsets array and a local total that is
    // then thrown away.
    unsigned long read(character* out, unsigned long count) override {
        unsigned long total = 0;
        return read(out, count, nullptr, total, false);
    }
    unsigned long read(character* out, unsigned long count, unsigned int* offsets, unsigned long& total,
                       bool) override {
        unsigned long n = 0;
        // The loop stops at count, at the end of the text, or on a null output buffer. Offsets,
        // when asked for, are twice the character index, and total grows by two bytes for each
        // character delivered.
        for (; n < count && s_next < s_text.size() && out != nullptr; ++n, ++s_next) {
            out[n] = character(static_cast<std::uint32_t>(s_text[s_next]));
            if (offsets) offsets[n] = static_cast<unsigned int>(2 * s_next);
            total += 2;
        }
        return n;
    }
    void set_encoding(const char*) override {}
    // The name is fixed; the set_encoding above ignores its argument.
    const char* get_encoding() override { return "utf_16"; }

private:
    std::u32string s_text;
    unsigned long s_next = 0;
};

}  // namespace

TEST(PlainTextGenerator, ReadsACharacterStream) {
    velnor_test::test_platform platform;
    two_byte_characters chars(U"Hello world.\n\nThe End\n");
    plain_text_generator generator(platform.get(), chars, velnor_test::standard_resources());
    generator.reset();
    generator.set_language("english");
    generator.set_encoding("utf_16");
    ASSERT_TRUE(generator.more());
    segment s(generator);
    // All 22 characters fit in one segment, so more() is false after it.
    EXPECT_FALSE(generator.more());
    std::vector<std::string> texts;
    for (auto u = s.first_text_unit(); u != s.end_text_unit(); ++u)
        texts.push_back(velnor_test::utf8(velnor_test::characters(u->characters())));
    EXPECT_EQ(texts, (std::vector<std::string>{"Hello world.\n\n", "The End\n"}));
    // Character 14 is the T of "The End", the first after "Hello world.\n\n", and the stream
    // places it at byte 2 × 14 = 28.
    EXPECT_EQ(s.get_byte_offset(14), 28u);
    EXPECT_STREQ(s.get_character_encoding(), "utf_16");
}

// ---------------------------------------------------------------------------
// Lines and the paragraph-break rules on lines made by hand

namespace {

using line = plain_text_generator_implementation::line;

// Copies the text into a line and measures it, which fills the indent, the blank flag and the
// non-white positions that the rule methods read.
line make_line(const std::u32string& s) {
    line l;
    for (char32_t c : s) l.s_chars.push_back(character(static_cast<std::uint32_t>(c)));
    plain_text_generator_implementation::measure_line(l);
    return l;
}

}  // namespace

TEST(PlainTextLines, IndentWidthsAndNonWhitePositions) {
    struct {
        std::u32string s;
        unsigned long indent;
        bool blank;
        unsigned long first;
        long last;
    } cases[] = {
        {U"x\n", 0, false, 0, 0},
        {U"\t x y \n", 54, false, 2, 4},
        {U"\x3000\x2001\x2003x", 36, false, 3, 3},
        {U"\x2004\x2007\x2005\x2008\x202F\x2006\x2009\x200A\x200Bx", 4 + 4 + 3 + 3 + 3 + 2 + 2 + 1 + 0, false, 9, 9},
        {U"\x0B\x0C\x00A0\x1680\x2000\x2002x", 36, false, 6, 6},
        {U"   \n", 18 + 480, true, 4, -1},
        {U"\r\n", 960, true, 2, -1},
        {U"\x0085\x2028\x2029", 1440, true, 3, -1},
        {U"", 0, true, 0, -1},
    };
    for (const auto& c : cases) {
        line l = make_line(c.s);
        // From these expectations a space weighs 6 and each line-break character 480, so "   \n"
        // is 18 + 480 and "\r\n" is 960. The tab in "\t x y \n" then weighs 54 - 6 = 48. The blank
        // cases all have a last non-white position of -1.
        EXPECT_EQ(l.s_indent, c.indent) << velnor_test::utf8(c.s);
        EXPECT_EQ(l.s_blank, c.blank) << velnor_test::utf8(c.s);
        // The first non-white position is checked only on lines that have a non-white character.
        if (!c.blank) {
            EXPECT_EQ(l.s_first_non_white, c.first) << velnor_test::utf8(c.s);
        }
        EXPECT_EQ(l.s_last_non_white, c.last) << velnor_test::utf8(c.s);
    }
}

// The line-end search passes over eight characters a step; a plain search
// one character at a time must find the same place.
TEST(PlainTextLines, LineEndSearchMatchesAPlainSearch) {
    const std::u32string sixteen = U"abcdefghijklmnop";
    const std::u32string cases[] = {
        U"",
        U"\n",
        U"abc",
        U"abcdefg\n",
        U"abcdefgh\n",
        U"abcdefghi\r\n",
        sixteen + U"\r",
        sixteen + sixteen + U"q\n",
        U"a\tb\x0B\x0C\x0Dc",                          // low characters before the end
        U"\t\t\t\t\t\t\t\t\t\t\t\t" + sixteen + U"\n",  // a tab in every step first
        U"\x0E\x1F\x20\x7F\x85\x2028\x2029\x3000" + sixteen,  // none of these ends a line
        U"\xE9t\xE9\x4E2D\x6587\x1F600abc\nrest",
        std::u32string(1, static_cast<char32_t>(0xFFFFFFFEu)) + U"LI" +
            std::u32string(1, static_cast<char32_t>(0xFFFFFFFFu)) + U"abcd\n",
        std::u32string(7, U'x') + U"\n" + std::u32string(7, U'y') + U"\r",
        std::u32string(8, U'x') + U"\x0A" + std::u32string(8, U'y'),
        std::u32string(300, U'x'),
    };
    for (const auto& c : cases) {
        std::vector<character> chars;
        for (char32_t ch : c) chars.push_back(character(static_cast<std::uint32_t>(ch)));
        // Every length of every case, so that the end falls at every place
        // within a step.
        for (unsigned long n = 0; n <= chars.size(); ++n) {
            // The reference scan stops only on \r or \n, so characters such as U+0085, U+2028 or
            // U+2029 must not end a line for line_end either. An input with neither yields its
            // full length n.
            unsigned long plain = 0;
            while (plain < n && chars[plain].code() != '\r' && chars[plain].code() != '\n') ++plain;
            EXPECT_EQ(plain_text_generator_implementation::line_end(chars.data(), n), plain)
                << velnor_test::utf8(c) << " over " << n;
        }
    }
}

TEST(PlainTextLines, CuttingAnEmptyLineKeepsNothingPending) {
    plain_document d;
    line empty;
    EXPECT_EQ(d.generator->cut_line(empty), 0u);
    EXPECT_EQ(d.generator->pending_line().size(), 0u);
    // A cut at the line's last character leaves a pending line without
    // characters, whose last non-white position is -1.
    EXPECT_EQ(d.generator->cut_line(make_line(U"ab ")), 3u);
    EXPECT_EQ(d.generator->pending_line().size(), 0u);
    EXPECT_EQ(d.generator->pending_line().s_last_non_white, -1);
    // "ab cd" is cut after the space at index 2, keeping 3 characters. "cd" becomes pending, and
    // its last non-white position, 1, counts from the pending line's own start.
    EXPECT_EQ(d.generator->cut_line(make_line(U"ab cd")), 3u);
    EXPECT_EQ(d.generator->pending_line().size(), 2u);
    EXPECT_EQ(d.generator->pending_line().s_last_non_white, 1);
}

TEST(PlainTextLines, TitleWalkStaysInsideTheLine) {
    plain_document d;
    d.generator->set_language("english");
    velnor_test::fake_word_lists lists({U"."}, {U"of"});
    d.generator->use_word_lists(&lists);
    const line blank = make_line(U"\n");
    // A line whose characters were erased or cut after it was measured.
    line cut = make_line(U"The Lord of the rings and more words");
    // Erasing after measuring leaves "The Lord", whose stored non-white positions still reach past
    // the 8 remaining characters. The check must stop at the characters present; both remaining
    // words are capitalised.
    cut.s_chars.erase(cut.s_chars.begin() + 8, cut.s_chars.end());
    EXPECT_TRUE(d.generator->is_title_heading(cut, blank, true));
    line erased = make_line(U"Hello World");
    erased.s_chars.clear();
    erased.s_blank = false;
    // An emptied line marked non-blank has no word that could fail, so it passes as a title, yet
    // it is neither a sentence start nor a list item.
    EXPECT_TRUE(d.generator->is_title_heading(erased, blank, true));
    EXPECT_FALSE(d.generator->is_sent_start(erased));
    EXPECT_FALSE(d.generator->is_list_item(erased, erased, false));
}

TEST(PlainTextLines, TitleAfterATextLine) {
    plain_document d;
    d.generator->set_language("english");
    velnor_test::fake_word_lists lists({U"."}, {U"of"});
    d.generator->use_word_lists(&lists);
    line ended = make_line(U"It ended.  \n");
    line open = make_line(U"It goes on\n");
    line title = make_line(U"Summary\n");
    // "It ended.  " ends on sentence punctuation once its trailing spaces are skipped, so a
    // capitalised line after it is a heading and is marked as one.
    EXPECT_TRUE(d.generator->is_title_heading(title, ended, false));
    EXPECT_TRUE(title.s_heading);
    line other = make_line(U"Summary\n");
    EXPECT_FALSE(d.generator->is_title_heading(other, open, false));
    EXPECT_FALSE(other.s_heading);
    // After a heading that ended a sentence, the line keeps its mark but is
    // not a new heading.
    line heading = make_line(U"Done.\n");
    heading.s_heading = true;
    line after = make_line(U"Summary\n");
    EXPECT_FALSE(d.generator->is_title_heading(after, heading, false));
    EXPECT_TRUE(after.s_heading);
}

TEST(PlainTextLines, SentenceStartAndEnd) {
    plain_document d;
    d.generator->set_language("english");
    // Opening brackets and quotes before a letter, a capital, or a digit count as a sentence
    // start, and leading white space is skipped. A lower-case letter, a closing bracket, a hyphen
    // or a hiragana character does not count.
    for (const char32_t* s : {U"(a", U"<a", U"[a", U"{a", U"\x00AB" U"a", U"\"a", U"\x2018" U"a",
                                    U"\x201C" U"a", U"Abc", U"7 days", U"  Zed"})
        EXPECT_TRUE(d.generator->is_sent_start(make_line(s))) << velnor_test::utf8(s);
    for (const char32_t* s : {U"abc", U")a", U"-a", U"\x3042"})
        EXPECT_FALSE(d.generator->is_sent_start(make_line(s))) << velnor_test::utf8(s);
    d.generator->set_language("korean");
    // For Korean the same lower-case line counts as a start.
    EXPECT_TRUE(d.generator->is_sent_start(make_line(U"abc")));

    // Without word lists nothing ends a sentence.
    EXPECT_FALSE(d.generator->is_sent_ending_punct(make_line(U"Done.\n")));
    velnor_test::fake_word_lists lists({U".", U"!"}, {});
    d.generator->use_word_lists(&lists);
    // Trailing white space is skipped before the comparison, but a closing bracket after the stop
    // hides it. The blank and default lines here do not end a sentence.
    EXPECT_TRUE(d.generator->is_sent_ending_punct(make_line(U"Done. \t\n")));
    EXPECT_TRUE(d.generator->is_sent_ending_punct(make_line(U"!")));
    EXPECT_FALSE(d.generator->is_sent_ending_punct(make_line(U"Done.)\n")));
    EXPECT_FALSE(d.generator->is_sent_ending_punct(make_line(U"  \n")));
    EXPECT_FALSE(d.generator->is_sent_ending_punct(line()));
}

TEST(PlainTextLines, ListItemNeedsTheTagAndALeadIn) {
    plain_document d;
    d.generator->set_language("english");
    velnor_test::fake_word_lists lists({U"."}, {});
    d.generator->use_word_lists(&lists);
    struct {
        std::u32string line_text;
        std::u32string before;
        bool previous_blank;
        bool before_is_list_item;
        bool expected;
    } cases[] = {
        {U"* milk", U"We need:", false, false, true},
        {U"* milk", U"We need :-  ", false, false, true},
        {U"* milk", U"-", false, false, false},
        {U"* milk", U"We need.", false, false, true},
        {U"* milk", U"We need", false, true, true},
        {U"* milk", U"We need", true, false, true},
        {U"* milk", U"We need", false, false, false},
        {U"note milk", U"We need:", false, false, false},
        {U"*milk", U"We need:", false, false, false},
        {U"  \x2022\tmilk", U"We need:", false, false, true},
    };
    for (const auto& c : cases) {
        line l = make_line(c.line_text);
        line b = make_line(c.before);
        b.s_list_item = c.before_is_list_item;
        // A line is a list item when its first word is a tag followed by white space, and either
        // the line before ends in ":" or ":-", ends a sentence, or is itself a list item, or a
        // blank line came between. "-" alone is no lead-in.
        EXPECT_EQ(d.generator->is_list_item(l, b, c.previous_blank), c.expected)
            << velnor_test::utf8(c.line_text) << " after " << velnor_test::utf8(c.before);
    }
}
