/*
 * Tests the built-in name tables of default_language_encoding_map and the helpers around them.
 * Each alias in the two expected tables is split out by words() and must map to its canonical
 * name, and the count of aliases must match the map's own counts. Unknown languages pass through
 * map_language but are refused by map_document_language. Unknown encodings are refused with error
 * 12, and expect_refusal checks both the message text and the error number. Read-only tests share
 * one static map from shared_map, while the last tests cover char_string_less, char_string_equal
 * and name copying through a subclass.
 */
#include "kit/platform/language_encoding_map.h"

#include "kit/foundation/failure.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using velnor::default_language_encoding_map;

// canonical name, then every name that maps to it, written out as callers
// may use them.
const char* const expected_languages[][2] = {
    {"english", "english en"},
    {"french", "french fr"},
    {"german", "german de"},
    {"dutch", "dutch nl"},
    {"italian", "italian it"},
    {"portuguese", "portuguese pt"},
    {"spanish", "spanish es"},
    {"finnish", "finnish fi"},
    {"norwegian", "norwegian"},
    {"bokmal", "bokmal bokmaal no"},
    {"nynorsk", "nynorsk"},
    {"swedish", "swedish sv"},
    {"danish", "danish da"},
    {"japanese", "japanese ja"},
    {"simplified-chinese", "simplified-chinese simplified_chinese zh"},
    {"traditional-chinese", "traditional-chinese traditional_chinese"},
    {"korean", "korean ko"},
    {"czech", "czech cs"},
    {"greek", "greek el"},
    {"hungarian", "hungarian hu"},
    {"polish", "polish pl"},
    {"russian", "russian ru"},
    {"turkish", "turkish tr"},
    {"romanian", "romanian ro"},
    {"arabic", "arabic ar"},
    {"persian", "persian farsi fa"},
};

// Row order matters: HoldsEveryBuiltInName walks these rows with one index into
// internal_encoding_name_array, so row i's canonical name must be element i. The 22 rows hold 50
// aliases in all, for example 9 for cp_1252 and 5 for euc_cn.
const char* const expected_encodings[][2] = {
    {"cp_1252",
     "us-ascii us_ascii windows-1252 windows_1252 iso-8859-1 iso_8859_1 cp_1252 cp-1252 iso-646"},
    {"shift_jis", "shift_jis shift-jis"},
    {"euc_jp", "euc_jp euc-jp"},
    {"big5", "big_five big-five big5 big-5"},
    {"euc_cn", "gb gb2312 gbk euc_cn euc-cn"},
    {"euc_kr", "euc_kr euc-kr"},
    {"utf_8", "utf-8 utf_8 utf8"},
    {"utf_16", "utf-16 utf_16 utf16"},
    {"ucs_2", "ucs-2 ucs_2 ucs2 iso-10646-ucs-2"},
    {"ucs_4", "ucs-4 ucs_4 ucs4 iso-10646-ucs-4"},
    {"iso_8859_2", "iso_8859_2"},
    {"iso_8859_5", "iso_8859_5"},
    {"iso_8859_6", "iso_8859_6"},
    {"iso_8859_7", "iso_8859_7"},
    {"iso_8859_9", "iso_8859_9"},
    {"cp_1250", "cp_1250"},
    {"cp_1251", "cp_1251"},
    {"cp_1253", "cp_1253"},
    {"cp_1256", "cp_1256"},
    {"koi8_r", "koi8_r"},
    {"gb_18030", "gb_18030"},
    {"tis_620", "tis_620"},
};

// Splits on any whitespace with stream extraction, so "english en" gives {"english", "en"} and an
// empty list gives an empty vector.
std::vector<std::string> words(const char* list) {
    std::istringstream in(list);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Fails the test if call returns normally. A thrown Failure has its what() and error_number()
// compared, and any other exception type escapes to gtest, which reports it as a failure. The null
// check keeps a null name from being streamed as a char pointer.
template <class Failure>
void expect_refusal(const char* expected_text, int number, void (*call)(const char*),
                    const char* name) {
    try {
        call(name);
        ADD_FAILURE() << "accepted " << (name ? name : "(null)");
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), expected_text);
        EXPECT_EQ(e.error_number(), number);
    }
}

// The function-local static is built once, on first use, and then reused by every test that only
// reads the map.
const default_language_encoding_map& shared_map() {
    static const default_language_encoding_map map;
    return map;
}

