// Document analysis: sentence and paragraph boundaries, token-limit cuts,
// quote stripping, language settings, the abbreviation lattice, headings,
// queries and the bibliography section.
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/foundation/failure.h"
#include "kit/platform/resource_accessor.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/analysis/stage_doubles.h"
#include "tests/support/analysis/stage_resources.h"
#include "tests/support/analysis/term_dump.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velnor_test;
using strings = std::vector<std::string>;

// A segment, its terms (a segmentation double over the text's words and
// marks) and their document analysis, kept together.
struct analysed {
    // Owns the segment that the analysis reads through builder->get(). Members are destroyed in
    // reverse order of declaration, so the analysis goes before the terms and the segment it
    // refers to.
    std::unique_ptr<segment_builder> builder;
    std::unique_ptr<segmentation_double> terms;
    // Built last in analyse(), from the configuration, the builder's segment and the terms. All
    // three must stay alive while it exists.
    std::unique_ptr<velnor::document_analysis> analysis;

    // Null when the analysis has no paragraphs. The helpers below then return empty vectors,
    // because their loops never start.
    const velnor::sentence* first() const {
        return analysis->first_paragraph() == analysis->end_paragraph()
                   ? nullptr
                   : analysis->first_paragraph()->first_sentence();
    }
    // The texts of the main chain.
    strings sentences() const {
        // Follows next() only, so alternatives in the sentence lattice are never visited.
        strings out;
        for (const velnor::sentence* s = first(); s; s = s->next())
            out.push_back(sentence_text(*s));
        return out;
    }
    // Counts each sentence's terms from first_token up to end_token. The token-limit test checks
    // cut sizes with it.
    std::vector<unsigned long> sentence_sizes() const {
        std::vector<unsigned long> out;
        for (const velnor::sentence* s = first(); s; s = s->next())
            out.push_back(term_list(s->first_token(), show_name, s->end_token()).size());
        return out;
    }
    // One flag per sentence of the main chain, in chain order.
    std::vector<bool> headings() const {
        std::vector<bool> out;
        for (const velnor::sentence* s = first(); s; s = s->next())
            out.push_back(s->heading());
        return out;
    }
};

// Shared fixture. The lists below start empty or with defaults and are written into the resources
// only when a test calls configure().
struct DocumentAnalysis : ::testing::Test {
    stage_resources r;
    // Markup settings, as pairs of a list name and its values, such as "sentence-token-limit" with
    // {"3"}.
    std::vector<std::pair<std::string, std::vector<std::string>>> markup_lists;
    // Language settings. Starting with ".", "!" and "?" keeps ordinary sentence ends in every test
    // that adds lists with push_back.
    std::vector<std::pair<std::string, std::vector<std::string>>> language_lists{
        {"sentence-ending-punct", {".", "!", "?"}}};
    // Words that rows_of marks as abbreviations in the terms, which the lattice tests use for
    // split points.
    std::vector<std::string> abbreviations;

    // Tests that never call configure() run on these defaults alone.
    DocumentAnalysis() { r.document_analysis_defaults(); }
    // Puts the lists set so far.
    void configure(const char* language = "english") {
        // Writes the whole current lists again, so a later call sees every earlier push_back
        // unless the list was reassigned or cleared.
        r.put_config("analysis_markup_config", word_lists(markup_lists));
        r.put_config("analysis_language_config", word_lists(language_lists), language);
    }
    // The builder holds the text, its settings and markup.
    analysed analyse(std::unique_ptr<segment_builder> builder, const std::string& text) {
        analysed a;
        a.builder = std::move(builder);
        // The terms are rebuilt from the text itself, so the text passed here must match the
        // builder's text.
        a.terms.reset(new segmentation_double(r.platform(), rows_of(text, abbreviations)));
        // The last argument is passed as null in every test here.
        a.analysis.reset(new velnor::document_analysis(r.configuration(), a.builder->get(), *a.terms, nullptr));
        return a;
    }
    std::unique_ptr<segment_builder> segment(const std::string& text, const std::vector<element>& markup = {}) {
        // Markup is added in the order given. The element_at helper below relies on that order
        // when it counts from first_markup().
        std::unique_ptr<segment_builder> b(new segment_builder(r.platform()));
        b->text(text);
        for (const element& e : markup)
            b->markup(e);
        return b;
    }
    analysed analyse(const std::string& text, const std::vector<element>& markup = {}) {
        std::unique_ptr<segment_builder> b = segment(text, markup);
        // One english setting with no range, so it covers the whole text.
        b->language("english");
        return analyse(std::move(b), text);
    }
};

