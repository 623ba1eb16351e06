/*
 * Builds, per encoding, a list of languages and one trie of n-grams whose numbered slots list each
 * language's score for that n-gram, then scores text against them. For a candidate encoding,
 * convert_buffer turns digits, white space and punctuation into blanks and lowers a few capitals.
 * Up to three windows are then scored, each subtracting lambda-weighted n-gram scores and a fixed
 * cost per expected n-gram a language did not score; the normalised result adds to each language's
 * accumulated score. begin_candidates, score_candidate per encoding and finish_candidates share
 * the score list and those accumulated scores, so they run in that order.
 */
#include "kit/intake/langid_scoring.h"

#include "kit/foundation/unicode_character_utils.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velnor {

// The space character: convert_buffer maps every ignored character to it, and find treats it as a
// word edge.
const character blank(0x20);

namespace {

// What an expected n-gram that a language does not score costs.
const double miss_cost = 13.0;
// The longest n-gram looked up at one position.
const unsigned long longest_lookup = 10;
// Windows with this many non-blank characters or more count fully.
const unsigned long full_weight_characters = 128;

}  // namespace

// ---------------------------------------------------------------------------
// language_info

language_info::language_info(const char* name, const char* second_name, double window_score,
                             double accumulated_score, const resizable_array<double>& lambda_values,
                             const resizable_array<double>& alpha_values)
    : s_name(name ? name : ""), s_second_name(second_name ? second_name : ""), s_window_score(window_score),
      s_accumulated_score(accumulated_score), s_lambda_values(lambda_values), s_alpha_values(alpha_values),
      s_hit_count(0), s_weight(1.0) {
    (void)s_weight;
}

// ---------------------------------------------------------------------------
// language_frequency_map

language_frequency_map::language_frequency_map(character blank_character)
    : s_arena(1024, 2.0f), s_lists(s_arena), s_blank(blank_character) {}

// The copy builds its list vector on its own arena, then appends the other's lists in order so key
// number k still indexes the same n-gram's entries; the language pointers inside the entries are
// left as they are.
language_frequency_map::language_frequency_map(const language_frequency_map& other)
    : s_arena(1024, 2.0f), s_trie(other.s_trie), s_lists(s_arena), s_blank(other.s_blank) {
    s_lists.reserve(other.s_lists.size());
    for (unsigned long k = 0; k < other.s_lists.size(); ++k)
        s_lists.push_back(other.s_lists[k]);
}

language_frequency_map::~language_frequency_map() { s_lists.clear(); }

void language_frequency_map::add(const text& ngram, const language_frequency& entry) {
    if (ngram.length() == 0)
        return;  // the trie numbers no empty key
    // A nonzero number inside the vector marks an n-gram already stored; 0 means the trie does not
    // hold it, so slot 0 of the vector is never used (see ngram_count).
    unsigned long number = s_trie.regNumber(ngram.characters(), ngram.length());
    if (number != 0 && number < s_lists.size()) {
        s_lists[number].push_front(entry);
        return;
    }
    // The vector grows so the new number is a valid index, and the one-entry list is swapped into
    // that slot.
    number = s_trie.put(ngram.characters(), ngram.length());
    if (s_lists.size() <= number)
        s_lists.resize(number + 1);
    list<language_frequency> fresh;
    fresh.push_back(entry);
    s_lists[number].swap(fresh);
}

unsigned long language_frequency_map::find(const character* s, unsigned long n,
                                           resizable_array<unsigned long>& ids) const {
    if (n == 0)
        return 0;
    unsigned long count;
    // A position at a blank expects only n-grams that open a word, never a lone blank. Examples:
    // "the" gives 3 (t, th, the); "a c" gives 2 because s[1] is blank; " ca" gives 2 (" c", "
    // ca"); " c" gives 1; "  x" gives 0.
    if (s[0] == s_blank) {
        if (n < 2 || s[1] == s_blank)
            return 0;
        count = n < 3 ? 1 : 2;
    } else if (n < 3) {
        count = n;
    } else {
        count = s[1] == s_blank ? 2 : 3;
    }
    // The count returned is what was expected at this position whatever the trie holds; the lookup
    // stops at ten characters, so longer stored n-grams are never matched.
    s_trie.number(s, std::min(n, longest_lookup), ids);
    return count;
}

// Scans every list, so the cost grows with all entries of all languages.
void language_frequency_map::remove(const language_info* language) {
    for (unsigned long k = 0; k < s_lists.size(); ++k) {
        list<language_frequency>& entries = s_lists[k];
        list<language_frequency>::iterator it = entries.begin();
        while (it != entries.end()) {
            if (it->language == language)
                it = entries.erase(it);
            else
                ++it;
        }
    }
}

const list<language_frequency>* language_frequency_map::entries(unsigned long key_number) const {
    if (key_number == 0 || key_number >= s_lists.size())
        return nullptr;
    return &s_lists[key_number];
}

