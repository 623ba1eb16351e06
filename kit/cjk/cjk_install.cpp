/*
 * Fills three tables of function pointers and hands them to the installers of the platform layer,
 * the lexicon layer and the stage makers, so that those libraries can build and inspect the CJK
 * tables, lexicons and analysis stages through these entries. Each table is a constant at
 * namespace scope, so installing it passes only its address. install_cjk_analyser makes the three
 * install calls in a fixed order and does nothing else. The entries are thin forwarders: makers
 * that return new objects, casts that recover a concrete table from a cache element, and accessors
 * on the lexicon and on the tag and matrix tables.
 */
#include "kit/cjk/cjk_install.h"

#include "kit/analysis/cjk_stage_makers.h"
#include "kit/cjk/cha_chained_stages.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_single_stages.h"
#include "kit/cjk/cha_wseg_implementation.h"
#include "kit/cjk/cha_stemmer_lexicon.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/cjk/tag_table.h"
#include "kit/lexicon/cjk_lexicon_seam.h"
#include "kit/platform/cjk_analyser_seam.h"

namespace velnor {

namespace {

// Builds the table of the requested kind from two strings that each constructor reads in its own
// way; for conjugation_table they are the file path and the language. A kind value outside the
// four handled enumerators falls out of the switch and gives null.
cache_element_interface* make_table(cjk_table kind, const char* first, const char* second) {
    switch (kind) {
    case cjk_table::tag_table: return new tag_table(first, second);
    case cjk_table::matrix_table: return new matrix_table(first, second);
    case cjk_table::conjugation_table: return new conjugation_table(first, second);
    case cjk_table::pat_index: return new pat_index(first, second);
    }
    return nullptr;
}

// Recovers the concrete table behind a cache element as an untyped pointer; dynamic_cast yields
// null when the element is not of the asked kind, so a caller can tell a mismatch from a hit.
const void* table_of(const cache_element_interface* element, cjk_table kind) {
    switch (kind) {
    case cjk_table::tag_table: return dynamic_cast<const tag_table*>(element);
    case cjk_table::matrix_table: return dynamic_cast<const matrix_table*>(element);
    case cjk_table::conjugation_table: return dynamic_cast<const conjugation_table*>(element);
    case cjk_table::pat_index: return dynamic_cast<const pat_index*>(element);
    }
    return nullptr;
}

// The new lexicon belongs to the caller and is released through delete_cha_lexicon, the matching
// entry in the same table.
cha_lexicon* make_cha_lexicon(platform_interface& platform, const lexicon_spec& spec, const char* language,
                              const char* directory, const resource_configuration_interface& configuration) {
    return new cha_lexicon(platform, spec, language, directory, configuration);
}

void delete_cha_lexicon(cha_lexicon* lexicon) { delete lexicon; }

// Reports through its reference arguments the spec, language and directory the lexicon was built
// with; the spec pointer is the address of the lexicon's own spec.
void cha_lexicon_key(const cha_lexicon& lexicon, const lexicon_spec*& spec, const char*& language,
                     const char*& directory) {
    spec = &lexicon.get_lexicon_spec();
    language = lexicon.language();
    directory = lexicon.directory();
}

unsigned long pos_index(const tag_table& tags, const char* tag) { return tags.get_pos_index(tag); }

// Passes the matrix table's undefined-connection check for a part-of-speech index through as a
// signed long.
long generic_connection(const matrix_table& matrix, unsigned long pos) {
    return static_cast<long>(matrix.check_table_for_undef(pos));
}

// Aggregate initialisation: the entries fill the struct's members in declaration order, so they
// must be listed in that order.
const cjk_platform_functions platform_functions = {
    make_table, table_of, make_cha_lexicon, delete_cha_lexicon, cha_lexicon_key, pos_index, generic_connection,
};

// Does nothing when the lookup is not a cha_stemmer_lexicon, so other lookups pass through
// set-aside and take-up untouched.
void set_aside_cha_stemmer_lookup(spec_lookup& lookup) {
    if (cha_stemmer_lexicon* stems = dynamic_cast<cha_stemmer_lexicon*>(&lookup))
        stems->set_aside();
}

void take_up_cha_stemmer_lookup(spec_lookup& lookup, const resource_configuration_interface& configuration) {
    if (cha_stemmer_lexicon* stems = dynamic_cast<cha_stemmer_lexicon*>(&lookup))
        stems->take_up(configuration);
}

const cjk_lexicon_functions lexicon_functions = {make_cha_stemmer_lookup, set_aside_cha_stemmer_lookup,
                                                 take_up_cha_stemmer_lookup};

// Each maker returns a new stage that the caller owns; the arguments go to the constructor
// unchanged.
term_segmentation_interface* make_wseg(const resource_configuration_interface& configuration,
                                       const segment_interface& segment, const char* language,
                                       const char* directory, bool tagging, bool stemming, bool basic_only) {
    return new cha_wseg_implementation(configuration, segment, language, directory, tagging, stemming, basic_only);
}

tokenization_interface* make_tok(const resource_configuration_interface& configuration,
                                 const segment_interface& segment, const char* language, const char* directory) {
    return new cha_tok_implementation(configuration, segment, language, directory);
}

tagging_interface* make_tagger(const resource_configuration_interface& configuration,
                               const document_analysis_interface& analysis,
                               const normalization_interface& normalization, const char* directory) {
    return new cha_tagger(configuration, analysis, normalization, directory);
}

word_stemming_interface* make_stemmer(const resource_configuration_interface& configuration,
                                      const document_analysis_interface& analysis,
                                      const normalization_interface& normalization, const char* directory) {
    return new cha_stemmer(configuration, analysis, normalization, directory);
}

tagged_stemming_interface* make_tagged_stemmer(const resource_configuration_interface& configuration,
                                               const segment_interface& segment, const char* language,
                                               const char* directory) {
    return new cha_tagged_stemmer(configuration, segment, language, directory);
}

// Filled positionally, like the other two tables, so the makers must follow the member order of
// cjk_stage_makers.
const cjk_stage_makers stage_makers = {make_wseg, make_tok, make_tagger, make_stemmer, make_tagged_stemmer};

}  // namespace

// Each call hands over the address of a table with static storage, so the pointers stay valid for
// the rest of the program.
void install_cjk_analyser() {
    install_cjk_platform_functions(&platform_functions);
    install_cjk_lexicon_functions(&lexicon_functions);
    install_cjk_stage_makers(&stage_makers);
}

}  // namespace velnor
