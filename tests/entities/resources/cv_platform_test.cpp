/*
 * Checks CvPlatform, a front that runs a text buffer through tokenising, tagging, retagging,
 * stemming and grouping as the flags ask. It fills a CvPlatformData with one token vector per run
 * and a sorted list of groups, and reports the language and encoding it used. A CvPlatformHandle
 * can add named tokenizers, groupers, stemmers, taggers and retaggers, and is told each language
 * as it is used. Helpers print tokens and groups as one-line strings so whole runs compare at
 * once. Further tests cover the group comparator, growArray, the two string pools, and several
 * threads filling one data object.
 */
#include "entities/resources/cv_platform.h"

#include "kit/foundation/failure.h"
#include "tests/support/resources/analysis_installation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> strings;

std::string utf8(const CvPQString* s) {
    // A null string prints as "-", so fields a stage left unset show as dashes.
    if (s == nullptr)
        return "-";
    std::string out;
    char buffer[4];
    for (unsigned long i = 0; i < s->length(); ++i)
        out.append(buffer, static_cast<std::size_t>(CvPQString::utf8_encode(s->codePoints()[i], buffer)));
    return out;
}

// "word tag retag stem [startByte,endByte] p/s"
std::string describe(const CvToken& t) {
    std::ostringstream o;
    o << utf8(t.word) << " " << utf8(t.tag) << " " << utf8(t.retag) << " " << utf8(t.stem) << " [" << t.startByte
      << "," << t.endByte << "] " << t.paragraphNumber << "/" << t.sentenceNumber;
    // The suffix appears only for tokens flagged as abbreviations.
    if (t.abbreviation)
        o << " abbr";
    return o.str();
}

std::string describe(const CvGroup& g) {
    std::ostringstream o;
    o << utf8(g.type) << " [" << g.startByte << "," << g.endByte << "] " << g.paragraphNumber << "/"
      << g.sentenceNumber << " " << g.language.c_str() << " {";
    for (long i = 0; i < g.members.count(); ++i)
        o << (i ? " " : "") << utf8(g.members[i]->word);
    o << "}";
    return o.str();
}

strings tokens(CvPlatformData& data, std::size_t run = 0) {
    strings out;
    // A run index past the end gives an empty list rather than failing, which the tests use when
    // no token vectors were made.
    if (run < data.tokenLists().size())
        for (const CvToken* t : data.tokenLists()[run])
            out.push_back(describe(*t));
    return out;
}

strings groups(CvPlatformData& data) {
    strings out;
    for (const CvGroup* g : data.groups())
        out.push_back(describe(*g));
    return out;
}

struct Flags {
    // All stages are on by default, except that the input is not read as HTML.
    bool html = false, tokens = true, tag = true, retag = true, stem = true, group = true;
};

class AnalysisFront : public ::testing::Test {
protected:
    velnor_test::analysis_installation files;
    CvPQCString encoding_out, language_out;

    CvSmartPtr<CvPlatformData> run(CvPlatform& front, const std::string& text, Flags f = Flags(),
                                   const char* language = "english", const char* encoding = "utf_8",
                                   CvPlatformHandle* handle = nullptr) {
        // Starts from an empty smart pointer, which processBuffer fills. The encoding and language
        // out-parameters are fixture members, so after each call they hold that call's results.
        CvSmartPtr<CvPlatformData> data;
        front.processBuffer(data, language, encoding, text.data(), text.size(), f.html, f.tokens, f.tag, f.retag,
                            f.stem, f.group, encoding_out, language_out, handle);
        return data;
    }
};

// A handle that says which languages it was told and may fail there, as
// a client's own handle may.
class RecordingHandle : public CvPlatformHandle {
public:
    using CvPlatformHandle::CvPlatformHandle;
    void language(const char* name) override {
        // Records the name before possibly throwing, so a failing call still shows which language
        // it reached.
        languages.push_back(name);
        if (fail)
            throw std::runtime_error("client handle failed");
    }
    strings languages;
    bool fail = false;
};

// Byte offsets in this text run "The" 0–2, "dogs" 4–7, "barked" 9–14, "." 15, then "The" 17–19,
// "cat" 21–23, "ran" 25–27 and "." 28, with end offsets inclusive.
const std::string two_sentences = "The dogs barked. The cat ran.";