TEST_F(DocumentAnalysis, SentenceEnds) {
    // A mark followed by a blank and a capitalised word ends a sentence.
    EXPECT_EQ(analyse("It rained. Then it stopped.").sentences(), (strings{"It rained.", "Then it stopped."}));
    // With no blank after the mark, nothing splits.
    EXPECT_EQ(analyse("It rained.Then it stopped.").sentences(), (strings{"It rained.Then it stopped."}));
    // A lower-case next word does not start a sentence by default.
    EXPECT_EQ(analyse("It rained. then it stopped.").sentences(), (strings{"It rained. then it stopped."}));
    // The closing quote and bracket stay with the sentence they close. A word starting with a
    // digit may begin the next one.
    EXPECT_EQ(analyse("\"It rained.\" Then (it stopped.) 5 more.").sentences(),
              (strings{"\"It rained.\"", "Then (it stopped.)", "5 more."}));
    // Listing "then" under sentence-starts lets this lower-case word open a sentence after the
    // reconfiguration.
    language_lists.push_back({"sentence-starts", {"then"}});
    configure();
    EXPECT_EQ(analyse("It rained. then it stopped.").sentences(), (strings{"It rained.", "then it stopped."}));
}

// Each setting's own list of sentence-ending marks decides, whatever their
// characters: a mark beyond ASCII, a word, a mark listed for the other
// language only.
TEST_F(DocumentAnalysis, SentenceEndingMarksOfEachSetting) {
    r.put_config("analysis_markup_config", word_lists(markup_lists));
    r.put_config("analysis_language_config", word_lists({{"sentence-ending-punct", {"."}}}), "english");
    r.put_config("analysis_language_config", word_lists({{"sentence-ending-punct", {"!", "FIN", "\u2026"}}}), "french");
    const std::string text = "One two\u2026 Three four! Five. Six FIN Sept huit! Neuf. Dix\u2026 Onze";
    std::unique_ptr<segment_builder> b = segment(text);
    // The switch at 27 falls where "Six" begins, so "Five." is judged by the english list.
    b->language("english", 0, 27).language("french", 27, 63);
    EXPECT_EQ(analyse(std::move(b), text).sentences(),
              (strings{"One two\u2026 Three four! Five.", "Six FIN", "Sept huit!", "Neuf. Dix\u2026", "Onze"}));
}

// Marks far beyond ASCII end sentences too; a character that shares the
// low bits of a listed mark (U+1402 with U+3002) is not one.
TEST_F(DocumentAnalysis, SentenceEndingMarksFarBeyondAscii) {
    r.put_config("analysis_markup_config", word_lists(markup_lists));
    r.put_config("analysis_language_config", word_lists({{"sentence-ending-punct", {"\u3002", "\uFF01"}}}),
                 "english");
    const std::string text = "One\u3002 Two \u1402 Three\uFF01 Four";
    std::unique_ptr<segment_builder> b = segment(text);
    b->language("english");
    EXPECT_EQ(analyse(std::move(b), text).sentences(),
              (strings{"One\u3002", "Two \u1402 Three\uFF01", "Four"}));
}

