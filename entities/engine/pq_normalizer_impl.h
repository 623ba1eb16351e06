#ifndef ENTITIES_ENGINE_PQ_NORMALIZER_IMPL_H
#define ENTITIES_ENGINE_PQ_NORMALIZER_IMPL_H

// The entity normaliser: the raw text of an entity made from a group is
// mapped through a small stemmer lexicon chosen by its category and
// language (language + "-pq-" + grouper + "-nr.stemmer", the grouper being
// the first one the language's "-pq-nr.config" lists for the category),
// and dates are rewritten as year-month-day. When nothing applies the text
// comes back unchanged. One normaliser serves every find call of a finder:
// each normalisation runs under its lock, since the lexicon front serves
// one thread at a time.

#include "entities/engine/types/cvpq_string.h"
#include "entities/resources/config_file_reader.h"
#include "entities/resources/cv_fst.h"
#include "kit/foundation/lock.h"

#include <set>
#include <string>

class PQ_Normalizer_Impl {
public:
    explicit PQ_Normalizer_Impl(const char* directory);
    ~PQ_Normalizer_Impl();

    PQ_Normalizer_Impl(const PQ_Normalizer_Impl&) = delete;
    PQ_Normalizer_Impl& operator=(const PQ_Normalizer_Impl&) = delete;

    // out is expected empty. A language without its "-pq-nr.config" raises
    // PQ_Error -3 "Support for <language> is not currently installed.".
    void normalize(const CvPQString& text, const CvPQString& category, const char* language, CvPQString& out);
    // The installation check of a language.
    void checkConfigFile(const char* language);
    // Reads the language's configuration when its table is empty.
    void checkNormalizerConfigFileaLanguage(const char* language);
    // A tagged answer of a date lexicon ("<D>05</D><M>12</M><Y>2011</Y>")
    // or a numeric date (12/25/2011) becomes year-month-day; anything else
    // stays as it is. The language is not used.
    static void normalizeDate(const char* language, CvPQString& out, const CvPQString& text);
    // Prints the normalised text on the standard output, for diagnosis.
    void testNormalizer(const char* category, const char* text, const char* language);

    ConfigFileReader& reader() { return m_reader; }

private:
    // The same two steps, for a caller that holds the lock.
    void check_installed(const char* language);
    void read_language(const char* language);
    // The first grouper of the category in the language's table; false when
    // there is none.
    bool first_grouper(const char* language, const CvPQString& category, std::string& grouper);

    ConfigFileReader m_reader;
    velnor::char_ptr m_directory;
    CvFST m_fst;
    std::set<std::string> m_installed;  // languages whose configuration is there
    velnor::lock m_lock;
};

#endif