TEST_F(AnalysisFront, TokensWithTagRetagStemAndOffsets) {
    CvPlatform front(files.directory(), "std");
    CvSmartPtr<CvPlatformData> data = run(front, two_sentences);
    EXPECT_STREQ(language_out.c_str(), "english");
    EXPECT_STREQ(encoding_out.c_str(), "utf_8");
    ASSERT_EQ(data->tokenLists().size(), 1u);
    // Retags come from the remapper where it knows the word and tag, else
    // the tag stays; unknown words are their own stems.
    EXPECT_EQ(tokens(*data), (strings{"The Dt Dt The [0,2] 0/0", "dogs Nn NOUN dog [4,7] 0/0",
                                      "barked Vb VERB bark [9,14] 0/0", ". Dt Dt . [15,15] 0/0",
                                      "The Dt Dt The [17,19] 0/1", "cat Nn Nn cat [21,23] 0/1",
                                      "ran Vb Vb run [25,27] 0/1", ". Dt Dt . [28,28] 0/1"}));
    // The grouper reads the retags: "The dogs" is Dt NOUN, no group.
    EXPECT_EQ(groups(*data), (strings{"NP [17,23] 0/1 english {The cat}"}));
    // The count is the two members of the one "The cat" group.
    EXPECT_EQ(data->groupTokenCount(), 2);
    // Character offsets stay those of the segment; texts are pooled.
    const std::vector<CvToken*>& t = data->tokenLists()[0];
    EXPECT_EQ(t[4]->startCharacter, 17u);
    // Both "The" tokens share one pooled pointer, and a group member shares its token's pointer.
    EXPECT_EQ(t[0]->word, t[4]->word);
    EXPECT_EQ(data->groups()[0]->members[1]->word, t[5]->word);
}

TEST_F(AnalysisFront, ByteOffsetsFollowTheInputEncodingAndMarkup) {
    CvPlatform front(files.directory(), "std");
    Flags f;
    f.tag = f.retag = f.stem = f.group = false;
    struct row {
        const char* name;
        std::string text;
        const char* encoding;
        bool html;
        strings tokens;
    } rows[] = {
        // Words come decomposed, as the kit reads them.
        {"utf-8 two-byte letter", "The caf\xC3\xA9 ran.", "utf_8", false,
         {"The - - - [0,2] 0/0", "cafe\xCC\x81 - - - [4,8] 0/0", "ran - - - [10,12] 0/0", ". - - - [13,13] 0/0"}},
        {"cp-1252 one-byte letter", "The caf\xE9 ran.", "cp_1252", false,
         {"The - - - [0,2] 0/0", "cafe\xCC\x81 - - - [4,7] 0/0", "ran - - - [9,11] 0/0", ". - - - [12,12] 0/0"}},
        {"html markup skipped", "<p>The cat</p><p>ran.</p>", "utf_8", true,
         {"The - - - [3,5] 0/0", "cat - - - [7,9] 0/0", "ran - - - [17,19] 0/0", ". - - - [20,20] 0/0"}},
    };
    for (const row& r : rows) {
        f.html = r.html;
        CvSmartPtr<CvPlatformData> data = run(front, r.text, f, "english", r.encoding);
        EXPECT_EQ(tokens(*data), r.tokens) << r.name;
    }
}