TEST_F(DocumentAnalysis, NoBlankNeededInJapanese) {
    // Writes defaults for japanese too, so both languages in the loop are configured.
    r.document_analysis_defaults("japanese");
    for (const char* language : {"english", "japanese"}) {
        // Terms and builder are declared before the analysis in each pass, so they outlive it.
        segmentation_double terms(r.platform(), rows_of("It rained.Then it stopped."));
        segment_builder b(r.platform());
        b.text("It rained.Then it stopped.").language(language);
        velnor::document_analysis analysis(r.configuration(), b.get(), terms, nullptr);
        // sentence_number_limit serves as the sentence count. Japanese splits "rained.Then"
        // without a blank and gives 2, while english gives 1.
        EXPECT_EQ(analysis.sentence_number_limit(), std::string(language) == "japanese" ? 2u : 1u) << language;
    }
}

TEST_F(DocumentAnalysis, ParagraphsAndMarkupElements) {
    // "p" breaks paragraphs, which also breaks sentences, and "br" breaks sentences only. "q", "x"
    // and "y" are unlisted and break nothing.
    markup_lists = {{"paragraph-breaking-markup", {"p"}}, {"sentence-breaking-markup", {"br"}}};
    configure();
    // "p" starts inside "two" (4-7): "three" opens the next paragraph.
    const std::string text = "one two three four five six";
    // Word starts are one 0, two 4, three 8, four 14, five 19 and six 24. "br" at 19 cuts before
    // "five", giving three sentences.
    analysed a = analyse(text, {element("p", 5, 13), element("br", 19, 19), element("q", 9, 9),
                                element("x", 0, 9).continued_from_previous(),
                                element("y", 14, 14).continues_to_next()});
    velnor::segment& segment = a.builder->get();
    // Only two paragraphs exist, because "br" splits a sentence without opening a paragraph.
    EXPECT_EQ(a.sentences(), (strings{"one two", "three four", "five six"}));
    ASSERT_EQ(a.analysis->paragraph_number_limit(), 2u);
    auto p = a.analysis->first_paragraph();
    EXPECT_EQ(p->first_sentence(), a.first());
    // The first paragraph ends where the second sentence, "three four" at 8, begins.
    EXPECT_EQ(p->end_sentence(), a.first()->next());
    ++p;
    // The last paragraph's end is the end of the chain, which is null.
    EXPECT_EQ(p->end_sentence(), nullptr);

    // Index i means the i-th element as passed to analyse(): 0 p, 1 br, 2 q, 3 x, 4 y.
    auto element_at = [&](int i) {
        auto e = segment.first_markup();
        while (i-- > 0)
            ++e;
        return e;
    };
    // p: its region starts within "two", ends within "four".
    EXPECT_EQ(a.analysis->first_sentence(element_at(0)), a.first()->next());
    // Ends at "five six", the first sentence starting at or after the region's end at 13.
    EXPECT_EQ(a.analysis->end_sentence(element_at(0)), a.first()->next()->next());
    // Only the second paragraph starts inside the region, and the region reaches the last
    // paragraph.
    EXPECT_EQ(a.analysis->first_paragraph(element_at(0)), ++a.analysis->first_paragraph());
    EXPECT_EQ(a.analysis->end_paragraph(element_at(0)), a.analysis->end_paragraph());
    // An empty region answers nothing.
    EXPECT_EQ(a.analysis->first_sentence(element_at(2)), nullptr);
    EXPECT_EQ(a.analysis->end_sentence(element_at(2)), nullptr);
    EXPECT_EQ(a.analysis->first_paragraph(element_at(2)), a.analysis->end_paragraph());
    // Continued from the previous segment: the first sentence and paragraph.
    EXPECT_EQ(a.analysis->first_sentence(element_at(3)), a.first());
    EXPECT_EQ(a.analysis->first_paragraph(element_at(3)), a.analysis->first_paragraph());
    // Continuing into the next segment: from its start, with no end.
    EXPECT_EQ(a.analysis->first_sentence(element_at(4)), a.first()->next()->next());
    EXPECT_EQ(a.analysis->end_sentence(element_at(4)), nullptr);
    EXPECT_EQ(a.analysis->end_paragraph(element_at(4)), a.analysis->end_paragraph());
}

