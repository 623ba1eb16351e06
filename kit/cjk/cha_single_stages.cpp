/*
 * Stems and tags CJK sentences one at a time. cha_term_analysis owns the lexicon holder,
 * tokenizer, HMM and grouper transducer. Its analyse runs all of a sentence's terms through one
 * HMM, takes the minimum-cost path and cuts it back into one group per term for the grouper.
 * cha_single_stage packs a sentence's terms into one byte buffer and insists that the group count
 * matches the term count. cha_stemmer and cha_tagger analyse every sentence in their constructors,
 * store the chains by sentence number and then drop the transducer, so later calls only read the
 * stored tables.
 */
#include "kit/cjk/cha_single_stages.h"

#include "kit/analysis/stage_support.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/cha_records.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <new>

namespace velnor {

// ---- cha_term_analysis ----

cha_term_analysis::cha_term_analysis(platform_implementation& platform,
                                     const resource_configuration_interface& configuration, const char* language,
                                     const char* directory, result_kind kind)
    : s_kind(kind),
      s_tags(platform.get_tag_table(configuration.tag_table_spec(), language, directory)),
      s_conjugations(platform.get_conjugation_table(configuration.conjugation_form_spec(), language, directory)),
      s_lexicon(new held_cha_lexicon(platform, configuration,
                                     kind == stems ? configuration.stemmer() : configuration.tagger_lexicon(),
                                     language, directory)),
      s_hmm(platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(), language,
                                      directory),
            s_tags),
      s_map(false, false),
      s_tokenizer(new cha_morph_tokenizer(
          s_lexicon->get(), s_tags,
          platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(), language,
                                    directory),
          language, directory)),
      s_transducer(new held_transducer(
          platform, kind == stems ? configuration.cj_stemmer_spec() : configuration.cj_tagger_spec(), language,
          directory)),
      s_grouper(new bunsetu_grouper(*s_transducer)) {}

cha_term_analysis::~cha_term_analysis() {
    // Everything that borrows the lexicon and the transducer goes first.
    s_grouper.reset();
    s_transducer.reset();
    s_tokenizer.reset();
    s_lexicon.reset();
}

// analyse dereferences s_grouper, so it must run only before this call.
void cha_term_analysis::release_transducer() {
    s_grouper.reset();
    s_transducer.reset();
}

unsigned long cha_term_analysis::analyse(const unsigned char* buffer, const std::vector<term_bytes>& terms,
                                         std::vector<unit_result>& results) {
    // Each call restarts the tokenizer and clears the HMM, then feeds each term after begin_term,
    // so that morph starts are relative to their own term.
    s_tokenizer->start_run();
    s_hmm.reset();
    for (const term_bytes& t : terms) {
        s_hmm.begin_term(t.length);
        s_tokenizer->add_term_to_hmm(buffer + t.start, t.length, s_hmm);
    }
    s_hmm.calculate_minimum_path();
    // A group starts with every morpheme that starts a term.
    s_chosen.clear();
    s_group_starts.clear();
    // Follows the best path from its first node through the next links until the index goes
    // negative.
    for (long p = s_hmm.best(); p >= 0; p = s_hmm.at(p).next) {
        // Starts are relative to the term, so each start of 0 opens a group. Morphs at 0 and 1 in
        // a first term and at 0 in a second give group starts [0, 2] over three chosen nodes.
        if (s_hmm.at(p).start == 0)
            s_group_starts.push_back(s_chosen.size());
        s_chosen.push_back(p);
    }
    const unsigned long groups = s_group_starts.size();
    results.clear();
    // On a mismatch the count is returned with results left empty, and the caller compares it with
    // the term count.
    if (groups != terms.size())
        return groups;
    for (std::size_t g = 0; g < groups; ++g) {
        // Each group ends where the next one begins, and the last ends at the end of the path.
        const std::size_t end = g + 1 < groups ? s_group_starts[g + 1] : s_chosen.size();
        s_unit.clear();
        for (std::size_t k = s_group_starts[g]; k < end; ++k) {
            const path& p = s_hmm.at(s_chosen[k]);
            // The pointer is the morph's first byte in the shared buffer: the term's start plus
            // the morph's start within the term.
            s_unit.push_back(unit_morph{s_tokenizer->morphs()[p.morph_index], buffer + terms[g].start + p.start});
        }
        // Only stems also need the conjugation table.
        if (s_kind == stems)
            results.push_back(
                unit_stem(*s_grouper, s_tags, s_conjugations, s_unit, transducer_use::when_flagged_and_several));
        else
            results.push_back(unit_tag(*s_grouper, s_tags, s_unit, transducer_use::when_flagged_and_several));
    }
    return groups;
}

