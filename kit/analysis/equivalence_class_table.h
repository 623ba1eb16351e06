#ifndef VELNOR_ANALYSIS_EQUIVALENCE_CLASS_TABLE_H
#define VELNOR_ANALYSIS_EQUIVALENCE_CLASS_TABLE_H

// The ambiguity classes of a tagger model: each sorted set of tag names that
// the model knows, with its class number. A set the model does not know is
// given the class whose tags resemble it most.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <cstdint>

namespace velnor {

// A hash of one name that lets bits run above bit 31 (only bits 28 to 31
// are folded back); class keys sum these, so the table's iteration order,
// and with it the tie rule of the nearest class, depends on it exactly.
unsigned long hash_text(const text& t) noexcept;

struct hash_class {
    // The wrapping sum of the names' hashes.
    unsigned long operator()(const vector<text>& names) const noexcept;
};

struct equivalent_class {
    bool operator()(const vector<text>& a, const vector<text>& b) const noexcept;
};

// Similarity of two name lists, both sorted in text order: +4 for each name
// in both, -3 for each name only in the word's set, -20 for each name only in
// the class's key.
long score_set_similarity(const vector<text>& word_set, const vector<text>& class_key) noexcept;

class equivalence_class_table {
public:
    typedef hash_map<vector<text>, std::uint32_t, hash_class, equivalent_class> class_map;

    equivalence_class_table();
    ~equivalence_class_table();

    equivalence_class_table(const equivalence_class_table&) = delete;
    equivalence_class_table& operator=(const equivalence_class_table&) = delete;

    // The table's own arena: keys are copied into it, and their names should
    // live in it too.
    suballocator& get_suballocator() { return s_sub; }

    // The first entry for a key stays; later ones are ignored.
    void insert(const vector<text>& key, std::uint32_t class_number);

    // The class of an equal key, else the nearest class.
    std::uint32_t find(const vector<text>& key) const;

    // The first entry, in the map's iteration order, with the highest
    // similarity to the key; 0 for an empty table.
    std::uint32_t find_nearest_class(const vector<text>& key) const;

    unsigned long size() const { return s_map.size(); }

private:
    suballocator s_sub;
    class_map s_map;
};

}  // namespace velnor

#endif
