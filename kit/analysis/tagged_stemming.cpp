#include "kit/analysis/tagged_stemming.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/lookup_memo.h"
#include "kit/analysis/stem_compounds.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velnor {

namespace {

// The stage's own copy of a text.
text copy_in(suballocator& arena, const text& t) {
    const unsigned long n = t.length();
    character* c = static_cast<character*>(arena.allocate((n ? n : 1) * sizeof(character)));
    std::copy(t.characters(), t.characters() + n, c);
    return text(c, n);
}

}  // namespace

struct tagged_stemming_implementation::construction {
    construction() : results(scratch.get()) {}

    // The lookups' list (the stems' characters are in the stage's arena)
    // and keys, for one sentence. Each lookup gets its own copy of the
    // stems, which the compound rules may rewrite.
    scratch_arena scratch;
    sequence<text> results;
    std::vector<character> key;
    // The lexicon's answers from earlier segments; null: look every key up.
    kept_lookups* kept = nullptr;
};

tagged_stemming_implementation::tagged_stemming_implementation(
    const resource_configuration_interface& configuration, const segment_interface& segment, bool multiword,
    bool disambiguate, bool track_found_tags, bool track_found_stems, bool split_compounds, character delimiter,
    const char* directory)
    : s_platform(segment.get_platform()),
      s_segmentation(configuration, segment, directory, multiword, false),
      s_analysis(configuration, segment, s_segmentation, directory),
      s_normalization(configuration, s_analysis, directory),
      s_tagging(configuration, s_analysis, s_normalization, directory, disambiguate, track_found_tags),
      s_track_found(track_found_stems),
      s_split(split_compounds),
      s_korean(false),
      s_delimiter(delimiter),
      s_count(0),
      s_arena(s_platform.get_memory_allocator(), "tagged stemming", 1024, 2.0f),
      s_implementation(implementation_of(s_platform)),
      s_lexicon(nullptr),
      s_stems(s_tagging.tag_assignment_number_limit(), nullptr, s_arena),
      s_found(s_arena),
      s_work(nullptr) {
    const char* language = first_language_of(s_analysis);
    s_korean = std::strcmp(language, "korean") == 0;
    // A language whose lexicons the morphological analyser builds (Thai
    // here) needs the configuration to find its resources, and looks the
    // word-and-tag keys up by tag.
    const bool analysers = lexicon::built_by_analyser(language, false);
    pooled_lexicon held(s_implementation,
                        analysers
                            ? s_implementation.get_one_word_stemmer_lexicon(
                                  configuration, configuration.tagged_stemmer(), language, directory, true)
                            : s_implementation.get_lexicon(configuration.tagged_stemmer(), language, directory,
                                                           false));
    s_lexicon = held.get();
    construction work;
    // The answers of the analyser's lexicon are its own business.
    if (!analysers)
        work.kept = kept_lookups::of(*s_lexicon);
    s_work = &work;
    walk_settings_breadth_first(s_analysis, [this](const sentence& s) { stem_tagged_sentence(s); });
    s_work = nullptr;
    s_lexicon = nullptr;
    held.release();
}

tagged_stemming_implementation::~tagged_stemming_implementation() {}

const term* tagged_stemming_implementation::get_corresponding_stems(const tag_assignment* assignment) const {
    return entry_for(s_stems, assignment);
}

bool tagged_stemming_implementation::found(const term* stem) const { return entry_for(s_found, stem); }