TEST_F(DocumentAnalysis, NestedMarkupBreaks) {
    markup_lists = {{"paragraph-breaking-markup", {"p"}}};
    configure();
    // A breaking element nested in an unlisted one still cuts, here at "beta" (6).
    analysed a = analyse("Alpha beta gamma delta", {element("body", 0, 22).contains(element("p", 6, 22))});
    EXPECT_EQ(a.sentences(), (strings{"Alpha", "beta gamma delta"}));
    EXPECT_EQ(a.analysis->paragraph_number_limit(), 2u);
}

TEST_F(DocumentAnalysis, TokenLimitCutsLongSentences) {
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "w ";
    // By default the limit is 1000 terms: 2500 words give pieces of 1000, 1000 and 500.
    EXPECT_EQ(analyse(text).sentence_sizes(), (std::vector<unsigned long>{1000, 1000, 500}));
    markup_lists = {{"sentence-token-limit", {"0"}}};
    configure();
    // A limit of 0 turns cutting off: one sentence of all 2500 terms.
    EXPECT_EQ(analyse(text).sentence_sizes(), (std::vector<unsigned long>{2500}));
    markup_lists = {{"sentence-token-limit", {"3"}}};
    configure();
    // With a limit of 3, the 7 words give 3 + 3 + 1.
    EXPECT_EQ(analyse("a b c d e f g").sentences(), (strings{"a b c", "d e f", "g"}));
}

TEST_F(DocumentAnalysis, UnbalancedQuotesAndBracketsAreStripped) {
    const struct {
        const char* text;
        strings kept;
    } cases[] = {
        {"\"It rained. Then it stopped.)", {"It rained.", "Then it stopped."}},
        {"(It rained.) Then.", {"(It rained.)", "Then."}},
        {"\" (It rained.", {"It rained."}},
        {"\" \"", {}},
    };
    // Without stripping, the unmatched quote and bracket stay in their sentences.
    EXPECT_EQ(analyse(cases[0].text).sentences(), (strings{"\"It rained.", "Then it stopped.)"}));
    // With stripping, unmatched quotes and brackets are dropped and matched ones are kept.
    markup_lists = {{"strip-unbalanced-quotes", {"true"}}};
    configure();
    // The last case shows that a text of quotes alone leaves no sentence at all.
    for (const auto& c : cases)
        EXPECT_EQ(analyse(c.text).sentences(), c.kept) << c.text;
}

TEST_F(DocumentAnalysis, LanguageSettingsAndTheirSentences) {
    configure("french");
    // The second sentence (9-20) crosses from english into french.
    const std::string text = "One two. Three four. Five six.";
    std::unique_ptr<segment_builder> b = segment(text);
    // Sentences start at 0, 9 and 21, and the french setting starts at 12.
    b->language("english", 0, 12).language("french", 12, 30);
    analysed a = analyse(std::move(b), text);
    auto english = a.analysis->first_language_setting();
    auto french = english;
    ++french;
    const velnor::sentence* first = a.first();
    // Sentences go to the setting they start in: "Three four." starts at 9 and stays english.
    EXPECT_EQ(a.analysis->first_sentence(english), first);
    EXPECT_EQ(a.analysis->end_sentence(english), first->next()->next());
    // The french setting's sentences begin with "Five six." at 21.
    EXPECT_EQ(a.analysis->first_sentence(french), first->next()->next());
    EXPECT_EQ(a.analysis->end_sentence(french), nullptr);

    // The stage's own copy takes new settings.
    a.analysis->insert_language_setting_before(a.analysis->end_language_setting(),
                                               velnor::language_setting("german", 30, 40, 2));
    EXPECT_EQ(a.builder->get().first_language_setting()->language(), std::string("english"));
    // After the insertion before the end, the analysis's list runs english, french, german, so two
    // steps reach german.
    auto last = a.analysis->first_language_setting();
    ++last;
    ++last;
    EXPECT_EQ(last->language(), std::string("german"));
}

