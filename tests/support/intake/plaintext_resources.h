#ifndef VELNOR_TESTS_SUPPORT_INTAKE_PLAINTEXT_RESOURCES_H
#define VELNOR_TESTS_SUPPORT_INTAKE_PLAINTEXT_RESOURCES_H

// Stand-ins for the plain-text generator's shared resources, and a reader
// that runs the generator loop over a document and keeps what each segment
// held in plain values.

#include "kit/intake/plaintext_generator.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velnor_test {

// A list-item lexicon: each listed word has the single analysis of the
// list-item tag; each word of `other_words` has an analysis without it.
class fake_list_item_lookup : public velnor::list_item_lookup_interface {
public:
    fake_list_item_lookup(std::set<std::u32string> list_words, std::set<std::u32string> other_words = {})
        : s_list_words(std::move(list_words)), s_other_words(std::move(other_words)) {}
    velnor::sequence<velnor::text>::iterator lookup(const velnor::text& word,
                                                    velnor::sequence<velnor::text>::iterator position,
                                                    velnor::suballocator& arena) override;
    // The words asked for, in order.
    std::vector<std::u32string>* asked = nullptr;

private:
    std::set<std::u32string> s_list_words;
    std::set<std::u32string> s_other_words;
};

// Word lists of one language.
class fake_word_lists : public velnor::paragraph_word_lists {
public:
    fake_word_lists(std::set<std::u32string> punctuation, std::set<std::u32string> title_words)
        : s_punctuation(std::move(punctuation)), s_title_words(std::move(title_words)) {}
    bool is_sentence_ending_punct(const velnor::text& t) const override;
    bool is_uncapitalized_title_word(const velnor::text& t) const override;

private:
    std::set<std::u32string> s_punctuation;
    std::set<std::u32string> s_title_words;
};

// Word lists by language; a language without an entry has none.
class fake_word_list_source : public velnor::paragraph_word_list_source {
public:
    const velnor::paragraph_word_lists* word_lists(const char* language) override;
    std::map<std::string, fake_word_lists> lists;
    // The languages asked for, in order.
    std::vector<std::string> asked;
};

// English and French with "." "!" "?" ending sentences and "of", "the"
// as uncapitalized title words; the list-item lexicon knows "*", "-" and
// U+2022, and "note" without the list-item tag.
velnor::plaintext_resources standard_resources(unsigned long max_segment_size = 131072,
                                               unsigned int paragraphs_in_segment = 3);

std::u32string characters(const velnor::text& t);
std::u32string characters(const std::string& utf8);
std::string utf8(const std::u32string& s);

// One paragraph of a segment: its text unit and its markup element.
struct paragraph_record {
    std::string element;
    unsigned long start;
    unsigned long end;
    std::string text;  // UTF-8
    // The markup's offsets and region, checked against the unit.
    unsigned long markup_start;
    unsigned long markup_end;
    unsigned long region_start;
    unsigned long region_end;
    std::string region;
    int number;
};

struct segment_record {
    std::vector<paragraph_record> paragraphs;
    std::string encoding;
    std::string format;
    unsigned long start_offset;
    std::vector<unsigned long> byte_offsets;
    // language, start, end, number
    struct setting {
        std::string language;
        unsigned long start;
        unsigned long end;
        int number;
    };
    std::vector<setting> languages;
};

// Runs the client loop (reset, language, encoding, then segments while
// more()) over the generator, which must read from `stream`.
std::vector<segment_record> run_document(velnor::generator_interface& generator,
                                         velnor::byte_array_byte_stream& stream,
                                         const std::string& document, const char* language = "english",
                                         const char* encoding = "utf-8");

// The paragraph texts of all segments, each segment's texts joined by "|"
// and segments separated by " / ", elements in brackets: "[p]a|[h1]b / [p]c".
std::string outline(const std::vector<segment_record>& segments);

}  // namespace velnor_test

#endif