TEST_F(AnalysisFront, FlagsChooseTheStages) {
    CvPlatform front(files.directory(), "std");
    struct row {
        const char* name;
        Flags flags;
        std::size_t token_lists;
        std::string first_token;
        strings groups;
    };
    Flags only_tokens, tags_and_groups, only_groups, nothing, stems;
    only_tokens.tag = only_tokens.retag = only_tokens.stem = only_tokens.group = false;
    tags_and_groups.retag = tags_and_groups.stem = false;
    only_groups.tokens = only_groups.tag = only_groups.retag = only_groups.stem = false;
    nothing.tokens = nothing.tag = nothing.retag = nothing.stem = nothing.group = false;
    stems.tag = stems.retag = stems.group = false;
    const row rows[] = {
        {"tokens alone", only_tokens, 1, "dogs - - - [4,7] 0/0", {}},
        {"stems alone", stems, 1, "dogs - - dog [4,7] 0/0", {}},
        // Without retagging the grouper reads the tags: both noun groups.
        {"tags and groups", tags_and_groups, 1, "dogs Nn - - [4,7] 0/0",
         {"NP [0,7] 0/0 english {The dogs}", "NP [17,23] 0/1 english {The cat}"}},
        // Groups without tokens: each run still gives its (empty) vector.
        {"groups alone", only_groups, 1, "",
         {"NP [0,7] 0/0 english {The dogs}", "NP [17,23] 0/1 english {The cat}"}},
        {"nothing", nothing, 0, "", {}},
    };
    for (const row& r : rows) {
        CvSmartPtr<CvPlatformData> data = run(front, two_sentences, r.flags);
        EXPECT_EQ(data->tokenLists().size(), r.token_lists) << r.name;
        const strings t = tokens(*data);
        // The second token, "dogs", is checked. When a run has fewer than two tokens the expected
        // text is empty.
        EXPECT_EQ(t.size() > 1 ? t[1] : "", r.first_token) << r.name;
        EXPECT_EQ(groups(*data), r.groups) << r.name;
    }
    // A group member made without tokens has the tag only when tags were asked for.
    CvSmartPtr<CvPlatformData> data = run(front, two_sentences, only_groups);
    EXPECT_EQ(describe(*data->groups()[0]->members[1]), "dogs - - - [4,7] 0/0");
}

TEST_F(AnalysisFront, AnEmptyBufferGivesNothing) {
    CvPlatform front(files.directory(), "std");
    CvSmartPtr<CvPlatformData> data = run(front, "", Flags(), "auto", "auto");
    // With nothing to identify, "auto" encoding reports cp_1252, and the result is a non-null data
    // object with no runs and no groups.
    EXPECT_STREQ(encoding_out.c_str(), "cp_1252");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->tokenLists().empty());
    EXPECT_TRUE(data->groups().empty());
}

TEST_F(AnalysisFront, AutomaticLanguageAndEncoding) {
    CvPlatform front(files.directory(), "std");
    const std::string english = "this is the cat and the dogs. the caf\xC3\xA9 is this.";
    struct row {
        const char* language;
        const char* encoding;
        const char* language_out;
        const char* encoding_out;
        std::string cat;
    } rows[] = {
        // The encoding out is what identification reports: the named one.
        {"auto", "cp_1252", "english", "cp_1252", "cat Nn Nn cat [12,14] 0/0"},
        {"english", "auto", "english", "utf_8", "cat Nn Nn cat [12,14] 0/0"},
        {"auto", "auto", "english", "utf_8", "cat Nn Nn cat [12,14] 0/0"},
    };
    for (const row& r : rows) {
        CvSmartPtr<CvPlatformData> data = run(front, english, Flags(), r.language, r.encoding);
        EXPECT_STREQ(language_out.c_str(), r.language_out) << r.language << " " << r.encoding;
        EXPECT_STREQ(encoding_out.c_str(), r.encoding_out) << r.language << " " << r.encoding;
        // "cat" is the fourth token, at bytes 12–14, whichever of the language and encoding was
        // automatic.
        EXPECT_EQ(tokens(*data)[3], r.cat) << r.language << " " << r.encoding;
    }
    // A document the identifier finds to be HTML is read as HTML.
    const std::string page = "<html><body><p>this is the cat and the dogs.</p></body></html>";
    CvSmartPtr<CvPlatformData> data = run(front, page, Flags(), "auto", "auto");
    // Before "cat" come "<html><body><p>" (15 bytes) and "this is the " (12 bytes), so it starts
    // at byte 27.
    EXPECT_EQ(tokens(*data)[3], "cat Nn Nn cat [27,29] 0/0");
}

