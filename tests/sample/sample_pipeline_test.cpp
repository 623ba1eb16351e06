// The sample installation under the kit's stages: the term road over every
// sample document, the lexicons' coverage of the documents, and the same
// document read in two encodings.
#include "tests/sample/sample_installation.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <iostream>
#include <map>
#include <sstream>

namespace sample_test {
namespace {

struct english_document {
    const char* name;
    const char* encoding;
};

const english_document english_documents[] = {
    {"harbour.txt", "cp_1252"}, {"harbour.txt", "utf_8"}, {"library.html", "cp_1252"}, {"library.html", "utf_8"}};

std::string listed(const std::vector<term_record>& records) {
    std::ostringstream out;
    for (const term_record& r : records)
        out << r.offset << " " << r.text << "/" << r.tag << (r.found ? "" : " (not found)") << "\n";
    return out.str();
}

// Every word of the English documents is known to the lexicons (the
// tagging stage found its tag there), with and without multi-word terms.
TEST(SamplePipeline, EveryWordOfTheEnglishDocumentsIsKnown) {
    kit_state kit;
    for (const english_document& d : english_documents)
        for (bool multiword : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + " in " + d.encoding + (multiword ? ", multi-word terms" : ""));
            const std::vector<term_record> records =
                tokenize(kit, document(d.name, d.encoding), "english", d.encoding, multiword);
            ASSERT_GT(records.size(), 150u);
            std::vector<term_record> unknown;
            for (const term_record& r : records)
                if (!r.found)
                    unknown.push_back(r);
            EXPECT_TRUE(unknown.empty()) << listed(unknown);
        }
}

// The same document in cp_1252 and in utf_8: the same terms and tags, each
// at the offset of its first byte in that encoding's bytes.
TEST(SamplePipeline, TheSameDocumentInTwoEncodingsGivesTheSameTermsAtTheirOwnOffsets) {
    kit_state kit;
    for (const char* name : {"harbour.txt", "library.html"}) {
        SCOPED_TRACE(name);
        std::map<std::string, std::vector<term_record>> by_encoding;
        for (const char* encoding : {"cp_1252", "utf_8"}) {
            const std::string bytes = document(name, encoding);
            by_encoding[encoding] = tokenize(kit, bytes, "english", encoding, true);
            for (const term_record& r : by_encoding[encoding]) {
                const std::string spelled = encoded(r.text, encoding);
                EXPECT_EQ(bytes.compare(r.offset, spelled.size(), spelled), 0)
                    << r.text << " at " << r.offset << " in " << encoding;
            }
        }
        const std::vector<term_record>& a = by_encoding["cp_1252"];
        const std::vector<term_record>& b = by_encoding["utf_8"];
        ASSERT_EQ(a.size(), b.size());
        bool offsets_differ = false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].text, b[i].text);
            EXPECT_EQ(a[i].tag, b[i].tag) << a[i].text;
            offsets_differ = offsets_differ || a[i].offset != b[i].offset;
        }
        // Curly quotes take one byte in cp_1252 and three in utf_8.
        EXPECT_TRUE(offsets_differ);
    }
}

// Chosen terms of the plain-text document: tags settled by the model,
// abbreviations, contractions and multi-word terms.
TEST(SamplePipeline, ChosenEnglishTermsAndTags) {
    kit_state kit;
    const std::string bytes = document("harbour.txt", "utf_8");
    struct row {
        const char* context;  // the document text where the term begins
        const char* text;
        const char* tag;
        int attribute;
        bool multiword;
    } rows[] = {
        {"ran along", "ran", "Vbd", 2, false},
        {"boats, checked", "boats", "Nns", 2, false},
        {"Mr. Hale had", "Mr.", "Abbr", 4, false},
        {"had kept", "had", "Aux", 2, false},
        {"kept that", "kept", "Vbn", 2, false},
        {"that notebook", "that", "Det", 2, false},
        {"n’t pay", "n’t", "Adv", 0, false},
        {"’s older", "’s", "Aux", 0, false},
        {"’s report", "’s", "Pos", 0, false},
        {"New York", "New York", "Nn-Prop", 0, true},
        {"York with", "York", "Nn-Prop", 2, false},
        {"as well as the old", "as well as", "Conj", 0, true},
    };
    std::map<bool, std::vector<term_record>> records;
    for (bool multiword : {false, true})
        records[multiword] = tokenize(kit, bytes, "english", "utf_8", multiword);
    for (const row& r : rows) {
        SCOPED_TRACE(r.context);
        const std::size_t at = bytes.find(r.context);
        ASSERT_NE(at, std::string::npos);
        const term_record* found = nullptr;
        for (const term_record& t : records[r.multiword])
            if (t.offset == at && t.text == r.text)
                found = &t;
        ASSERT_NE(found, nullptr) << listed(records[r.multiword]);
        EXPECT_EQ(found->tag, r.tag);
        EXPECT_EQ(found->attribute, r.attribute);
    }
}

