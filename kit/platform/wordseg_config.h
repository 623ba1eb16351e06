#ifndef VELNOR_PLATFORM_WORDSEG_CONFIG_H
#define VELNOR_PLATFORM_WORDSEG_CONFIG_H

// Per-language settings read from one file for every language: the
// word-segmentation file ("wordseg-config") with its prefix and suffix
// morphemes and two switches, and the file for languages without lexicons
// ("unsupported-config") with white-space, punctuation and n-gram
// tokenization and filter words. Language names are the bytes of each
// list's "key" value, compared byte for byte with the caller's name.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/converter.h"
#include "kit/platform/analysis_config.h"

namespace velnor {

class wordseg_config : public analysis_config {
public:
    typedef hash_multimap<char_ptr, text, hash<char_ptr>> morpheme_map;

    explicit wordseg_config(const char* identification);
    ~wordseg_config() override;

    bool is_prefix_morpheme(const char* language, const text& morpheme) const;
    bool is_suffix_morpheme(const char* language, const text& morpheme) const;
    bool segment_whitespace() const { return c_segment_whitespace; }
    bool segment_hiragana_on_newline() const { return c_segment_hiragana_on_newline; }

    void read_config_file(const segment_interface& segment);
    // Items outside a language's list are ignored; lists are read per
    // language; comments are skipped.
    void read_list(iterator element) override;
    void read_item(iterator item) override;
    void read_list(iterator list, const text& language);
    void read_item(iterator item, const text& language);
    void set_segment_whitespace_value(iterator element);
    void set_segment_hiragana_on_newline_value(iterator element);

private:
    void set_switch(iterator element, bool& value);

    int c_state;
    morpheme_map c_prefix_morphemes;
    morpheme_map c_suffix_morphemes;
    unicode_to_x_converter c_converter;
    char_ptr c_wordseg_identification;
    bool c_segment_whitespace;
    bool c_segment_hiragana_on_newline;
};

class unsupported_config : public analysis_config {
public:
    typedef hash_multimap<char_ptr, text, hash<char_ptr>> word_map;
    typedef hash_map<char_ptr, bool, hash<char_ptr>> switch_map;
    typedef hash_map<char_ptr, unsigned int, hash<char_ptr>> order_map;

    explicit unsupported_config(const char* identification);
    ~unsupported_config() override;

    // The language's own setting, else that of "other", else false or 0.
    bool perform_whitespace_tokenization(const char* language) const;
    bool perform_punctuation_tokenization(const char* language) const;
    unsigned int perform_ngram_tokenization(const char* language) const;
    // The language's own filter words only: no fall-back to "other".
    bool is_filter_word(const char* language, const text& word) const;

    void read_config_file(const segment_interface& segment);
    void read_list(iterator element) override;
    void read_item(iterator item) override;
    void read_list(iterator list, const text& language);
    void read_item(iterator item, const text& language);

private:
    int c_state;
    word_map c_filter_words;
    switch_map c_whitespace;
    switch_map c_punctuation;
    order_map c_ngram_orders;
    unicode_to_x_converter c_converter;
    char_ptr c_unsupported_identification;
};

}  // namespace velnor

#endif
