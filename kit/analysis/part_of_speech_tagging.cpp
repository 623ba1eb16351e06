/*
 * Tags every sentence of the analysis once, inside the constructor, and stores each sentence's
 * first assignment in s_heads by sentence number; the accessors afterwards only read those chains
 * and the s_found flags. For each term, for_each_term hashes the chain of spellings and asks a
 * lookup memo for its entry. On a miss, tag_term builds the key, looks the spellings up, and adds
 * an entry holding a found bit, the model's class above it when disambiguating, and possibly the
 * results. tag_sentence turns entries into alternative chains; tag_sentence_and_disambiguate feeds
 * classes to the activation and keeps one tag per term.
 */
#include "kit/analysis/part_of_speech_tagging.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/lookup_memo.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <algorithm>
#include <new>
#include <optional>

namespace velnor {

namespace {

// Linear search by text equality; an empty list gives false.
bool holds(const std::vector<text>& tags, const text& tag) {
    for (const text& t : tags)
        if (t == tag)
            return true;
    return false;
}

// The memo's figure for a term: bit 0 found, then the model's class of its
// tags (when the stage disambiguates).
const std::uint32_t found_bit = 1;
// A class c is stored as (c << class_shift) | found, so class 5 with a lexicon hit gives 11, and
// 11 >> 1 gives 5 back.
const unsigned class_shift = 1;

}  // namespace

struct part_of_speech_tagging_implementation::construction {
    // Key: each spelling's length, then its characters, so that no two
    // chains of spellings share a key. Results: views of texts in the
    // stage's arena, kept only where the stage reads them (without the
    // model, or when it tracks found tags); otherwise the found flag and
    // the model's class are all a term needs, and the memo is the
    // activation's, which keeps them from one stage to the next.
    std::optional<lookup_memo> own;
    // Points either at own or at the activation's memo, chosen in the constructor; it is set
    // before any sentence is walked.
    lookup_memo* memo = nullptr;
    // When false, tag_term passes an empty range to the memo, so entries carry only the value and
    // result_count is zero.
    bool keeps_results = true;
    // Buffer for a new key, grown to the longest key met so far and reused.
    std::vector<character> key;
};

// All tagging happens here: the lexicons and activation are released before the constructor
// returns, so the accessors rely only on the arena's assignments and s_found.
part_of_speech_tagging_implementation::part_of_speech_tagging_implementation(
    const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
    const normalization_interface& normalization, const char* directory, bool disambiguate, bool track_found)
    : s_platform(implementation_of(analysis.get_platform())),
      s_analysis(analysis),
      s_arena(s_platform.get_memory_allocator(), "part-of-speech tagging", 1024, 2.0f),
      s_normalization(normalization),
      s_lexicon(nullptr),
      s_guesser(nullptr),
      s_activation(nullptr),
      s_heads(analysis.sentence_number_limit(), nullptr, s_arena),
      s_tagged(analysis.sentence_number_limit(), false, s_arena),
      s_found(s_arena),
      s_count(0),
      s_disambiguate(disambiguate),
      s_track_found(track_found),
      s_results(s_scratch.get()),
      s_tag_set(s_arena),
      s_work(nullptr) {
    reserve_first_block(s_terms);
    // s_default_tag views this arena copy; tag_sentence uses it for a term with no results.
    text_suballocation default_tag(s_arena, "Nn");
    s_default_tag = default_tag.get_text();
    // The first setting's language chooses the resources for the whole
    // segment.
    const char* language = first_language_of(analysis);
    pooled_lexicon lexicon_held(s_platform,
                                s_platform.get_adv_lexicon(configuration.tagger_lexicon(), language, directory, false));
    pooled_lexicon guesser_held(s_platform,
                                s_platform.get_adv_lexicon(configuration.tagger_guesser(), language, directory, false));
    std::optional<pooled_activation> activation_held;
    // Without disambiguation s_activation stays null, and only the paths guarded by s_disambiguate
    // use it.
    if (disambiguate)
        activation_held.emplace(s_platform, configuration.hmm(), language, directory);
    s_lexicon = lexicon_held.get();
    s_guesser = guesser_held.get();
    s_activation = activation_held ? activation_held->get() : nullptr;
    construction work;
    // With the activation's memo, entries found in earlier stages are reused. Tracking found tags
    // needs the result texts, which point into this stage's arena, so that case gets a memo of its
    // own that dies with the constructor.
    if (s_activation && !track_found) {
        work.memo = &s_activation->word_memo(*s_lexicon, *s_guesser);
        work.keeps_results = false;
    } else {
        work.memo = &work.own.emplace();
    }
    // s_work points at a local and is cleared below, before work goes out of scope.
    s_work = &work;
    for (language_setting_list::const_iterator l = analysis.first_language_setting();
         l != analysis.end_language_setting(); ++l)
        walk_sentences_depth_first(analysis.first_sentence(l), analysis.end_sentence(l), s_tagged,
                                   [this](const sentence& s) {
                                       // Each sentence's head is stored under its number, which is
                                       // below sentence_number_limit(), the size of s_heads.
                                       s_heads[s.number()] = s_disambiguate ? tag_sentence_and_disambiguate(s)
                                                                            : tag_sentence(s);
                                   });
    s_work = nullptr;
    // The pointers are cleared before the held resources are given back, in the reverse order of
    // taking them.
    s_lexicon = s_guesser = nullptr;
    s_activation = nullptr;
    if (activation_held)
        activation_held->release();
    guesser_held.release();
    lexicon_held.release();
}

part_of_speech_tagging_implementation::~part_of_speech_tagging_implementation() {}

const tag_assignment* part_of_speech_tagging_implementation::first_tag_assignment(const sentence* s) const {
    return entry_for(s_heads, s);
}

bool part_of_speech_tagging_implementation::found(const tag_assignment& assignment) const {
    // s_found gets exactly one flag per assignment, in the order new_assignment hands out numbers,
    // so a number indexes its own flag; the bounds check covers any number outside that range.
    const unsigned long n = static_cast<unsigned long>(assignment.number());
    return s_track_found && n < s_found.size() && s_found[n];
}

platform_interface& part_of_speech_tagging_implementation::get_platform() const { return s_analysis.get_platform(); }

tag_assignment* part_of_speech_tagging_implementation::new_assignment(const text& name, const term& t) {
    void* place = s_arena.allocate(sizeof(tag_assignment));
    // Numbers run 0, 1, 2, … across the whole stage, so s_count is also the number limit reported.
    return new (place) tag_assignment(name, &t, static_cast<int>(s_count++));
}

template <class Each>
void part_of_speech_tagging_implementation::for_each_term(const sentence& s, Each each) {
    const term* const end = s_normalization.end_term(&s);
    for (const term* t = s_normalization.first_term(&s); t != end; t = t->next()) {
        // The key (each spelling's length, then its characters) is hashed
        // and compared piece by piece, here in the loop: most terms are in
        // the memo, and it is made only for one that is not.
        piecewise_key_hash hash;
        const lookup_memo::entry* known;
        std::uint64_t h;
        unsigned long length;
        if (t->alternative() == nullptr) {
            // Most terms have one spelling: the same pieces, in straight
            // code that knows where each begins.
            const text& name = t->name();
            // For "dog" the key is [3, 'd', 'o', 'g'] and length is 4.
            const character n(static_cast<std::uint32_t>(name.length()));
            hash.add(n);
            hash.add(name.characters(), name.length());
            h = hash.value();
            length = 1 + name.length();
            // The stored key is read as characters: one length character, then the spelling's
            // characters right after it.
            known = s_work->memo->find_by(h, length, [&](const void* stored) {
                const unsigned char* k = static_cast<const unsigned char*>(stored);
                return equal_characters(k, &n, 1) && equal_characters(k + sizeof n, name.characters(), name.length());
            });
        } else {
            // Spellings "Dog" then "dog" give the key [3, 'D', 'o', 'g', 3, 'd', 'o', 'g'] and
            // length 8.
            length = 0;
            for (const term* spelling = t; spelling; spelling = spelling->alternative()) {
                const text& name = spelling->name();
                hash.add(character(static_cast<std::uint32_t>(name.length())));
                hash.add(name.characters(), name.length());
                length += 1 + name.length();
            }
            h = hash.value();
            known = s_work->memo->find_by(h, length, [&](const void* stored) {
                const unsigned char* k = static_cast<const unsigned char*>(stored);
                for (const term* spelling = t; spelling; spelling = spelling->alternative()) {
                    const text& name = spelling->name();
                    const character n(static_cast<std::uint32_t>(name.length()));
                    if (!equal_characters(k, &n, 1) ||
                        !equal_characters(k + sizeof n, name.characters(), name.length()))
                        return false;
                    // Steps past this spelling's length character and its characters to the next
                    // spelling's piece.
                    k += (1 + name.length()) * sizeof(character);
                }
                return true;
            });
        }
        // The entry is used at once; tag_term's entry is valid only until its next call.
        each(*t, known ? *known : tag_term(*t, h, length));
    }
}

const lookup_memo::entry& part_of_speech_tagging_implementation::tag_term(const term& t, std::uint64_t h,
                                                                          unsigned long length) {
    // The key is written in exactly the layout for_each_term hashed and compares, or later lookups
    // of this term would miss.
    lookup_memo& memo = *s_work->memo;
    std::vector<character>& key = s_work->key;
    if (key.size() < length)
        key.resize(length);
    character* k = key.data();
    for (const term* spelling = &t; spelling; spelling = spelling->alternative()) {
        const text& name = spelling->name();
        *k++ = character(static_cast<std::uint32_t>(name.length()));
        k = std::copy(name.characters(), name.characters() + name.length(), k);
    }
    // s_results lives in s_scratch, so both are emptied before each new term's lookups.
    s_results.clear();
    s_scratch.recycle();
    std::uint32_t value = look_up_spellings(t) ? found_bit : 0;
    if (s_disambiguate) {
        // The tags of all results, without their texts, form the confusion set the model turns
        // into one class.
        s_tag_set.erase(s_tag_set.begin(), s_tag_set.end());
        for (sequence<text>::const_iterator r = s_results.begin(); r != s_results.end(); ++r)
            s_tag_set.push_back(extract_tag(*r));
        value |= static_cast<std::uint32_t>(s_activation->get_network().convert_confusion_set_to_class(s_tag_set))
                 << class_shift;
    }
    // The memo copies the key from the reused buffer; when results are not kept, the range
    // begin..begin adds none.
    return memo.add(key.data(), length, h, s_results.begin(),
                    s_work->keeps_results ? s_results.end() : s_results.begin(), value);
}

bool part_of_speech_tagging_implementation::look_up_spellings(const term& t) {
    // The guesser is consulted only when the lexicon gave no result for any spelling, and its
    // results never count as found.
    for (lexicon* source : {s_lexicon, s_guesser}) {
        sequence<text>::iterator position = s_results.end();
        for (const term* spelling = &t; spelling; spelling = spelling->alternative())
            position = source->lookup(spelling->name(), position, s_arena);
        if (!s_results.empty())
            return source == s_lexicon;
    }
    // Neither source knew a spelling: results are empty and the term is not found.
    return false;
}

tag_assignment* part_of_speech_tagging_implementation::tag_sentence(const sentence& s) {
    tag_assignment* head = nullptr;
    tag_assignment* previous = nullptr;
    // Each term becomes a chain of alternatives, one per result; terms are joined by next links
    // between the chains' first assignments.
    for_each_term(s, [&](const term& t, const lookup_memo::entry& e) {
        const bool found = (e.value & found_bit) != 0;
        const text* results = s_work->memo->results(e);
        unsigned long count = e.result_count;
        // A term with no results, or an entry that keeps none, gets the single default tag.
        if (count == 0) {
            results = &s_default_tag;
            count = 1;
        }
        tag_assignment* main = nullptr;
        tag_assignment* last = nullptr;
        for (unsigned long i = 0; i < count; ++i) {
            // One flag per assignment keeps s_found aligned with assignment numbers.
            s_found.push_back(found);
            tag_assignment* a = new_assignment(main_tag(extract_tag(results[i])), t);
            if (last)
                last->set_alternative(a);
            else
                main = a;
            last = a;
        }
        if (previous)
            previous->set_next(main);
        else
            head = main;
        previous = main;
    });
    return head;
}

tag_assignment* part_of_speech_tagging_implementation::tag_sentence_and_disambiguate(const sentence& s) {
    // The activation is reset per sentence; it gets one class per term in term order, then
    // disambiguate() chooses the tags that are read back by index.
    s_activation->reset();
    s_terms.clear();
    // Index in s_found of this sentence's first term, since one flag is pushed per term.
    const unsigned long first_number = s_found.size();
    for_each_term(s, [&](const term& t, const lookup_memo::entry& e) {
        s_found.push_back((e.value & found_bit) != 0);
        s_activation->load_class(static_cast<std::uint16_t>(e.value >> class_shift));
        if (s_track_found) {
            // s_kept_tags only grows; slot i holds term i's tags, cleared before reuse.
            if (s_kept_tags.size() <= s_terms.size())
                s_kept_tags.resize(s_terms.size() + 1);
            std::vector<text>& kept = s_kept_tags[s_terms.size()];
            kept.clear();
            const text* results = s_work->memo->results(e);
            for (unsigned long i = 0; i < e.result_count; ++i)
                kept.push_back(extract_tag(results[i]));
        }
        s_terms.push_back(&t);
    });
    s_activation->disambiguate();
    tag_assignment* head = nullptr;
    tag_assignment* previous = nullptr;
    for (unsigned long i = 0; i < s_terms.size(); ++i) {
        // Found means found with the tag the model chose.
        if (s_track_found && s_found[first_number + i] && !holds(s_kept_tags[i], s_activation->tag_assignment(i)))
            s_found[first_number + i] = false;
        // One assignment per term, so these numbers match the flags pushed above.
        tag_assignment* a = new_assignment(s_activation->main_tag_assignment(i), *s_terms[i]);
        if (previous)
            previous->set_next(a);
        else
            head = a;
        previous = a;
    }
    return head;
}

tagging_interface* make_part_of_speech_tagging(const resource_configuration_interface& configuration,
                                               const document_analysis_interface& analysis,
                                               const normalization_interface& normalization,
                                               const char* directory, bool disambiguate, bool track_found) {
    const char* language = first_language_of(analysis);
    // For these languages the CJK tagger is built instead, and disambiguate and track_found are
    // not passed to it.
    if (stage_languages::is_one_of(language, stage_languages::morphological))
        return make_cha_tagger(configuration, analysis, normalization, directory);
    return new part_of_speech_tagging_implementation(configuration, analysis, normalization, directory,
                                                     disambiguate, track_found);
}

// Deletes through the interface pointer, matching the new in make_part_of_speech_tagging.
void delete_part_of_speech_tagging(tagging_interface* stage) { delete stage; }

// The wrapper owns whichever stage the factory chose and forwards the tagging calls to it.
part_of_speech_tagging::part_of_speech_tagging(const resource_configuration_interface& configuration,
                                               const document_analysis_interface& analysis,
                                               const normalization_interface& normalization,
                                               const char* directory, bool disambiguate, bool track_found)
    : s_impl(make_part_of_speech_tagging(configuration, analysis, normalization, directory, disambiguate,
                                         track_found)) {}

part_of_speech_tagging::~part_of_speech_tagging() { delete_part_of_speech_tagging(s_impl); }

}  // namespace velnor
