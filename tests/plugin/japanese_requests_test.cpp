// Japanese through the plug-in: the CJK analyser's words, tags and stems in
// term requests, its nouns grouped by the group requests, the same words at
// each input encoding's byte offsets, and output in a double-byte encoding.
#include "tests/plugin/plugin_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plugin_test;
using strings = std::vector<std::string>;

// 日本語を分析 and 日本語文法を分析 in each encoding.
const std::string sentence_utf8 = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x82\x92\xe5\x88\x86\xe6\x9e\x90";
const std::string sentence_sjis = "\x93\xfa\x96\x7b\x8c\xea\x82\xf0\x95\xaa\x90\xcd";
const std::string sentence_euc = "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xf2\xca\xac\xc0\xcf";
const std::string nouns_utf8 =
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x96\x87\xe6\xb3\x95\xe3\x82\x92\xe5\x88\x86\xe6\x9e\x90";
const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", wo = "\xe3\x82\x92", bunseki = "\xe5\x88\x86\xe6\x9e\x90",
                  bunseki_suru = "\xe5\x88\x86\xe6\x9e\x90\xe3\x81\x99\xe3\x82\x8b", bunpou = "\xe6\x96\x87\xe6\xb3\x95";

// Installs small English and small Japanese. Each test creates resources with the output encoding
// it needs, and on teardown deleting them must report no failure.
struct Japanese : ::testing::Test {
    installation dir;
    Japanese() {
        dir.add(small_english());
        dir.add(small_japanese());
    }
    ~Japanese() override { EXPECT_EQ(deleteResources(), nullptr); }
    void create(const char* output) {
        // createResources returns null on success. Anything else is a failure record, whose
        // message failure_of reports and then frees.
        char* r = createResources(nullptr, const_cast<char*>("japanese"), const_cast<char*>(output), dir.root(),
                                  nullptr);
        if (r)
            ADD_FAILURE() << failure_of(r);
    }
};

// "term/tag/pterm@offset" per record.
strings shown(char* list) {
    strings out;
    for (const record& r : records_of(list)) {
        // Every record from these requests carries attr 2.
        EXPECT_EQ(r.attr, 2) << r.term;
        out.push_back(r.term + "/" + r.tag + "/" + r.pterm + "@" + std::to_string(r.offset));
    }
    return out;
}

TEST_F(Japanese, WordsTagsAndStemsOfTheAnalyser) {
    create("utf_8");
    // TERMKIT_TAGS gives the analyser's noun tag under its host name, Noun. Adding
    // TERMKIT_KIT_TAGS keeps the kit's own Nn. Offsets are byte positions in the UTF-8 input: 0, 9
    // and 12. The verb's parent term is longer than the word itself.
    EXPECT_EQ(shown(ask(StemmingTag, sentence_utf8, "japanese", "utf_8", TERMKIT_TAGS)),
              (strings{nihongo + "/Noun/" + nihongo + "@0", wo + "/Case/" + wo + "@9",
                       bunseki + "/Verb/" + bunseki_suru + "@12"}));
    EXPECT_EQ(shown(ask(StemmingNoTag, sentence_utf8, "japanese", "utf_8", TERMKIT_TAGS | TERMKIT_KIT_TAGS)),
              (strings{nihongo + "/Nn/" + nihongo + "@0", wo + "/Case/" + wo + "@9",
                       bunseki + "/Verb/" + bunseki_suru + "@12"}));
    // Without stemming there is no parent term, which is shown as "-".
    EXPECT_EQ(shown(ask(NoStemmingTag, sentence_utf8, "japanese", "utf_8", TERMKIT_TAGS)),
              (strings{nihongo + "/Noun/-@0", wo + "/Case/-@9", bunseki + "/Verb/-@12"}));
}

TEST_F(Japanese, EachInputEncodingsByteOffsets) {
    create("utf_8");
    // With flags 0 no tag is given, shown as "-". In both double-byte inputs the same words start
    // at bytes 0, 6 and 8, so offsets follow the input's encoding while the terms come out in the
    // UTF-8 output.
    const strings expected = {nihongo + "/-/" + nihongo + "@0", wo + "/-/" + wo + "@6",
                              bunseki + "/-/" + bunseki_suru + "@8"};
    EXPECT_EQ(shown(ask(StemmingNoTag, sentence_sjis, "japanese", "shift_jis", 0)), expected);
    EXPECT_EQ(shown(ask(StemmingNoTag, sentence_euc, "japanese", "euc_jp", 0)), expected);
}

