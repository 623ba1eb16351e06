/*
 * Maps the raw text of an entity to its normal form. The language's installation is checked once
 * through its -pq-nr.config file, and its category table is read on first use. The category's
 * first grouper then names a stemmer lexicon whose first answer becomes the result. For the DATE
 * category, that answer or the raw text is rewritten as year-month-day. Everything from normalize
 * down runs under m_lock; first_grouper and read_language also take the reader's table locks for
 * their lookups.
 */
#include "entities/engine/pq_normalizer_impl.h"

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/resources/engine_config_reading.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>
#include <vector>

namespace {

// Compared with the category to decide whether normalizeDate runs.
const CvPQString date_category("DATE");

// Encodes code point by code point, up to four bytes each, so the date splitter can scan
// separators as single bytes.
std::string utf8_of(const CvPQString& s) {
    std::string out;
    char buffer[4];
    for (unsigned long i = 0; i < s.length(); ++i)
        out.append(buffer, static_cast<std::size_t>(CvPQString::utf8_encode(s.codePoints()[i], buffer)));
    return out;
}

CvPQString engine_string(const std::string& ascii) { return CvPQString(ascii); }

// Reads the fields of the tagged date form; false when a field start is
// not a known tag or a field does not fit.
bool read_tagged_date(const CvPQString& out, CvPQString& result) {
    // Each field is '<', a tag letter, '>', the value, then four more code points that are skipped
    // unread. A day or month field is therefore 9 long, a year 11 and an S field 7 plus its value;
    // "<D>05</D><M>12</M><Y>2011</Y>" is 29.
    const unsigned int* c = out.codePoints();
    const unsigned long n = out.length();
    std::vector<unsigned int> day, month, year, extra;
    unsigned long p = 0;
    while (p < n) {
        // Every field must start with '<', a tag and '>' at exactly this position.
        if (p + 3 > n || c[p] != '<' || c[p + 2] != '>')
            return false;
        const unsigned int tag = c[p + 1];
        unsigned long value_length;
        unsigned long field_length;
        std::vector<unsigned int>* target;
        switch (tag) {
        case 'D': target = &day; value_length = 2; field_length = 9; break;
        case 'M': target = &month; value_length = 2; field_length = 9; break;
        case 'Y': target = &year; value_length = 4; field_length = 11; break;
        case 'S': {
            unsigned long end = p + 3;
            // An S value runs up to the next '<'. Without one the field cannot close, so the text
            // is refused.
            while (end < n && c[end] != '<')
                ++end;
            if (end == n)
                return false;
            target = &extra;
            value_length = end - (p + 3);
            field_length = 7 + value_length;
            break;
        }
        default: return false;
        }
        // A field that runs past the end of the text is refused rather than read out of range.
        if (field_length > n - p)
            return false;
        // A tag that appears twice keeps only its last value.
        target->assign(c + p + 3, c + p + 3 + value_length);
        p += field_length;
    }
    std::vector<unsigned int> r;
    // The year and its '-' are written only when present, so a day and month alone give "12-05".
    // The S value follows the day with no separator.
    if (!year.empty()) {
        r.insert(r.end(), year.begin(), year.end());
        r.push_back('-');
    }
    r.insert(r.end(), month.begin(), month.end());
    r.push_back('-');
    r.insert(r.end(), day.begin(), day.end());
    r.insert(r.end(), extra.begin(), extra.end());
    result = CvPQString(r.data(), r.size());
    return true;
}

}  // namespace

// A null directory becomes an empty string for path building, while the lexicon front receives the
// pointer as given.
PQ_Normalizer_Impl::PQ_Normalizer_Impl(const char* directory)
    : m_directory(directory ? directory : ""), m_fst(directory), m_lock(true) {}

PQ_Normalizer_Impl::~PQ_Normalizer_Impl() {}

// Only successes are remembered, so a missing language is checked with stat again on every call. A
// null language is treated as the empty name.
void PQ_Normalizer_Impl::check_installed(const char* language) {
    const std::string name = language ? language : "";
    if (m_installed.count(name))
        return;
    const CvPQCString path = engine_config::directory_with_separator(m_directory) + CvPQCString(name) +
                             CvPQCString("-pq-nr.config");
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        engine_config::raise("Support for " + name + " is not currently installed.", PQ_FAILURE_ERROR);
    m_installed.insert(name);
}

void PQ_Normalizer_Impl::checkConfigFile(const char* language) {
    velnor::lock_acquisition held(m_lock);
    check_installed(language);
}

