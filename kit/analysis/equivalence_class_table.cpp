/*
 * Keys are sorted tag-name lists: insert copies a key into the table's own arena, find returns the
 * class of an equal key, and failing that every entry is scored against the key and the best class
 * wins.
 */
#include "kit/analysis/equivalence_class_table.h"

namespace velnor {

unsigned long hash_text(const text& t) noexcept {
    std::uint64_t h = 0;
    for (unsigned long i = 0; i < t.length(); ++i) {
        h = h * 16 + t.characters()[i].code();
        const std::uint64_t g = h & 0xF0000000u;
        if (g != 0)
            h = h ^ (g >> 24) ^ g;
    }
    return static_cast<unsigned long>(h);
}

unsigned long hash_class::operator()(const vector<text>& names) const noexcept {
    unsigned long h = 0;
    for (unsigned long i = 0; i < names.size(); ++i)
        h += hash_text(names[i]);
    return h;
}

bool equivalent_class::operator()(const vector<text>& a, const vector<text>& b) const noexcept {
    if (a.size() != b.size())
        return false;
    for (unsigned long i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

long score_set_similarity(const vector<text>& word_set, const vector<text>& class_key) noexcept {
    const long both = 4, word_only = -3, class_only = -20;
    long score = 0;
    unsigned long i = 0, j = 0;
    // Both lists are merged in one pass: word {a,b} against class {b,c} gives a<b for -3, b=b for
    // +4, then leftover c for -20, so -19.
    while (i < word_set.size() && j < class_key.size()) {
        if (word_set[i] == class_key[j]) {
            score += both;
            ++i;
            ++j;
        } else if (word_set[i] < class_key[j]) {
            score += word_only;
            ++i;
        } else {
            score += class_only;
            ++j;
        }
    }
    score += static_cast<long>(word_set.size() - i) * word_only;
    score += static_cast<long>(class_key.size() - j) * class_only;
    return score;
}

equivalence_class_table::equivalence_class_table() : s_sub(1024, 2.0f), s_map(s_sub) {}

equivalence_class_table::~equivalence_class_table() {}

void equivalence_class_table::insert(const vector<text>& key, std::uint32_t class_number) {
    // The stored key must not keep storage of the caller's arena.
    vector<text> own(s_sub);
    own.reserve(key.size());
    for (unsigned long i = 0; i < key.size(); ++i)
        own.push_back(key[i]);
    s_map.insert_unique(class_map::value_type(own, class_number));
}

std::uint32_t equivalence_class_table::find(const vector<text>& key) const {
    class_map::const_iterator i = s_map.find(key);
    if (i != s_map.end())
        return (*i).second;
    return find_nearest_class(key);
}

std::uint32_t equivalence_class_table::find_nearest_class(const vector<text>& key) const {
    class_map::const_iterator i = s_map.begin();
    if (i == s_map.end())
        return 0;
    long best_score = score_set_similarity(key, (*i).first);
    std::uint32_t best = (*i).second;
    for (++i; i != s_map.end(); ++i) {
        const long score = score_set_similarity(key, (*i).first);
        // Strictly greater keeps the earliest entry in iteration order when scores tie.
        if (score > best_score) {
            best_score = score;
            best = (*i).second;
        }
    }
    return best;
}

}  // namespace velnor
