// Declared with the platform, which caches it (kit/platform/wordseg_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/wordseg_config.h"

#include "kit/foundation/failure.h"
#include "kit/intake/config_reading.h"

#include <limits>

namespace velnor {

namespace {

// The language name of a list as the bytes the converter gives.
char_ptr language_key(unicode_to_x_converter& converter, const text& language) {
    // Converts the language through the config's own converter (cp_1252 for wordseg_config, utf_8
    // for unsupported_config). A list's key and a later lookup's language therefore meet as byte
    // strings of the same form.
    conversion_to_byte_string bytes(converter, language, false, true);
    return char_ptr(reinterpret_cast<const char*>(bytes.ptr()));
}

// Membership test shared by both configs. A null language is looked up as the empty key, and every
// word stored under that key is compared in turn, so a language with k words costs k comparisons.
// Unlike entry_or_other, there is no fallback to "other".
template <class Map>
bool holds_word(const Map& words, const char* language, const text& word) {
    const char_ptr key(language ? language : "");
    typedef typename Map::const_iterator const_iterator;
    pair<const_iterator, const_iterator> range = words.equal_range(key);
    for (const_iterator i = range.first; i != range.second; ++i)
        if ((*i).second == word)
            return true;
    return false;
}

// The language's own entry, else that of "other".
template <class Map>
typename Map::const_iterator entry_or_other(const Map& map, const char* language) {
    // A null language is sought as the empty key. Returns the map's end when neither the language
    // nor "other" has an entry, and each caller turns that into its default. For example, asking
    // for "de" with only "other" and "fr" stored yields the "other" entry.
    typename Map::const_iterator i = map.find(char_ptr(language ? language : ""));
    if (i == map.end())
        i = map.find(char_ptr("other"));
    return i;
}

// The content of a language-keyed element: items directly inside go to the
// plain read_item, a "list" has its key checked and, when `wanted`, its
// items read for its language; anything else but a comment is refused.
template <class Config>
void read_language_lists(Config& config, analysis_config::iterator element, const char* identification,
                         bool wanted) {
    // Walks only the element's direct children. `identification` is used for reading list keys,
    // while the refusal names config.identification().
    for (analysis_config::iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (config.compare(name, "item")) {
            config.read_item(e);
        } else if (config.compare(name, "list")) {
            // The key is read whether or not the list is wanted, so a list with a bad key is
            // refused even under an element whose items are skipped.
            const text& language = config_reading::list_key(e, identification).value();
            if (wanted)
                config.read_list(e, language);
        } else if (!config.compare(name, "!")) {
            config_reading::refuse("Only \"item\" or \"list\" markup or comments can be nested",
                                   config.identification());
        }
    }
}

// The items of one language's list; anything else in it is passed over.
template <class Config>
void read_language_items(Config& config, analysis_config::iterator list, const text& language) {
    // Children other than items, comments included, are skipped without error here, unlike in
    // read_language_lists.
    for (analysis_config::iterator e = (*list).first_markup(); e != (*list).end_markup(); ++e)
        if (config.compare((*e).type_name(), "item"))
            config.read_item(e, language);
}

}  // namespace

// wordseg_config

wordseg_config::wordseg_config(const char* identification)
    : analysis_config(identification), c_state(0), c_prefix_morphemes(c_sub),
      c_suffix_morphemes(c_sub), c_converter("cp_1252"),
      c_wordseg_identification(identification ? identification : ""),
      c_segment_whitespace(false), c_segment_hiragana_on_newline(false) {}

// Both maps are emptied in the body while every member still exists, including the suballocator
// the constructor handed them.
wordseg_config::~wordseg_config() {
    c_prefix_morphemes.clear();
    c_suffix_morphemes.clear();
}

bool wordseg_config::is_prefix_morpheme(const char* language, const text& morpheme) const {
    return holds_word(c_prefix_morphemes, language, morpheme);
}

bool wordseg_config::is_suffix_morpheme(const char* language, const text& morpheme) const {
    return holds_word(c_suffix_morphemes, language, morpheme);
}

// Looks only at top-level markup. c_state records which morpheme map the nested reads fill; the
// two switch elements leave it as it was. Element names not matched below are passed over without
// refusal.
void wordseg_config::read_config_file(const segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item") || compare(name, "list"))
            refuse("An \"item\" or \"list\" markup must be nested");
        if (compare(name, "prefix-morphemes")) {
            // Must be set before read_list, since read_item(item, language) picks the map from
            // c_state.
            c_state = 1;
            read_list(e);
        } else if (compare(name, "suffix-morphemes")) {
            c_state = 2;
            read_list(e);
        } else if (compare(name, "segment-whitespace")) {
            set_segment_whitespace_value(e);
        } else if (compare(name, "segment-hiragana-on-newline")) {
            set_segment_hiragana_on_newline_value(e);
        }
    }
}

// With c_state still 0 (no morpheme element seen yet), lists are key-checked but their items are
// not read.
void wordseg_config::read_list(iterator element) {
    read_language_lists(*this, element, c_wordseg_identification.ptr(), c_state == 1 || c_state == 2);
}

// Items written directly in a morpheme element, outside any list, carry no language and are
// dropped.
void wordseg_config::read_item(iterator) {}

void wordseg_config::read_list(iterator list, const text& language) {
    read_language_items(*this, list, language);
}