TEST_F(AnalysisFront, ALanguageWithoutItsInstallationIsRefused) {
    CvPlatform front(files.directory(), "std");
    const std::string french = "le th\xC3\xA9 et la cr\xC3\xA8me est une \xC3\xA9t\xC3\xA9";
    try {
        // Identification picks French, which has no installation here, so the call is refused.
        run(front, french, Flags(), "auto", "auto");
        FAIL();
    } catch (const velnor::failure& e) {
        EXPECT_STREQ(e.what(), "Support for french is not currently installed.");
    }
    // Without the English config file, English found by identification is refused too.
    files.remove("english-pq.config");
    try {
        run(front, two_sentences, Flags(), "auto", "utf_8");
        FAIL();
    } catch (const velnor::failure& e) {
        EXPECT_STREQ(e.what(), "Support for english is not currently installed.");
    }
    // A named language is not checked.
    EXPECT_EQ(run(front, two_sentences, Flags(), "english", "utf_8")->tokenLists().size(), 1u);
}

TEST_F(AnalysisFront, BadArgumentsAreRefused) {
    // A null configuration name is refused at construction.
    EXPECT_THROW(CvPlatform(files.directory(), nullptr), velnor::failure);
    CvPlatform front(files.directory(), "std");
    CvSmartPtr<CvPlatformData> data;
    CvPQCString e, l;
    struct row {
        const char* language;
        const char* encoding;
        const void* buffer;
        const char* message;
    } rows[] = {{"english", "utf_8", nullptr, "NULL is not a valid value for buffer"},
                {nullptr, "utf_8", "x", "NULL is not a valid value for language"},
                {"english", nullptr, "x", "NULL is not a valid value for encoding"}};
    for (const row& r : rows) {
        try {
            front.processBuffer(data, r.language, r.encoding, r.buffer, 1, false, true, true, true, true, true, e, l,
                                nullptr);
            ADD_FAILURE() << r.message;
        } catch (const velnor::failure& f) {
            EXPECT_STREQ(f.what(), r.message);
        }
    }
}

TEST_F(AnalysisFront, HandleConfigurationsByKind) {
    files.add_variant("alt", "NV");
    CvPlatform front(files.directory(), "std");
    RecordingHandle handle(front);
    EXPECT_EQ(handle.addTokenizer("std"), 1);
    EXPECT_EQ(handle.addTokenizer("alt"), 2);
    // Each add returns the count of that kind after the call, so repeating "std" leaves it at 2.
    EXPECT_EQ(handle.addTokenizer("std"), 2);  // a name already there adds nothing
    EXPECT_EQ(handle.addGrouper("std"), 1);
    EXPECT_EQ(handle.addGrouper("alt"), 2);
    EXPECT_EQ(handle.addStemmer("alt"), 1);
    EXPECT_EQ(handle.addTagger("std"), 1);
    EXPECT_EQ(handle.addRetagger("std"), 1);
    Flags f;
    f.retag = false;
    CvSmartPtr<CvPlatformData> data = run(front, two_sentences, f, "english", "utf_8", &handle);
    // One run per tokenizer, the paragraph and sentence counts running on
    // over both; stems from the "alt" lexicon.
    ASSERT_EQ(data->tokenLists().size(), 2u);
    EXPECT_EQ(tokens(*data, 0)[1], "dogs Nn - hound [4,7] 0/0");
    // The second run's paragraph and sentence numbers continue from the first: paragraph 1,
    // sentences 2 and 3. Both runs take stems from the "alt" lexicon.
    EXPECT_EQ(tokens(*data, 1)[1], "dogs Nn - hound [4,7] 1/2");
    // Both groupers in each run, sorted by start, longer first.
    EXPECT_EQ(groups(*data), (strings{"NP [0,7] 0/0 english {The dogs}", "NP [0,7] 1/2 english {The dogs}",
                                      "NV [4,14] 0/0 english {dogs barked}", "NV [4,14] 1/2 english {dogs barked}",
                                      "NP [17,23] 0/1 english {The cat}", "NP [17,23] 1/3 english {The cat}",
                                      "NV [21,27] 0/1 english {cat ran}", "NV [21,27] 1/3 english {cat ran}"}));
    // The handle is told the language once per run.
    EXPECT_EQ(handle.languages, (strings{"english", "english"}));

    handle.resetTokenizers();
    handle.resetGroupers();
    handle.resetStemmers();
    EXPECT_EQ(handle.tokenizers().count(), 0);
    EXPECT_EQ(handle.addGrouper("alt"), 1);
    data = run(front, two_sentences, f, "english", "utf_8", &handle);
    EXPECT_EQ(data->tokenLists().size(), 1u);
    // After the resets a single run uses the default tokenizer and stems, so "dogs" stems to
    // "dog". Only the "alt" grouper remains, giving only NV groups.
    EXPECT_EQ(tokens(*data)[1], "dogs Nn - dog [4,7] 0/0");
    EXPECT_EQ(groups(*data), (strings{"NV [4,14] 0/0 english {dogs barked}", "NV [21,27] 0/1 english {cat ran}"}));
    // The resets of the other kinds.
    handle.resetTaggers();
    handle.resetRetaggers();
    EXPECT_EQ(handle.taggers().count() + handle.retaggers().count(), 0);
}

