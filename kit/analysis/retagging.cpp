/*
 * Maps each upstream tag assignment to new tags by looking up word-and-tag keys in a remapper
 * lexicon, then in a guesser, and keeping the upstream tag when neither answers. Everything is
 * built in the constructor: per language setting it takes that language's two lexicons, walks its
 * sentences and stores each sentence's head in s_heads by number. Alternatives that come out the
 * same are dropped, keeping the first, and every alternative of one term's chain gets a next link
 * to the following term's chain.
 */
#include "kit/analysis/retagging.h"

#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"

#include <new>

namespace velnor {

retagging_implementation::retagging_implementation(const resource_configuration_interface& configuration,
                                                   const document_analysis_interface& analysis,
                                                   const tagging_interface& upstream, const char* directory)
    : s_platform(implementation_of(analysis.get_platform())),
      s_analysis(analysis),
      s_upstream(upstream),
      s_arena(s_platform.get_memory_allocator(), "retagging", 1024, 2.0f),
      s_remapper(nullptr),
      s_guesser(nullptr),
      s_heads(analysis.sentence_number_limit(), nullptr, s_arena),
      s_tagged(analysis.sentence_number_limit(), false, s_arena),
      s_count(0),
      s_converter("utf_8"),
      s_utf8(false),
      s_results(s_scratch.get()) {
    // A remapper that holds this entry is read with keys in UTF-8.
    static const character utf8_mark[] = {'^', 'U', '^', 'T', '^', 'F', '^', '8'};
    // Unlike the tagger, each language setting gets its own remapper and guesser, released once
    // its sentences are done.
    for (language_setting_list::const_iterator l = analysis.first_language_setting();
         l != analysis.end_language_setting(); ++l) {
        pooled_lexicon remapper(s_platform,
                                s_platform.get_lexicon(configuration.remapper(), l->language(), directory, true));
        pooled_lexicon guesser(
            s_platform, s_platform.get_lexicon(configuration.remapper_guesser(), l->language(), directory, true));
        s_remapper = remapper.get();
        s_guesser = guesser.get();
        // Any result for the marker turns conversion on; the marker's results are then discarded.
        s_utf8 = remapper->lookup(text(utf8_mark, 8), s_results.end(), s_scratch.get()) != s_results.end();
        s_results.clear();
        s_scratch.recycle();
        walk_sentences_depth_first(analysis.first_sentence(l), analysis.end_sentence(l), s_tagged,
                                   [this](const sentence& s) { s_heads[s.number()] = retag_sentence(s); });
        s_remapper = s_guesser = nullptr;
        guesser.release();
        remapper.release();
    }
}

retagging_implementation::~retagging_implementation() {}

tag_assignment* retagging_implementation::retag_sentence(const sentence& s) {
    tag_assignment* head = nullptr;
    tag_assignment* previous_first = nullptr;
    for (const tag_assignment* q = s_upstream.first_tag_assignment(&s); q != s_upstream.end_tag_assignment(&s);
         q = q->next()) {
        // The remapper answers first, the guesser only for a tag the remapper gives nothing for.
        tag_assignment* chain = make_retag_assignments(*q, *s_remapper);
        if (chain == nullptr)
            chain = make_retag_assignments(*q, *s_guesser);
        if (chain == nullptr)
            chain = new_assignment(q->name(), q->corresponding_term());
        if (previous_first == nullptr) {
            head = chain;
        } else {
            // Next links work from any alternative.
            for (tag_assignment* a = previous_first; a; a = const_cast<tag_assignment*>(a->alternative()))
                a->set_next(chain);
        }
        previous_first = chain;
    }
    return head;
}

const tag_assignment* retagging_implementation::first_tag_assignment(const sentence* s) const {
    return entry_for(s_heads, s);
}

tag_assignment* retagging_implementation::new_assignment(const text& name, const term* t) {
    void* place = s_arena.allocate(sizeof(tag_assignment));
    return new (place) tag_assignment(name, t, static_cast<int>(s_count++));
}

text retagging_implementation::convert_to_utf8(const text& word) {
    // Buffers only grow; each byte of the UTF-8 form becomes one character, so the returned text
    // views s_characters and lasts until the next call.
    const unsigned long room = s_converter.byte_string_size(word);
    if (s_bytes.size() < room)
        s_bytes.resize(room);
    const unsigned long n = s_converter.convert_unicode_string(word, s_bytes.data(), false, true);
    if (s_characters.size() < n)
        s_characters.resize(n);
    for (unsigned long i = 0; i < n; ++i)
        s_characters[i] = character(s_bytes[i]);
    return text(s_characters.data(), n);
}

void retagging_implementation::word_tag_lookup(lexicon& remapper, const text& word, const text& tag) {
    remapper.lookup(word_tag_key(s_key, word, tag), s_results.end(), s_arena);
}

tag_assignment* retagging_implementation::make_retag_assignments(const tag_assignment& q, lexicon& remapper) {
    tag_assignment* first = nullptr;
    tag_assignment* last = nullptr;
    // Goes through the upstream assignment and every alternative of it, adding all results to one
    // chain.
    for (const tag_assignment* r = &q; r; r = r->alternative()) {
        // The list keeps the results of all spellings of one upstream tag,
        // each made again after every spelling; the repeats go below.
        s_results.clear();
        s_scratch.recycle();
        for (const term* spelling = r->corresponding_term(); spelling; spelling = spelling->alternative()) {
            word_tag_lookup(remapper, s_utf8 ? convert_to_utf8(spelling->name()) : spelling->name(), r->name());
            for (sequence<text>::const_iterator result = s_results.begin(); result != s_results.end(); ++result) {
                // Every new assignment refers to the main assignment's term, whichever alternative
                // it came from.
                tag_assignment* a = new_assignment(extract_tag(*result), q.corresponding_term());
                if (last)
                    last->set_alternative(a);
                else
                    first = a;
                last = a;
            }
        }
    }
    s_results.clear();
    // A chain with no results stays null, which tells retag_sentence to try the next source.
    remove_duplicates(first);
    return first;
}

// Keeps each name's first occurrence in chain order, unlinking later ones: A, B, A, C becomes A,
// B, C.
void retagging_implementation::remove_duplicates(tag_assignment* chain) {
    for (tag_assignment* kept = chain; kept; kept = const_cast<tag_assignment*>(kept->alternative())) {
        tag_assignment* before = kept;
        for (const tag_assignment* a = kept->alternative(); a; a = a->alternative()) {
            if (a->name() == kept->name())
                before->set_alternative(a->alternative());
            else
                before = const_cast<tag_assignment*>(a);
        }
    }
}

tagging_interface* make_retagging(const resource_configuration_interface& configuration,
                                  const document_analysis_interface& analysis, const tagging_interface& upstream,
                                  const char* directory) {
    return new retagging_implementation(configuration, analysis, upstream, directory);
}

void delete_retagging(tagging_interface* stage) { delete stage; }

retagging::retagging(const resource_configuration_interface& configuration,
                     const document_analysis_interface& analysis, const tagging_interface& upstream,
                     const char* directory)
    : s_implementation(make_retagging(configuration, analysis, upstream, directory)) {}

retagging::~retagging() { delete_retagging(s_implementation); }

}  // namespace velnor