TEST_F(DocumentAnalysis, TermsAfterTheLastSettingAreRefused) {
    std::unique_ptr<segment_builder> b = segment("one two three");
    // The setting covers 0-5 only, so "three" at 8 lies beyond every setting.
    b->language("english", 0, 5);
    // The constructor is expected to throw. Any other exception type escapes the catch and fails
    // the test.
    try {
        analyse(std::move(b), "one two three");
        // Reached only when the constructor returns normally.
        ADD_FAILURE() << "no failure";
    } catch (const velnor::assertion_failure& e) {
        EXPECT_EQ(std::string(e.what()), "Term does not belong to any language-setting.");
    }
}

TEST_F(DocumentAnalysis, SegmentWithoutTerms) {
    // Blanks only, so rows_of produces no terms.
    analysed a = analyse("  ");
    EXPECT_EQ(a.analysis->first_paragraph(), a.analysis->end_paragraph());
    EXPECT_EQ(a.analysis->sentence_number_limit(), 0u);
    EXPECT_EQ(a.analysis->paragraph_number_limit(), 0u);
    // The one setting still exists but owns no sentence, so null comes back.
    EXPECT_EQ(a.analysis->first_sentence(a.analysis->first_language_setting()), nullptr);
    EXPECT_EQ(&a.analysis->get_platform(), &r.platform());
    // Called with null, and the test expects it simply to return.
    velnor::delete_document_analysis(nullptr);
}

