// The entity entry points over the engine's finder: what reaches the host
// from the finder's own checks and from its resource files.
#include "plugin/termkit.h"
#include "tests/plugin/plugin_requests.h"
#include "tests/support/engine/english_fixture.h"
#include "tests/support/platform/resource_tree.h"
#include "tests/support/resources/engine_config_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using plugin_test::failure_of;

struct EngineFinder : ::testing::Test {
    // Writes the language-independent configuration files, enough for a language without a catalog
    // to load.
    EngineFinder() { files.language_independent(); }
    // Freed after each test so the next loadFinder starts with no finder.
    ~EngineFinder() override { freeFinder(); }

    char* load(const char* language) {
        return loadFinder(const_cast<char*>(language), const_cast<char*>(tree.root().c_str()), nullptr);
    }
    char* find(const char* language, const char* encoding) {
        char document[] = "Mr John Smith met IBM in Boston.";
        // The size leaves out the terminating NUL; no categories are selected.
        return pellquist(document, sizeof document - 1, 0, 0, nullptr, nullptr, const_cast<char*>(language),
                         const_cast<char*>(encoding), 0);
    }

    velnor_test::resource_tree tree;
    // Declared after tree, so tree exists when files is built from tree.root().
    velnor_test::engine_config_files files{tree.root()};
};