// The stemming road: every word of the English documents gets its stem
// from the stem-tag lexicon by word and tag; irregular verbs their lemma,
// plural nouns their singular.
TEST(SamplePipeline, EnglishStemsByWordAndTag) {
    kit_state kit;
    for (const english_document& d : english_documents) {
        SCOPED_TRACE(std::string(d.name) + " in " + d.encoding);
        const std::vector<term_record> records = stem(kit, document(d.name, d.encoding), "english", d.encoding, true);
        ASSERT_GT(records.size(), 150u);
        std::string unknown;
        for (const term_record& r : records)
            if (!r.stem_found && !(r.attribute & 1))
                unknown += r.text + "/" + r.tag + " ";
        EXPECT_EQ(unknown, "");
    }
    const std::string bytes = document("harbour.txt", "utf_8");
    std::map<std::string, std::string> stems;
    for (const term_record& r : stem(kit, bytes, "english", "utf_8", true))
        stems[r.text + "/" + r.tag] = r.stem;
    const std::map<std::string, std::string> wanted = {
        {"ran/Vbd", "run"},         {"boats/Nns", "boat"},     {"children/Nns", "child"}, {"fishermen/Nns", "fisherman"},
        {"thought/Vbd", "think"},   {"is/Aux", "be"},          {"’s/Aux", "be"},          {"’s/Pos", "’s"},
        {"n’t/Adv", "not"},         {"New York/Nn-Prop", "New York"}, {"older/Adj", "old"}, {"the/Det", "the"}};
    for (const auto& w : wanted) {
        auto it = stems.find(w.first);
        ASSERT_NE(it, stems.end()) << w.first;
        EXPECT_EQ(it->second, w.second) << w.first;
    }
}

// Words outside the lexicon get their tags from the guesser by their
// spelling, or the tagger's default.
TEST(SamplePipeline, TheGuesserTagsWordsOutsideTheLexicon) {
    kit_state kit;
    const std::string text = "the gardens were quickly painted by Olaf in 1990, walking slowly past a bold tree.";
    std::string tags;
    for (const term_record& r : tokenize(kit, text, "english", "utf_8", false))
        tags += r.text + "/" + r.tag + (r.found ? "" : "?") + " ";
    EXPECT_EQ(tags,
              "the/Det gardens/Nns? were/Aux quickly/Adv? painted/Vbd by/Prep Olaf/Nn-Prop? in/Prep 1990/Num? ,/Punct "
              "walking/Vbg? slowly/Adv? past/Prep a/Det bold/Adj? tree/Nn? ./Punct ");
}

// A paragraph of ordinary prose that the word list has never seen: the
// closed classes come from the list, the other words' tags from the
// guesser's endings and their stems from the list's endings.
TEST(SamplePipeline, ProseOutsideTheWordListGetsPlausibleTagsAndStems) {
    kit_state kit;
    const std::string bytes = document("prose.txt", "utf_8");
    std::map<std::string, std::string> seen;  // first occurrence: "tag stem"
    for (const term_record& r : stem(kit, bytes, "english", "utf_8", false))
        seen.emplace(r.text, r.tag + " " + r.stem);
    const std::map<std::string, std::string> wanted = {
        {"They", "Pron they"},      {"were", "Aux be"},         {"about", "Prep about"},  {"we", "Pron we"},
        {"Our", "Det our"},         {"during", "Prep during"},  {"while", "Conj while"},  {"Nobody", "Pron nobody"},
        {"quickly", "Adv quickly"}, {"carefully", "Adv carefully"},
        {"agreed", "Vbd agree"},    {"cleaned", "Vbd clean"},   {"mixing", "Vbg mix"},   {"neighbours", "Nns neighbour"},
        {"brushes", "Nns brush"},   {"warmest", "Adj warm"},    {"happier", "Adj happy"}, {"sure", "Adj sure"},
    };
    for (const auto& w : wanted) {
        auto it = seen.find(w.first);
        ASSERT_NE(it, seen.end()) << w.first;
        EXPECT_EQ(it->second, w.second) << w.first;
    }
}