// The item's key is validated before the state test, so a malformed item is refused even when
// nothing is stored. Example: under prefix-morphemes, an item "un" in the list for "en" is stored
// under the converted "en" key in c_prefix_morphemes.
void wordseg_config::read_item(iterator item, const text& language) {
    const text& value = config_reading::item_key(item, c_wordseg_identification.ptr()).value();
    if (c_state != 1 && c_state != 2)
        return;
    const char_ptr key = language_key(c_converter, language);
    morpheme_map& morphemes = c_state == 1 ? c_prefix_morphemes : c_suffix_morphemes;
    morphemes.insert(morpheme_map::value_type(key, copy_text(value)));
}

void wordseg_config::set_segment_whitespace_value(iterator element) {
    set_switch(element, c_segment_whitespace);
}

void wordseg_config::set_segment_hiragana_on_newline_value(iterator element) {
    set_switch(element, c_segment_hiragana_on_newline);
}

// Each child must be a comment or an item whose first attribute is key, with value true or false.
// Every item overwrites the flag, so the last one wins: true then false leaves false. An element
// with no items leaves the flag at its constructor value, false.
void wordseg_config::set_switch(iterator element, bool& value) {
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const markup& m = *e;
        if (!compare(m.type_name(), "item")) {
            if (compare(m.type_name(), "!"))
                continue;
            refuse("Only \"item\" markup or comments can be nested");
        }
        if (m.first_attribute() == m.end_attribute())
            refuse("No first attribute found within the \"item\" markup");
        const markup::attribute_value_pair& key = *m.first_attribute();
        if (!compare(key.attribute(), "key"))
            refuse("The first attribute in the markup must be \"key\"");
        if (compare(key.value(), "true"))
            value = true;
        else if (compare(key.value(), "false"))
            value = false;
        else
            refuse("The allowed values are either \"true\" or \"false\" ");
    }
}

// unsupported_config

unsupported_config::unsupported_config(const char* identification)
    : analysis_config(identification), c_state(0), c_filter_words(c_sub), c_whitespace(c_sub),
      c_punctuation(c_sub), c_ngram_orders(c_sub), c_converter("utf_8"),
      c_unsupported_identification(identification ? identification : "") {}

// All four maps are emptied in the body while the suballocator they were given still exists.
unsupported_config::~unsupported_config() {
    c_filter_words.clear();
    c_whitespace.clear();
    c_punctuation.clear();
    c_ngram_orders.clear();
}

// False when neither the language nor "other" has a setting.
bool unsupported_config::perform_whitespace_tokenization(const char* language) const {
    switch_map::const_iterator i = entry_or_other(c_whitespace, language);
    return i == c_whitespace.end() ? false : (*i).second;
}

bool unsupported_config::perform_punctuation_tokenization(const char* language) const {
    switch_map::const_iterator i = entry_or_other(c_punctuation, language);
    return i == c_punctuation.end() ? false : (*i).second;
}

// 0 when neither the language nor "other" has an order.
unsigned int unsupported_config::perform_ngram_tokenization(const char* language) const {
    order_map::const_iterator i = entry_or_other(c_ngram_orders, language);
    return i == c_ngram_orders.end() ? 0 : (*i).second;
}

bool unsupported_config::is_filter_word(const char* language, const text& word) const {
    return holds_word(c_filter_words, language, word);
}

// Each row maps an element name to the c_state value that read_item switches on: 1 whitespace, 2
// punctuation, 3 n-gram order, 4 filter words.
void unsupported_config::read_config_file(const segment_interface& segment) {
    static const keyword_state table[] = {
        {"tokenize-whitespace", 1},
        {"tokenize-punctuation", 2},
        {"tokenize-ngram-order", 3},
        {"filter-word-list", 4},
    };
    // The row count is taken from the array's size, so adding a row needs no other change here.
    read_top_level(segment, table, sizeof(table) / sizeof(table[0]), c_state);
}

void unsupported_config::read_list(iterator element) {
    read_language_lists(*this, element, c_unsupported_identification.ptr(), c_state >= 1 && c_state <= 4);
}

void unsupported_config::read_item(iterator) {}

void unsupported_config::read_list(iterator list, const text& language) {
    read_language_items(*this, list, language);
}

// As in wordseg_config, the item's key is validated before the state test.
void unsupported_config::read_item(iterator item, const text& language) {
    const text& value =
        config_reading::item_key(item, c_unsupported_identification.ptr()).value();
    if (c_state < 1 || c_state > 4)
        return;
    const char_ptr key = language_key(c_converter, language);
    switch (c_state) {
    case 1:
    case 2: {
        switch_map& switches = c_state == 1 ? c_whitespace : c_punctuation;
        // Only the exact value "true" gives true. Any other value is stored as false rather than
        // refused, unlike set_switch in wordseg_config.
        switches.insert(switch_map::value_type(key, compare(value, "true")));
        break;
    }
    case 3: {
        if (value.length() > 0 && (value[0].code() < '0' || value[0].code() > '5'))
            refuse("The n-gram order must be a positive integer between 0 and 5.");
        // The conversion is bounded by 0 and the largest unsigned int.
        const unsigned int order = static_cast<unsigned int>(config_reading::to_integer(
            value, 0, std::numeric_limits<unsigned int>::max(), c_unsupported_identification.ptr()));
        c_ngram_orders.insert(order_map::value_type(key, order));
        break;
    }
    // Reached only with c_state 4, since 1 to 3 are handled above and every other state returned
    // early.
    default:
        c_filter_words.insert(word_map::value_type(key, copy_text(value)));
        break;
    }
}

}  // namespace velnor
