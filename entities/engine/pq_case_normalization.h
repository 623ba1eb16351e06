#ifndef ENTITIES_ENGINE_PQ_CASE_NORMALIZATION_H
#define ENTITIES_ENGINE_PQ_CASE_NORMALIZATION_H

// The engine's own case normalisation for its full analysis chain. Every
// sentence gets a copy of its terms; outside Japanese, Chinese and Korean,
// a capitalised word that starts a sentence (after opening marks and
// apostrophes) gets its lower-case form as an alternative, so that the
// tagger can read "The" as "the". Nothing else is decided and no lexicon is
// consulted. All the work happens in the constructor.

#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"

namespace velnor {
class resource_configuration_interface;
}

class pq_case_normalization : public velnor::normalization_interface {
public:
    // The configuration and the directory are not used.
    pq_case_normalization(const velnor::resource_configuration_interface& configuration,
                          const velnor::document_analysis_interface& analysis, const char* directory);
    ~pq_case_normalization() override;

    pq_case_normalization(const pq_case_normalization&) = delete;
    pq_case_normalization& operator=(const pq_case_normalization&) = delete;

    // The first copy of the sentence's terms; a sentence's terms end where
    // the next links end.
    const velnor::term* first_term(const velnor::sentence* s) const override;
    const velnor::term* end_term(const velnor::sentence*) const override { return nullptr; }
    unsigned int term_number_limit() const override { return m_term_count; }
    velnor::platform_interface& get_platform() const override { return m_platform; }

    // Marks after which a sentence is still starting.
    static bool is_new_sentence_punct(const velnor::term* t);
    static bool begin_with_apostrophe(const velnor::term* t);

private:
    void normalize_sentence(const velnor::sentence* s, bool no_case_change);
    velnor::term* allocate_new_term(const velnor::text& name, const velnor::term* source);
    void expand_uppercase_term(velnor::term* t);

    velnor::platform_interface& m_platform;
    const velnor::document_analysis_interface& m_analysis;
    velnor::suballocator m_arena;
    velnor::vector<bool> m_queued;
    velnor::vector<velnor::term*> m_first_terms;
    unsigned int m_term_count;
};

#endif
