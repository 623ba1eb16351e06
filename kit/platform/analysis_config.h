#ifndef VELNOR_PLATFORM_ANALYSIS_CONFIG_H
#define VELNOR_PLATFORM_ANALYSIS_CONFIG_H

// The kit's markup configuration files are read through the HTML generator
// in strict mode, one segment at a time: every top-level element of a
// segment is a markup record, its `item` and `list` elements are nested
// records, and an item's value is the value of its first attribute, which
// must be named "key". This header holds what the readers share: the exact
// keyword test, the validated number conversions, the base of the readers
// that work through virtual operations, and the two document-analysis
// configurations built on it. The configurations are declared with the
// platform, which caches them; their code is in kit/intake
// (analysis_config.cpp and beside it), with the markup records it reads.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/rb_tree.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <cstddef>

namespace velnor {

// A configuration reads the markup records of the segments that intake's
// strict reader makes of its file (kit/intake/segment.h); its code lives
// in kit/intake beside them, and the platform only caches it.
class markup;
class segment_interface;

// Shared reading rules. Every failure is resource_wrong_syntax carrying the
// file's identification as its resource name.
namespace config_reading {

// A markup_element_list::const_iterator.
typedef sequence_const_iterator<markup> element;

// The keyword test of every reader: the text equals the keyword when both
// have the same length and each code point equals the keyword's byte. No
// case folding, no trimming, no prefixes.
bool is_keyword(const text& name, const char* keyword);

[[noreturn]] void refuse(const char* message_text, const char* identification);

// An integer setting: an optional sign and decimal digits, whose value must
// lie in [low, high]. An empty value stands for 0. Anything else ("1x",
// " 12", "1e-3", a value too large) is refused with a message naming the
// value and the file.
long long to_integer(const text& value, long long low, long long high, const char* identification);

// A decimal setting: like an integer, with at most one '.' among the digits
// (".5" and "5." are accepted). An empty value stands for 0.0.
double to_decimal(const text& value, const char* identification);

}  // namespace config_reading

// Base of the configurations read through virtual operations.
class analysis_config : public cache_element_interface {
public:
    typedef config_reading::element iterator;

    // Shorter texts first, then code point by code point.
    struct text_cmp {
        bool operator()(const text& a, const text& b) const { return a < b; }
    };
    typedef set<text, text_cmp> text_set;

    explicit analysis_config(const char* identification);
    ~analysis_config() override;

    // Reads the content of one top-level element: items go to read_item,
    // comments are skipped, a nested list or anything else is refused.
    virtual void read_list(iterator element);
    virtual void read_item(iterator item) = 0;

    bool compare(const text& name, const char* keyword) const;

    const char* identification() const { return c_identification.ptr(); }

protected:
    // A top-level keyword and the reading state it selects.
    struct keyword_state {
        const char* keyword;
        int state;
    };

    // The common top-level walk: "item" and "list" are refused, a keyword of
    // the table (tried in table order) sets `state` and has read_list read
    // the element's content, any other element is skipped.
    void read_top_level(const segment_interface& segment, const keyword_state* table,
                        std::size_t count, int& state);

    // A copy of the text in this configuration's arena.
    text copy_text(const text& t);
    // Adds a copy of the text unless the set holds it already.
    void add_text(text_set& set, const text& t);

    [[noreturn]] void refuse(const char* message_text) const;

    char_ptr c_identification;
    suballocator c_sub;
};

// Which markup elements break paragraphs or sentences or enclose a title, a
// query or a document, two sentence limits and the quote-stripping switch.
class analysis_markup_config : public analysis_config {
public:
    explicit analysis_markup_config(const char* identification);
    ~analysis_markup_config() override;

    void read_config_file(const segment_interface& segment);
    void read_item(iterator item) override;

    long sentence_ambiguity_limit() const { return c_sentence_ambiguity_limit; }
    long sentence_token_limit() const { return c_sentence_token_limit; }
    bool strip_unbalanced_quotes() const { return c_strip_unbalanced_quotes; }
    const text_set& paragraph_breaking_markup() const { return c_paragraph_breaking; }
    const text_set& sentence_breaking_markup() const { return c_sentence_breaking; }
    const text_set& title_enclosing_markup() const { return c_title_enclosing; }
    const text_set& query_enclosing_markup() const { return c_query_enclosing; }
    const text_set& document_enclosing_markup() const { return c_document_enclosing; }

private:
    int c_state;
    long c_sentence_ambiguity_limit;
    long c_sentence_token_limit;
    bool c_strip_unbalanced_quotes;
    text_set c_paragraph_breaking;
    text_set c_sentence_breaking;
    text_set c_title_enclosing;
    text_set c_query_enclosing;
    text_set c_document_enclosing;
    char_ptr c_markup_identification;
};

// One language's word and punctuation lists for sentence ends,
// abbreviations, bibliography sections and title words.
class analysis_language_config : public analysis_config {
public:
    explicit analysis_language_config(const char* identification);
    ~analysis_language_config() override;

    void read_config_file(const segment_interface& segment);
    void read_item(iterator item) override;

    const text_set& sentence_ending_punct() const { return c_sentence_ending_punct; }
    const text_set& start_bibliography_section() const { return c_start_bibliography; }
    const text_set& end_bibliography_section() const { return c_end_bibliography; }
    const text_set& non_sentence_ending_abbrev() const { return c_non_sentence_ending_abbrev; }
    const text_set& sentence_starts() const { return c_sentence_starts; }
    const text_set& sentence_endings() const { return c_sentence_endings; }
    const text_set& uncapitalized_title_words() const { return c_uncapitalized_title_words; }

private:
    int c_state;
    text_set c_sentence_ending_punct;
    text_set c_start_bibliography;
    text_set c_end_bibliography;
    text_set c_non_sentence_ending_abbrev;
    text_set c_sentence_starts;
    text_set c_sentence_endings;
    text_set c_uncapitalized_title_words;
    char_ptr c_language_identification;
};

}  // namespace velnor

#endif