void tagged_stemming_implementation::stem_tagged_sentence(const sentence& s) {
    const tag_assignment* head = s_tagging.first_tag_assignment(&s);
    const tag_assignment* end = s_tagging.end_tag_assignment(&s);
    if (head == end)
        throw assertion_failure(s_platform.get_memory_allocator(), stage_messages::empty_sentence);
    // What every word asks, at hand: the stems written on the way could, for
    // all the compiler knows, change the stage's members.
    kept_lookups* const kept = s_work->kept;
    lexicon& stems_lexicon = *s_lexicon;
    std::vector<character>& key = s_work->key;
    const bool split = s_split;
    const bool korean = s_korean;
    // Each word, and each of its alternative assignments, in one loop: a
    // call per word costs more than some words' stemming.
    for (const tag_assignment* word = head; word != end && word != nullptr; word = word->next()) {
        for (const tag_assignment* a = word; a; a = a->alternative()) {
            term* first = nullptr;
            term* last = nullptr;
            auto append = [&](term* stem) {
                if (last)
                    last->set_alternative(stem);
                else
                    first = stem;
                last = stem;
            };
            for (const term* w = a->corresponding_term(); w; w = w->alternative()) {
                if (w->is_punctuation())
                    continue;
                // A result in the stage's arena, which the compound rules may
                // rewrite: its stems (its parts, when splitting).
                auto add_stems = [&](const text& own) {
                    if (split) {
                        for_each_compound_part(own, true, [&](const text& part) { append(new_stem(part, *w, true)); });
                    } else {
                        replace_delim(own, s_delimiter);
                        append(new_stem(own, *w, true));
                    }
                };
                if (kept) {
                    // The kept answers are read in place and copied one by one:
                    // no list is made for them. Joined, a stem is copied
                    // beside its term.
                    bool front = true;
                    bool done = false;
                    kept->look_up(stems_lexicon, w->name(), a->name(), key).each([&](const text& result) {
                        if (done)
                            return;
                        const bool marked = front && korean && has_compound_mark(result);
                        const text stem = marked ? without_compound_mark(result) : result;
                        if (split)
                            add_stems(copy_in(s_arena, stem));
                        else
                            append(new_joined_stem(stem, *w));
                        // A marked compound stands alone, without its mark.
                        done = marked;
                        front = false;
                    });
                    continue;
                }
                sequence<text>& results = s_work->results;
                results.clear();
                stems_lexicon.lookup(word_tag_key(key, w->name(), a->name()), results.end(), s_arena);
                if (!results.empty() && korean && has_compound_mark(results.front())) {
                    const text kept_stem = without_compound_mark(results.front());
                    results.clear();
                    results.push_back(kept_stem);
                }
                for (sequence<text>::const_iterator r = results.begin(); r != results.end(); ++r)
                    add_stems(*r);
            }
            if (first == nullptr && a->corresponding_term() != nullptr)
                append(new_stem(a->corresponding_term()->name(), *a->corresponding_term(), false));
            const unsigned long n = static_cast<unsigned long>(a->number());
            VELNOR_CHECK(n < s_stems.size(), "tagged-stemming");
            s_stems[n] = first;
        }
    }
    s_work->results.clear();
    s_work->scratch.recycle();
}

term* tagged_stemming_implementation::new_stem(const text& name, const term& original, bool found) {
    term* stem = new_term(s_arena, name.characters(), name.length(), original.attribute(),
                          original.start_char_offset(), original.end_char_offset(), &original, s_count++);
    if (s_track_found)
        s_found.push_back(found);
    return stem;
}

term* tagged_stemming_implementation::new_joined_stem(const text& result, const term& original) {
    // The term and its characters in one place of the arena: one
    // allocation, and a copy short enough to make inline.
    static_assert(sizeof(term) % alignof(character) == 0, "characters may follow a term");
    const unsigned long n = result.length();
    char* place = static_cast<char*>(s_arena.allocate(sizeof(term) + (n ? n : 1) * sizeof(character)));
    character* c = reinterpret_cast<character*>(place + sizeof(term));
    const character* from = result.characters();
    for (unsigned long i = 0; i < n; ++i)
        c[i] = from[i];
    replace_delim(text(c, n), s_delimiter);
    term* stem = new (place) term(c, n, original.attribute(), original.start_char_offset(),
                                  original.end_char_offset(), &original, static_cast<int>(s_count++));
    if (s_track_found)
        s_found.push_back(true);
    return stem;
}

tagged_stemming_interface* make_tagged_stemming(const resource_configuration_interface& configuration,
                                                const segment_interface& segment, bool multiword, bool disambiguate,
                                                bool track_found_tags, bool track_found_stems, bool split_compounds,
                                                character delimiter, const char* directory) {
    if (segment.first_language_setting() == segment.end_language_setting())
        throw assertion_failure(segment.get_platform().get_memory_allocator(),
                                stage_messages::no_language_in_segment);
    const char* language = segment.first_language_setting()->language();
    if (stage_languages::is_one_of(language, stage_languages::tagged_stemming))
        return make_cha_tagged_stemmer(configuration, segment, language, directory);
    return new tagged_stemming_implementation(configuration, segment, multiword, disambiguate, track_found_tags,
                                              track_found_stems, split_compounds, delimiter, directory);
}

void delete_tagged_stemming(tagged_stemming_interface* stage) { delete stage; }

tagged_stemming::tagged_stemming(const resource_configuration_interface& configuration,
                                 const segment_interface& segment, bool multiword, bool disambiguate,
                                 bool track_found_tags, bool track_found_stems, bool split_compounds,
                                 character delimiter, const char* directory)
    : s_impl(make_tagged_stemming(configuration, segment, multiword, disambiguate, track_found_tags,
                                  track_found_stems, split_compounds, delimiter, directory)) {}

tagged_stemming::~tagged_stemming() { delete_tagged_stemming(s_impl); }

}  // namespace velnor