TEST(DocumentAnalysisFiles, LanguageNamesAreNeverPaths) {
    resource_tree tree;
    // A file-backed platform over a fresh tree, holding only a markup configuration.
    velnor::file_accessor accessor(tree.root().c_str());
    test_configuration configuration;
    tree.write("test.analysis-markup-config", config_markup().bytes(config_encoding::utf_8_declared));
    velnor::platform platform(accessor, velnor::single_threading_option);
    segmentation_double terms(platform, rows_of("Some words."));
    segment_builder b(platform);
    // A code with path characters. The constructor rejects it with language_not_supported, whose
    // message quotes the code.
    b.text("Some words.").language("../x");
    try {
        velnor::document_analysis analysis(configuration, b.get(), terms, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const velnor::language_not_supported& e) {
        EXPECT_EQ(std::string(e.what()), "Language code \"../x\" is not supported.");
    }
}

// ---------------------------------------------------------------------------
// Abbreviation lattice

struct SentenceLattice : DocumentAnalysis {
    // Both abbreviations become possible split points whenever a blank and a capitalised word
    // follow them.
    SentenceLattice() { abbreviations = {"Maj.", "Sgt."}; }
    strings lattice(const std::string& text) {
        analysed a = analyse(text);
        return sentence_lattice(a.first());
    }
};

TEST_F(SentenceLattice, EverySplitAtAnAbbreviationIsAnAlternative) {
    // Each entry shows its number, its next and alternative, and its text. #0 is unsplit. #4
    // splits at "Maj.", then #3 continues and splits again at "Sgt." via #2, or not via #6. #5
    // splits at "Sgt." only. That makes four readings in all.
    EXPECT_EQ(lattice("Ask Maj. Reed or Sgt. Lowe now. Then go."),
              (strings{"#0 next #1 alt #4 \"Ask Maj. Reed or Sgt. Lowe now.\"", "#1 \"Then go.\"",
                       "#2 next #1 \"Lowe now.\"", "#3 next #2 alt #6 \"Reed or Sgt.\"",
                       "#4 next #3 alt #5 \"Ask Maj.\"", "#5 next #2 \"Ask Maj. Reed or Sgt.\"",
                       "#6 next #1 \"Reed or Sgt. Lowe now.\""}));
}

TEST_F(SentenceLattice, LimitsAndListedAbbreviations) {
    // Both values leave only the unsplit chain, even though two abbreviations would give four
    // readings.
    for (const char* limit : {"0", "2"}) {
        markup_lists = {{"sentence-ambiguity-limit", {limit}}};
        configure();
        EXPECT_EQ(lattice("Ask Maj. Reed or Sgt. Lowe now. Then go."),
                  (strings{"#0 next #1 \"Ask Maj. Reed or Sgt. Lowe now.\"", "#1 \"Then go.\""}))
            << limit;
    }
    // Clears the ambiguity limit so that it is not written again by the next configure().
    markup_lists.clear();
    // A listed non-sentence-ending abbreviation is never a split point, so only "Sgt." is left.
    language_lists.push_back({"non-sentence-ending-abbrev", {"Maj."}});
    configure();
    // One alternative: #2 splits at "Sgt." and rejoins at #1, "Lowe now.".
    EXPECT_EQ(lattice("Ask Maj. Reed or Sgt. Lowe now."),
              (strings{"#0 alt #2 \"Ask Maj. Reed or Sgt. Lowe now.\"", "#1 \"Lowe now.\"",
                       "#2 next #1 \"Ask Maj. Reed or Sgt.\""}));
    // No split at a lower-case word, or without a blank.
    EXPECT_EQ(lattice("Ask Sgt. lowe now."), (strings{"#0 \"Ask Sgt. lowe now.\""}));
}

TEST_F(SentenceLattice, SplitsStayInsideTheirSentence) {
    // The cut after "Maj." ends a sentence: nothing is split there.
    markup_lists = {{"sentence-token-limit", {"2"}}};
    configure();
    // The hard cut already ends the sentence at "Maj.", so there is no alternative there.
    EXPECT_EQ(lattice("Ask Maj. Reed."), (strings{"#0 next #1 \"Ask Maj.\"", "#1 \"Reed.\""}));
    // A quote that stripping would leave alone stays with its piece.
    markup_lists = {{"strip-unbalanced-quotes", {"true"}}};
    configure();
    // The matched quotes stay, and the whole text remains one sentence with no split.
    EXPECT_EQ(lattice("\"Ask Maj. \""), (strings{"#0 \"\"Ask Maj. \"\""}));
}

TEST_F(SentenceLattice, LongSentencesInATermLatticeAreCutOnCopies) {
    markup_lists = {{"sentence-token-limit", {"2"}}};
    configure();
    // "a b c d" with an alternative "b c" over the cut after "b".
    segmentation_double terms(r.platform(), rows_of("a b c d"));
    // An alternative term "b c" over offsets 2-5 on row 1, crossing the cut the limit of 2 makes
    // after "b".
    velnor::term* joined = terms.add_alternative(1, {"b c", 2, 5, 0}, 3);
    segment_builder b(r.platform());
    b.text("a b c d").language("english");
    velnor::document_analysis analysis(r.configuration(), b.get(), terms, nullptr);
    const velnor::sentence* first = analysis.first_paragraph()->first_sentence();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sentence_lattice(first), (strings{"#0 next #1 \"a b\"", "#1 \"c d\""}));
    // The first piece is made of copies without alternatives that lead
    // back to the lattice at the cut.
    EXPECT_NE(first->first_token(), terms.row(0));
    // The copy keeps the original's number, 0.
    EXPECT_EQ(first->first_token()->number(), 0);
    EXPECT_EQ(first->first_token()->next()->alternative(), nullptr);
    // The copied piece hands back to the shared row 2, "c", at the cut.
    EXPECT_EQ(first->first_token()->next()->next(), terms.row(2));
    // The original row 1 still carries its alternative, so the terms' own lattice is left
    // unchanged.
    EXPECT_EQ(terms.row(1)->alternative(), joined);
}

// ---------------------------------------------------------------------------
// Headings, queries, bibliography

