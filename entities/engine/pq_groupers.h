#ifndef ENTITIES_ENGINE_PQ_GROUPERS_H
#define ENTITIES_ENGINE_PQ_GROUPERS_H

// The groupers of one finder. A grouper N ("pq-" and its identifier) is a
// set of files named after it: the language's tagger lexicon, tagger
// guesser, tagger model and grouping grammar (english-pq-person.grouper)
// and the language-independent "N.config" that answers every other
// resource the kit's stages may ask for.

#include "entities/engine/types/cvpq_cstring.h"
#include "kit/foundation/lock.h"
#include "kit/platform/resource_configuration.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class pq_grouper_file_configuration : public velnor::resource_configuration_interface {
public:
    pq_grouper_file_configuration(const char* name, bool disambiguate);
    ~pq_grouper_file_configuration() override;

#define PQ_GROUPER_RESULT_file const velnor::resource_spec_interface&
#define PQ_GROUPER_RESULT_lexicon const velnor::lexicon_spec&
#define PQ_GROUPER_DECLARE_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    PQ_GROUPER_RESULT_##kind op() const override;
    VELNOR_RESOURCE_TABLE(PQ_GROUPER_DECLARE_OVERRIDE)
#undef PQ_GROUPER_DECLARE_OVERRIDE
#undef PQ_GROUPER_RESULT_file
#undef PQ_GROUPER_RESULT_lexicon

    const char* name() const noexcept { return m_name.c_str(); }
    bool disambiguate() const noexcept { return m_disambiguate; }

private:
    std::string m_name;
    velnor::file_spec m_config;
    velnor::lexicon_spec m_tagger_lexicon;
    velnor::lexicon_spec m_tagger_guesser;
    velnor::file_spec m_hmm;
    velnor::lexicon_spec m_grouper;
    bool m_disambiguate;
};

// The configurations made so far, kept for the life of the finder; "pq-nonv"
// (no disambiguation) is there from the start.
class pq_groupers {
public:
    pq_groupers();
    ~pq_groupers();

    pq_groupers(const pq_groupers&) = delete;
    pq_groupers& operator=(const pq_groupers&) = delete;

    // The configuration of the name, made on first request; a later request
    // gets the same one whatever its disambiguate flag.
    const pq_grouper_file_configuration* add_grouper(const CvPQCString& name, bool disambiguate);
    const pq_grouper_file_configuration* get_nonv_grouper() const;

private:
    velnor::lock m_lock;
    std::map<std::string, pq_grouper_file_configuration*> m_by_name;
    std::vector<std::unique_ptr<pq_grouper_file_configuration>> m_all;
};

#endif
