// Client dictionaries: the three kinds of list, where items may stand, the
// order of values under one key, and the refusal of malformed items.
#include "kit/foundation/failure.h"
#include "kit/lexicon/client_dictionary.h"
#include "tests/support/lexicon/client_dictionary_markup.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lexicon_test::dictionary_lookup;
using lexicon_test::dictionary_markup;
using lexicon_test::load_dictionary;
using lexicon_test::quiet_platform;
using strings = std::vector<std::string>;

// Expected values are listed in lookup order; an empty list means the word is not a key.
struct lookup_case {
    const char* word;
    strings expected;
};

void expect_lookups(const velnor::dictionary& d, const std::vector<lookup_case>& cases) {
    for (const lookup_case& c : cases)
        EXPECT_EQ(dictionary_lookup(d, c.word), c.expected) << "word " << c.word;
}

// In explicit pairs, brackets in the value become angle brackets and the key stays as written. An
// item with only a key maps to itself. In tag-stem lists it is the key's brackets that convert, so
// only "geese<Noun>" is found, not the bare or bracketed form.
TEST(ClientDictionary, ExplicitPairsTagTheValueAndStemListsTagTheKey) {
    quiet_platform platform;
    auto d = load_dictionary(platform.get(), dictionary_markup()
                                                 .list("explicit-pair-list")
                                                 .item("went", "analysis", "go[Verb]")
                                                 .item("mice", "stem", "mouse[Noun+Pl]")
                                                 .item("alone")
                                                 .list("tag-stem-list")
                                                 .item("geese[Noun]", "stem", "goose")
                                                 .item("fed[Verb]", "analysis", "feed")
                                                 .str());
    expect_lookups(*d, {{"went", {"go<Verb>"}},
                        {"mice", {"mouse<Noun+Pl>"}},
                        {"alone", {"alone"}},
                        {"geese<Noun>", {"goose"}},
                        {"geese", {}},
                        {"geese[Noun]", {}},
                        {"fed<Verb>", {"feed"}},
                        {"go", {}}});
}

TEST(ClientDictionary, ValuesOfOneKeyComeInReverseOfTheTableOrder) {
    quiet_platform platform;
    auto d = load_dictionary(platform.get(), dictionary_markup()
                                                 .list("explicit-pair-list")
                                                 .item("saw", "analysis", "see[Verb]")
                                                 .item("saw", "analysis", "saw[Noun]")
                                                 .item("saw", "analysis", "saw[Verb]")
                                                 .str());
    // The table yields a key's first value, then the later ones newest
    // first; each value goes in front of the one before it.
    EXPECT_EQ(dictionary_lookup(*d, "saw"), (strings{"saw<Noun>", "saw<Verb>", "see<Verb>"}));
    // Three values under one key count as three entries.
    EXPECT_EQ(d->size(), 3u);
}

TEST(ClientDictionary, MultiWordEntriesMarkEachPrefixBeforeABlank) {
    quiet_platform platform;
    // The trailing blank of "Rio Grande " stays part of its key, and "Rio Grande" without it gets
    // no prefix mark. A stem attribute on a multiword item adds no value.
    auto d = load_dictionary(platform.get(), dictionary_markup()
                                                 .list("multiword-list")
                                                 .item("New York City")
                                                 .item("Rio Grande ")
                                                 .item("X")
                                                 .item({{"key", "one way"}, {"stem", "ignored"}})
                                                 .str());
    expect_lookups(*d, {{"New", {"<Prefix>"}},
                        {"New York", {"<Prefix>"}},
                        {"New York City", {"<Complete>"}},
                        {"New York City ", {}},
                        {"Rio", {"<Prefix>"}},
                        {"Rio Grande", {}},
                        {"Rio Grande ", {"<Complete>"}},
                        {"X", {"<Complete>"}},
                        {"one", {"<Prefix>"}},
                        {"one way", {"<Complete>"}}});
}

TEST(ClientDictionary, ItemsCountAtAnyDepthInsideListsAndNowhereElse) {
    quiet_platform platform;
    // The item before any list is ignored, and so is the commented-out list. Items nested in other
    // elements, even inside another item, still count because they are within a list.
    std::string file = dictionary_markup()
                           .raw("<item key=\"outside\"/>\n<section><note>\n")
                           .raw("<explicit-pair-list><group><item key=\"deep\" analysis=\"d[X]\">"
                                "<item key=\"inner\" analysis=\"i[Y]\"/></item></group></explicit-pair-list>\n")
                           .raw("</note></section>\n<!-- <explicit-pair-list><item key=\"comment\"/></explicit-pair-list> -->\n")
                           .str();
    auto d = load_dictionary(platform.get(), file);
    expect_lookups(*d, {{"outside", {}}, {"deep", {"d<X>"}}, {"inner", {"i<Y>"}}, {"comment", {}}});
}