// ---- cha_single_stage ----

namespace {

// A term that gives no byte is analysed as this one-byte text.
const unsigned char empty_term_text = 'U';

}  // namespace

cha_single_stage::cha_single_stage(const resource_configuration_interface& configuration,
                                   const document_analysis_interface& analysis,
                                   const normalization_interface& normalization, const char* directory,
                                   cha_term_analysis::result_kind kind, const char* arena_name)
    : s_platform(analysis.get_platform()),
      s_normalization(normalization),
      s_arena(s_platform.get_memory_allocator(), arena_name, 1024, 2.0f),
      s_analysis(implementation_of(s_platform), configuration, first_language_of(analysis), directory, kind) {}

// Returns false for a sentence without terms, and the callers then store null for that sentence.
bool cha_single_stage::analyse_sentence(const sentence& s, bool composed, const char* mismatch) {
    s_terms.clear();
    const term* end = s_normalization.end_term(&s);
    // The walk stops at the end term or at a null next, whichever comes first.
    for (const term* t = s_normalization.first_term(&s); t != nullptr && t != end; t = t->next())
        s_terms.push_back(t);
    if (s_terms.empty())
        return false;
    // The stemmer reads each term's composed UTF-8 (a NUL byte after each);
    // the tagger each term through the map, which drops the blanks between
    // ideographs.
    unicode_to_utf8 converter;
    s_buffer.clear();
    s_bytes.clear();
    for (const term* t : s_terms) {
        const unsigned char* bytes;
        unsigned long length = 0;
        if (composed) {
            // The scratch buffer is resized for each term to the converter's bound plus one.
            s_converted.resize(converter.byte_string_size(t->name()) + 1);
            length = converter.convert_unicode_string(t->name(), s_converted.data(), false, false);
            bytes = s_converted.data();
        } else {
            bytes = s_analysis.map().convert(t->name(), &length);
        }
        // A term with no bytes is analysed as the single byte 'U', so every term still hands its
        // group at least one byte.
        if (length == 0) {
            bytes = &empty_term_text;
            length = 1;
        }
        // The offset is taken before the bytes are appended, and the length leaves out the NUL
        // that follows composed bytes.
        s_bytes.push_back(cha_term_analysis::term_bytes{s_buffer.size(), length});
        // The bytes are copied here, so the converter's or map's storage may be reused for the
        // next term.
        s_buffer.insert(s_buffer.end(), bytes, bytes + length);
        if (composed)
            s_buffer.push_back(0);
    }
    // Exactly one group per term is required; any other count throws with the stage's mismatch
    // text.
    if (s_analysis.analyse(s_buffer.data(), s_bytes, s_results) != s_terms.size())
        throw internal_assertion_failure(mismatch);
    return true;
}

// ---- cha_stemmer ----

