#ifndef VELNOR_ANALYSIS_STEM_WORD_H
#define VELNOR_ANALYSIS_STEM_WORD_H

// The one-word stemmer: the stems of a single word, outside any segment.
// A long-lived resource holds a language's stem lexicon (from the
// platform's pool, for the resource's whole life); each request looks up
// the case variants that the caller's knowledge of the word's case calls
// for, and answers the stems found, sorted and without repeats, or the word
// itself when none is found. Compound stems ("dog#house") are cut at every
// '#' (empty parts kept) or joined with a delimiter. For Korean, a result
// carrying the compound mark first makes the shortest marked result the
// only stem, without its mark.
//
// A resource's lexicon serves one request at a time: calls on one resource
// must not overlap. Nothing here takes a lock.

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

namespace velnor {

class lexicon;
class platform_implementation;
class resource_configuration_interface;
class spec_lookup;

// What the caller knows of the word's letter case. Any other value counts
// as inputcase; the fixed underlying type makes such values well defined.
enum input_case : int { alluppercase = 0, initcap = 1, alllowercase = 2, inputcase = 3, allcase = 4 };

class word_stemmer_resource_implementation : public word_stemmer_resource_interface {
public:
    // The lexicon is the configuration's tagged stemmer when `tagged`, else
    // its stemmer. A null language or directory is "".
    word_stemmer_resource_implementation(platform_interface& platform,
                                         const resource_configuration_interface& configuration,
                                         const char* language, const char* directory, bool split_compounds,
                                         character delimiter, bool tagged);
    // Gives the lexicon back.
    ~word_stemmer_resource_implementation() override;

    word_stemmer_resource_implementation(const word_stemmer_resource_implementation&) = delete;
    word_stemmer_resource_implementation& operator=(const word_stemmer_resource_implementation&) = delete;

    spec_lookup& lookup_tree() const;
    const char* language() const { return s_language.ptr(); }
    const char* directory() const { return s_directory.ptr(); }
    character delimiter() const { return s_delimiter; }
    // True when compounds are joined rather than split.
    bool join() const { return s_join; }
    bool korean() const { return s_korean; }

private:
    platform_implementation& s_platform;
    char_ptr s_language;
    char_ptr s_directory;
    lexicon& s_lexicon;
    character s_delimiter;
    bool s_join;
    bool s_korean;
};

word_stemmer_resource_interface* make_word_stemmer_resource(platform_interface& platform,
                                                            const resource_configuration_interface& configuration,
                                                            const char* language, const char* directory,
                                                            bool split_compounds, character delimiter, bool tagged);
void delete_word_stemmer_resource(word_stemmer_resource_interface* resource);

// Owns one resource, always over the untagged stemmer lexicon.
class word_stemmer_resource {
public:
    word_stemmer_resource(platform_interface& platform, const resource_configuration_interface& configuration,
                          const char* language, bool split_compounds, character delimiter, const char* directory);
    ~word_stemmer_resource();

    word_stemmer_resource() = delete;
    word_stemmer_resource(const word_stemmer_resource&) = delete;
    word_stemmer_resource& operator=(const word_stemmer_resource&) = delete;

    word_stemmer_resource_interface* get_implementation() const { return s_resources; }

private:
    word_stemmer_resource_interface* s_resources;
};

// The stems of one word, computed when it is made, held in its own arena,
// which starts in a buffer inside the object: a typical request allocates
// only the object and its list's head.
class stem_word_implementation : public stem_word_interface {
public:
    stem_word_implementation(const text& word, input_case word_case, word_stemmer_resource& resource);
    ~stem_word_implementation() override;

    stem_word_implementation(const stem_word_implementation&) = delete;
    stem_word_implementation& operator=(const stem_word_implementation&) = delete;

    sequence<text>::const_iterator first_stem() const override { return s_results.begin(); }
    sequence<text>::const_iterator end_stem() const override { return s_results.end(); }
    unsigned int count() const override { return s_count; }
    bool found() const override { return s_found; }

private:
    alignas(16) char s_buffer[512];
    suballocator s_arena;
    sequence<text> s_results;
    bool s_found;
    unsigned int s_count;
};

stem_word_interface* make_stem_word(const text& word, input_case word_case, word_stemmer_resource& resource);
void delete_stem_word(stem_word_interface* stems);

// Puts the word's stems in front of the results' first element, every new
// text from the arena; true when the lexicon knew the word in one of its
// case variants. The variants of alluppercase, initcap and alllowercase read
// the word's first character: an empty word fails the text's range check.
bool get_stems(const text& word, input_case word_case, word_stemmer_resource& resource, suballocator& arena,
               sequence<text>& results);

// Case forms of a word, new texts of its length in the arena (simple case
// mappings).
text make_lowercase_word(suballocator& arena, const text& word);
// Lower-case characters to upper case, the others unchanged.
text make_uppercase_word(suballocator& arena, const text& word);
text make_init_lowercase_word(suballocator& arena, const text& word);
text make_init_uppercase_word(suballocator& arena, const text& word);
// True when no character is lower case (also for the empty word).
bool is_all_capitalized(const text& word);

}  // namespace velnor

#endif
