/*
 * Builds, entirely inside the constructor, a stemmed copy of the normalisation stage's term
 * lattice. Sentences come in the analysis's breadth-first setting order. Within a sentence, terms
 * are visited breadth-first from the first term over next and alternative links; each is stemmed
 * once and then linked to the stems of its neighbours. Per-term bookkeeping lives in a
 * construction record reachable through s_work only while the constructor runs. The stems, their
 * found flags and each sentence's head stem stay in the stage's arena and vectors, where
 * first_term and found read them afterwards.
 */
#include "kit/analysis/word_stemming.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/stem_compounds.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <cstring>
#include <memory>

namespace velnor {

// Chains `more` after the alternatives of `to`.
void word_stemming_implementation::append(chain& to, const chain& more) {
    // An empty `to` takes the first stem of `more`; otherwise its last stem's alternative link is
    // pointed there. In both cases `to.last` moves to the end of `more`, so appending chains one
    // after another builds one alternative list.
    if (to.last)
        to.last->set_alternative(more.first);
    else
        to.first = more.first;
    to.last = more.last;
}

struct word_stemming_implementation::construction {
    // results is built on scratch, so scratch must stay declared before it; info gets one record
    // per normalised term number so `of` can index directly.
    explicit construction(unsigned long terms) : info(terms), results(scratch.get()) {}

    // The record of a normalised term, by its number.
    term_stem_info& of(const term& t) {
        const unsigned long n = static_cast<unsigned long>(t.number());
        // A term numbered at or above the normalisation stage's limit fails this check instead of
        // indexing past the vector.
        VELNOR_CHECK(n < info.size(), "word-stemming");
        return info[n];
    }

    // All records start unstemmed. The `stemmed` flag is what keeps a term reached by both a next
    // and an alternative link from being stemmed twice.
    std::vector<term_stem_info> info;
    // The terms of one sentence in the order they were stemmed, and (with
    // remove-unknown) the alternative after each one's group.
    std::vector<const term*> queue;
    std::vector<const term*> following;
    scratch_arena scratch;
    // One lookup's results: their characters in the stage's arena, the list
    // in the scratch arena.
    sequence<text> results;
};

word_stemming_implementation::word_stemming_implementation(const resource_configuration_interface& configuration,
                                                           const document_analysis_interface& analysis,
                                                           const normalization_interface& normalization,
                                                           bool split_compounds, bool remove_unknown,
                                                           character delimiter, const char* directory)
    : s_platform(analysis.get_platform()),
      s_analysis(analysis),
      s_normalization(normalization),
      s_remove_unknown(remove_unknown),
      s_split(split_compounds),
      s_korean(false),
      s_arena(s_platform.get_memory_allocator(), "word stemming", 1024, 2.0f),
      s_delimiter(delimiter),
      s_implementation(implementation_of(s_platform)),
      s_count(0),
      s_lexicon(nullptr),
      s_found(s_arena),
      s_heads(analysis.sentence_number_limit(), nullptr, s_arena),
      s_work(nullptr) {
    const char* language = first_language_of(analysis);
    // Only an exact first language of "korean" turns on the compound-mark rule in
    // allocate_alternative_chain.
    s_korean = std::strcmp(language, "korean") == 0;
    // The lexicon is chosen by the configuration's stemmer, the language and the directory.
    pooled_lexicon held(s_implementation,
                        s_implementation.get_lexicon(configuration.stemmer(), language, directory, false));
    s_lexicon = held.get();
    // The record is sized by the normalisation stage's term number limit and is freed by the
    // unique_ptr when the constructor ends, even if a sentence throws.
    std::unique_ptr<construction> work(new construction(normalization.term_number_limit()));
    s_work = work.get();
    walk_settings_breadth_first(analysis, [this](const sentence& s) { stem_sentence(s); });
    // Both pointers are cleared before returning, so look_up and the stem helpers work only during
    // the walk above.
    s_work = nullptr;
    s_lexicon = nullptr;
    held.release();
}

word_stemming_implementation::~word_stemming_implementation() {}

// Gives the head stem stem_sentence recorded for this sentence's number; a sentence without
// normalised terms keeps the nullptr s_heads was filled with.
const term* word_stemming_implementation::first_term(const sentence* s) const { return entry_for(s_heads, s); }

// new_stem pushes one flag per stem number, so s_found is indexed by the stem's own number.
bool word_stemming_implementation::found(const term* stem) const { return entry_for(s_found, stem); }

void word_stemming_implementation::stem_sentence(const sentence& s) {
    // A sentence with no tokens is an internal error, not an empty result.
    if (s.first_token() == s.end_token())
        throw assertion_failure(s_platform.get_memory_allocator(), stage_messages::empty_sentence);
    // Tokens but no normalised terms: the sentence simply gets no stems.
    if (s_normalization.first_term(&s) == nullptr)
        return;
    if (s_remove_unknown)
        stem_remove_unknown(s);
    else
        stem_keep_all(s);
}

void word_stemming_implementation::stem_keep_all(const sentence& s) {
    std::vector<const term*>& queue = s_work->queue;
    const term* end = s_normalization.end_term(&s);
    const term* first = s_normalization.first_term(&s);
    // The first term is stemmed before the loop so its chain can become the sentence's head;
    // inside the loop only newly pushed terms are stemmed.
    stem_term(*first);
    s_heads[static_cast<unsigned long>(s.number())] = s_work->of(*first).first;
    queue.assign(1, first);
    // queue grows while it is read, so an index (not an iterator, which push_back may invalidate)
    // walks every reachable term once, in breadth-first order.
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const term& r = *queue[front];
        const term* n = r.next();
        // The end term is never stemmed and gets no link; alternatives are not compared with it.
        if (n && n != end) {
            if (!s_work->of(*n).stemmed) {
                stem_term(*n);
                queue.push_back(n);
            }
            // Linking happens even when n was stemmed earlier, since r's own stems still need
            // their next link.
            set_next_for_term(r, *n);
        }
        if (const term* a = r.alternative()) {
            if (!s_work->of(*a).stemmed) {
                stem_term(*a);
                queue.push_back(a);
            }
            set_alternative_for_term(r, *a);
        }
    }
}