std::string joined(const std::vector<std::vector<std::string>>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += "[";
        for (std::size_t i = 0; i < g.size(); ++i)
            out += (i ? " " : "") + g[i];
        out += "] ";
    }
    return out;
}

// The noun groups of the HTML document: maximal groups from the "std"
// grouper, and the smaller groups that the "sub" grouper finds inside them.
TEST(SamplePipeline, EnglishNounGroupsAndTheirSubGroups) {
    kit_state kit;
    const std::string bytes = document("library.html", "cp_1252");
    const std::string max = joined(groups(kit, bytes, "english", "cp_1252", false));
    const std::string sub = joined(groups(kit, bytes, "english", "cp_1252", true));
    for (const char* group : {"[young/Adj design/Nn team/Nn] ", "[long/Adj study/Nn tables/Nns] ",
                              "[local/Adj history/Nn archive/Nn] ", "[Ms./Abbr Clara/Nn-Prop Wood/Nn-Prop] "})
        EXPECT_NE(max.find(group), std::string::npos) << group << " in " << max;
    for (const char* group : {"[design/Nn team/Nn] ", "[study/Nn tables/Nns] ", "[history/Nn archive/Nn] ", "[Clara/Nn-Prop Wood/Nn-Prop] "})
        EXPECT_NE(sub.find(group), std::string::npos) << group << " in " << sub;
    EXPECT_EQ(max.find("[design/Nn team/Nn] "), std::string::npos) << max;
}

// Japanese noun groups run over nouns with の, but end at a noun unit with
// another case particle and never cross punctuation.
TEST(SamplePipeline, JapaneseNounGroupsEndAtCaseParticlesAndPunctuation) {
    kit_state kit;
    const std::string max = joined(groups(kit, document("minato.txt", "utf_8"), "japanese", "utf_8", false));
    for (const char* group : {"[古い/Adj 港の/Nn 管理人は/Case] ", "[緑の/Nn ノートに/Case] ", "[去年の/Nn-Time 春/Nn] "})
        EXPECT_NE(max.find(group), std::string::npos) << group << " in " << max;
    for (const char* across : {"管理人は/Case 町が", "春/Nn 、", "。/"})
        EXPECT_EQ(max.find(across), std::string::npos) << across << " in " << max;
}

// The Japanese documents' text (markup left out) as the CJK analyser cuts
// it with the sample dictionary: every word comes from the dictionary, and
// the phrase units carry the tags and stems that the transducers give them.
TEST(SamplePipeline, JapaneseTextIsCutIntoDictionaryWordsAndPhraseUnits) {
    kit_state kit;
    std::vector<analysed_sentence> sentences;
    for (const char* name : {"minato.txt", "toshokan.html"}) {
        std::string text = document(name);
        for (std::size_t open; (open = text.find('<')) != std::string::npos;)
            text.replace(open, text.find('>', open) + 1 - open, "\n");
        for (const analysed_sentence& s : analyse(kit, text, "japanese"))
            sentences.push_back(s);
    }
    ASSERT_GT(sentences.size(), 10u);
    std::string unknown;
    for (const analysed_sentence& s : sentences)
        for (const lattice_word& w : s.words)
            if (!w.found)
                unknown += w.surface + "/" + w.tag + " ";
    EXPECT_EQ(unknown, "");
    auto units_of = [](const analysed_sentence& s) {
        std::string out;
        for (const lattice_word& u : s.units)
            out += (out.empty() ? "" : " ") + u.surface + "/" + u.tag + "/" + u.stem;
        return out;
    };
    // Conjugated verbs get their dictionary form, nouns lose their particles;
    // a noun unit that ends in a case particle other than の is tagged Case;
    // punctuation is a unit of its own.
    EXPECT_EQ(units_of(sentences[1]),
              "毎朝/Nn-Time/毎朝 、/Punct-Comma/、 古い/Adj/古い 港の/Nn/港 管理人は/Case/管理人 町が/Case/町 "
              "起きる/Verb/起きる 前に/Case/前 海へ/Case/海 歩いた/Verb/歩く 。/Punct-Sent/。");
    EXPECT_EQ(units_of(sentences.back()),
              "古い/Adj/古い 港の/Nn/港 地図と/Case/地図 船の/Nn/船 日誌は/Case/日誌 今/Nn-Time/今 、/Punct-Comma/、 "
              "図書館の/Nn/図書館 資料室に/Case/資料室 あります/Verb/ある 。/Punct-Sent/。");
}

}  // namespace
}  // namespace sample_test