TEST(DefaultLanguageEncodingMap, HoldsEveryBuiltInName) {
    const default_language_encoding_map map;
    // Both counts are alias totals, not canonical names: 53 language aliases over 26 rows and 50
    // encoding aliases over 22 rows.
    EXPECT_EQ(map.language_count(), 53u);
    EXPECT_EQ(map.encoding_count(), 50u);

    unsigned long names = 0;
    for (const auto& row : expected_languages) {
        for (const std::string& name : words(row[1])) {
            // Every table alias must resolve the same way through the plain and the document
            // lookup, since document names without a region reduce to the bare alias.
            EXPECT_STREQ(map.map_language(name.c_str()), row[0]) << name;
            EXPECT_STREQ(map.map_document_language(name.c_str()), row[0]) << name;
            ++names;
        }
    }
    // Checks the table walk itself, so that a row with a misspelled or missing alias changes this
    // sum and not only one lookup.
    EXPECT_EQ(names, 53u);

    names = 0;
    unsigned long k = 0;
    for (const auto& row : expected_encodings) {
        // k advances once per row, not once per alias, so it indexes canonical names in table
        // order.
        EXPECT_STREQ(velnor::internal_encoding_name_array[k++], row[0]);
        for (const std::string& name : words(row[1])) {
            EXPECT_STREQ(map.map_encoding(name.c_str()), row[0]) << name;
            ++names;
        }
    }
    EXPECT_EQ(names, 50u);
    // One internal encoding per row of expected_encodings.
    EXPECT_EQ(velnor::number_internal_encodings, 22u);
}

TEST(DefaultLanguageEncodingMap, LanguagesOutsideTheTablePassThrough) {
    const char* klingon = "klingon";
    // EXPECT_EQ compares pointers here: an unknown language is handed back as the very pointer
    // passed in.
    EXPECT_EQ(shared_map().map_language(klingon), klingon);
    // "English" is not in the table, because matching is case-sensitive, so it passes through
    // unchanged like any unknown name.
    EXPECT_STREQ(shared_map().map_language("English"), "English");  // exact matching only
    // "no" belongs to the bokmal row, not to norwegian.
    EXPECT_STREQ(shared_map().map_language("no"), "bokmal");
    EXPECT_STREQ(shared_map().map_language("farsi"), "persian");
}

TEST(DefaultLanguageEncodingMap, RefusesEmptyAndMissingLanguages) {
    auto language = [](const char* n) { shared_map().map_language(n); };
    // Empty and null names are both refused with error 11. A null name appears as NULL inside the
    // quotes.
    expect_refusal<velnor::language_not_supported>("Language code \"\" is not supported.", 11,
                                                   language, "");
    expect_refusal<velnor::language_not_supported>("Language code \"NULL\" is not supported.", 11,
                                                   language, nullptr);
}

TEST(DefaultLanguageEncodingMap, RefusesUnknownEncodings) {
    auto encoding = [](const char* n) { shared_map().map_encoding(n); };
    // The list covers an inner blank, an empty name and labels with no entry. Each is refused with
    // error 12 and quoted back as given.
    for (const char* name : {"utf 8", "", "x-mac-roman", "windows-1254", "iso-2022-jp", "utf-16le"}) {
        const std::string text = std::string("Character encoding \"") + name + "\" is not supported.";
        expect_refusal<velnor::encoding_not_supported>(text.c_str(), 12, encoding, name);
    }
    try {
        // Besides the message, the failure also carries the refused name itself through
        // encoding().
        encoding("x-mac-roman");
    } catch (const velnor::encoding_not_supported& e) {
        EXPECT_STREQ(e.encoding(), "x-mac-roman");
    }
    // A missing name is refused like a missing language, not read.
    expect_refusal<velnor::encoding_not_supported>("Character encoding \"NULL\" is not supported.",
                                                   12, encoding, nullptr);
    // After the refusals the shared map still resolves a table alias, so a refusal leaves the map
    // as it was.
    EXPECT_STREQ(shared_map().map_encoding("big-five"), "big5");
}