TEST_F(EngineFinder, TheFindersFailuresReachTheHost) {
    // Italian loads from the independent files alone; each find then fails on what its own
    // language lacks.
    ASSERT_EQ(load("italian"), nullptr);
    const std::string dir = tree.root();
    const struct {
        const char* language;
        const char* encoding;
        std::string message;
    } cases[] = {
        {"english", "utf_8", "In file_byte_stream, the file \"" + dir + "/english-pq.config\" could not be opened"},
        {"auto", "utf_8", "In file_byte_stream, the file \"" + dir + "/pq.langid-config\" could not be opened"},
        {"a/b", "utf_8", "Language \"a/b\" is not supported."},
        {"english", nullptr, "NULL is not a valid value for aLanguage or aEncoding"},
        {nullptr, "utf_8", "NULL is not a valid value for aLanguage or aEncoding"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(find(c.language, c.encoding)), c.message);
}

TEST_F(EngineFinder, AFinderThatCannotReadItsConfigurationGivesTheKitsRecord) {
    // Without the relevance configuration the load itself fails, and no finder is kept.
    std::remove((tree.root() + "/pq.relevance-config").c_str());
    EXPECT_EQ(failure_of(load("italian")),
              "In file_byte_stream, the file \"" + tree.root() + "/pq.relevance-config\" could not be opened");
    EXPECT_EQ(failure_of(find("english", "utf_8")), "Finder is not loaded: call loadFinder first");
}

TEST_F(EngineFinder, ALanguageWithACatalogNeedsItsFile) {
    // English also needs its name catalog at load time; the message text is the loader's, two
    // spaces and newline included.
    EXPECT_EQ(failure_of(load("english")), "cannot open file  " + tree.root() + "/english.nc\n");
    EXPECT_EQ(failure_of(find("english", "utf_8")), "Finder is not loaded: call loadFinder first");
}

// The English installation of the engine's tests: its example document.
struct EnglishFinder : ::testing::Test {
    EnglishFinder() {
        // Writes every file the English finder needs; a failed load is reported, but the test
        // still runs.
        velnor_test::write_english_installation(tree.root());
        EXPECT_EQ(loadFinder(const_cast<char*>("english"), const_cast<char*>(tree.root().c_str()), nullptr),
                  nullptr);
    }
    ~EnglishFinder() override { freeFinder(); }

    // pellquist over the example with the selected names.
    char* find(const std::vector<std::string>& selection, int flags = 0, const char* encoding = "cp_1252") {
        return plugin_test::ask_entities(velnor_test::english_document, selection, "english", encoding, flags);
    }

    velnor_test::resource_tree tree;
};

// "term|tag|pterm@offset" per record, checking attr and the NULs; the list
// is freed.
std::vector<std::string> rows(char* list) {
    std::vector<std::string> out;
    const RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(list);
    // A failure record is reported and skipped rather than read, and the list is still freed.
    if (r && r->term_l == -1) {
        ADD_FAILURE() << r->tag;
        r = nullptr;
    }
    for (; r; r = r->next) {
        // Every record here carries attr 8.
        EXPECT_EQ(r->attr, 8);
        EXPECT_EQ(r->term[r->term_l], '\0');
        EXPECT_EQ(r->tag_l, static_cast<int>(std::strlen(r->tag)));
        EXPECT_TRUE(r->pterm ? r->pterm[r->pterm_l] == '\0' : r->pterm_l == 0);
        out.push_back(std::string(r->term, r->term_l) + "|" + r->tag + "|" +
                      (r->pterm ? std::string(r->pterm, r->pterm_l) : "-") + "@" + std::to_string(r->offset));
    }
    freeList(list);
    return out;
}

TEST_F(EnglishFinder, EveryEntityThenItsSubEntityUnderTheHostsNames) {
    const std::vector<std::string> expected = {"Mr John Smith|PERSON|-@0",
                                               "Mr|TITLE|-@0",
                                               "IBM|COMPANY|International Business Machines@18",
                                               "Boston|LOCATION|Boston@25",
                                               "2011-12-25|DATE|-@35",
                                               "Smith|PERSON|-@47",
                                               "Acme Widgets|COMPANY|Acme Widgets@58",
                                               "The deal|NOUN_GROUP|-@72"};
    // The same records come back whether the document is read as cp_1252 or utf_8.
    for (const char* encoding : {"cp_1252", "utf_8"})
        EXPECT_EQ(rows(find({}, 0, encoding)), expected) << encoding;
    std::vector<std::string> kit = rows(find({}, TERMKIT_KIT_TAGS));
    ASSERT_EQ(kit.size(), 8u);
    // With TERMKIT_KIT_TAGS the count stays 8 and only tag spelling changes.
    EXPECT_EQ(kit[7], "The deal|PQ_NOUN_GROUP|-@72");
}

TEST_F(EnglishFinder, TheHostsSelectionChoosesTheEntities) {
    EXPECT_EQ(rows(find({"DATE"})), (std::vector<std::string>{"2011-12-25|DATE|-@35"}));
    EXPECT_EQ(rows(find({"LOCATION"})), (std::vector<std::string>{"Boston|LOCATION|Boston@25"}));
    // A selection matching nothing gives no list at all, not an empty one.
    EXPECT_EQ(find({"NO_SUCH_CATEGORY"}), nullptr);
}

// A missing file of the language: the record names it, and the finder
// serves the next request once the file is back.
TEST_F(EnglishFinder, AMissingFileOfTheLanguageGivesItsRecord) {
    const std::string dir = tree.root();
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"english-pq.config", "In file_byte_stream, the file \"" + dir + "/english-pq.config\" could not be opened"},
        {"english-pq-person.grouper",
         "In file_byte_stream, the file \"" + dir + "/english-pq-person.grouper\" could not be opened"},
        {"english-pq-nr.config", "Support for english is not currently installed."},
    };
    for (const auto& c : cases) {
        // Each case starts from a freed finder so the next load is fresh.
        freeFinder();
        std::remove((dir + "/" + c.file).c_str());
        // The load still succeeds because these files are read only when a find runs; the
        // temporary copy gives the entry point a writable buffer that lasts through the call.
        ASSERT_EQ(loadFinder(const_cast<char*>("english"), &std::string(dir)[0], nullptr), nullptr);
        // The record names the missing file, except for english-pq-nr.config, whose absence shows
        // as the not-installed message.
        EXPECT_EQ(failure_of(find({})), c.message) << c.file;
        // Restores every file so the next case removes only its own.
        velnor_test::write_english_installation(dir);
    }
}

}  // namespace
