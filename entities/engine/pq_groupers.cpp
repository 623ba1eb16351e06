/*
 * Builds the file configuration each grouper loads its resources from, and the registry that hands
 * those configurations out by name. A pq_grouper_file_configuration answers every resource query
 * with one of its specs named after the grouper: most queries go to its config or grouper spec,
 * the tagger lexicon, tagger guesser and hmm have their own, and the two tagged-stemmer queries
 * use the base interface's answer. pq_groupers keeps one configuration per name, owned by a vector
 * and found through a name map, with additions made under a lock; the constructor registers
 * "pq-nonv" before anything else.
 */
#include "entities/engine/pq_groupers.h"

#include "kit/foundation/internal_assertion.h"


// A null name becomes empty; the specs below are built from m_name.c_str(), so m_name must be
// declared before them.
pq_grouper_file_configuration::pq_grouper_file_configuration(const char* name, bool disambiguate)
    : m_name(name ? name : ""),
      m_config(m_name.c_str(), "config", velnor::file_spec::no_language),
      m_tagger_lexicon(velnor::file_spec(m_name.c_str(), "tagger-lexicon")),
      m_tagger_guesser(velnor::file_spec(m_name.c_str(), "tagger-guesser")),
      m_hmm(m_name.c_str(), "hmm"),
      m_grouper(velnor::file_spec(m_name.c_str(), "grouper")),
      m_disambiguate(disambiguate) {}

pq_grouper_file_configuration::~pq_grouper_file_configuration() {}

// Each macro defines one accessor returning a reference to a member spec, so many accessors share
// the same file.
#define PQ_GROUPER_FILE(op, spec)                                                             \
    const velnor::resource_spec_interface& pq_grouper_file_configuration::op() const { return spec; }
#define PQ_GROUPER_LEXICON(op, spec) \
    const velnor::lexicon_spec& pq_grouper_file_configuration::op() const { return spec; }

PQ_GROUPER_FILE(lang_id_config, m_config)
PQ_GROUPER_FILE(frequency_file_config, m_config)
PQ_GROUPER_FILE(plain_text_config, m_config)
PQ_GROUPER_FILE(html_config, m_config)
PQ_GROUPER_FILE(language_encoding_config, m_config)
PQ_GROUPER_FILE(word_seg_config, m_config)
PQ_GROUPER_FILE(unsupported_config, m_config)
PQ_GROUPER_FILE(analysis_markup_config, m_config)
PQ_GROUPER_FILE(analysis_language_config, m_config)
PQ_GROUPER_FILE(hmm, m_hmm)
PQ_GROUPER_LEXICON(encoding_detector, m_grouper)
PQ_GROUPER_LEXICON(list_item, m_grouper)
PQ_GROUPER_LEXICON(segmenter, m_grouper)
PQ_GROUPER_LEXICON(abbrev, m_grouper)
PQ_GROUPER_LEXICON(multiword, m_grouper)
PQ_GROUPER_LEXICON(stemmer, m_grouper)
const velnor::lexicon_spec& pq_grouper_file_configuration::tagged_stemmer() const {
    // Uses the base interface's spec, not one of this grouper's files.
    return resource_configuration_interface::tagged_stemmer();
}
PQ_GROUPER_LEXICON(tagger_lexicon, m_tagger_lexicon)
PQ_GROUPER_LEXICON(tagger_guesser, m_tagger_guesser)
PQ_GROUPER_LEXICON(remapper, m_grouper)
PQ_GROUPER_LEXICON(remapper_guesser, m_grouper)
PQ_GROUPER_LEXICON(grouper, m_grouper)
PQ_GROUPER_LEXICON(normalize_phrase_lexicon, m_grouper)
PQ_GROUPER_LEXICON(stem_tag_lexicon, m_grouper)
PQ_GROUPER_LEXICON(stem_tag_guesser, m_grouper)
PQ_GROUPER_FILE(code_table, m_config)
PQ_GROUPER_FILE(pat_index_spec, m_config)
PQ_GROUPER_FILE(pat_lexicon_spec, m_config)
PQ_GROUPER_FILE(tag_table_spec, m_config)
PQ_GROUPER_FILE(matrix_spec, m_config)
PQ_GROUPER_FILE(matrix_table_spec, m_config)
PQ_GROUPER_FILE(conjugation_form_spec, m_config)
PQ_GROUPER_FILE(cj_stemmer_spec, m_config)
PQ_GROUPER_FILE(cj_tagger_spec, m_config)
const velnor::resource_spec_interface& pq_grouper_file_configuration::cj_tagged_stemmer_spec() const {
    // As with tagged_stemmer, the base interface's spec is returned.
    return resource_configuration_interface::cj_tagged_stemmer_spec();
}
PQ_GROUPER_FILE(cj_bunsetu_spec, m_config)

#undef PQ_GROUPER_FILE
#undef PQ_GROUPER_LEXICON

pq_groupers::pq_groupers() : m_lock(true) { add_grouper(CvPQCString("pq-nonv"), false); }

pq_groupers::~pq_groupers() {}

const pq_grouper_file_configuration* pq_groupers::add_grouper(const CvPQCString& name, bool disambiguate) {
    // Scoped: a failure below leaves the registry unlocked.
    velnor::lock_acquisition held(m_lock);
    // The key is built with the explicit length, so it takes exactly length bytes of the name.
    const std::string key(name.c_str(), name.length());
    // A name already present returns its entry, and this call's disambiguate flag is ignored.
    auto found = m_by_name.find(key);
    if (found != m_by_name.end())
        return found->second;
    m_all.emplace_back(new pq_grouper_file_configuration(key.c_str(), disambiguate));
    // Pointers handed out stay valid as m_all grows, because the vector holds owners of heap
    // objects.
    pq_grouper_file_configuration* made = m_all.back().get();
    try {
        m_by_name.emplace(key, made);
    } catch (...) {
        // Dropping the new entry keeps m_all and m_by_name holding the same entries before the
        // error propagates.
        m_all.pop_back();
        throw;
    }
    return made;
}

const pq_grouper_file_configuration* pq_groupers::get_nonv_grouper() const {
    // The entry is made by the constructor and never removed: no lock.
    auto found = m_by_name.find("pq-nonv");
    // A missing entry raises an exception instead of returning null.
    if (found == m_by_name.end())
        throw velnor::internal_assertion_failure("assertion failed (gpr_iter != gid_to_config_map.end()) in PQ_Config");
    return found->second;
}
