#ifndef VELNOR_PLATFORM_CJK_ANALYSER_SEAM_H
#define VELNOR_PLATFORM_CJK_ANALYSER_SEAM_H

// What the platform and the CJK client dictionaries need of the Japanese,
// Chinese and Thai analyser. The analyser lives in a library built on this
// one (kit/cjk), so the platform reaches it through this table of
// functions, which that library fills when it starts
// (velnor::install_cjk_analyser). While the table is empty every CJK getter
// refuses with "The morphological analyser for the language <name> is not
// installed".

namespace velnor {

class cache_element_interface;
class cha_lexicon;
class lexicon_spec;
class matrix_table;
class platform_interface;
class resource_configuration_interface;
class tag_table;

// The kinds of CJK resource that the platform's cache holds.
enum class cjk_table { tag_table, matrix_table, conjugation_table, pat_index };

struct cjk_platform_functions {
    // A new table read from its files, owned by the caller:
    //   tag_table          (grammar path, language)
    //   matrix_table       (matrix path, connection-table path)
    //   conjugation_table  (path, language)
    //   pat_index          (dictionary text path, index path)
    cache_element_interface* (*make_table)(cjk_table kind, const char* first, const char* second);
    // The table behind a cached element (a `tag_table*`, ...), or null when
    // the element is of another kind.
    const void* (*table_of)(const cache_element_interface* element, cjk_table kind);

    // The pooled CJK lexicon tree and what its release needs.
    cha_lexicon* (*make_cha_lexicon)(platform_interface& platform, const lexicon_spec& spec,
                                     const char* language, const char* directory,
                                     const resource_configuration_interface& configuration);
    void (*delete_cha_lexicon)(cha_lexicon* lexicon);
    void (*cha_lexicon_key)(const cha_lexicon& lexicon, const lexicon_spec*& spec,
                            const char*& language, const char*& directory);

    // The two table lookups of a CJK client dictionary's entries: the index
    // of a tag (assertion_failure for a tag outside the tag set) and the
    // generic connection-table row of a part of speech.
    unsigned long (*pos_index)(const tag_table& tags, const char* tag);
    long (*generic_connection)(const matrix_table& matrix, unsigned long pos);
};

// Fills the table (the analyser passes a table that lives as long as the
// process). Installing the same table again changes nothing.
void install_cjk_platform_functions(const cjk_platform_functions* functions);

// The installed table, or null.
const cjk_platform_functions* installed_cjk_platform_functions();

// The installed table; while none is, language_not_supported with "The
// morphological analyser for the language <language> is not installed"
// (a null language reads as "no_language").
const cjk_platform_functions& cjk_platform_functions_for(const char* language);

}  // namespace velnor

#endif