TEST_F(AnalysisFront, RetaggersMultiplyTheTaggings) {
    CvPlatform front(files.directory(), "std");
    RecordingHandle handle(front);
    handle.addTagger("std");
    handle.addRetagger("std");
    files.add_variant("alt", "NV");
    handle.addRetagger("alt");
    Flags f;
    f.stem = f.tokens = false;
    // Two retaggings of the one tagging, each grouped with the default
    // grouper: the first sentence has no group in either.
    CvSmartPtr<CvPlatformData> data = run(front, two_sentences, f, "english", "utf_8", &handle);
    // The default retagger makes "dogs" a NOUN, so the first sentence has no NP. The "alt"
    // retagging gives the same result there.
    EXPECT_EQ(groups(*data), (strings{"NP [17,23] 0/1 english {The cat}", "NP [17,23] 0/1 english {The cat}"}));
}

TEST_F(AnalysisFront, AFailedCallFreesWhatItMade) {
    CvPlatform front(files.directory(), "std");
    RecordingHandle handle(front);
    // The client's handle fails after the segment, its word segmentation,
    // analysis and taggings are made; a missing stem lexicon fails the
    // last stage of a run.
    handle.fail = true;
    EXPECT_THROW(run(front, two_sentences, Flags(), "english", "utf_8", &handle), std::runtime_error);
    handle.fail = false;
    handle.addStemmer("missing");
    // The "missing" stemmer has no lexicon, so the run fails with file_not_found at its stemming
    // stage.
    EXPECT_THROW(run(front, two_sentences, Flags(), "english", "utf_8", &handle), velnor::file_not_found);
    handle.resetStemmers();
    // Nothing is left taken from the platform: the next call runs, and the
    // front goes without complaint (leaks show under the leak checker).
    EXPECT_EQ(tokens(*run(front, two_sentences, Flags(), "english", "utf_8", &handle))[1],
              "dogs Nn NOUN dog [4,7] 0/0");
}

TEST(AnalysisFrontGroups, OrderOfGroups) {
    // Both rows of a pair share pooled name pointers, so the last row compares one pointer with
    // itself.
    CvUnicodeStringPool names;
    const CvPQString* np = names.addTextObject(CvPQString("NP"));
    const CvPQString* vp = names.addTextObject(CvPQString("VP"));
    struct row {
        unsigned long start_a;
        long end_a;
        const CvPQString* type_a;
        unsigned long start_b;
        long end_b;
        const CvPQString* type_b;
        int order;
    } rows[] = {
        {0, 5, np, 2, 3, np, -1},   // the earlier start first
        {2, 3, np, 0, 5, np, 1},
        {0, 9, np, 0, 5, np, -1},   // at one start, the longer first
        {0, 5, np, 0, 9, np, 1},
        {0, 5, np, 0, 5, vp, -1},   // then by type name
        {0, 5, vp, 0, 5, np, 1},
        {0, 5, np, 0, 5, np, 0},    // one pooled name: equal
    };
    for (const row& r : rows) {
        CvGroup a, b;
        a.startByte = r.start_a;
        a.endByte = r.end_a;
        a.type = r.type_a;
        b.startByte = r.start_b;
        b.endByte = r.end_b;
        b.type = r.type_b;
        CvGroup* pa = &a;
        CvGroup* pb = &b;
        // The comparator takes addresses of CvGroup pointers, as when sorting an array of
        // pointers, and returns -1, 0 or 1.
        EXPECT_EQ(CvPlatform::gComperator(&pa, &pb), r.order) << r.start_a << " " << r.end_a << " " << r.start_b;
    }
}