// Minus one for the unused slot 0.
unsigned long language_frequency_map::ngram_count() const { return s_lists.empty() ? 0 : s_lists.size() - 1; }

// ---------------------------------------------------------------------------
// langid_scorer

langid_scorer::langid_scorer(unsigned long detection_size)
    : s_detection_size(detection_size), s_languages(100), s_frequency_maps(100) {}

langid_scorer::~langid_scorer() {
    // The maps point into the language lists; they go first.
    s_frequency_maps.clear();
    s_languages.clear();
}

list<language_info>* langid_scorer::language_list(const char* encoding) {
    // A null encoding is looked up as the empty name, the same key enter_encoding uses.
    language_table::iterator it = s_languages.find(char_ptr(encoding ? encoding : ""));
    return it == s_languages.end() ? nullptr : &it->second;
}

language_frequency_map* langid_scorer::frequency_map(const char* encoding) {
    frequency_table::iterator it = s_frequency_maps.find(char_ptr(encoding ? encoding : ""));
    return it == s_frequency_maps.end() ? nullptr : &it->second;
}

list<language_info>& langid_scorer::enter_encoding(const char* encoding) {
    char_ptr key(encoding ? encoding : "");
    // The frequency map is created only when the encoding has none, so existing n-grams are kept.
    if (s_frequency_maps.find(key) == s_frequency_maps.end())
        s_frequency_maps.insert(frequency_table::value_type(key, language_frequency_map(blank)));
    return s_languages.insert(language_table::value_type(key, list<language_info>())).first->second;
}

void langid_scorer::remove_language(const char* encoding, const char* language) {
    if (!encoding || !language)
        return;
    list<language_info>* languages = language_list(encoding);
    if (!languages)
        return;
    for (list<language_info>::iterator it = languages->begin(); it != languages->end(); ++it) {
        if (std::strcmp(it->name(), language) != 0)
            continue;
        // The map's entries point at this language_info, so they go before the language is erased;
        // erasing first would leave dangling pointers in the map.
        if (language_frequency_map* map = frequency_map(encoding))
            map->remove(&*it);
        languages->erase(it);
        break;
    }
    // Also true when no language matched but the list was already empty.
    if (languages->empty())
        s_languages.erase(char_ptr(encoding));
}

void langid_scorer::clear() {
    // Maps first, for the same reason as in the destructor.
    s_frequency_maps.clear();
    s_languages.clear();
}

language_info langid_scorer::language_setup(const char* language, const resizable_array<double>& lambda_values,
                                            const resizable_array<double>& alpha_values,
                                            unsigned long detection_size) {
    resizable_array<double> alphas(alpha_values);
    for (unsigned long i = 0; i < alphas.size(); ++i)
        alphas[i] = std::log10(static_cast<double>(detection_size) + alphas[i]);
    return language_info(language, "", 0.0, 0.0, lambda_values, alphas);
}

text langid_scorer::convert_buffer(const character* chars, unsigned long count) {
    // The scratch array is resized before the empty case returns, so no earlier view stays valid.
    s_scratch.resize(count);
    if (count == 0)
        return text();
    for (unsigned long i = 0; i < count; ++i) {
        std::uint32_t c = chars[i].code();
        unsigned char category = unicode_character_utils::get_char_attribute(c);
        if (category == unicode_character_utils::Nd || category == unicode_character_utils::Nl ||
            category == unicode_character_utils::No || unicode_utilities::is_white_space(c) ||
            unicode_utilities::is_punctuation(c))
            c = blank.code();
        // Runs after the blank mapping; only ASCII A-Z, U+00C6 and U+0152 are lowered. Example:
        // "Ab1," becomes "ab" followed by two blanks.
        if (c >= 0x41 && c <= 0x5A)
            c += 32;
        else if (c == 0xC6)
            c = 0xE6;
        else if (c == 0x152)
            c = 0x153;
        s_scratch[i] = character(c);
    }
    return text(&s_scratch[0], count);
}