TEST_F(DocumentAnalysis, TitleAndQueryRegions) {
    // Title regions mark sentences as headings, and query regions mark them as queries.
    markup_lists = {{"title-enclosing-markup", {"title"}}, {"query-enclosing-markup", {"query"}}};
    configure();
    abbreviations = {"Maj."};
    // Sentences start at 0 "ask Maj. Reed now.", 19 "Title here.", 31 "Next
    // one.", 41 "After it.". The second title region holds no start; the
    // fourth follows the third at once.
    const std::string text = "ask Maj. Reed now. Title here. Next one. After it.";
    // Each region takes the sentences that start inside it: (0,3) holds 0, (20,30) holds none,
    // (19,31) holds 19 and 31, and (31,32) holds 31 again.
    analysed a = analyse(text, {element("title", 0, 3), element("title", 20, 30), element("title", 19, 31),
                                element("title", 31, 32), element("query", 41, 50)});
    // "After it." at 41 lies in the query region only, so it is not a heading.
    EXPECT_EQ(a.headings(), (std::vector<bool>{true, true, true, false}));
    // The region's sentence and its alternatives.
    const velnor::sentence* split = a.first()->alternative();
    ASSERT_NE(split, nullptr);
    EXPECT_TRUE(split->heading());
    EXPECT_EQ(sentence_text(*split), "ask Maj.");
    // "Reed now." starts at 9, outside the (0,3) region.
    EXPECT_FALSE(split->next()->heading());
    const velnor::sentence* last = a.first()->next()->next()->next();
    // The query region 41-50 holds the start of the fourth sentence, 41.
    EXPECT_TRUE(last->query());
    EXPECT_FALSE(a.first()->query());

    // A sentence that starts just before a region is outside it.
    EXPECT_EQ(analyse("Intro here. Title here.", {element("title", 1, 23)}).headings(),
              (std::vector<bool>{false, true}));
}

TEST_F(DocumentAnalysis, HeadingsByCapitalisation) {
    language_lists.push_back({"uncapitalized-title-words", {"of"}});
    configure();
    // Every word capitalised except the listed "of" makes a heading. "art" and "war" in lower case
    // do not, and a single capitalised word does.
    EXPECT_EQ(analyse("The Art of War. The art of war. War.").headings(), (std::vector<bool>{true, false, true}));
    // Writes the same lists for japanese, yet capitalisation gives no heading there.
    configure("japanese");
    std::unique_ptr<segment_builder> b = segment("The Art of War.");
    b->language("japanese");
    // One sentence, flagged false, though every list word is in place.
    EXPECT_EQ(analyse(std::move(b), "The Art of War.").headings(), (std::vector<bool>{false}));
}

TEST_F(DocumentAnalysis, BibliographySection) {
    // The start word is listed in lower case but matches "References.".
    language_lists.push_back({"start-bibliography-section", {"references"}});
    language_lists.push_back({"end-bibliography-section", {"Appendix"}});
    configure();
    const std::string text = "Intro text here. References. Smith wrote it. Appendix follows. Tail text.";
    // The bibliography opens at the sentence with the start word and runs through "Appendix
    // follows.".
    analysed listed = analyse(text);
    const velnor::sentence* references = listed.first()->next();
    EXPECT_EQ(listed.analysis->first_bibliography_sentence(), references);
    // The end is the sentence after the one holding the end word.
    EXPECT_EQ(sentence_text(*listed.analysis->end_bibliography_sentence()), "Tail text.");

    // With a document end, the bibliography ends with the first sentence
    // past it.
    markup_lists = {{"document-enclosing-markup", {"doc"}}};
    configure();
    // The document region stops at the blank before "Appendix".
    analysed enclosed = analyse(text, {element("doc", 0, text.find("Appendix") - 1)});
    EXPECT_EQ(sentence_text(*enclosed.analysis->first_bibliography_sentence()), "References.");
    // With a document end, the first sentence past the region ends the bibliography, ahead of the
    // end word's rule.
    EXPECT_EQ(sentence_text(*enclosed.analysis->end_bibliography_sentence()), "Appendix follows.");
}

}  // namespace