TEST_F(Japanese, TermsInADoubleByteOutputEncoding) {
    create("shift_jis");
    // Terms and parents are written in Shift-JIS bytes, but the offsets stay those of the UTF-8
    // input: 0, 9 and 12.
    EXPECT_EQ(shown(ask(StemmingTag, sentence_utf8, "japanese", "utf_8", 0)),
              (strings{"\x93\xfa\x96\x7b\x8c\xea/-/\x93\xfa\x96\x7b\x8c\xea@0", "\x82\xf0/-/\x82\xf0@9",
                       "\x95\xaa\x90\xcd/-/\x95\xaa\x90\xcd\x82\xb7\x82\xe9@12"}));
}

TEST_F(Japanese, NounsAreGrouped) {
    create("utf_8");
    // Both group requests answer with a list of GROUP_INFO, which is freed with freeList2.
    for (term_request_fn request : {MaxGroups, SubGroups}) {
        char* list = ask(request, nouns_utf8, "japanese", "utf_8", 0);
        const GROUP_INFO* g = reinterpret_cast<GROUP_INFO*>(list);
        ASSERT_NE(g, nullptr);
        // A failure comes back as a RETURN_INFO in the group's place, so the first item is read
        // that way to show its message.
        ASSERT_NE(reinterpret_cast<const RETURN_INFO*>(g)->term_l, -1) << reinterpret_cast<const RETURN_INFO*>(g)->tag;
        EXPECT_EQ(g->next, nullptr);
        strings members;
        for (const RETURN_INFO* m = g->members; m; m = m->next)
            members.push_back(std::string(m->term, m->term_l) + "/" + m->tag + "@" + std::to_string(m->offset));
        // One group holding the input's two nouns, at bytes 0 and 9.
        EXPECT_EQ(members, (strings{nihongo + "/Noun@0", bunpou + "/Noun@9"}));
        freeList2(list);
    }
    // The first sentence has a single noun, so no group is formed and the answer is null.
    EXPECT_EQ(ask(MaxGroups, sentence_utf8, "japanese", "utf_8", 0), nullptr);
}

// A sentence thousands of characters long without a stop, grouped into
// phrase units by a grammar: every term request answers with its units.
TEST(JapaneseLongSentences, EveryTermRequestAnswers) {
    installation dir;
    dir.add(small_english());
    japanese_description japanese = small_japanese();
    // With this transducer each noun and the case word after it come out as one unit tagged Noun,
    // and the verb as a unit of its own, as the expected list below shows.
    japanese.resources.files["bunsetu"] = cjk_test::phrase_unit_transducer(
        {"Noun", "Nn+G", "Nn+Kata", "Nn-Ascii", "Nn+Unk", "Nn+U", "Verb", "Verb+Act", "Num"},
        {"Case", "Case+G", "Punct", "Punct+Space"});
    dir.add(japanese);
    ASSERT_EQ(createResources(nullptr, const_cast<char*>("japanese"), const_cast<char*>("utf_8"), dir.root(), nullptr),
              nullptr);
    std::string document;
    // 700 repetitions of an 18-byte piece make a document of 12,600 bytes with no stop in it.
    for (int k = 0; k < 700; ++k)
        document += nihongo + wo + bunseki;
    strings expected;
    for (int k = 0; k < 700; ++k) {
        // Units repeat every 18 bytes: the noun unit starts at 18k and the verb at 18k + 12.
        expected.push_back(nihongo + wo + "/Noun/" + nihongo + wo + "@" + std::to_string(18 * k));
        expected.push_back(bunseki + "/Verb/" + bunseki_suru + "@" + std::to_string(18 * k + 12));
    }
    EXPECT_EQ(shown(ask(StemmingTag, document, "japanese", "utf_8", TERMKIT_TAGS)), expected);
    // The other term requests must give the same 1,400 units; only their number is compared.
    for (term_request_fn request : {StemmingNoTag, NoStemmingTag, NoStemmingNoTag})
        EXPECT_EQ(records_of(ask(request, document, "japanese", "utf_8", TERMKIT_TAGS)).size(), expected.size());
    // There is no fixture here, so the resources are deleted explicitly.
    EXPECT_EQ(deleteResources(), nullptr);
}

}  // namespace
