#ifndef VELNOR_ANALYSIS_PART_OF_SPEECH_TAGGING_H
#define VELNOR_ANALYSIS_PART_OF_SPEECH_TAGGING_H

// Part-of-speech tagging of the normalised terms of a document analysis.
// Every spelling of a term (the term and its alternatives) is looked up in
// the tagger lexicon, and only when that knows none of them in the tagger
// guesser. Without disambiguation a term keeps every tag proposed (the
// default "Nn" when there is none), as an alternative chain; with it the
// tagger model picks one tag per term for the whole sentence. Tags are cut
// before their first '+'. Lexicons and the model's activation are the
// platform's, held only while the stage is built.
//
// The factory sends a document whose first language is "japanese",
// "simplified-chinese", "traditional-chinese" or "thai" to the CJK tagger.

#include "kit/analysis/lookup_memo.h"
#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"

#include <cstdint>
#include <vector>

namespace velnor {

class resource_configuration_interface;

class part_of_speech_tagging_implementation : public tagging_interface {
public:
    part_of_speech_tagging_implementation(const resource_configuration_interface& configuration,
                                          const document_analysis_interface& analysis,
                                          const normalization_interface& normalization, const char* directory,
                                          bool disambiguate, bool track_found);
    ~part_of_speech_tagging_implementation() override;

    part_of_speech_tagging_implementation(const part_of_speech_tagging_implementation&) = delete;
    part_of_speech_tagging_implementation& operator=(const part_of_speech_tagging_implementation&) = delete;

    const tag_assignment* first_tag_assignment(const sentence* s) const override;
    const tag_assignment* end_tag_assignment(const sentence*) const override { return nullptr; }
    unsigned int tag_assignment_number_limit() const override { return s_count; }
    bool found(const tag_assignment& assignment) const override;
    platform_interface& get_platform() const override;

private:
    // The memo's entry for the term's chain of spellings, which the memo
    // does not hold yet (h and length are its key's): whether its results
    // came from the lexicon, (when disambiguating) the model's class of
    // their tags, and, where the stage reads them, the results, later
    // spellings in front. Valid until the next call.
    const lookup_memo::entry& tag_term(const term& t, std::uint64_t h, unsigned long length);
    // Calls each(term, entry) for every term of the sentence in turn, with
    // the memo's entry of the term (tag_term's, for a term not met before).
    template <class Each>
    void for_each_term(const sentence& s, Each each);
    // The results in s_results; true when they came from the lexicon.
    bool look_up_spellings(const term& t);
    tag_assignment* tag_sentence(const sentence& s);
    tag_assignment* tag_sentence_and_disambiguate(const sentence& s);
    tag_assignment* new_assignment(const text& name, const term& t);

    platform_implementation& s_platform;
    const document_analysis_interface& s_analysis;
    suballocator s_arena;
    const normalization_interface& s_normalization;
    lexicon* s_lexicon;
    lexicon* s_guesser;
    hmm_activation* s_activation;
    vector<tag_assignment*> s_heads;
    vector<bool> s_tagged;
    vector<bool> s_found;
    unsigned int s_count;
    bool s_disambiguate;
    bool s_track_found;
    text s_default_tag;
    // Working storage, reused from term to term.
    scratch_arena s_scratch;
    sequence<text> s_results;
    vector<text> s_tag_set;
    // One sentence's terms; made for every segment, so its storage comes
    // from the thread's kept blocks.
    stage_vector<const term*> s_terms;
    std::vector<std::vector<text>> s_kept_tags;
    // What only the constructor uses (the lookups' memo), dropped when it
    // returns.
    struct construction;
    construction* s_work;
};

tagging_interface* make_part_of_speech_tagging(const resource_configuration_interface& configuration,
                                               const document_analysis_interface& analysis,
                                               const normalization_interface& normalization,
                                               const char* directory, bool disambiguate, bool track_found);
void delete_part_of_speech_tagging(tagging_interface* stage);

// Owns one tagging stage.
class part_of_speech_tagging : public tagging_interface {
public:
    part_of_speech_tagging(const resource_configuration_interface& configuration,
                           const document_analysis_interface& analysis,
                           const normalization_interface& normalization, const char* directory,
                           bool disambiguate, bool track_found);
    ~part_of_speech_tagging() override;

    part_of_speech_tagging() = delete;
    part_of_speech_tagging(const part_of_speech_tagging&) = delete;
    part_of_speech_tagging& operator=(const part_of_speech_tagging&) = delete;

    VELNOR_FORWARD_TAGS(*s_impl)
    VELNOR_FORWARD_PLATFORM(*s_impl)

    tagging_interface* get_implementation() const { return s_impl; }

private:
    tagging_interface* s_impl;
};

}  // namespace velnor

#endif
