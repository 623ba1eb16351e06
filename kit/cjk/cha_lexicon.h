#ifndef VELNOR_CJK_CHA_LEXICON_H
#define VELNOR_CJK_CHA_LEXICON_H

// The dictionary side of the CJK and Thai lattice: a tree of lookups built from
// a lexicon description. Leaves are PAT dictionaries (a finite-state resource
// named in the description stands for the PAT files that the resource
// configuration names) and CJK client dictionaries; simple unions ask every
// child in order, priority unions the children in order until one finds
// something. Every lookup appends morphs for the words that start at a byte
// position and returns how many it appended.

#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/pat_index.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/morph.h"
#include "kit/platform/resource_names.h"

#include <memory>
#include <string>
#include <vector>

namespace velnor {

class cj_dictionary;
class platform_implementation;
class platform_interface;
class resource_configuration_interface;

class cha_spec_lookup {
public:
    cha_spec_lookup() = default;
    // Appends the morphs of the words that start at `bytes` and end within
    // `left` bytes; returns how many.
    virtual unsigned long lookup(const unsigned char* bytes, unsigned long left,
                                 vector<morph*>& morphs, suballocator& arena) = 0;
    // Takes ownership of the child.
    virtual void add(cha_spec_lookup* child);
    // Deletes every child.
    virtual ~cha_spec_lookup();

    unsigned long child_count() const { return s_children.size(); }

protected:
    std::vector<std::unique_ptr<cha_spec_lookup>> s_children;

private:
    cha_spec_lookup(const cha_spec_lookup&) = delete;
    cha_spec_lookup& operator=(const cha_spec_lookup&) = delete;
};

// A PAT dictionary with the conjugation table that expands its forms.
class simple_pat_spec_lookup : public cha_spec_lookup {
public:
    simple_pat_spec_lookup(const pat_index& index, const conjugation_table& conjugations)
        : s_lexicon(index, conjugations) {}
    unsigned long lookup(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                         suballocator& arena) override;

private:
    pat_lexicon s_lexicon;
};

// A CJK client dictionary that the platform's cache owns.
class simple_dict_cha_spec_lookup : public cha_spec_lookup {
public:
    explicit simple_dict_cha_spec_lookup(const cj_dictionary& d) : s_dictionary(d) {}
    unsigned long lookup(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                         suballocator& arena) override;
    unsigned long get_bytes_allocated() const { return 0; }

private:
    const cj_dictionary& s_dictionary;
};

// Every child in order; the sum of their counts.
class simple_union_cha_spec_lookup : public cha_spec_lookup {
public:
    unsigned long lookup(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                         suballocator& arena) override;
};

// The first child that finds anything, like the kit's other priority unions;
// later children are not asked.
class priority_union_cha_spec_lookup : public cha_spec_lookup {
public:
    unsigned long lookup(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                         suballocator& arena) override;
};

// Working memory that a stage keeps with a lexicon from one segment to the
// next (a lexicon serves one holder at a time); the stage makes it, and
// takes it out while it works in it.
class kept_work {
public:
    virtual ~kept_work() = default;
};

class cha_lexicon {
public:
    // Builds the tree from the platform's tables and dictionaries, which the
    // configuration names; their failures pass through. std::bad_cast for a
    // platform that is not the kit's implementation. A null language or
    // directory becomes "".
    cha_lexicon(platform_interface& platform, const lexicon_spec& spec, const char* language,
                const char* directory, const resource_configuration_interface& configuration);
    ~cha_lexicon();

    cha_lexicon(const cha_lexicon&) = delete;
    cha_lexicon& operator=(const cha_lexicon&) = delete;

    // A new node (owned by the caller) for the specification: a PAT leaf for
    // a finite-state resource, a client-dictionary leaf for a client
    // dictionary, resource_wrong_syntax "Only client dictionaries and
    // fsm_lexicons are valid types for lexicon_spec" (naming the resource)
    // for any other resource, assertion_failure "Composition operation is
    // not supported for CCJ languages" for a composition.
    cha_spec_lookup* create_cha_spec_lookup(const lexicon_spec& spec,
                                            const resource_configuration_interface& configuration);

    const lexicon_spec& get_lexicon_spec() const { return *s_spec; }
    const char* language() const { return s_language.c_str(); }
    const char* directory() const { return s_directory.c_str(); }
    platform_implementation& platform() const { return s_platform; }

    cha_spec_lookup& root() const { return *s_root; }

    // The grouper transducers' answers that stages taking this lexicon
    // keep from one segment to the next; it lives as long as the lexicon.
    grouper_answers& kept_grouper_answers() { return s_grouper_answers; }
    // The unit grouper's answers for whole sentences, kept the same way.
    unit_answers& kept_unit_answers() { return s_unit_answers; }
    // The heads of units, by the tagger's and the stemmer's transducers.
    unit_answers& kept_tagger_heads() { return s_tagger_heads; }
    unit_answers& kept_stemmer_heads() { return s_stemmer_heads; }
    // Stems decoded for the stages that take this lexicon.
    decoded_texts& kept_stem_texts() { return s_stem_texts; }
    // The word segmentation's working memory; null until it keeps some.
    std::unique_ptr<kept_work>& kept_segmentation_work() { return s_segmentation_work; }

    // The words that start at `bytes` within `left` bytes.
    unsigned long lookup(const unsigned char* bytes, unsigned long left, vector<morph*>& morphs,
                         suballocator& arena) {
        return s_root->lookup(bytes, left, morphs, arena);
    }

private:
    platform_implementation& s_platform;
    std::unique_ptr<lexicon_spec> s_spec;
    std::string s_language;
    std::string s_directory;
    std::unique_ptr<cha_spec_lookup> s_root;
    grouper_answers s_grouper_answers;
    unit_answers s_unit_answers;
    unit_answers s_tagger_heads;
    unit_answers s_stemmer_heads;
    decoded_texts s_stem_texts;
    std::unique_ptr<kept_work> s_segmentation_work;
};

}  // namespace velnor

#endif
