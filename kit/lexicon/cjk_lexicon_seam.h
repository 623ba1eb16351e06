#ifndef VELNOR_LEXICON_CJK_LEXICON_SEAM_H
#define VELNOR_LEXICON_CJK_LEXICON_SEAM_H

// What the kit's lexicons need of the Japanese, Chinese and Thai analyser:
// for those languages a lexicon's whole lookup tree is the analyser's
// stemmer lookup. The analyser lives in a library built on this one
// (kit/cjk) and fills this table when it starts (install_cjk_analyser);
// while it is empty such lexicons refuse with "The morphological analyser
// for the language <name> is not installed".

namespace velnor {

class platform_implementation;
class resource_configuration_interface;
class spec_lookup;

struct cjk_lexicon_functions {
    // A new stemmer lookup (owned by the caller) over the platform's
    // resources that the configuration names; `tagged`: the words looked up
    // carry their tag.
    spec_lookup* (*make_cha_stemmer_lookup)(platform_implementation& platform,
                                            const resource_configuration_interface& configuration,
                                            const char* language, const char* directory, bool tagged);
    // While the lexicon that owns such a lookup waits in the platform's
    // pool, the lookup gives back the pooled objects it took, and takes
    // them again through the configuration when the pool lends the lexicon
    // out. A lookup of another kind is left alone; null: nothing to do.
    void (*set_aside_cha_stemmer_lookup)(spec_lookup& lookup);
    void (*take_up_cha_stemmer_lookup)(spec_lookup& lookup, const resource_configuration_interface& configuration);
};

// Fills the table (with one that lives as long as the process); installing
// the same table again changes nothing.
void install_cjk_lexicon_functions(const cjk_lexicon_functions* functions);

// The installed table, or null.
const cjk_lexicon_functions* installed_cjk_lexicon_functions();

}  // namespace velnor

#endif
