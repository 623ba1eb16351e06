#ifndef VELNOR_ANALYSIS_STAGE_SUPPORT_H
#define VELNOR_ANALYSIS_STAGE_SUPPORT_H

// What the stage implementations share: the messages for segments without
// a language, the language lists of the dispatching factories, the checked
// step from a platform to its implementation, tags inside lexicon results,
// the depth-first sentence walk, holders that give pooled objects back when
// a stage is destroyed or its construction fails, and a scratch arena for
// short-lived lists.

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/arena_blocks.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/intake/analysis_records.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace velnor {

class fsm_lexicon;
class hmm_activation;
class lexicon;
class resource_spec_interface;

namespace stage_messages {

// Two blanks after each full stop, as the stage has always said it.
extern const char* const no_language_in_segmentation;
extern const char* const no_language_in_segment;
extern const char* const no_language_in_document_analysis;
// A sentence whose first token is its end token.
extern const char* const empty_sentence;

}  // namespace stage_messages

// The languages whose segments the factories hand to the CJK stages.
namespace stage_languages {

// Word segmentation, tokenization, tagging and word stemming.
extern const char* const morphological[];
// Tagged stemming: Thai keeps the alphabetic composite.
extern const char* const tagged_stemming[];
// Languages whose sentences need no blank after their end and whose words
// get no case variants.
extern const char* const no_case[];

// True when the name equals one of the null-terminated list's names.
bool is_one_of(const char* language, const char* const* names);

}  // namespace stage_languages

// The first language setting's name of a document analysis; none is
// refused with "Document analysis must contain at least one language
// setting".
const char* first_language_of(const document_analysis_interface& analysis);

// A term in the arena. Inline: every stage makes one per term.
inline term* new_term(suballocator& arena, const character* characters, unsigned long length,
                      term::attribute_type attribute, unsigned long start, unsigned long end,
                      const term* original, unsigned int number) {
    void* place = arena.allocate(sizeof(term));
    return new (place) term(characters, length, attribute, start, end, original, static_cast<int>(number));
}

// The next link of a term the caller made itself, as a term it may change.
inline term* next_term(term* t) { return const_cast<term*>(t->next()); }

// The entry of a table indexed by record number (per sentence, per term,
// per tag assignment) for a record; T() for a null record or a number the
// table does not reach, which a record of another stage may have.
template <class T, class Record>
T entry_for(const vector<T>& table, const Record* record) {
    if (record == nullptr)
        return T();
    const unsigned long n = static_cast<unsigned long>(record->number());
    return n < table.size() ? table[n] : T();
}

// The key under which stem-tag lexicons and remappers hold a word with its
// tag: the word's characters, 0xFFFFFFFE, the tag's, 0xFFFFFFFF. Made in
// `key`, which the text views.
text word_tag_key(std::vector<character>& key, const text& word, const text& tag);

// The tag inside a lexicon result: from after the first 0xFFFFFFFE (or the
// start) to before the first 0xFFFFFFFF (or the end). A result whose
// 0xFFFFFFFF comes first has the empty tag.
text extract_tag(const text& result);
// The tag before its first '+': "Nn+Pl" names the tag "Nn".
text main_tag(const text& tag);

// Visits the sentences reachable from `first` depth first, next sentence
// before alternative, stopping at `end` and at sentences already marked in
// `done` (indexed by sentence number), which the walk marks. It keeps its
// own stack: long documents do not deepen the call stack.
template <class Visit>
void walk_sentences_depth_first(const sentence* first, const sentence* end, vector<bool>& done, Visit visit);

// Visits the sentences reachable from `first` breadth first: a sentence,
// then its next sentence (unless it is `end`) and its alternative, each once.
// `marked` (indexed by sentence number) holds the sentences already queued,
// by this walk or an earlier one over the same flags.
template <class Flags, class Visit>
void walk_sentences_breadth_first(const sentence* first, const sentence* end, Flags& marked, Visit visit);
// Every sentence of the analysis once: each language setting's sentences in
// turn, breadth first.
template <class Visit>
void walk_settings_breadth_first(const document_analysis_interface& analysis, Visit visit);

// A pooled lexicon, given back when the holder goes (or earlier, through
// release). Giving back never throws from the destructor.
class pooled_lexicon {
public:
    pooled_lexicon() : s_platform(nullptr), s_lexicon(nullptr) {}
    pooled_lexicon(platform_implementation& platform, lexicon& object)
        : s_platform(&platform), s_lexicon(&object) {}
    ~pooled_lexicon();

    pooled_lexicon(const pooled_lexicon&) = delete;
    pooled_lexicon& operator=(const pooled_lexicon&) = delete;

    // Takes the lexicon; one held before is given back first.
    void hold(platform_implementation& platform, lexicon& object);
    // Gives the lexicon back now; the platform's failures pass.
    void release();
    lexicon& operator*() const { return *s_lexicon; }
    lexicon* operator->() const { return s_lexicon; }
    lexicon* get() const { return s_lexicon; }

private:
    platform_implementation* s_platform;
    lexicon* s_lexicon;
};

// What a pooled object was taken with, kept to give it back: the platform,
// the resource it was asked for, and copies of the language and the
// directory ("" for none), made in place (a stage takes its objects for
// every segment).
struct pooled_resource_names {
    pooled_resource_names(platform_implementation& platform, const resource_spec_interface& spec,
                          const char* language, const char* directory);

    pooled_resource_names(const pooled_resource_names&) = delete;
    pooled_resource_names& operator=(const pooled_resource_names&) = delete;

    platform_implementation& platform;
    const resource_spec_interface& spec;
    const char* language = nullptr;
    const char* directory = nullptr;

private:
    key_names copies;
};

// A pooled finite-state lexicon with the arguments that released it.
// Keeps its own copies of the language and the directory ("" for none).
class fsm_lexicon_resource {
public:
    fsm_lexicon_resource(platform_implementation& platform, const resource_spec_interface& spec,
                         const char* language, const char* directory);
    ~fsm_lexicon_resource();

    fsm_lexicon_resource(const fsm_lexicon_resource&) = delete;
    fsm_lexicon_resource& operator=(const fsm_lexicon_resource&) = delete;

    fsm_lexicon& get() const { return s_lexicon; }

private:
    pooled_resource_names s_names;
    fsm_lexicon& s_lexicon;
};

// A pooled tagger activation, taken when the holder is made and given back
// when it goes or through release.
class pooled_activation {
public:
    pooled_activation(platform_implementation& platform, const resource_spec_interface& spec, const char* language,
                      const char* directory);
    ~pooled_activation();

    pooled_activation(const pooled_activation&) = delete;
    pooled_activation& operator=(const pooled_activation&) = delete;

    void release();
    hmm_activation* get() const { return s_activation; }

private:
    pooled_resource_names s_names;
    hmm_activation* s_activation;
};

// A working list that a stage keeps from item to item and drops with its
// segment. Its storage comes from the calling thread's kept arena blocks;
// with a first block reserved at once (reserve_first_block), a stage made
// for every segment stops taking heap memory as its lists grow.
template <class T>
using stage_vector = std::vector<T, arena_blocks::allocator<T>>;

template <class T>
void reserve_first_block(stage_vector<T>& list) {
    list.reserve(arena_blocks::smallest_kept / sizeof(T));
}

// An arena for lists that live only while one item is processed. It starts
// in a block of its own that every recycle hands out again; when an item
// needed more, the block grows (up to a limit) so that steady use stops
// allocating. Stages that hold one are made for every segment, so the block
// comes from the calling thread's kept arena blocks and goes back there.
class scratch_arena {
public:
    scratch_arena();
    ~scratch_arena();
    scratch_arena(const scratch_arena&) = delete;
    scratch_arena& operator=(const scratch_arena&) = delete;

    // Stays the same object across recycles, so containers may keep it.
    suballocator& get() { return *s_arena; }
    // Call when nothing allocated from the arena is used any more. While
    // everything still fits in the first half of the block, the arena goes
    // on from where it stands: starting it afresh costs more than most of
    // the small rounds between recycles.
    void recycle() {
        // Nothing counted: everything is still in the caller's block.
        if (s_arena->get_bytes_allocated() == 0 &&
            static_cast<unsigned long>(s_arena->next_free() - s_block) < s_block_size / 2)
            return;
        start_afresh();
    }

private:
    void start_afresh();

    // From arena_blocks::obtain, with this size.
    char* s_block;
    unsigned long s_block_size;
    std::optional<suballocator> s_arena;
};

template <class Visit>
void walk_sentences_depth_first(const sentence* first, const sentence* end, vector<bool>& done, Visit visit) {
    // The alternatives wait until the chain of next sentences before them
    // is done, as the recursive walk would take them.
    std::vector<const sentence*> alternatives(1, first);
    while (!alternatives.empty()) {
        const sentence* s = alternatives.back();
        alternatives.pop_back();
        while (s && s != end && !done[static_cast<unsigned long>(s->number())]) {
            visit(*s);
            done[static_cast<unsigned long>(s->number())] = true;
            alternatives.push_back(s->alternative());
            s = s->next();
        }
    }
}

template <class Flags, class Visit>
void walk_sentences_breadth_first(const sentence* first, const sentence* end, Flags& marked, Visit visit) {
    if (first == nullptr || first == end || marked[static_cast<unsigned long>(first->number())])
        return;
    std::vector<const sentence*> queue(1, first);
    marked[static_cast<unsigned long>(first->number())] = true;
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const sentence* s = queue[front];
        visit(*s);
        const sentence* next = s->next();
        if (next && next != end && !marked[static_cast<unsigned long>(next->number())]) {
            marked[static_cast<unsigned long>(next->number())] = true;
            queue.push_back(next);
        }
        const sentence* alternative = s->alternative();
        if (alternative && !marked[static_cast<unsigned long>(alternative->number())]) {
            marked[static_cast<unsigned long>(alternative->number())] = true;
            queue.push_back(alternative);
        }
    }
}

template <class Visit>
void walk_settings_breadth_first(const document_analysis_interface& analysis, Visit visit) {
    std::vector<bool> marked(analysis.sentence_number_limit(), false);
    for (language_setting_list::const_iterator l = analysis.first_language_setting();
         l != analysis.end_language_setting(); ++l)
        walk_sentences_breadth_first(analysis.first_sentence(l), analysis.end_sentence(l), marked, visit);
}

}  // namespace velnor

#endif