TEST(AnalysisFrontGroups, GrowArrayKeepsTheEntries) {
    CvGroup g;
    CvVector<CvGroup*>* array = new CvVector<CvGroup*>[1];
    array[0].add(&g);
    // The grown array is indexed up to 2, so with these arguments it holds at least three vectors,
    // the first keeping its entry.
    array = CvPlatform::growArray(array, 1, 2);
    EXPECT_EQ(array[0].count(), 1);
    EXPECT_EQ(array[0][0], &g);
    EXPECT_EQ(array[2].count(), 0);
    delete[] array;
    // A vector grows by its step, keeping its elements.
    CvVector<int> v(2);
    for (int i = 0; i < 5; ++i)
        v.add(i);
    EXPECT_EQ(v.capacity(), 6);
    EXPECT_EQ(v[4], 4);
}

TEST(AnalysisFrontPools, OneCopyPerContent) {
    CvCStringPool bytes;
    char first[] = "dogs", second[] = "dogs";
    const char* a = bytes.addString(first);
    // The pool stores its own copy, and a second string with the same content returns that copy.
    EXPECT_NE(a, first);
    EXPECT_EQ(bytes.addString(second), a);
    EXPECT_NE(bytes.addString("cats"), a);
    EXPECT_EQ(bytes.addString(nullptr), nullptr);
    // Null is returned as null and not stored, so only "dogs" and "cats" count.
    EXPECT_EQ(bytes.count(), 2);
    // h = 5h + signed byte.
    EXPECT_EQ(CvCStringPool::hashString("ab"), 5ul * 'a' + 'b');
    // 0xFF read as a signed byte is -1, so the hash is 0·5 − 1, which becomes the largest unsigned
    // long.
    EXPECT_EQ(CvCStringPool::hashString("\xFF"), static_cast<unsigned long>(-1L));

    CvUnicodeStringPool texts;
    const CvPQString* d = texts.addTextObject(CvPQString("d\xC3\xA9"));
    EXPECT_EQ(texts.addTextObject(CvPQString("d\xC3\xA9")), d);
    EXPECT_NE(texts.addTextObject(CvPQString("d")), d);
    EXPECT_EQ(texts.count(), 2);
    const unsigned int code_points[] = {'d', 0xE9};
    // The Unicode pool hashes code points the same way: 100·5 + 0xE9 = 733.
    EXPECT_EQ(CvUnicodeStringPool::hashString(CvPQString(code_points, 2)), 5ul * 'd' + 0xE9);
}

// Threads filling one data object through one front.
class AnalysisFrontConcurrency : public AnalysisFront {};

TEST_F(AnalysisFrontConcurrency, ThreadsFillOneData) {
    CvPlatform front(files.directory(), "std");
    // A single run on its own gives the token list that every shared run must match.
    const strings alone = tokens(*run(front, two_sentences));
    CvSmartPtr<CvPlatformData> shared(new CvPlatformData);
    const int threads = 4;
    std::vector<std::thread> workers;
    std::vector<std::string> failures(threads);
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            try {
                // Each thread holds its own smart pointer to the shared data object.
                CvSmartPtr<CvPlatformData> data = shared;
                CvPQCString e, l;
                for (int round = 0; round < 2; ++round)
                    front.processBuffer(data, i % 2 ? "auto" : "english", "utf_8", two_sentences.data(),
                                        two_sentences.size(), false, true, true, true, true, true, e, l, nullptr);
            } catch (const std::exception& x) {
                failures[i] = x.what();
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(failures, std::vector<std::string>(threads));
    // Four threads, two rounds each, make eight runs.
    ASSERT_EQ(shared->tokenLists().size(), 2u * threads);
    for (std::size_t run = 0; run < shared->tokenLists().size(); ++run)
        EXPECT_EQ(tokens(*shared, run), alone);
    EXPECT_EQ(shared->groups().size(), 2u * threads);
    // Each of the eight runs adds one two-member "The cat" group, making 16 member tokens.
    EXPECT_EQ(shared->groupTokenCount(), 4 * threads);
}

}  // namespace
