/*
 * Turns the names callers give for languages and encodings into canonical names, using two hash
 * tables keyed by C strings whose entries and copied names share the one arena c_sub. The default
 * map fills both tables from the built-in pair arrays, and the protected enter and
 * allocate_char_string let derived maps add entries. Each lookup tries an exact match first:
 * map_language lets unknown names through, map_document_language retries with the letters before a
 * region, and map_encoding falls back to a case-insensitive scan of standard labels. Refusals
 * throw language_not_supported or encoding_not_supported naming the input, or "NULL" for a null
 * one.
 */
#include "kit/platform/language_encoding_map.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/unicode_utilities.h"

#include <cstring>
#include <string>

namespace velnor {

// Serves as the tables' key equality, so two distinct pointers to the same characters find the
// same entry; neither argument may be null.
bool char_string_equal::operator()(const char* a, const char* b) const {
    return std::strcmp(a, b) == 0;
}

// Orders by length before content: "b" sorts before "aa" because 1 < 2, and "ab" before "ac" at
// the second byte. Equal results only for identical strings, which keeps it consistent with
// char_string_equal.
bool char_string_less::operator()(const char* a, const char* b) const {
    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    if (la != lb)
        return la < lb;
    for (std::size_t i = 0; i < la; ++i) {
        // Bytes at 0x80 and above become negative, so they sort before ASCII: 0xE9 compares as
        // -23, ahead of 'a' at 97.
        const signed char x = static_cast<signed char>(a[i]);
        const signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

// Every canonical language also appears as a name mapped to itself, so mapping an already
// canonical name returns it unchanged; each name appears once, which the size check in the default
// constructor relies on.
const name_pair language_array[] = {
    {"english", "english"},
    {"en", "english"},
    {"french", "french"},
    {"fr", "french"},
    {"german", "german"},
    {"de", "german"},
    {"dutch", "dutch"},
    {"nl", "dutch"},
    {"italian", "italian"},
    {"it", "italian"},
    {"portuguese", "portuguese"},
    {"pt", "portuguese"},
    {"spanish", "spanish"},
    {"es", "spanish"},
    {"finnish", "finnish"},
    {"fi", "finnish"},
    {"norwegian", "norwegian"},
    {"bokmal", "bokmal"},
    {"bokmaal", "bokmal"},
    {"no", "bokmal"},
    {"nynorsk", "nynorsk"},
    {"swedish", "swedish"},
    {"sv", "swedish"},
    {"danish", "danish"},
    {"da", "danish"},
    {"japanese", "japanese"},
    {"ja", "japanese"},
    {"simplified-chinese", "simplified-chinese"},
    {"simplified_chinese", "simplified-chinese"},
    {"zh", "simplified-chinese"},
    {"traditional-chinese", "traditional-chinese"},
    {"traditional_chinese", "traditional-chinese"},
    {"korean", "korean"},
    {"ko", "korean"},
    {"czech", "czech"},
    {"cs", "czech"},
    {"greek", "greek"},
    {"el", "greek"},
    {"hungarian", "hungarian"},
    {"hu", "hungarian"},
    {"polish", "polish"},
    {"pl", "polish"},
    {"russian", "russian"},
    {"ru", "russian"},
    {"turkish", "turkish"},
    {"tr", "turkish"},
    {"romanian", "romanian"},
    {"ro", "romanian"},
    {"arabic", "arabic"},
    {"ar", "arabic"},
    {"persian", "persian"},
    {"farsi", "persian"},
    {"fa", "persian"},
};
// Kept equal to the pair count: a static_assert checks the array length against 53, and the
// default constructor checks that the filled table has this many entries.
const unsigned long number_languages = 53;

// Hyphen and underscore spellings of each encoding, matched exactly and case-sensitively; as with
// languages, each canonical name maps to itself and each name appears once.
const name_pair encoding_array[] = {
    {"us-ascii", "cp_1252"},
    {"us_ascii", "cp_1252"},
    {"windows-1252", "cp_1252"},
    {"windows_1252", "cp_1252"},
    {"iso-8859-1", "cp_1252"},
    {"iso_8859_1", "cp_1252"},
    {"cp_1252", "cp_1252"},
    {"cp-1252", "cp_1252"},
    {"iso-646", "cp_1252"},
    {"shift_jis", "shift_jis"},
    {"shift-jis", "shift_jis"},
    {"euc_jp", "euc_jp"},
    {"euc-jp", "euc_jp"},
    {"big_five", "big5"},
    {"big-five", "big5"},
    {"big5", "big5"},
    {"big-5", "big5"},
    {"gb", "euc_cn"},
    {"gb2312", "euc_cn"},
    {"gbk", "euc_cn"},
    {"euc_cn", "euc_cn"},
    {"euc-cn", "euc_cn"},
    {"euc_kr", "euc_kr"},
    {"euc-kr", "euc_kr"},
    {"utf-8", "utf_8"},
    {"utf_8", "utf_8"},
    {"utf8", "utf_8"},
    {"utf-16", "utf_16"},
    {"utf_16", "utf_16"},
    {"utf16", "utf_16"},
    {"ucs-2", "ucs_2"},
    {"ucs_2", "ucs_2"},
    {"ucs2", "ucs_2"},
    {"iso-10646-ucs-2", "ucs_2"},
    {"ucs-4", "ucs_4"},
    {"ucs_4", "ucs_4"},
    {"ucs4", "ucs_4"},
    {"iso-10646-ucs-4", "ucs_4"},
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
const unsigned long number_encodings = 50;

// Every canonical name that encoding_array and standard_encoding_labels map to appears in this
// list.
const char* const internal_encoding_name_array[] = {
    "cp_1252",    "shift_jis",  "euc_jp",     "big5",       "euc_cn",  "euc_kr",
    "utf_8",      "utf_16",     "ucs_2",      "ucs_4",      "iso_8859_2", "iso_8859_5",
    "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250",    "cp_1251", "cp_1253",
    "cp_1256",    "koi8_r",     "gb_18030",   "tis_620",
};
const unsigned long number_internal_encodings = 22;

// Labels that documents and hosts give to the encodings the kit reads, as
// the IANA registry and the WHATWG encoding standard list them, lower-case.
// They are matched without regard to case after the tables above; where the
// web reads a label as a superset the kit lacks (iso-8859-9 as windows-1254),
// the label keeps its registered meaning.
const name_pair standard_encoding_labels[] = {
    {"unicode-1-1-utf-8", "utf_8"}, {"unicode11utf8", "utf_8"}, {"unicode20utf8", "utf_8"},
    {"utf-8", "utf_8"}, {"utf8", "utf_8"}, {"x-unicode20utf8", "utf_8"}, {"csutf8", "utf_8"},
    {"utf-16", "utf_16"}, {"utf-16be", "utf_16"}, {"unicodefffe", "utf_16"}, {"csutf16", "utf_16"},
    {"csutf16be", "utf_16"},
    {"utf-32", "ucs_4"}, {"utf-32be", "ucs_4"}, {"csutf32", "ucs_4"}, {"csutf32be", "ucs_4"},
    {"csucs4", "ucs_4"}, {"iso-10646-ucs-4", "ucs_4"},
    {"iso-10646-ucs-2", "ucs_2"},
    {"ansi_x3.4-1968", "cp_1252"}, {"ansi_x3.4-1986", "cp_1252"}, {"ascii", "cp_1252"},
    {"us-ascii", "cp_1252"}, {"us", "cp_1252"}, {"csascii", "cp_1252"}, {"iso646-us", "cp_1252"},
    {"iso-ir-6", "cp_1252"}, {"ibm367", "cp_1252"}, {"cp367", "cp_1252"}, {"cp1252", "cp_1252"},
    {"cp819", "cp_1252"}, {"ibm819", "cp_1252"}, {"csisolatin1", "cp_1252"}, {"iso-8859-1", "cp_1252"},
    {"iso-ir-100", "cp_1252"}, {"iso8859-1", "cp_1252"}, {"iso88591", "cp_1252"}, {"iso_8859-1", "cp_1252"},
    {"iso_8859-1:1987", "cp_1252"}, {"l1", "cp_1252"}, {"latin1", "cp_1252"}, {"windows-1252", "cp_1252"},
    {"x-cp1252", "cp_1252"}, {"cswindows1252", "cp_1252"},
    {"csisolatin2", "iso_8859_2"}, {"iso-8859-2", "iso_8859_2"}, {"iso-ir-101", "iso_8859_2"},
    {"iso8859-2", "iso_8859_2"}, {"iso88592", "iso_8859_2"}, {"iso_8859-2", "iso_8859_2"},
    {"iso_8859-2:1987", "iso_8859_2"}, {"l2", "iso_8859_2"}, {"latin2", "iso_8859_2"},
    {"csisolatincyrillic", "iso_8859_5"}, {"cyrillic", "iso_8859_5"}, {"iso-8859-5", "iso_8859_5"},
    {"iso-ir-144", "iso_8859_5"}, {"iso8859-5", "iso_8859_5"}, {"iso88595", "iso_8859_5"},
    {"iso_8859-5", "iso_8859_5"}, {"iso_8859-5:1988", "iso_8859_5"},
    {"arabic", "iso_8859_6"}, {"asmo-708", "iso_8859_6"}, {"csiso88596e", "iso_8859_6"},
    {"csiso88596i", "iso_8859_6"}, {"csisolatinarabic", "iso_8859_6"}, {"ecma-114", "iso_8859_6"},
    {"iso-8859-6", "iso_8859_6"}, {"iso-8859-6-e", "iso_8859_6"}, {"iso-8859-6-i", "iso_8859_6"},
    {"iso-ir-127", "iso_8859_6"}, {"iso8859-6", "iso_8859_6"}, {"iso88596", "iso_8859_6"},
    {"iso_8859-6", "iso_8859_6"}, {"iso_8859-6:1987", "iso_8859_6"},
    {"csisolatingreek", "iso_8859_7"}, {"ecma-118", "iso_8859_7"}, {"elot_928", "iso_8859_7"},
    {"greek", "iso_8859_7"}, {"greek8", "iso_8859_7"}, {"iso-8859-7", "iso_8859_7"},
    {"iso-ir-126", "iso_8859_7"}, {"iso8859-7", "iso_8859_7"}, {"iso88597", "iso_8859_7"},
    {"iso_8859-7", "iso_8859_7"}, {"iso_8859-7:1987", "iso_8859_7"}, {"sun_eu_greek", "iso_8859_7"},
    {"csisolatin5", "iso_8859_9"}, {"iso-8859-9", "iso_8859_9"}, {"iso-ir-148", "iso_8859_9"},
    {"iso8859-9", "iso_8859_9"}, {"iso88599", "iso_8859_9"}, {"iso_8859-9", "iso_8859_9"},
    {"iso_8859-9:1989", "iso_8859_9"}, {"l5", "iso_8859_9"}, {"latin5", "iso_8859_9"},
    {"cp1250", "cp_1250"}, {"windows-1250", "cp_1250"}, {"x-cp1250", "cp_1250"}, {"cswindows1250", "cp_1250"},
    {"cp1251", "cp_1251"}, {"windows-1251", "cp_1251"}, {"x-cp1251", "cp_1251"}, {"cswindows1251", "cp_1251"},
    {"cp1253", "cp_1253"}, {"windows-1253", "cp_1253"}, {"x-cp1253", "cp_1253"}, {"cswindows1253", "cp_1253"},
    {"cp1256", "cp_1256"}, {"windows-1256", "cp_1256"}, {"x-cp1256", "cp_1256"}, {"cswindows1256", "cp_1256"},
    {"cskoi8r", "koi8_r"}, {"koi", "koi8_r"}, {"koi8", "koi8_r"}, {"koi8-r", "koi8_r"}, {"koi8_r", "koi8_r"},
    {"dos-874", "tis_620"}, {"iso-8859-11", "tis_620"}, {"iso8859-11", "tis_620"}, {"iso885911", "tis_620"},
    {"tis-620", "tis_620"}, {"windows-874", "tis_620"}, {"cstis620", "tis_620"},
    {"gb18030", "gb_18030"}, {"csgb18030", "gb_18030"},
    {"chinese", "euc_cn"}, {"csgb2312", "euc_cn"}, {"csiso58gb231280", "euc_cn"}, {"gb2312", "euc_cn"},
    {"gb_2312", "euc_cn"}, {"gb_2312-80", "euc_cn"}, {"gbk", "euc_cn"}, {"iso-ir-58", "euc_cn"},
    {"x-gbk", "euc_cn"}, {"csgbk", "euc_cn"}, {"cp936", "euc_cn"}, {"ms936", "euc_cn"},
    {"windows-936", "euc_cn"}, {"euc-cn", "euc_cn"},
    {"big5", "big5"}, {"big5-hkscs", "big5"}, {"cn-big5", "big5"}, {"csbig5", "big5"}, {"x-x-big5", "big5"},
    {"cseucpkdfmtjapanese", "euc_jp"}, {"euc-jp", "euc_jp"}, {"x-euc-jp", "euc_jp"},
    {"csshiftjis", "shift_jis"}, {"ms932", "shift_jis"}, {"ms_kanji", "shift_jis"}, {"shift-jis", "shift_jis"},
    {"shift_jis", "shift_jis"}, {"sjis", "shift_jis"}, {"windows-31j", "shift_jis"}, {"x-sjis", "shift_jis"},
    {"cswindows31j", "shift_jis"},
    {"cseuckr", "euc_kr"}, {"csksc56011987", "euc_kr"}, {"euc-kr", "euc_kr"}, {"iso-ir-149", "euc_kr"},
    {"korean", "euc_kr"}, {"ks_c_5601-1987", "euc_kr"}, {"ks_c_5601-1989", "euc_kr"}, {"ksc5601", "euc_kr"},
    {"ksc_5601", "euc_kr"}, {"windows-949", "euc_kr"},
};

// Trims ASCII white space, lower-cases only A to Z, then scans the label table in order and
// returns the first match's canonical, a string literal that outlives any caller. Example: "
// Latin1\r\n" trims to "Latin1", lowers to "latin1" and returns "cp_1252"; an empty or all-space
// name becomes the empty label, matches nothing and gives null. Bytes above 0x7F are left as they
// are.
const char* standard_encoding_label(const char* name) {
    // Lower-case, without the ASCII white space around it.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    const char* end = name + std::strlen(name);
    // The two loops stop when the ends meet, so a name of only white space leaves name == end
    // instead of crossing.
    while (name < end && space(*name))
        ++name;
    while (end > name && space(end[-1]))
        --end;
    std::string label(name, end);
    for (char& c : label)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const name_pair& p : standard_encoding_labels)
        if (label == p.name)
            return p.canonical;
    return nullptr;
}

// Adding or removing a pair without updating these literals and the matching count constants fails
// the build.
static_assert(sizeof(language_array) / sizeof(language_array[0]) == 53, "language pairs");
static_assert(sizeof(encoding_array) / sizeof(encoding_array[0]) == 50, "encoding pairs");
static_assert(sizeof(internal_encoding_name_array) / sizeof(internal_encoding_name_array[0]) == 22,
              "canonical encodings");

// Both tables allocate from c_sub, so their entries and any names copied by allocate_char_string
// live exactly as long as the map.
language_encoding_map::language_encoding_map()
    : c_sub(1024, 2.0f), c_language_map(c_sub), c_encoding_map(c_sub) {}

// Both tables are emptied first; c_sub, declared before them, is destroyed after them because
// members go in reverse order.
language_encoding_map::~language_encoding_map() {
    c_language_map.clear();
    c_encoding_map.clear();
}

// operator[] inserts or overwrites, so a repeated name keeps the last canonical; only the pointers
// are stored, so both strings must outlive the table, as the static arrays and arena copies do.
void language_encoding_map::enter(name_table& table, const char* name, const char* canonical) {
    table[name] = canonical;
}

// A null name is reported as "NULL" in both the message and the exception, so the throw never
// reads through the null pointer.
void language_encoding_map::refuse_language(const char* name) {
    message m(4096);
    m << "Language code \"" << (name ? name : "NULL") << "\" is not supported.";
    throw language_not_supported(m, name ? name : "NULL");
}

void language_encoding_map::refuse_encoding(const char* name) {
    message m(4096);
    m << "Character encoding \"" << (name ? name : "NULL") << "\" is not supported.";
    throw encoding_not_supported(m, name ? name : "NULL");
}

// Example: "en" gives "english", while "xx", not in the table, returns the caller's own pointer,
// valid only as long as the caller's string.
const char* language_encoding_map::map_language(const char* name) const {
    if (name == nullptr || *name == '\0')
        refuse_language(name);
    name_table::const_iterator i = c_language_map.find(name);
    return i == c_language_map.end() ? name : (*i).second;
}

// Exact match first, then the leading ASCII letters when something follows them. Example: "en-US"
// misses, n stops at 2 on '-', and "en" gives "english". "xx" has no region, so no retry is made
// and it is refused; "EN-us" is refused because lookups are case-sensitive and the default keys
// are lower-case. The result is always a table canonical, never the temporary prefix.
const char* language_encoding_map::map_document_language(const char* name) const {
    if (name == nullptr)
        refuse_language(name);
    name_table::const_iterator i = c_language_map.find(name);
    if (i != c_language_map.end())
        return (*i).second;
    // The letters before a region such as "-US".
    std::size_t n = 0;
    while (name[n] != '\0') {
        const unsigned char b = static_cast<unsigned char>(name[n]);
        // Bytes above 0x7F stop the scan before is_alphabetic is asked, so only ASCII letters
        // count.
        if (b >= 0x80 || !unicode_utilities::is_alphabetic(b))
            break;
        ++n;
    }
    // n > 0 rules out names starting with a non-letter such as "-US"; name[n] != '\0' skips a
    // retry that would only repeat the exact lookup.
    if (n > 0 && name[n] != '\0') {
        const std::string prefix(name, n);
        i = c_language_map.find(prefix.c_str());
        if (i != c_language_map.end())
            return (*i).second;
    }
    refuse_language(name);
}

// Example: "utf-8" is found in the table as "utf_8"; "UTF-8" misses the case-sensitive table and
// is found by standard_encoding_label; "utf-7" matches neither and is refused. Unlike
// map_language, unknown names never pass through.
const char* language_encoding_map::map_encoding(const char* name) const {
    if (name == nullptr)
        refuse_encoding(name);
    name_table::const_iterator i = c_encoding_map.find(name);
    if (i != c_encoding_map.end())
        return (*i).second;
    const char* standard = standard_encoding_label(name);
    if (!standard)
        refuse_encoding(name);
    return standard;
}

// Every character is checked before anything is allocated, so a refused name leaves the arena
// untouched. Each accepted code becomes the byte of equal value: "é", U+00E9, becomes 0xE9, while
// "ł", U+0142, is refused. The copy takes n + 1 bytes for the terminator and is owned by c_sub.
const char* language_encoding_map::allocate_char_string(const text& name,
                                                        const char* identification) {
    const unsigned long n = name.length();
    for (unsigned long k = 0; k < n; ++k) {
        if (name.characters()[k].code() > 0xFF) {
            message m(4096);
            m << "Reading language-encoding-config, the name \"" << name
              << "\" has a character outside ISO 8859-1";
            throw resource_wrong_syntax(m, identification ? identification : "");
        }
    }
    char* copy = static_cast<char*>(c_sub.allocate(n + 1));
    for (unsigned long k = 0; k < n; ++k)
        copy[k] = static_cast<char>(name.characters()[k].code());
    copy[n] = '\0';
    return copy;
}

// Fills the tables in array order, then checks their sizes against the declared counts; since
// enter overwrites, a duplicated name would shrink a table and fail this check even though the
// static_asserts pass.
default_language_encoding_map::default_language_encoding_map() {
    for (unsigned long k = 0; k < sizeof(language_array) / sizeof(language_array[0]); ++k)
        enter(c_language_map, language_array[k].name, language_array[k].canonical);
    for (unsigned long k = 0; k < sizeof(encoding_array) / sizeof(encoding_array[0]); ++k)
        enter(c_encoding_map, encoding_array[k].name, encoding_array[k].canonical);
    VELNOR_CHECK(c_language_map.size() == number_languages, "language-encoding-map");
    VELNOR_CHECK(c_encoding_map.size() == number_encodings, "language-encoding-map");
}

}  // namespace velnor
