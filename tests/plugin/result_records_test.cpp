// Records for the host: the byte check and cut of each encoding family,
// the records of one analysed word, failure records and the handler of the
// entry points.
#include "plugin/host_tags.h"
#include "plugin/plugin_state.h"
#include "plugin/result_records.h"

#include "kit/foundation/converter.h"
#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using termkit::copyTerm;
using termkit::getEncoding;

// copyTerm over the bytes; "" for a refused text.
std::string copied(const std::string& bytes, int family) {
    // copyTerm writes no more bytes than it is given and no more than 256, so this buffer is
    // always large enough.
    std::string out(bytes.size() < 256 ? bytes.size() : 256, '\0');
    // The return value is the number of bytes kept, 0 for a refused text; a negative value fails
    // the test.
    const int n = copyTerm(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &out[0], family);
    EXPECT_GE(n, 0);
    return out.substr(0, static_cast<std::size_t>(n));
}

// Two-byte units in machine order, as the converter writes them.
std::string units16(const std::u16string& s) {
    // Each 16-bit unit's two bytes in the machine's own order.
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Only these exact names choose a family: 1 for the EUC encodings, 2 for Shift-JIS, 3 for Big5, 4
// for UTF-8, 5 for the two-byte units and 6 for four-byte units. Any other name, a different
// spelling such as utf-8 or UTF_8, the empty name and null all give 0.
TEST(EncodingFamily, NamesAreComparedExactly) {
    struct {
        const char* name;
        int family;
    } cases[] = {{"cp_1252", 0}, {"euc_cn", 1},   {"euc_jp", 1},   {"euc_kr", 1},      {"shift_jis", 2},
                 {"big5", 3},    {"utf_8", 4},    {"utf-8", 0},    {"UTF_8", 0},       {"iso_8859_2", 0},
                 {"koi8_r", 0},  {"utf_16", 5},   {"ucs_2", 5},    {"ucs_4", 6},       {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(getEncoding(c.name), c.family) << c.name;
    EXPECT_EQ(getEncoding(nullptr), 0);
}

// In family 0 a control byte inside the text becomes a blank and one at either end becomes '_',
// and text made only of control bytes is refused. UTF-8 and the two-byte family turn every control
// into '_'. The double-byte families refuse the whole text for one control byte or one broken
// pair.
TEST(EncodingFamily, EachFamilyChecksAndMendsItsBytes) {
    struct {
        const char* what;
        int family;
        std::string bytes;
        std::string kept;  // "" when refused
    } cases[] = {
        {"single-byte: a tab inside becomes a blank", 0, "a\tb", "a b"},
        {"single-byte: at either end '_'", 0, "\tab\t", "_ab_"},
        {"single-byte: high bytes pass", 0, "caf\xe9", "caf\xe9"},
        {"single-byte: only control bytes", 0, "\x01\x02", ""},
        {"single-byte: blanks are printable", 0, "  ", "  "},
        {"EUC: ASCII and pairs", 1, "a\xb0\xa1z", "a\xb0\xa1z"},
        {"EUC: 0x8E (half-width kana) refused", 1, "\x8e\xb1", ""},
        {"EUC: a control byte refused", 1, "a\tb", ""},
        {"EUC: a bad second byte", 1, "\xb0\x41", ""},
        {"EUC: a lead byte last", 1, "ab\xb0", ""},
        {"EUC: 0xFF", 1, "\xff", ""},
        {"Shift-JIS: ASCII", 2, "ABC", "ABC"},
        {"Shift-JIS: a pair", 2, "\x8c\xa2", "\x8c\xa2"},
        {"Shift-JIS: trail 0x40 and 0xFC", 2, "\x81\x40\x81\xfc", "\x81\x40\x81\xfc"},
        {"Shift-JIS: trail 0x7F refused", 2, "\x81\x7f", ""},
        {"Shift-JIS: after 0xEF, 0x9F..0xFC refused", 2, "\xef\x9f", ""},
        {"Shift-JIS: after 0xEF, anything else", 2, "\xef\x30", "\xef\x30"},
        {"Shift-JIS: a lone lead byte last", 2, "AB\x82", ""},
        {"Shift-JIS: a control byte", 2, "\x1f", ""},
        {"Big5: a pair", 3, "\xa4\x40", "\xa4\x40"},
        {"Big5: trail 0x80 refused", 3, "\xa4\x80", ""},
        {"Big5: 0xFF refused", 3, "\xff\x40", ""},
        {"UTF-8: control bytes become '_' anywhere", 4, "\ta\tb", "_a_b"},
        {"UTF-8: only control bytes", 4, "\x01", ""},
        {"UTF-16: units pass, a control unit becomes '_'", 5, units16(u"a\t"), units16(u"a_")},
        {"UTF-16: only control units", 5, units16(u"\t"), ""},
        {"empty", 4, "", ""},
        {"empty", 2, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copied(c.bytes, c.family), c.kept) << c.what;
}

// Every byte value in every place of each family's rules: a single byte
// after printable ASCII, a lead byte before a sound second byte, a second
// byte after a sound lead. The rows of a place cover 0x00..0xFF.
TEST(EncodingFamily, EveryByteIsAcceptedOrRefusedByItsFamilysRules) {
    // before and after are the fixed bytes around the tested byte, so the row "Shift-JIS, second"
    // tests the byte that follows lead 0x81. accepted says whether copyTerm keeps any of the text.
    struct {
        const char* place;
        int family;
        const char* before;
        const char* after;
        unsigned low, high;
        bool accepted;
    } ranges[] = {
        {"single-byte, alone: control bytes", 0, "", "", 0x00, 0x1F, false},
        {"single-byte, alone", 0, "", "", 0x20, 0xFF, true},
        {"single-byte, inside a word", 0, "a", "a", 0x00, 0xFF, true},
        {"EUC, single", 1, "a", "", 0x00, 0x1F, false},
        {"EUC, single", 1, "a", "", 0x20, 0x7E, true},
        {"EUC, single", 1, "a", "", 0x7F, 0xA0, false},
        {"EUC, a lead byte last", 1, "a", "", 0xA1, 0xFE, false},
        {"EUC, single", 1, "a", "", 0xFF, 0xFF, false},
        {"EUC, lead", 1, "", "\xa1", 0xA1, 0xFE, true},
        {"EUC, lead", 1, "", "\xa1", 0xFF, 0xFF, false},
        {"EUC, second", 1, "\xb0", "", 0x00, 0xA0, false},
        {"EUC, second", 1, "\xb0", "", 0xA1, 0xFE, true},
        {"EUC, second", 1, "\xb0", "", 0xFF, 0xFF, false},
        {"Shift-JIS, single", 2, "a", "", 0x00, 0x1F, false},
        {"Shift-JIS, single", 2, "a", "", 0x20, 0x7E, true},
        {"Shift-JIS, single", 2, "a", "", 0x7F, 0x80, false},
        {"Shift-JIS, a lead byte last", 2, "a", "", 0x81, 0xFF, false},
        {"Shift-JIS, lead", 2, "", "\x40", 0x81, 0xFF, true},
        {"Shift-JIS, second", 2, "\x81", "", 0x00, 0x3F, false},
        {"Shift-JIS, second", 2, "\x81", "", 0x40, 0x7E, true},
        {"Shift-JIS, second", 2, "\x81", "", 0x7F, 0x7F, false},
        {"Shift-JIS, second", 2, "\x81", "", 0x80, 0xFC, true},
        {"Shift-JIS, second", 2, "\x81", "", 0xFD, 0xFF, false},
        {"Shift-JIS, second after 0xEF", 2, "\xef", "", 0x00, 0x9E, true},
        {"Shift-JIS, second after 0xEF", 2, "\xef", "", 0x9F, 0xFC, false},
        {"Shift-JIS, second after 0xEF", 2, "\xef", "", 0xFD, 0xFF, true},
        {"Big5, single", 3, "a", "", 0x00, 0x1F, false},
        {"Big5, single", 3, "a", "", 0x20, 0x7E, true},
        {"Big5, single", 3, "a", "", 0x7F, 0xA0, false},
        {"Big5, a lead byte last", 3, "a", "", 0xA1, 0xFF, false},
        {"Big5, lead", 3, "", "\x40", 0xA1, 0xFE, true},
        {"Big5, lead", 3, "", "\x40", 0xFF, 0xFF, false},
        {"Big5, second", 3, "\xa4", "", 0x00, 0x3F, false},
        {"Big5, second", 3, "\xa4", "", 0x40, 0x7E, true},
        {"Big5, second", 3, "\xa4", "", 0x7F, 0xA0, false},
        {"Big5, second", 3, "\xa4", "", 0xA1, 0xFE, true},
        {"Big5, second", 3, "\xa4", "", 0xFF, 0xFF, false},
        {"UTF-8, alone: control bytes", 4, "", "", 0x00, 0x1F, false},
        {"UTF-8, alone", 4, "", "", 0x20, 0xFF, true},
        {"UTF-8, inside a word", 4, "a", "a", 0x00, 0xFF, true},
    };
    for (const auto& r : ranges)
        for (unsigned b = r.low; b <= r.high; ++b) {
            const std::string text = r.before + std::string(1, static_cast<char>(b)) + r.after;
            // In the rows "inside a word" every byte is accepted, because a control byte there is
            // mended rather than refused.
            EXPECT_EQ(!copied(text, r.family).empty(), r.accepted)
                << r.place << ": byte 0x" << std::hex << b << " in family " << r.family;
        }
}

// A cut keeps at most 256 bytes and ends on a character boundary. 100 three-byte characters keep
// 85, which is 255 bytes, because the 86th would end at byte 258. 200 two-byte characters fit
// exactly 128 in 256 bytes.
TEST(EncodingFamily, TheCutAt256NeverSplitsACharacter) {
    const std::string kanji = "\xe6\x97\xa5";  // one character, three bytes
    EXPECT_EQ(copied(repeated("a", 300), 4).size(), 256u);
    EXPECT_EQ(copied(repeated(kanji, 100), 4), repeated(kanji, 85));  // 255 bytes
    EXPECT_EQ(copied(repeated("\xc3\xa9", 200), 4).size(), 256u);
    // Shift-JIS: one ASCII byte puts a lead byte at the 256th place.
    EXPECT_EQ(copied("A" + repeated("\x8c\xa2", 150), 2), "A" + repeated("\x8c\xa2", 127));  // 255 bytes
    // Without the leading ASCII byte, 128 pairs fill exactly 256 bytes.
    EXPECT_EQ(copied(repeated("\x8c\xa2", 150), 2).size(), 256u);
    // EUC and Big5 pairs after one ASCII byte are cut the same way: 1 + 127 × 2 = 255 bytes.
    EXPECT_EQ(copied("A" + repeated("\xb0\xa1", 150), 1).size(), 255u);
    EXPECT_EQ(copied("A" + repeated("\xa4\x40", 150), 3).size(), 255u);
    EXPECT_EQ(copied(repeated("x", 300), 0).size(), 256u);
    // UTF-16: a surrogate pair across the cut is left out whole.
    std::u16string wide(127, u'a');
    wide += u"\U0001F600";
    wide += u"bbbb";
    EXPECT_EQ(copied(units16(wide), 5).size(), 254u);
    // The length argument keeps the three zero bytes of each piece. 70 four-byte units make 280
    // bytes, cut to 256, which is 64 whole units.
    EXPECT_EQ(copied(repeated(std::string("\0\0\0a", 4), 70), 6).size(), 256u);
}

// The records of one word, through a real converter.
struct WordRecords : ::testing::Test {
    velnor::unicode_to_x_converter utf8{"utf_8"};
    // A deque keeps its earlier elements in place as more are pushed, so every text that t returns
    // stays valid for the fixture's lifetime.
    std::deque<std::u32string> keep;  // texts point into these

    velnor::text t(const std::u32string& s) {
        keep.push_back(s);
        return velnor::text(reinterpret_cast<const velnor::character*>(keep.back().data()), keep.back().size());
    }
    static std::string term(const RETURN_INFO* r) { return std::string(r->term, r->term_l); }
    static std::string pterm(const RETURN_INFO* r) { return r->pterm ? std::string(r->pterm, r->pterm_l) : "-"; }
    // "term/pterm" per record.
    std::vector<std::string> records(const std::u32string& word, const std::u32string* stem, int flags = 0x4000) {
        // Every record is made with tag NN, attr 2 and offset 7, and the loop below checks all
        // three. A null stem means the word has no parent term.
        termkit::record_maker maker(utf8, termkit::utf_8_family, flags, "english");
        termkit::record_list out;
        velnor::text s;
        if (stem)
            s = t(*stem);
        maker.processVelnorTerm(t(word), t(U"NN"), 2, 7, stem ? &s : nullptr, out);
        std::vector<std::string> shown;
        // A word's records are chained through next, starting at out.head().
        for (const RETURN_INFO* r = out.head(); r; r = r->next) {
            shown.push_back(term(r) + "/" + pterm(r));
            EXPECT_STREQ(r->tag, "Noun");
            EXPECT_EQ(r->attr, 2);
            EXPECT_EQ(r->offset, 7u);
        }
        return shown;
    }
};

TEST_F(WordRecords, AStemWithMorePartsThanTheWordAddsOneRecordPerPart) {
    using strings = std::vector<std::string>;
    const std::u32string haus = U"Haus#t\u00fcr", split = U"x##y", same = U"run";
    // The word's own record comes first, then one record for each '#'-separated part of the stem,
    // whose term and parent are both that part.
    EXPECT_EQ(records(U"Haust\u00fcr", &haus),
              (strings{"Haust\xc3\xbcr/Haus#t\xc3\xbcr", "Haus/Haus", "t\xc3\xbcr/t\xc3\xbcr"}));
    // Empty parts give records too.
    EXPECT_EQ(records(U"xy", &split), (strings{"xy/x##y", "x/x", "/", "y/y"}));
    // A stem without '#' adds no part records.
    EXPECT_EQ(records(U"runs", &same), (strings{"runs/run"}));
    // No more parts than the word shows: the word stands for itself when
    // the stem has more '#' than the word has '='.
    const std::u32string one = U"a#b", none = U"ab";
    EXPECT_EQ(records(U"a#b", &one), (strings{"a#b/a#b"}));
    EXPECT_EQ(records(U"a=b#c", &one), (strings{"a=b#c/a#b"}));
    EXPECT_EQ(records(U"a#b", &none), (strings{"a#b/ab"}));
    // Without a stem the parent is null, shown as "-".
    EXPECT_EQ(records(U"dogs", nullptr), (strings{"dogs/-"}));
}

// A word that is its own stem gets its term's bytes as the parent, without
// converting the stem again: they must be what converting the stem gives.
TEST_F(WordRecords, AWordThatIsItsOwnStemHasTheConvertedStemAsParent) {
    // Each word is tried two ways. As its own stem, the parent is taken from the term's bytes. As
    // the stem of a second word, the stem is converted. The list covers a tab that UTF-8 mends,
    // the '#' and '=' marks, non-ASCII characters and lengths beyond the 256-byte cut.
    const std::u32string words[] = {U"dog", U"caf\u00e9", U"a\tb", U"\tx", U"a#b", U"a=b#c", U"\u72ac",
                                    std::u32string(300, U'a'), std::u32string(255, U'a') + U"\u00e9"};
    for (const std::u32string& word : words) {
        SCOPED_TRACE(word.size());
        termkit::record_maker maker(utf8, termkit::utf_8_family, 0x4000, "english");
        const velnor::text w = t(word), stem = t(word);
        // addTermToList returns a single record, which the caller frees with free_records.
        RETURN_INFO* own = maker.addTermToList(w, t(U"NN"), 2, 7, &stem);
        const std::u32string other = word + U"s";
        RETURN_INFO* converted = maker.addTermToList(t(other), t(U"NN"), 2, 7, &stem);
        const std::string shown = term(own) + "/" + pterm(own);
        EXPECT_EQ(pterm(own), term(own));
        // The two parents must match: reusing the term's bytes must give exactly what a fresh
        // conversion of the stem gives, mending and cut included.
        EXPECT_EQ(pterm(own), pterm(converted));
        termkit::free_records(own);
        termkit::free_records(converted);
        // The same through the word's records, which pick the stem first.
        EXPECT_EQ(records(word, &word), (std::vector<std::string>{shown}));
    }
    // A stem may share the word's characters: only as long as the word is
    // it the word itself.
    termkit::record_maker maker(utf8, termkit::utf_8_family, 0x4000, "english");
    const velnor::text dogs = t(U"dogs");
    // Three texts over the characters of dogs, with lengths 4, 3 and 0. Only the one of length 4
    // is the word itself; the other two are converted as stems.
    const velnor::text shared[] = {dogs, velnor::text(dogs.characters(), 3), velnor::text(dogs.characters(), 0)};
    const char* const expected[] = {"dogs/dogs", "dogs/dog", "dogs/"};
    for (std::size_t k = 0; k < 3; ++k) {
        termkit::record_list out;
        maker.processVelnorTerm(dogs, t(U"NN"), 2, 7, &shared[k], out);
        ASSERT_NE(out.head(), nullptr);
        EXPECT_EQ(term(out.head()) + "/" + pterm(out.head()), expected[k]);
    }
}

TEST_F(WordRecords, AWordWithoutAcceptableBytesGivesNoRecords) {
    const std::u32string stem = U"x#y";
    // A word made only of control characters keeps no bytes, so no record is made, not even for
    // the parts of its stem.
    EXPECT_TRUE(records(U"\u0001\u0002", &stem).empty());
    EXPECT_TRUE(records(U"", nullptr).empty());
}

TEST_F(WordRecords, TagsOnlyWhenAskedForAndMappedUnlessKept) {
    termkit::record_maker none(utf8, termkit::utf_8_family, 0, "english");
    termkit::record_maker host(utf8, termkit::utf_8_family, 0x10000, "english");
    termkit::record_maker kit(utf8, termkit::utf_8_family, 0x4000 | 0x20, "english");
    struct {
        termkit::record_maker& maker;
        bool always;
        const char* tag;
    } cases[] = {{none, false, nullptr}, {host, false, "Noun"}, {kit, false, "NN"}, {none, true, "Noun"}};
    for (const auto& c : cases) {
        RETURN_INFO* r = c.maker.addTermToList(t(U"dog"), t(U"NN"), 2, 0, nullptr, c.always);
        if (c.tag) {
            EXPECT_STREQ(r->tag, c.tag);
            EXPECT_EQ(r->tag_l, static_cast<int>(std::string(c.tag).size()));
        } else {
            EXPECT_EQ(r->tag, nullptr);
            // A missing tag is a null tag with tag_l -1.
            EXPECT_EQ(r->tag_l, -1);
        }
        // Without a stem the parent is null with length 0.
        EXPECT_EQ(r->pterm, nullptr);
        EXPECT_EQ(r->pterm_l, 0);
        termkit::free_records(r);
    }
    // Tag characters are cut to their low eight bits.
    RETURN_INFO* r = host.addTermToList(t(U"dog"), t(U"\u0141x"), 2, 0, nullptr);
    EXPECT_STREQ(r->tag, "Ax");  // 0x41, then mapped as "ax"
    termkit::free_records(r);
}

TEST_F(WordRecords, BytesAreCheckedByTheOutputEncodingsFamily) {
    // A Japanese word in UTF-8 is three bytes; under the Shift-JIS rules its
    // last byte would be a lone lead byte.
    termkit::record_maker maker(utf8, getEncoding("utf_8"), 0, "japanese");
    RETURN_INFO* r = maker.addTermToList(t(U"\u72ac"), t(U"Nn"), 0, 0, nullptr);
    // All three bytes are kept, because the maker checks them under the UTF-8 family that
    // getEncoding gives.
    EXPECT_EQ(term(r), "\xe7\x8a\xac");
    termkit::free_records(r);
}

// Words that the converter writes as their own bytes are copied straight
// from the characters: the records must hold what converting, then
// checking and cutting the converted bytes gives, in every family and with
// encodings that move a few ASCII code points.
TEST_F(WordRecords, EveryWordHoldsTheCheckedBytesOfItsConversion) {
    // A leading U+0000 needs std::u32string(1, 0), since a literal ends at its first zero
    // character.
    const std::u32string words[] = {
        U"", U"dog", U"a#b=c", U"  ", U"back\\slash", U"tilde~",
        // Controls, mended or refused by the family; Shift-JIS moves these.
        U"a\tb", U"\tab\t", U"\u0001\u0002", U"a\u007f", U"\u007f", U"x\u001ay\u001c", std::u32string(1, 0) + U"x",
        // Not written as they are.
        U"caf\u00e9", U"e\u0301", U"\u00a5", U"\u72ac\u72ac", U"x\U0001F600",
        // Cut at max_term_bytes.
        std::u32string(300, U'a'), std::u32string(256, U'b'), std::u32string(255, U'a') + U"\u00e9",
        std::u32string(257, U'\t'), std::u32string(255, U'c') + U"\t"};
    const char* const encodings[] = {"utf_8",  "cp_1252", "us_ascii", "koi8_r", "iso_8859_7", "shift_jis",
                                     "euc_jp", "big5",    "gb_18030", "utf_16", "ucs_2",      "ucs_4"};
    for (const char* encoding : encodings) {
        velnor::unicode_to_x_converter converter(encoding);
        // The expected bytes come from a second converter of the same encoding, so the maker's
        // converter is never the one that makes the expectation.
        velnor::unicode_to_x_converter general(encoding);
        const int family = getEncoding(encoding);
        termkit::record_maker maker(converter, family, 0, "english");
        for (const std::u32string& word : words) {
            const velnor::text w = t(word);
            const velnor::conversion_to_byte_string bytes(general, w, false, true);
            // As in copied: the conversion, then copyTerm's check and cut under the encoding's
            // family, give exactly what the record's term must hold.
            std::string kept(bytes.size() < 256 ? bytes.size() : 256, '\0');
            kept.resize(static_cast<std::size_t>(copyTerm(bytes.ptr(), bytes.size(), &kept[0], family)));
            RETURN_INFO* r = maker.addTermToList(w, t(U"NN"), 0, 0, nullptr);
            // On failure, the encoding, the word's length and its first code point in hex identify
            // the case.
            EXPECT_EQ(term(r), kept) << encoding << " " << word.size() << " characters from U+" << std::hex
                                     << (word.empty() ? 0u : static_cast<unsigned>(word[0]));
            termkit::free_records(r);
        }
    }
}

// Host names are found once per tag and kept: every record must still get
// the name that renaming its own tag gives, whatever its term, for short
// and long tags, tags that share a slot, and characters past eight bits.
TEST_F(WordRecords, KeptHostNamesAreThoseOfEachRecordsOwnTag) {
    std::vector<std::u32string> tags = {U"",    U"NN",  U"CMP",      U"cm",        U"cl",       U"v/a",
                                        U"d",   U"pe",  U"det/pron", U"DET/PRON1", U"abcdefgh", U"abcdefghi",
                                        U"fw",  U"Jj",  U"\u0141x",  U"\u0143n",   U"\u0163mp"};
    // Adds every two-letter tag made of a letter from a to z followed by one of a, b, m, n, o, p
    // and '/', 182 tags in all.
    for (char32_t a = U'a'; a <= U'z'; ++a)
        for (char32_t b : std::u32string(U"abmnop/"))
            tags.push_back(std::u32string{a, b});
    const std::u32string terms[] = {U"Haus", U"alt", U"\u00c4pfel"};
    // The cast makes the list's element type const char*, so null can be one of the languages.
    for (const char* language : {"english", "german", static_cast<const char*>(nullptr)}) {
        termkit::record_maker maker(utf8, termkit::utf_8_family, 0x4000, language);
        // The second round meets the host names kept in the first, so a name kept under the wrong
        // tag or term shows up there.
        for (int round = 0; round < 2; ++round) {
            for (const std::u32string& tag : tags) {
                for (const std::u32string& term : terms) {
                    RETURN_INFO* r = maker.addTermToList(t(term), t(tag), 0, 0, nullptr);
                    // own gets the low eight bits of each tag character and the record's own term
                    // bytes, and getQELtag renames it directly for comparison.
                    RETURN_INFO own{};
                    std::string low;
                    for (char32_t c : tag)
                        low += static_cast<char>(c & 0xFF);
                    own.tag = static_cast<char*>(std::malloc(low.size() + 1));
                    std::memcpy(own.tag, low.c_str(), low.size() + 1);
                    own.tag_l = static_cast<int>(low.size());
                    // own only borrows r's term bytes. Only own.tag is freed here; the term goes
                    // with free_records.
                    own.term = r->term;
                    own.term_l = r->term_l;
                    termkit::getQELtag(&own, language);
                    EXPECT_EQ(std::string(r->tag, r->tag_l), std::string(own.tag, own.tag_l))
                        << (language ? language : "no language") << " " << low << " " << term.size();
                    // The kept name must also end in a zero byte at tag_l.
                    EXPECT_EQ(r->tag[r->tag_l], '\0');
                    std::free(own.tag);
                    termkit::free_records(r);
                }
            }
        }
    }
}

TEST(FailureRecords, CarryTheMessage) {
    RETURN_INFO* r = termkit::failure_record("Resources are not created");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->tag, "Resources are not created");
    // 25 is the message's length in bytes.
    EXPECT_EQ(r->tag_l, 25);
    EXPECT_EQ(r->term, nullptr);
    EXPECT_EQ(r->term_l, -1);
    EXPECT_EQ(r->pterm, nullptr);
    EXPECT_EQ(r->pterm_l, 0);
    EXPECT_EQ(r->next, nullptr);
    // freeList takes a failure record like any other list. Both free functions accept null and
    // return 0.
    EXPECT_EQ(freeList(reinterpret_cast<char*>(r)), 0);
    EXPECT_EQ(freeList(nullptr), 0);
    EXPECT_EQ(freeList2(nullptr), 0);
}

TEST(FailureRecords, EveryExceptionBecomesARecordNamedAfterTheEntryPoint) {
    const char* entries[] = {"createResources", "deleteResources", "StemmingTag", "StemmingNoTag",
                             "NoStemmingTag",   "NoStemmingNoTag", "MaxGroups",   "SubGroups"};
    for (const char* entry : entries) {
        // not_standard is not a standard exception type. The record made for it reads "Unknown
        // error in" followed by the entry point's name.
        struct not_standard {};
        const RETURN_INFO* r =
            reinterpret_cast<RETURN_INFO*>(termkit::run_guarded(entry, []() -> char* { throw not_standard(); }));
        EXPECT_EQ(std::string(r->tag), std::string("Unknown error in ") + entry);
        EXPECT_EQ(r->term_l, -1);
        freeList(reinterpret_cast<char*>(const_cast<RETURN_INFO*>(r)));
    }
    RETURN_INFO* r = reinterpret_cast<RETURN_INFO*>(
        termkit::run_guarded("MaxGroups", []() -> char* { throw velnor::resource_absent("kit failure"); }));
    // A kit failure's own message becomes the tag.
    EXPECT_STREQ(r->tag, "kit failure");
    freeList(reinterpret_cast<char*>(r));
    // A null result passes through unchanged, with no record made.
    EXPECT_EQ(termkit::run_guarded("MaxGroups", []() -> char* { return nullptr; }), nullptr);
}

}  // namespace