// Standard labels of the encodings the kit reads select them, in any case;
// the tables' own entries keep their meaning.
TEST(DefaultLanguageEncodingMap, StandardLabelsSelectTheKitsEncodings) {
    // Labels match regardless of case and surrounding blanks, so " utf-8 " gives utf_8. The
    // table's own aliases are looked up first, so "gbk" stays with euc_cn and "iso-646" with
    // cp_1252.
    const struct {
        const char* label;
        const char* canonical;
    } cases[] = {
        {"windows-1251", "cp_1251"}, {"Windows-1250", "cp_1250"}, {"WINDOWS-1253", "cp_1253"},
        {"windows-1256", "cp_1256"}, {"koi8-r", "koi8_r"},         {"KOI8-R", "koi8_r"},
        {"iso-8859-2", "iso_8859_2"}, {"ISO-8859-5", "iso_8859_5"}, {"iso-8859-6", "iso_8859_6"},
        {"iso-8859-7", "iso_8859_7"}, {"iso-8859-9", "iso_8859_9"}, {"latin5", "iso_8859_9"},
        {"gb18030", "gb_18030"},     {"GB2312", "euc_cn"},          {"tis-620", "tis_620"},
        {"windows-874", "tis_620"},  {"ks_c_5601-1987", "euc_kr"},  {"EUC-KR", "euc_kr"},
        {"x-sjis", "shift_jis"},     {"csshiftjis", "shift_jis"},   {"Shift_JIS", "shift_jis"},
        {"sjis", "shift_jis"},       {"EUC-JP", "euc_jp"},          {"Big5", "big5"},
        {"UTF-8", "utf_8"},          {" utf-8 ", "utf_8"},          {"latin1", "cp_1252"},
        {"US-ASCII", "cp_1252"},     {"ISO-8859-1", "cp_1252"},     {"utf-16be", "utf_16"},
        // The tables first: these keep the built-in meanings.
        {"gbk", "euc_cn"},           {"iso-646", "cp_1252"},        {"big-five", "big5"},
        {"utf_8", "utf_8"},          {"iso_8859_9", "iso_8859_9"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(shared_map().map_encoding(c.label), c.canonical) << c.label;
}

TEST(DefaultLanguageEncodingMap, DocumentLanguagesMayCarryARegion) {
    const default_language_encoding_map& map = shared_map();
    // Only the run of leading ASCII letters is looked up. "en-US" becomes "en", giving english,
    // and "zh-TW" becomes "zh", which the table gives to simplified-chinese.
    EXPECT_STREQ(map.map_document_language("en-US"), "english");
    EXPECT_STREQ(map.map_document_language("pt_BR"), "portuguese");
    EXPECT_STREQ(map.map_document_language("zh-TW"), "simplified-chinese");
    EXPECT_STREQ(map.map_document_language("fa.x"), "persian");
    EXPECT_STREQ(map.map_document_language("en\xc3\xa9"), "english");  // letters are ASCII only

    auto document = [](const char* n) { shared_map().map_document_language(n); };
    // Each of these is refused with error 11. "1en", "-en" and the name with a leading non-ASCII
    // byte start with no letter run, and "klingon", "klingon-KL" and "xx-en" reduce to runs that
    // have no entry.
    for (const char* name : {"klingon", "klingon-KL", "1en", "", "-en", "\xc3\xa9" "en", "xx-en"}) {
        const std::string text = std::string("Language code \"") + name + "\" is not supported.";
        expect_refusal<velnor::language_not_supported>(text.c_str(), 11, document, name);
    }
    expect_refusal<velnor::language_not_supported>("Language code \"NULL\" is not supported.", 11,
                                                   document, nullptr);
}

TEST(CharStringOrder, ShorterFirstThenSignedBytes) {
    velnor::char_string_less less;
    // Length decides first, so the two-byte "zz" sorts before "aaa".
    EXPECT_TRUE(less("zz", "aaa"));
    EXPECT_FALSE(less("aaa", "zz"));
    EXPECT_TRUE(less("ab", "ac"));
    EXPECT_FALSE(less("ab", "ab"));
    // Byte 0xE9 read as signed char is -23, which is below 'e' (101).
    EXPECT_TRUE(less("\xe9", "e"));  // bytes above 0x7F count as negative
    velnor::char_string_equal equal;
    EXPECT_TRUE(equal("utf_8", "utf_8"));
    EXPECT_FALSE(equal("utf_8", "utf_80"));
}

// Exposes the name copying that configuration readers use.
class copying_map : public velnor::language_encoding_map {
public:
    using velnor::language_encoding_map::allocate_char_string;
};

// Characters up to U+00FF are copied as single bytes. Anything above is refused with
// resource_wrong_syntax, error 8, naming the resource passed as the second argument, with the text
// kept in the message as UTF-8 bytes.
TEST(LanguageEncodingMap, NameCopiesRefuseCharactersWithoutAByte) {
    copying_map map;
    const velnor::character latin[] = {velnor::character(0x63), velnor::character(0xE9)};
    const char* copy = map.allocate_char_string(velnor::text(latin, 2));
    EXPECT_STREQ(copy, "c\xe9");

    // U+0165 would become 'e' (0x65) if cut to its low byte.
    const velnor::character wide[] = {velnor::character(0x63), velnor::character(0x165)};
    try {
        map.allocate_char_string(velnor::text(wide, 2), "/opt/kit/std.language-encoding-config");
        FAIL() << "copied a character above U+00FF";
    } catch (const velnor::resource_wrong_syntax& e) {
        EXPECT_EQ(e.error_number(), 8);
        EXPECT_STREQ(e.resource_name(), "/opt/kit/std.language-encoding-config");
        EXPECT_NE(std::string(e.what()).find("c\xc5\xa5"), std::string::npos);
    }
    // An empty map refuses every encoding and passes languages through.
    EXPECT_THROW(map.map_encoding("utf_8"), velnor::encoding_not_supported);
    EXPECT_STREQ(map.map_language("english"), "english");
    EXPECT_THROW(map.map_document_language("english"), velnor::language_not_supported);
}

}  // namespace