void word_stemming_implementation::stem_remove_unknown(const sentence& s) {
    std::vector<const term*>& queue = s_work->queue;
    std::vector<const term*>& following = s_work->following;
    const term* end = s_normalization.end_term(&s);
    const term* first = s_normalization.first_term(&s);
    queue.assign(1, first);
    // following[k] belongs to queue[k]; the two are always pushed together so their indices stay
    // aligned.
    following.assign(1, stem_terms_with_common_next(*first));
    // The head is the first term's group chain, which may hold another spelling's stems if the
    // first is unknown.
    s_heads[static_cast<unsigned long>(s.number())] = s_work->of(*first).first;
    for (std::size_t front = 0; front < queue.size(); ++front) {
        const term& r = *queue[front];
        const term* n = r.next();
        if (n && n != end) {
            if (!s_work->of(*n).stemmed) {
                const term* after = stem_terms_with_common_next(*n);
                queue.push_back(n);
                following.push_back(after);
            }
            set_next_for_term(r, *n);
        }
        // The alternatives of r's group share its stems; the walk goes on
        // with the first alternative after the group.
        if (const term* a = following[front]) {
            // Groups are stemmed once; a group reached again is only linked.
            if (!s_work->of(*a).stemmed) {
                const term* after = stem_terms_with_common_next(*a);
                queue.push_back(a);
                following.push_back(after);
            }
            set_alternative_for_term(r, *a);
        }
    }
}

void word_stemming_implementation::look_up(const term& t) {
    // Clearing the list and recycling the scratch arena leaves only this term's results; their
    // characters go to s_arena, not the recycled scratch.
    s_work->results.clear();
    s_work->scratch.recycle();
    s_lexicon->lookup(t.name(), s_work->results.end(), s_arena);
}

void word_stemming_implementation::stem_term(const term& t) {
    chain c{nullptr, nullptr};
    // Punctuation is never looked up. For an unknown word the results are empty, c stays empty,
    // and copy_stem makes one stem with found false.
    if (!t.is_punctuation()) {
        look_up(t);
        if (!s_work->results.empty())
            c = allocate_alternative_chain(t);
    }
    if (c.first == nullptr)
        c = copy_stem(t);
    // The record marks the term stemmed and keeps both ends of its alternative chain for the
    // linking steps.
    s_work->of(t) = term_stem_info{true, c.first, c.last};
}

const term* word_stemming_implementation::stem_terms_with_common_next(const term& t) {
    const term* after = t.alternative();
    // The group stops at the first alternative with a different next. With alternatives a1 (same
    // next), a2 (other next), a3 (same next), only t and a1 form the group and a2 is returned.
    while (after && after->next() == t.next())
        after = after->alternative();
    chain c{nullptr, nullptr};
    if (!t.is_punctuation()) {
        for (const term* m = &t; m != after; m = m->alternative()) {
            look_up(*m);
            // Unknown spellings add nothing here. If t is unknown and a1 has two results, the
            // group's chain is just a1's two stems.
            if (s_work->results.empty())
                continue;
            append(c, allocate_alternative_chain(*m));
        }
    }
    // Punctuation, or no spelling known: each keeps its own text.
    if (c.first == nullptr)
        for (const term* m = &t; m != after; m = m->alternative())
            append(c, copy_stem(*m));
    // Every member gets the same chain and is marked stemmed, so linking the group's first term
    // links them all.
    for (const term* m = &t; m != after; m = m->alternative())
        s_work->of(*m) = term_stem_info{true, c.first, c.last};
    return after;
}

