/*
 * Stems one word by looking up to three case variants of it in a lexicon held by a long-lived
 * resource. get_stems builds the variants in the caller's arena and looks each one up through the
 * resource's lookup tree, so the stems found gather in front of the caller's earlier results. It
 * then keeps only the shortest Korean marked compound, or sorts the found range and drops repeats,
 * and finally cuts or joins compounds. stem_word_implementation runs get_stems once when it is
 * built and keeps the results and their count.
 */
#include "kit/analysis/stem_word.h"

#include "kit/analysis/stage_support.h"
#include "kit/analysis/stem_compounds.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <cstring>

namespace velnor {

namespace {

typedef unicode_utilities uu;

bool is_upper(character c) { return uu::is_upper_case(c.code()); }
bool is_lower(character c) { return uu::is_lower_case(c.code()); }
character lowered(character c) { return character(uu::to_lower_case(c.code())); }
character raised(character c) { return character(uu::to_upper_case(c.code())); }

// A copy of the word in the arena, each character through `map`, which
// gets the character's index.
template <class Map>
text mapped_word(suballocator& arena, const text& word, Map map) {
    const unsigned long n = word.length();
    // At least one character is allocated, so an empty word still gets its own block while its
    // text has length zero.
    character* c = static_cast<character*>(arena.allocate((n ? n : 1) * sizeof(character)));
    for (unsigned long i = 0; i < n; ++i)
        c[i] = map(i, word.characters()[i]);
    return text(c, n);
}

// The variants to look up, in order; at most three.
unsigned case_variants(const text& w, input_case word_case, suballocator& arena, text* variants) {
    unsigned n = 0;
    switch (word_case) {
    // For example, "NASA" gives "NASA", "nasa" and "Nasa"; a word that is not all capitals but
    // starts upper case, such as "McD", gives "McD" and "mcD".
    case alluppercase:
        variants[n++] = w;
        if (is_all_capitalized(w)) {
            variants[n++] = make_lowercase_word(arena, w);
            const character first = w[0];
            variants[n++] = mapped_word(arena, w, [&](unsigned long i, character c) {
                return i == 0 ? first : is_upper(c) ? lowered(c) : c;
            });
        } else if (is_upper(w[0])) {
            variants[n++] = make_init_lowercase_word(arena, w);
        }
        break;
    // For example, "Paris" gives "Paris" and "paris", while "paris" gives only itself.
    case initcap:
        variants[n++] = w;
        if (is_upper(w[0]))
            variants[n++] = make_init_lowercase_word(arena, w);
        break;
    case alllowercase:
        variants[n++] = w;
        // A word with no lower-case character, or with an upper-case start, gets no second
        // variant. The capital is also dropped when raising leaves the first character unchanged,
        // as in "1abc".
        if (!is_upper(w[0]) && !is_all_capitalized(w)) {
            const text capital = make_init_uppercase_word(arena, w);
            if (capital != w)
                variants[n++] = capital;
        }
        break;
    case allcase: {
        // The word as given is not looked up, unless it is one of these.
        const text l = make_lowercase_word(arena, w);
        // For example, "PaRis" gives "paris", "Paris" and "PARIS", while "123" gives only "123".
        variants[n++] = l;
        if (l.length() > 0 && is_lower(l[0]))
            variants[n++] = make_init_uppercase_word(arena, l);
        const text upper = make_uppercase_word(arena, l);
        if (upper != l)
            variants[n++] = upper;
        break;
    }
    case inputcase:
    default:
        variants[n++] = w;
        break;
    }
    return n;
}

word_stemmer_resource_implementation& resource_of(word_stemmer_resource& resource) {
    // If the implementation is of another type, this reference dynamic_cast throws std::bad_cast.
    return dynamic_cast<word_stemmer_resource_implementation&>(*resource.get_implementation());
}

}  // namespace

text make_lowercase_word(suballocator& arena, const text& word) {
    return mapped_word(arena, word, [](unsigned long, character c) { return lowered(c); });
}

text make_uppercase_word(suballocator& arena, const text& word) {
    return mapped_word(arena, word, [](unsigned long, character c) { return is_lower(c) ? raised(c) : c; });
}

text make_init_lowercase_word(suballocator& arena, const text& word) {
    return mapped_word(arena, word, [](unsigned long i, character c) { return i == 0 ? lowered(c) : c; });
}

text make_init_uppercase_word(suballocator& arena, const text& word) {
    return mapped_word(arena, word, [](unsigned long i, character c) { return i == 0 ? raised(c) : c; });
}

bool is_all_capitalized(const text& word) {
    for (unsigned long i = 0; i < word.length(); ++i)
        if (is_lower(word.characters()[i]))
            return false;
    return true;
}

// ---- word_stemmer_resource_implementation ----

word_stemmer_resource_implementation::word_stemmer_resource_implementation(
    platform_interface& platform, const resource_configuration_interface& configuration, const char* language,
    const char* directory, bool split_compounds, character delimiter, bool tagged)
    : s_platform(implementation_of(platform)),
      s_language(language ? language : ""),
      s_directory(directory ? directory : ""),
      s_lexicon(s_platform.get_one_word_stemmer_lexicon(
          configuration, tagged ? configuration.tagged_stemmer() : configuration.stemmer(), s_language,
          s_directory, tagged)),
      s_delimiter(delimiter),
      s_join(!split_compounds),
      s_korean(std::strcmp(s_language.ptr(), "korean") == 0) {}

word_stemmer_resource_implementation::~word_stemmer_resource_implementation() {
    try {
        // Release failures are swallowed so that the destructor never throws.
        s_platform.release_lexicon(s_lexicon);
    } catch (...) {
    }
}

spec_lookup& word_stemmer_resource_implementation::lookup_tree() const { return s_lexicon.lookup_tree(); }

word_stemmer_resource_interface* make_word_stemmer_resource(platform_interface& platform,
                                                            const resource_configuration_interface& configuration,
                                                            const char* language, const char* directory,
                                                            bool split_compounds, character delimiter, bool tagged) {
    return new word_stemmer_resource_implementation(platform, configuration, language, directory, split_compounds,
                                                    delimiter, tagged);
}

void delete_word_stemmer_resource(word_stemmer_resource_interface* resource) { delete resource; }

word_stemmer_resource::word_stemmer_resource(platform_interface& platform,
                                             const resource_configuration_interface& configuration,
                                             const char* language, bool split_compounds, character delimiter,
                                             const char* directory)
    : s_resources(
          make_word_stemmer_resource(platform, configuration, language, directory, split_compounds, delimiter, false)) {}

word_stemmer_resource::~word_stemmer_resource() { delete_word_stemmer_resource(s_resources); }

// ---- get_stems ----

bool get_stems(const text& word, input_case word_case, word_stemmer_resource& resource, suballocator& arena,
               sequence<text>& results) {
    word_stemmer_resource_implementation& r = resource_of(resource);
    // Three slots, the most that case_variants fills.
    text variants[3];
    const unsigned n = case_variants(word, word_case, arena, variants);
    // Each lookup inserts in front of the results before it, so later
    // variants' stems come first; [position, old_front) is what was found.
    const sequence<text>::iterator old_front = results.begin();
    sequence<text>::iterator position = old_front;
    for (unsigned i = 0; i < n; ++i)
        position = r.lookup_tree().lookup(position, arena, variants[i]);
    // When nothing is found, a copy of the word in the arena becomes the one result, placed in
    // front of the caller's results, and the call reports failure.
    if (position == old_front) {
        results.insert(old_front, mapped_word(arena, word, [](unsigned long, character c) { return c; }));
        return false;
    }
    // Only the front result decides whether Korean compound handling applies; it comes from the
    // last variant that found anything.
    if (r.korean() && has_compound_mark(*position)) {
        // The shortest marked result (the first of its length) is the only
        // stem; unmarked results are never cut.
        sequence<text>::iterator shortest = position;
        // For example, marked results of lengths 12, 9 and 9 keep the first one of length 9.
        for (sequence<text>::iterator i = position; i != old_front; ++i)
            if (has_compound_mark(*i) && i->length() < shortest->length())
                shortest = i;
        const text kept = without_compound_mark(*shortest);
        // Only what this call found goes: the caller's results stay.
        results.erase(position, old_front);
        // The kept stem is inserted just before old_front, so the range from it to old_front is
        // that one element, cut into its parts or joined with the delimiter.
        cut_or_join_compounds(results, results.insert(old_front, kept), old_front, !r.join(), r.delimiter());
        return true;
    }
    // Sorting comes first because unique drops only adjacent repeats, so [position, old_front)
    // ends sorted and without repeats.
    sequence<text>::insertion_sort(position, old_front);
    sequence<text>::unique(position, old_front);
    cut_or_join_compounds(results, position, old_front, !r.join(), r.delimiter());
    return true;
}

// ---- stem_word_implementation ----

stem_word_implementation::stem_word_implementation(const text& word, input_case word_case,
                                                   word_stemmer_resource& resource)
    : s_arena(s_buffer, sizeof(s_buffer), 1024, 2.0f), s_results(s_arena), s_found(false), s_count(0) {
    // The results start empty, so every element is either found by this call or is the copy of the
    // word.
    s_found = get_stems(word, word_case, resource, s_arena, s_results);
    // count() answers this size, taken once after the stems are in.
    s_count = static_cast<unsigned int>(s_results.size());
}

stem_word_implementation::~stem_word_implementation() {}

stem_word_interface* make_stem_word(const text& word, input_case word_case, word_stemmer_resource& resource) {
    return new stem_word_implementation(word, word_case, resource);
}

void delete_stem_word(stem_word_interface* stems) { delete stems; }

}  // namespace velnor