cha_stemmer::cha_stemmer(const resource_configuration_interface& configuration,
                         const document_analysis_interface& analysis, const normalization_interface& normalization,
                         const char* directory)
    : cha_single_stage(configuration, analysis, normalization, directory, cha_term_analysis::stems, "cjk stemming"),
      // By the sentence numbers: a document may hold more sentences than
      // terms.
      s_sentence_stems(analysis.sentence_number_limit(), nullptr) {
    // All sentences are analysed here, breadth first, and each chain is stored at its sentence's
    // number.
    walk_settings_breadth_first(analysis,
                                [this](const sentence& s) { put_at(s_sentence_stems, s.number(), stem_sentence(s)); });
    // Once the last sentence is done, the transducer and grouper are no longer needed.
    s_analysis.release_transducer();
}

cha_stemmer::~cha_stemmer() {}

const term* cha_stemmer::first_term(const sentence* s) const {
    // A null sentence, or a number beyond the table, gives null.
    return s ? at_number(s_sentence_stems, s->number()) : nullptr;
}

// A null stem, or one with no flag, gives false.
bool cha_stemmer::found(const term* stem) const { return stem && flag_at(s_found, stem->number()); }

const term* cha_stemmer::stem_sentence(const sentence& s) {
    if (!analyse_sentence(s, true, "assertion failed (s_stem_list.size() == num_of_tokens) in cha-stemmer"))
        return nullptr;
    cha_record_list<term> stems;
    for (std::size_t k = 0; k < s_terms.size(); ++k) {
        const term& t = *s_terms[k];
        // An empty term keeps its own (empty) text whatever "U" analysed to.
        const text stem = t.name().length() ? decode_utf8(s_results[k].text, s_arena) : text();
        // When the decoded stem is empty, the term's own text is used instead.
        const text& name = stem.length() ? stem : t.name();
        // The new term keeps the original's attribute and offsets and links back to it. It takes
        // the next stage-wide number, which also indexes s_found.
        term* made = new_term(s_arena, name.characters(), name.length(), t.attribute(), t.start_char_offset(),
                              t.end_char_offset(), &t, s_counter++);
        set_flag(s_found, made->number(), s_results[k].found);
        // Stems are appended in term order, so the chain follows the sentence.
        stems.append(made);
    }
    return stems.first;
}

// ---- cha_tagger ----

cha_tagger::cha_tagger(const resource_configuration_interface& configuration,
                       const document_analysis_interface& analysis, const normalization_interface& normalization,
                       const char* directory)
    : cha_single_stage(configuration, analysis, normalization, directory, cha_term_analysis::tags, "cjk tagging"),
      s_sentence_tags(analysis.sentence_number_limit(), nullptr) {
    walk_settings_breadth_first(analysis,
                                [this](const sentence& s) { put_at(s_sentence_tags, s.number(), tag_sentence(s)); });
    // Once the last sentence is tagged, the transducer and grouper are no longer needed.
    s_analysis.release_transducer();
}

cha_tagger::~cha_tagger() {}

// A null sentence, or a number beyond the table, gives null.
const tag_assignment* cha_tagger::first_tag_assignment(const sentence* s) const {
    return s ? at_number(s_sentence_tags, s->number()) : nullptr;
}

// An assignment whose number has no flag gives false.
bool cha_tagger::found(const tag_assignment& assignment) const { return flag_at(s_found, assignment.number()); }

const tag_assignment* cha_tagger::tag_sentence(const sentence& s) {
    if (!analyse_sentence(s, false, "assertion failed (s_tag_list.size() == num_of_tokens) in cha-tagger"))
        return nullptr;
    cha_record_list<tag_assignment> tags;
    for (std::size_t k = 0; k < s_terms.size(); ++k) {
        void* place = s_arena.allocate(sizeof(tag_assignment));
        // The record is built with placement new in arena memory, and its decoded tag text lives
        // in the same arena.
        tag_assignment* made = new (place)
            tag_assignment(decode_utf8(s_results[k].text, s_arena), s_terms[k], static_cast<int>(s_counter++));
        // The flag is indexed by the assignment's number, the same number that found reads.
        set_flag(s_found, made->number(), s_results[k].found);
        tags.append(made);
    }
    return tags.first;
}

}  // namespace velnor
