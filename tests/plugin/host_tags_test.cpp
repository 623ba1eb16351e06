// The kit's tags as the host names them: the leading letters decide, the
// record's term decides German comparatives, and nothing past the tag is
// read.
#include "plugin/host_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A record holding the tag (exactly as long as the tag) and the term, as
// the requests make them.
struct tagged_record {
    // Value-initialised, so next, pterm, attr and every field not set below start as null or zero.
    RETURN_INFO r{};
    tagged_record(const std::string& tag, const std::string& term) {
        // The tag is copied with its terminating zero. It is taken from malloc to pair with the
        // free in the destructor, which frees whatever buffer r.tag holds by then.
        r.tag = static_cast<char*>(std::malloc(tag.size() + 1));
        std::memcpy(r.tag, tag.c_str(), tag.size() + 1);
        r.tag_l = static_cast<int>(tag.size());
        r.term = static_cast<char*>(std::malloc(term.size() + 1));
        // The term gets no terminating zero, so only term_l bounds it.
        std::memcpy(r.term, term.data(), term.size());
        r.term_l = static_cast<int>(term.size());
    }
    ~tagged_record() {
        std::free(r.tag);
        std::free(r.term);
    }
};

// Checks two things on the way: getQELtag returns 0, and tag_l equals the new tag's
// zero-terminated length. A name whose length was not updated fails here, not in the caller.
std::string mapped(const std::string& tag, const char* language = "english", const std::string& term = "word") {
    tagged_record t(tag, term);
    EXPECT_EQ(termkit::getQELtag(&t.r, const_cast<char*>(language)), 0);
    EXPECT_EQ(t.r.tag_l, static_cast<int>(std::strlen(t.r.tag))) << tag;
    return std::string(t.r.tag, t.r.tag_l);
}

