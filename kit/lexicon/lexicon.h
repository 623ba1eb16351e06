#ifndef VELNOR_LEXICON_LEXICON_H
#define VELNOR_LEXICON_LEXICON_H

// A lexicon specification made into a tree of lookups, answering word
// lookups with sorted, duplicate-free results. The platform builds and
// pools lexicons; one serves one user at a time.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/lookup_tree.h"
#include "kit/platform/platform_interface.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/resource_names.h"

#include <memory>
#include <utility>

namespace velnor {

class lexicon : public pool_element_interface, public serial_numbered {
public:
    // Over the platform's own cache and pools; the platform must be the
    // kit's implementation (or its handle), else std::bad_cast. The platform
    // builds its pooled lexicons with the second form.
    lexicon(platform_interface& platform, const lexicon_spec& spec, const char* language,
            const char* directory, const resource_configuration_interface* configuration, bool tagged,
            bool alphabetic_only);
    lexicon(platform_implementation& platform, const lexicon_spec& spec, const char* language,
            const char* directory, const resource_configuration_interface* configuration, bool tagged,
            bool alphabetic_only);
    // `tagged`: the words looked up carry their tag (word, open tag
    // character, tag, close tag character); only the Japanese, Chinese and
    // Thai stemmer reads it. `alphabetic_only`: build the specification
    // itself for those languages too. A null language or directory becomes
    // an empty name.
    lexicon(lexicon_resources_interface& resources, const lexicon_spec& spec, const char* language,
            const char* directory, const resource_configuration_interface* configuration, bool tagged,
            bool alphabetic_only);
    ~lexicon() override;

    lexicon(const lexicon&) = delete;
    lexicon& operator=(const lexicon&) = delete;

    const lexicon_spec& get_lexicon_spec() const { return *s_spec; }
    const char* language() const { return s_language.ptr(); }
    const char* directory() const { return s_directory.ptr(); }
    bool tagged() const { return s_tagged; }
    // The serial number of the configuration that chose this lexicon's
    // resources: the one given when the morphological analyser built the
    // tree, else 0. Kept from the construction, so that it still names the
    // configuration once that is gone.
    unsigned long long deciding_configuration() const { return s_deciding; }
    // True when a lexicon of the language is the morphological analyser's
    // lookup (Japanese, Chinese and Thai, unless `alphabetic_only`), which
    // reads its resources from the configuration and not from the
    // specification.
    static bool built_by_analyser(const char* language, bool alphabetic_only);

    // The lookup tree: lookups without the sorting of lookup().
    spec_lookup& lookup_tree() const { return *s_root; }

    // Inserts the word's results before `position`, sorted (shorter texts
    // first, then by code points) and without duplicates; returns the first,
    // or `position` when there is none.
    sequence<text>::iterator lookup(const text& word, sequence<text>::iterator position, suballocator& arena);

    // What a user keeps beside this lexicon for as long as the lexicon
    // lives: a stage taken for every segment may keep there what it learnt
    // of the lexicon's answers, which never change while it lives. Made by
    // the first user that asks; a user that finds another kind attached
    // leaves it be. Deleted with the lexicon.
    class attachment {
    public:
        virtual ~attachment() = default;
    };
    attachment* attached() const { return s_attachment.get(); }
    void attach(std::unique_ptr<attachment> a) { s_attachment = std::move(a); }

    // A new tree (owned by the caller) for the specification. A leaf whose
    // resource is neither a finite-state index nor a client dictionary throws
    // assertion_failure; on any failure, whatever was built is destroyed and
    // pooled objects go back.
    spec_lookup* create_spec_lookup(const lexicon_spec& spec, bool tagged, bool alphabetic_only);

private:
    void build(const lexicon_spec& spec, bool tagged, bool alphabetic_only);

    // Set only when the lexicon was made over a platform reference.
    std::unique_ptr<lexicon_resources_interface> s_own_resources;
    lexicon_resources_interface& s_resources;
    const resource_configuration_interface* s_configuration;
    bool s_tagged;
    bool s_by_analyser;
    unsigned long long s_deciding;
    char_ptr s_language;
    char_ptr s_directory;
    std::unique_ptr<spec_lookup> s_root;
    std::unique_ptr<lexicon_spec> s_spec;
    // When the tree is one finite-state leaf (the common case), lookup()
    // searches it without the virtual call.
    simple_fsm_spec_lookup* s_leaf = nullptr;
    std::unique_ptr<attachment> s_attachment;
};

// Simple (one-to-one) case mappings; a character without a mapping comes
// back unchanged.
character to_lower_case(character c);
character to_upper_case(character c);

}  // namespace velnor

#endif