void langid_scorer::score_languages(const char* encoding, const character* buffer, unsigned long count,
                                    unsigned long start) {
    // The window ends after this many non-blank characters, or at the end of the buffer.
    unsigned long limit = std::min(s_detection_size, count);
    list<language_info>* languages = language_list(encoding);
    if (!languages)
        return;
    // Window scores are reset even when the encoding has no map, so such languages get no
    // accumulated score for this window.
    for (list<language_info>::iterator l = languages->begin(); l != languages->end(); ++l)
        l->set_window_score(0.0);
    const language_frequency_map* map = frequency_map(encoding);
    if (!map)
        return;
    // A start past the end gives an empty window, which leaves total at 0.
    if (start > count)
        start = count;
    text t = convert_buffer(buffer + start, count - start);

    s_ids.clear();
    unsigned long total = 0;
    unsigned long nonblank = 0;
    // The test runs after the current position is scored, so the position of the limit-th
    // non-blank is the last one scored. Example with limit 3 over "ab c d": positions 0 to 3 are
    // scored.
    for (unsigned long i = 0; i < t.length() && nonblank < limit; ++i) {
        total += map->find(t.characters() + i, t.length() - i, s_ids);
        if (t.characters()[i] != blank)
            ++nonblank;
    }

    // s_ids holds (length, key number) pairs. Length 1 uses lambda 0, length 2 lambda 1, length 3
    // and longer lambda 2.
    for (unsigned long p = 0; p + 1 < s_ids.size(); p += 2) {
        unsigned long length = s_ids[p];
        unsigned long order = std::min(length - 1, 2UL);
        const list<language_frequency>* entries = map->entries(s_ids[p + 1]);
        if (!entries)
            continue;
        for (list<language_frequency>::const_iterator e = entries->begin(); e != entries->end(); ++e) {
            language_info& l = *e->language;
            l.set_window_score(l.window_score() - l.lambda_values()[order] * e->score);
            // Every matched entry counts as a hit, so hits can exceed the expected total.
            l.set_hit_count(l.hit_count() + 1);
        }
    }

    // 0.0078125 is 1/128, so a short window is scaled down linearly: 64 non-blanks give weight
    // 0.5.
    double weight = nonblank >= full_weight_characters ? 1.0 : nonblank * 0.0078125;
    double expected_cost = static_cast<double>(total) * miss_cost;
    for (list<language_info>::iterator l = languages->begin(); l != languages->end(); ++l) {
        // In floating point: a language can score more n-grams than were
        // expected (stored n-grams longer than three), and an unsigned
        // difference would wrap.
        double misses = static_cast<double>(total) - static_cast<double>(l->hit_count());
        l->set_window_score(l->window_score() - misses * miss_cost);
        // A language that scored nothing has window_score = -total * 13, a ratio of -1 and so -1
        // at any weight. Example: ratio -0.2 with weight 0.5 gives 0.8 * 0.5 - 1 = -0.6. An empty
        // window counts as -1.
        double normalised = expected_cost == 0.0 ? -1.0 : (l->window_score() / expected_cost + 1.0) * weight - 1.0;
        l->set_accumulated_score(l->accumulated_score() + normalised);
        // Reset so the next window counts its own hits.
        l->set_hit_count(0);
    }
}

void langid_scorer::begin_candidates() {
    s_scores.clear();
    for (language_table::iterator e = s_languages.begin(); e != s_languages.end(); ++e)
        for (list<language_info>::iterator l = e->second.begin(); l != e->second.end(); ++l)
            l->set_accumulated_score(0.0);
}

// Example: mean -0.3 gives p = 30 and confidence 70; any positive mean gives 100; a mean of -1 or
// less gives 0.
double langid_scorer::confidence(double mean_score) {
    double p = -mean_score * 100.0;
    if (p < 0)
        return 100.0;
    if (p <= 100.0)
        return 100.0 - p;
    return 0.0;
}

void langid_scorer::score_candidate(const char* encoding, const character* buffer, unsigned long count,
                                    const char* format, const char* fixed_language) {
    unsigned long windows = 1;
    // Accumulated scores must be 0 on entry, as begin_candidates leaves them, or earlier windows
    // would enter the mean.
    if (count > s_detection_size) {
        windows = 3;
        // The windows start at 0, step and 2 * step, so the last window starts D characters before
        // the end. Example: count 1000, D 400 give step 300 and starts 0, 300 and 600.
        unsigned long step = (count - s_detection_size) / 2;
        for (unsigned long w = 0; w < 3; ++w)
            score_languages(encoding, buffer, count, w * step);
    } else {
        score_languages(encoding, buffer, count, 0);
    }
    list<language_info>* languages = language_list(encoding);
    if (!languages)
        return;
    for (list<language_info>::iterator l = languages->begin(); l != languages->end(); ++l) {
        // With a fixed language only its candidate is appended; the other languages are still
        // scored.
        if (fixed_language && std::strcmp(l->name(), fixed_language) != 0)
            continue;
        double mean = l->accumulated_score() / static_cast<double>(windows);
        s_scores.push_back(properties_score(encoding, format, l->name(), confidence(mean)));
    }
}

const properties_score& langid_scorer::finish_candidates(const char* encoding, const char* format,
                                                         const char* language) {
    // Reached when no encoding had languages, or none matched the fixed language.
    if (s_scores.empty()) {
        if (!encoding || !*encoding)
            s_scores.push_back(properties_score("utf_8", format, "english", 0.0));
        else
            s_scores.push_back(properties_score(encoding, format, language, 100.0));
    }
    // The returned reference points into s_scores and stays valid only until that list changes.
    std::sort(s_scores.begin(), s_scores.end(), properties_score_less);
    return s_scores.front();
}

bool langid_scorer::properties_score_less(const properties_score& a, const properties_score& b) {
    if (a.score() != b.score())
        return a.score() > b.score();
    int encodings = std::strcmp(a.encoding(), b.encoding());
    if (encodings != 0)
        return encodings < 0;
    return std::strcmp(a.language(), b.language()) < 0;
}

}  // namespace velnor