word_stemming_implementation::chain word_stemming_implementation::allocate_alternative_chain(const term& t) {
    sequence<text>& results = s_work->results;
    // A marked Korean compound that is the shortest result is the only stem.
    if (s_korean && has_compound_mark(results.front())) {
        term* stem = allocate_stem(without_compound_mark(results.front()), t);
        return chain{stem, stem};
    }
    chain c{nullptr, nullptr};
    // One stem per result, in result order, joined by alternative links; a split stem is joined
    // through its first part.
    for (sequence<text>::const_iterator r = results.begin(); r != results.end(); ++r) {
        term* stem = allocate_stem(*r, t);
        append(c, chain{stem, stem});
    }
    return c;
}

word_stemming_implementation::chain word_stemming_implementation::copy_stem(const term& t) {
    // A copy keeps the word's own text and is recorded as not found.
    term* stem = new_stem(t.name(), t, false);
    return chain{stem, stem};
}

term* word_stemming_implementation::allocate_stem(const text& result, const term& t) {
    if (!s_split) {
        // Without splitting, each '#' is rewritten in place and the whole result is one stem.
        replace_delim(result, s_delimiter);
        return new_stem(result, t, true);
    }
    // A result beginning with '#' is not a compound.
    if (result.length() == 0 || result.characters()[0].code() == '#' || !has_compound_parts(result))
        return new_stem(result, t, true);
    term* first = nullptr;
    term* last = nullptr;
    // Parts are joined by next links, each with its own number, so "ab#cd" becomes "ab" then "cd".
    // The returned first part is where alternative links attach.
    for_each_compound_part(result, false, [&](const text& part) {
        term* p = new_stem(part, t, true);
        if (last)
            last->set_next(p);
        else
            first = p;
        last = p;
    });
    return first;
}

term* word_stemming_implementation::new_stem(const text& name, const term& t, bool found) {
    // Every stem keeps the source term's attribute and offsets, points back to it, and takes the
    // next number.
    term* stem = new_term(s_arena, name.characters(), name.length(), t.attribute(), t.start_char_offset(),
                          t.end_char_offset(), &t, s_count++);
    s_found.push_back(found);
    return stem;
}

void word_stemming_implementation::set_next_for_term(const term& r, const term& n) {
    const term_stem_info& from = s_work->of(r);
    const term* to = s_work->of(n).first;
    // Visits each stem from from.first to from.last along alternative links; the break at
    // from.last keeps the walk off the neighbouring term's stems.
    for (term* stem = from.first;; stem = const_cast<term*>(stem->alternative())) {
        // The last part of the stem; it may lead to `to` already (the
        // alternatives of one group share their stems).
        term* part = stem;
        while (part->next() && part->next() != to)
            part = next_term(part);
        part->set_next(to);
        if (stem == from.last)
            break;
    }
}

void word_stemming_implementation::set_alternative_for_term(const term& r, const term& a) {
    // Joins the two chains: r's last stem leads to a's first stem.
    s_work->of(r).last->set_alternative(s_work->of(a).first);
}

word_stemming_interface* make_word_stemming(const resource_configuration_interface& configuration,
                                            const document_analysis_interface& analysis,
                                            const normalization_interface& normalization, bool split_compounds,
                                            bool remove_unknown, character delimiter, const char* directory) {
    const char* language = first_language_of(analysis);
    // Morphological languages go to the CJK stemmer; every other language gets this stage.
    if (stage_languages::is_one_of(language, stage_languages::morphological))
        return make_cha_stemmer(configuration, analysis, normalization, directory);
    return new word_stemming_implementation(configuration, analysis, normalization, split_compounds,
                                            remove_unknown, delimiter, directory);
}

void delete_word_stemming(word_stemming_interface* stage) { delete stage; }

word_stemming::word_stemming(const resource_configuration_interface& configuration,
                             const document_analysis_interface& analysis,
                             const normalization_interface& normalization, bool split_compounds,
                             bool remove_unknown, character delimiter, const char* directory)
    : s_impl(make_word_stemming(configuration, analysis, normalization, split_compounds, remove_unknown,
                                delimiter, directory)) {}

// The stage is destroyed through delete_word_stemming, matching make_word_stemming.
word_stemming::~word_stemming() { delete_word_stemming(s_impl); }

}  // namespace velnor