// Keys and values are stored as the reader hands them over: references
// replaced and the text decomposed (NFD), as the words of documents are.
TEST(ClientDictionary, ReferencesEncodingsAndNormalisationAreAppliedBeforeTheEntryIsStored) {
    quiet_platform platform;
    // Keys are decomposed before storing, so the precomposed é finds nothing and only e followed
    // by U+0301 matches.
    auto d = load_dictionary(platform.get(), dictionary_markup()
                                                 .list("explicit-pair-list")
                                                 .item("caf\xC3\xA9", "analysis", "caf\xC3\xA9[Noun]")
                                                 .item("a&b", "analysis", "x\"y[Z]")
                                                 .str());
    expect_lookups(*d, {{"cafe\xCC\x81", {"cafe\xCC\x81<Noun>"}},
                        {"caf\xC3\xA9", {}},
                        {"a&b", {"x\"y<Z>"}}});

    // Without a declaration the file is read as cp_1252.
    auto latin = load_dictionary(platform.get(),
                                 "<explicit-pair-list><item key=\"na\xEFve\"/></explicit-pair-list>");
    EXPECT_EQ(dictionary_lookup(*latin, "nai\xCC\x88ve"), strings{"nai\xCC\x88ve"});
}

// A malformed item is the file's failure, naming the file (and the entry
// when it has a key), never an internal assertion.
TEST(ClientDictionary, MalformedItemsAreRefusedNamingTheFile) {
    // Without a key in the item there is no entry name to add, so this message ends with the rule
    // alone.
    const std::string key_text = "Client dictionary \"test-dictionary\": the first attribute of an item must be \"key\"";
    const std::string stem_text =
        "Client dictionary \"test-dictionary\": the second attribute of an item must be \"analysis\" or \"stem\" "
        "(entry \"went\")";
    const std::string tag_text = "Client dictionary \"test-dictionary\": a tag has a character outside ASCII";
    struct bad_case {
        const char* list;
        const char* item;
        std::string expected;
    } cases[] = {
        {"explicit-pair-list", "<item/>", key_text},
        {"explicit-pair-list", "<item stem=\"go\" key=\"went\"/>", key_text},
        {"tag-stem-list", "<item Key=\"went\"/>", key_text},
        {"multiword-list", "<item/>", key_text},
        {"multiword-list", "<item value=\"a b\"/>", key_text},
        {"explicit-pair-list", "<item key=\"went\" Stem=\"go\"/>", stem_text},
        {"tag-stem-list", "<item key=\"went\" value=\"go\"/>", stem_text},
        // U+014E would become 'N' (0x4E) if cut to its low byte.
        {"explicit-pair-list", "<item key=\"went\" analysis=\"go[\xC5\x8En]\"/>", tag_text + " (entry \"went\")"},
        {"tag-stem-list", "<item key=\"geese[N][\xC3\xA9]\" stem=\"goose\"/>",
         tag_text + " (entry \"geese[N][e\xCC\x81]\")"},  // decomposed as it is read
        {"tag-stem-list", "<item key=\"x[\xC3\xA9\"/>", tag_text + " (entry \"x[e\xCC\x81\")"},
    };
    // Each case sits alone in a UTF-8 document with a fresh platform. Loading must throw
    // resource_wrong_syntax with the exact message and the dictionary's name; accepting the file
    // is a failure.
    for (const bad_case& c : cases) {
        quiet_platform platform;
        std::string file = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + c.list + ">" + c.item +
                           "</" + c.list + ">";
        try {
            load_dictionary(platform.get(), file);
            ADD_FAILURE() << "accepted " << file;
        } catch (const velnor::resource_wrong_syntax& e) {
            EXPECT_EQ(e.what(), c.expected) << file;
            EXPECT_STREQ(e.resource_name(), lexicon_test::dictionary_name);
        }
    }
    // Outside the tags, and in keys of explicit pairs, any character goes.
    quiet_platform platform;
    // Tags are checked only in explicit-pair values and in tag-stem keys. Here the key's brackets
    // stay as written and hold é, while the value's tag [Noun] is pure ASCII.
    auto d = load_dictionary(platform.get(), dictionary_markup()
                                                 .list("explicit-pair-list")
                                                 .item("[\xC3\xA9]", "analysis", "\xC3\xA9t\xC3\xA9[Noun]")
                                                 .str());
    EXPECT_EQ(dictionary_lookup(*d, "[e\xCC\x81]"), strings{"e\xCC\x81te\xCC\x81<Noun>"});
}

TEST(ClientDictionary, MarkupErrorsOfTheReaderPassThrough) {
    quiet_platform platform;
    // An item element left open, and an attribute value never closed, are errors of the reader
    // itself; they reach the caller as velnor::failure.
    EXPECT_THROW(load_dictionary(platform.get(), "<explicit-pair-list><item key=\"a\"></explicit-pair-list>"),
                 velnor::failure);
    EXPECT_THROW(load_dictionary(platform.get(), "<explicit-pair-list><item key=\"a/></explicit-pair-list>"),
                 velnor::failure);
}

