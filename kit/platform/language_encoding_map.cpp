#include "kit/platform/language_encoding_map.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/unicode_utilities.h"

#include <cstring>
#include <string>

namespace velnor {

bool char_string_equal::operator()(const char* a, const char* b) const {
    return std::strcmp(a, b) == 0;
}

bool char_string_less::operator()(const char* a, const char* b) const {
    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    if (la != lb)
        return la < lb;
    for (std::size_t i = 0; i < la; ++i) {
        const signed char x = static_cast<signed char>(a[i]);
        const signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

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
const unsigned long number_languages = 53;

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

const char* const internal_encoding_name_array[] = {
    "cp_1252",    "shift_jis",  "euc_jp",     "big5",       "euc_cn",  "euc_kr",
    "utf_8",      "utf_16",     "ucs_2",      "ucs_4",      "iso_8859_2", "iso_8859_5",
    "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250",    "cp_1251", "cp_1253",
    "cp_1256",    "koi8_r",     "gb_18030",   "tis_620",
};
const unsigned long number_internal_encodings = 22;

static_assert(sizeof(language_array) / sizeof(language_array[0]) == 53, "language pairs");
static_assert(sizeof(encoding_array) / sizeof(encoding_array[0]) == 50, "encoding pairs");
static_assert(sizeof(internal_encoding_name_array) / sizeof(internal_encoding_name_array[0]) == 22,
              "canonical encodings");

language_encoding_map::language_encoding_map()
    : c_sub(1024, 2.0f), c_language_map(c_sub), c_encoding_map(c_sub) {}

language_encoding_map::~language_encoding_map() {
    c_language_map.clear();
    c_encoding_map.clear();
}

void language_encoding_map::enter(name_table& table, const char* name, const char* canonical) {
    table[name] = canonical;
}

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

const char* language_encoding_map::map_language(const char* name) const {
    if (name == nullptr || *name == '\0')
        refuse_language(name);
    name_table::const_iterator i = c_language_map.find(name);
    return i == c_language_map.end() ? name : (*i).second;
}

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
        if (b >= 0x80 || !unicode_utilities::is_alphabetic(b))
            break;
        ++n;
    }
    if (n > 0 && name[n] != '\0') {
        const std::string prefix(name, n);
        i = c_language_map.find(prefix.c_str());
        if (i != c_language_map.end())
            return (*i).second;
    }
    refuse_language(name);
}

const char* language_encoding_map::map_encoding(const char* name) const {
    if (name == nullptr)
        refuse_encoding(name);
    name_table::const_iterator i = c_encoding_map.find(name);
    if (i == c_encoding_map.end())
        refuse_encoding(name);
    return (*i).second;
}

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

default_language_encoding_map::default_language_encoding_map() {
    for (unsigned long k = 0; k < sizeof(language_array) / sizeof(language_array[0]); ++k)
        enter(c_language_map, language_array[k].name, language_array[k].canonical);
    for (unsigned long k = 0; k < sizeof(encoding_array) / sizeof(encoding_array[0]); ++k)
        enter(c_encoding_map, encoding_array[k].name, encoding_array[k].canonical);
    VELNOR_CHECK(c_language_map.size() == number_languages, "language-encoding-map");
    VELNOR_CHECK(c_encoding_map.size() == number_encodings, "language-encoding-map");
}

}  // namespace velnor