// Case does not matter on input (ADJ gives Adj). A tag that no rule names comes back lower-cased,
// as np, xyz, Jj and WP$ show.
TEST(HostTags, LeadingLettersChooseTheHostName) {
    struct {
        const char* tag;
        const char* name;
    } cases[] = {
        {"ADJ", "Adj"},       {"adv", "Adv"},     {"adverb", "Adv"},  {"abbr", "Abbr"},    {"aux", "Aux"},
        {"apn", "Aux"},       {"apron", "Apron"}, {"axe", "Axe"},     {"art", "Art"},     {"nn", "Noun"},      {"nns", "Noun"},
        {"num", "Num"},       {"noun", "Noun"},   {"np", "np"},       {"vb", "Verb"},      {"vbd", "Verb"},
        {"v", "Verb"},        {"v/adj", "VerbAdj"}, {"fw", "Noun"},   {"det/pron", "Pron"}, {"det/p", "P"},
        {"det-x", "Det"},     {"dt", "Dt"},       {"dete", "dete"},   {"pre", "Aux"},      {"pes", "Pes"},
        {"pers", "Pers"},     {"prep", "Prep"},   {"pnoun", "Pnoun"}, {"pron", "Pron"},    {"pronoun", "Pron"},
        {"pos", "Pos"},       {"prt", "Prt"},     {"pnx", "Pnx"},     {"pn", "Pn"},        {"punct", "Punct"},
        {"clause", "Noun"},   {"conj", "Conj"},   {"cmp", "Cmp"},     {"c", "C"},          {"int", "Int"},
        {"mod", "Verb"},      {"md", "md"},       {"other", "Adj"},   {"quant", "Adj"},    {"sym", "Aux"},
        {"+", "+"},           {"xyz", "xyz"},     {"Jj", "jj"},       {"PU", "Pu"},      {"WP$", "wp$"},
        // Nothing past the tag is read: no condition on a missing
        // character holds.
        {"a", "A"},           {"pe", "Pe"},       {"p", "P"},         {"d", "D"},          {"n", "n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapped(c.tag), c.name) << c.tag;
}

// Under German only the comparative depends on the term: a capital first letter gives Noun,
// anything else gives Adj, and an empty term counts as not capital. The language name german-x is
// treated as German too. English leaves cmp as Cmp, and cl gives Noun whatever the term.
TEST(HostTags, GermanComparativesFollowTheWordsCapital) {
    EXPECT_EQ(mapped("cmp", "german", "Haus"), "Noun");
    EXPECT_EQ(mapped("cmp", "german", "alt"), "Adj");
    EXPECT_EQ(mapped("cmp", "german-x", "\xc3\x84pfel"), "Adj");  // only ASCII capitals count
    EXPECT_EQ(mapped("cmp", "german", ""), "Adj");
    EXPECT_EQ(mapped("cmp", "english", "Haus"), "Cmp");
    EXPECT_EQ(mapped("cl", "german", "alt"), "Noun");
}

// The buffer made for fw holds three bytes, too few for Noun and its zero. getQELtag must
// therefore leave a larger buffer in r.tag, which the destructor then frees.
TEST(HostTags, ALongerNameGetsALargerBuffer) {
    tagged_record t("fw", "x");
    termkit::getQELtag(&t.r, const_cast<char*>("english"));
    EXPECT_STREQ(t.r.tag, "Noun");
    EXPECT_EQ(t.r.tag_l, 4);
    tagged_record v("v/a", "x");
    termkit::getQELtag(&v.r, const_cast<char*>("english"));
    EXPECT_STREQ(v.r.tag, "VerbAdj");
}

// The requests store short tags with room for any host name: renaming in
// that room names them as getQELtag does, and keeps the buffer.
TEST(HostTags, RenamingInARoomyBufferNamesAlikeInPlace) {
    // Tags of one to eight letters, each with a capital and a lower-case term, so the German
    // comparative rule is met both ways.
    for (const char* tag : {"fw", "v/a", "a", "s", "o", "nn", "apron", "det/pron", "pronoun", "cmp", "v"}) {
        for (const char* term : {"Haus", "alt"}) {
            tagged_record t(tag, term);
            // The buffer grows to longest_host_word + 1, or to the tag's own size when that is
            // larger, and rename_tag is told that size.
            const unsigned long room = termkit::longest_host_word + 1;
            char* roomy = static_cast<char*>(std::realloc(t.r.tag, std::max<unsigned long>(room, std::strlen(tag) + 1)));
            ASSERT_NE(roomy, nullptr);
            t.r.tag = roomy;
            EXPECT_EQ(termkit::rename_tag(&t.r, "german", std::max<unsigned long>(room, std::strlen(tag) + 1)), 0);
            // Pointer equality shows the name was written into the given buffer and not into a new
            // one.
            EXPECT_EQ(t.r.tag, roomy) << tag;
            EXPECT_EQ(std::string(t.r.tag, t.r.tag_l), mapped(tag, "german", term)) << tag << " " << term;
            EXPECT_EQ(t.r.tag_l, static_cast<int>(std::strlen(t.r.tag))) << tag;
        }
    }
}

// A null language is accepted. An empty tag stays empty, a null tag with tag_l -1 is left
// untouched, and a null record just returns 0.
TEST(HostTags, EmptyAndMissingTagsAreLeftAlone) {
    tagged_record empty("", "x");
    termkit::getQELtag(&empty.r, nullptr);
    EXPECT_STREQ(empty.r.tag, "");
    EXPECT_EQ(empty.r.tag_l, 0);
    RETURN_INFO none{};
    none.tag_l = -1;
    EXPECT_EQ(termkit::getQELtag(&none, nullptr), 0);
    EXPECT_EQ(none.tag, nullptr);
    EXPECT_EQ(termkit::getQELtag(nullptr, nullptr), 0);
}

// strlwr works in place and returns its argument. Bytes above 0x7F, '-' and '9' pass through
// unchanged, and a null argument comes back null.
TEST(HostTags, LowerCasingTouchesOnlyAsciiCapitals) {
    char s[] = "AbZ\xc3\x84-9";
    EXPECT_EQ(termkit::strlwr(s), s);
    EXPECT_STREQ(s, "abz\xc3\x84-9");
    EXPECT_EQ(termkit::strlwr(nullptr), nullptr);
}

}  // namespace