// The reader is intake's, installed at start-up; a process that never
// installed it is told so rather than calling through a null pointer.
TEST(ClientDictionary, WithoutTheMarkupReaderLoadingIsRefused) {
    struct reinstall {
        // The destructor puts the saved reader back even when a check here fails, so later tests
        // in the process can still load dictionaries.
        velnor::client_dictionary_reader reader = velnor::installed_client_dictionary_reader();
        ~reinstall() { velnor::install_client_dictionary_reader(reader); }
    } restore;
    // A reader must have been installed at start-up; otherwise removing it here would prove
    // nothing.
    ASSERT_NE(restore.reader, nullptr);
    velnor::install_client_dictionary_reader(nullptr);
    quiet_platform platform;
    try {
        load_dictionary(platform.get(), dictionary_markup().list("explicit-pair-list").item("a").str());
        ADD_FAILURE() << "loaded without a reader";
    } catch (const velnor::assertion_failure& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Client dictionary \"") + lexicon_test::dictionary_name +
                      "\" cannot be read: the markup reader is not installed");
    }
}

TEST(ClientDictionary, LargeFilesCrossTheReadersBlocks) {
    quiet_platform platform;
    dictionary_markup file;
    file.list("explicit-pair-list");
    // 6000 entries make a file large enough to span many reads. The first, a middle and the last
    // key are then checked.
    for (int i = 0; i < 6000; ++i)
        file.item("word" + std::to_string(i), "analysis", "stem" + std::to_string(i) + "[N]");
    auto d = load_dictionary(platform.get(), file.str());
    EXPECT_EQ(d->size(), 6000u);
    expect_lookups(*d, {{"word0", {"stem0<N>"}}, {"word3001", {"stem3001<N>"}}, {"word5999", {"stem5999<N>"}}});
}

TEST(ClientDictionaryLoader, HelpersCompareAndMarkTags) {
    quiet_platform platform;
    velnor::dictionary d(platform.get(), lexicon_test::open_tag, lexicon_test::close_tag);
    std::vector<velnor::character> key = lexicon_test::word_chars("key");
    // The comparison is exact and case-sensitive over the full length: a longer string or a
    // different case does not match.
    EXPECT_TRUE(d.compare(lexicon_test::as_text(key), "key"));
    EXPECT_FALSE(d.compare(lexicon_test::as_text(key), "keys"));
    EXPECT_FALSE(d.compare(lexicon_test::as_text(key), "Key"));
    std::vector<velnor::character> high = {velnor::character(0xE9)};
    // Character 0xE9 equals the single byte 0xE9, so characters are matched against bytes by their
    // code value.
    EXPECT_TRUE(d.compare(lexicon_test::as_text(high), "\xE9"));

    EXPECT_EQ(lexicon_test::show(d.prefix_tag()), "<Prefix>");
    EXPECT_EQ(lexicon_test::show(d.complete_tag()), "<Complete>");

    std::vector<velnor::character> tagged = lexicon_test::word_chars("a[B]]c[");
    // Every [ becomes < and every ] becomes >, in place, whether or not they pair up.
    d.replace_delim(tagged.data(), tagged.size());
    EXPECT_EQ(lexicon_test::show(lexicon_test::as_text(tagged)), "a<B>>c<");
}

TEST(ClientDictionaryLoader, TagsAreTakenAsAsciiOrRefused) {
    std::vector<velnor::character> value = lexicon_test::word_chars("stem[Nn-Prop]");
    // The range is half-open: in "stem[Nn-Prop]" positions 5 to 12 hold exactly "Nn-Prop", and an
    // empty range gives an empty tag.
    EXPECT_EQ(velnor::dictionary_loader::ascii_tag(lexicon_test::as_text(value), 5, 12), "Nn-Prop");
    EXPECT_EQ(velnor::dictionary_loader::ascii_tag(lexicon_test::as_text(value), 5, 5), "");

    // U+014E would become 'N' (0x4E) if cut to its low byte.
    std::vector<velnor::character> wide = lexicon_test::word_chars("stem[\xC5\x8En]");
    // A character above ASCII inside the range is refused, and so is an end past the text or a
    // start after the end.
    EXPECT_THROW(velnor::dictionary_loader::ascii_tag(lexicon_test::as_text(wide), 5, 7),
                 velnor::assertion_failure);
    EXPECT_THROW(velnor::dictionary_loader::ascii_tag(lexicon_test::as_text(value), 5, 40),
                 velnor::assertion_failure);
    EXPECT_THROW(velnor::dictionary_loader::ascii_tag(lexicon_test::as_text(value), 6, 5),
                 velnor::assertion_failure);
}

}  // namespace