// The table lock is held only to test emptiness. The file itself is read outside that lock, and
// both callers hold m_lock around this step.
void PQ_Normalizer_Impl::read_language(const char* language) {
    const CvPQCString name(language);
    ConfigFileReader::category_table& table = m_reader.categories(name);
    bool empty;
    {
        velnor::lock_acquisition held(table.mutex());
        empty = table.map().empty();
    }
    if (empty)
        m_reader.readNormalizerConfigFile(m_directory, name);
}

void PQ_Normalizer_Impl::checkNormalizerConfigFileaLanguage(const char* language) {
    velnor::lock_acquisition held(m_lock);
    read_language(language);
}

// A two-step lookup: the language's category table is found under the language map's lock, which
// is released before that table's own lock is taken.
bool PQ_Normalizer_Impl::first_grouper(const char* language, const CvPQString& category, std::string& grouper) {
    ConfigFileReader::language_table& languages = m_reader.languages();
    ConfigFileReader::category_table* table = nullptr;
    {
        velnor::lock_acquisition held(languages.mutex());
        auto found = languages.map().find(CvPQCString(language));
        if (found == languages.map().end())
            return false;
        table = found->second.get();
    }
    velnor::lock_acquisition held(table->mutex());
    auto found = table->map().find(category);
    if (found == table->map().end() || found->second.grouper_ids.empty())
        return false;
    grouper = found->second.grouper_ids.front().ptr();
    return true;
}

// The steps must come in this order: check installation, make sure the table is read, then look up
// the grouper. For english with grouper person, the lexicon is "english-pq-person-nr.stemmer".
// Only the first lookup result is used.
void PQ_Normalizer_Impl::normalize(const CvPQString& text, const CvPQString& category, const char* language,
                                   CvPQString& out) {
    velnor::lock_acquisition held(m_lock);
    check_installed(language);
    read_language(language);
    std::string grouper;
    if (first_grouper(language, category, grouper)) {
        const std::string lexicon = std::string(language) + "-pq-" + grouper + "-nr.stemmer";
        CvPQStringList results;
        m_fst.lookup(text, lexicon.c_str(), language, results);
        if (results.head())
            out = *results.head();
        if (category == date_category)
            normalizeDate(language, out, text);
    }
    // out is only overwritten when something applies, so text is the fallback; a non-empty out
    // passed in is kept as it is.
    if (out.length() == 0)
        out = text;
}

// Lengths 18, 29 and 38 to 40 are the sizes of the tagged form without a year, with day, month and
// year, and with an added S field of 2 to 4 characters. A tagged answer that does not parse is
// kept unchanged.
void PQ_Normalizer_Impl::normalizeDate(const char*, CvPQString& out, const CvPQString& text) {
    const unsigned long n = out.length();
    if (n == 18 || n == 29 || (n >= 38 && n <= 40)) {
        CvPQString result;
        if (read_tagged_date(out, result))
            out = result;
        return;
    }
    // Any other lexicon answer is dropped, and the raw text is split on '/', '\\' and '-'.
    out = text;
    const std::string bytes = utf8_of(text);
    std::vector<std::string> pieces(1);
    for (char b : bytes) {
        if (b == '/' || b == '\\' || b == '-')
            pieces.emplace_back();
        else
            pieces.back() += b;
    }
    // Exactly three pieces are needed, so "12/25" or "1-2-3-4" stay as the raw text.
    if (pieces.size() != 3)
        return;
    int numbers[3];
    for (int i = 0; i < 3; ++i)
        numbers[i] = pieces[i].size() > 4 ? 0 : std::atoi(pieces[i].c_str());
    // The first number above 31 is taken as the year. 12/25/2011 puts it at index 2 and gives
    // "2011-12-25"; 2011-12-25 puts it at index 0 and stays in that order. 25/12/2011 becomes
    // "2011-25-12", because the other two numbers keep their order. With no such number, or one
    // only in the middle, the text is kept.
    int first_large = -1;
    for (int i = 0; i < 3 && first_large < 0; ++i)
        if (numbers[i] > 31)
            first_large = i;
    char formatted[64];
    if (first_large == 0)
        std::snprintf(formatted, sizeof formatted, "%d-%.02d-%.02d", numbers[0], numbers[1], numbers[2]);
    else if (first_large == 2)
        std::snprintf(formatted, sizeof formatted, "%d-%.02d-%.02d", numbers[2], numbers[0], numbers[1]);
    else
        return;
    out = engine_string(formatted);
}

// Takes the lock through normalize, and passes on any installation error from it.
void PQ_Normalizer_Impl::testNormalizer(const char* category, const char* text, const char* language) {
    std::cout << "Internal Normalizer Response:" << std::endl;
    CvPQString out;
    normalize(CvPQString(text), CvPQString(category), language, out);
    std::cout << "Normalized String:" << std::endl << out << std::endl;
}
