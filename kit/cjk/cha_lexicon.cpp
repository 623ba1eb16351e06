/*
 * Builds and runs the lookup tree behind the CJK and Thai lattice. The cha_lexicon constructor
 * copies the specification and names, then create_cha_spec_lookup walks the specification
 * recursively. Union nodes collect the subtrees of their sub-expressions, and leaves take tables
 * and dictionaries from the platform's caches. A lookup starts at the root, and each node decides
 * how its children's counts combine, while every morph goes into the caller's vector and arena.
 */
#include "kit/cjk/cha_lexicon.h"

#include "kit/cjk/conjugation_table.h"
#include "kit/foundation/failure.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

namespace velnor {

void cha_spec_lookup::add(cha_spec_lookup* child) {
    // The child is owned before push_back, so it is still deleted if push_back throws.
    std::unique_ptr<cha_spec_lookup> owned(child);
    s_children.push_back(std::move(owned));
}

// The unique_ptr members delete the children, and with them each whole subtree.
cha_spec_lookup::~cha_spec_lookup() {}

unsigned long simple_pat_spec_lookup::lookup(const unsigned char* bytes, unsigned long left,
                                             vector<morph*>& morphs, suballocator& arena) {
    return s_lexicon.lookup(bytes, left, morphs, arena);
}

unsigned long simple_dict_cha_spec_lookup::lookup(const unsigned char* bytes, unsigned long left,
                                                  vector<morph*>& morphs, suballocator& arena) {
    return s_dictionary.lookup(bytes, left, morphs, arena);
}

unsigned long simple_union_cha_spec_lookup::lookup(const unsigned char* bytes, unsigned long left,
                                                   vector<morph*>& morphs, suballocator& arena) {
    unsigned long count = 0;
    // Every child appends to the same vector, so the morphs come out in child order.
    for (auto& child : s_children)
        count += child->lookup(bytes, left, morphs, arena);
    return count;
}

unsigned long priority_union_cha_spec_lookup::lookup(const unsigned char* bytes, unsigned long left,
                                                     vector<morph*>& morphs, suballocator& arena) {
    // Once a child reports a nonzero count, the children after it are not asked.
    for (auto& child : s_children)
        if (unsigned long count = child->lookup(bytes, left, morphs, arena))
            return count;
    return 0;
}

cha_lexicon::cha_lexicon(platform_interface& platform, const lexicon_spec& spec, const char* language,
                         const char* directory, const resource_configuration_interface& configuration)
    : s_platform(implementation_of(platform)),
      s_spec(new lexicon_spec(spec)), s_language(language ? language : ""),
      s_directory(directory ? directory : "") {
    // The root is built in the body, after s_language and s_directory are set, because
    // create_cha_spec_lookup reads them.
    s_root.reset(create_cha_spec_lookup(spec, configuration));
}

cha_lexicon::~cha_lexicon() {}

cha_spec_lookup* cha_lexicon::create_cha_spec_lookup(const lexicon_spec& spec,
                                                     const resource_configuration_interface& configuration) {
    const char* language = s_language.c_str();
    const char* directory = s_directory.c_str();
    // While node owns the union, a child whose construction throws takes the partly built union
    // down with it, together with the children already added.
    std::unique_ptr<cha_spec_lookup> node;
    switch (spec.type()) {
    case lexicon_spec::composition:
        throw assertion_failure("Composition operation is not supported for CCJ languages");
    case lexicon_spec::simple_union: node.reset(new simple_union_cha_spec_lookup()); break;
    case lexicon_spec::priority_union: node.reset(new priority_union_cha_spec_lookup()); break;
    // Any other type is a leaf and falls through to the resource switch below.
    default: break;
    }
    if (node) {
        // Each sub-expression yields a new subtree, which node owns from then on.
        for (lexicon_spec::const_iterator c = spec.first_expr(); c != spec.end_expr(); ++c)
            node->add(create_cha_spec_lookup(*c, configuration));
        return node.release();
    }
    const resource_spec_interface& resource = spec.get_simple_spec();
    switch (resource.get_type()) {
    case resource_spec_interface::fsm_resource: {
        // The PAT files that the configuration names serve every finite-state
        // leaf; the leaf's own file is not read.
        const pat_index& index = s_platform.get_pat_index(configuration.pat_lexicon_spec(),
                                                          configuration.pat_index_spec(), language,
                                                          directory);
        const conjugation_table& conjugations =
            s_platform.get_conjugation_table(configuration.conjugation_form_spec(), language, directory);
        return new simple_pat_spec_lookup(index, conjugations);
    }
    case resource_spec_interface::cd_resource: {
        // The tables first: the dictionary's getter holds the cache's lock.
        const tag_table& tags = s_platform.get_tag_table(configuration.tag_table_spec(), language, directory);
        const matrix_table& matrix = s_platform.get_matrix_table(
            configuration.matrix_spec(), configuration.matrix_table_spec(), language, directory);
        return new simple_dict_cha_spec_lookup(
            s_platform.get_cj_dictionary(tags, matrix, resource, language, directory));
    }
    default: {
        // The identification names the offending resource in the failure text.
        const char* identification = s_platform.get_spec_identification(resource, language, directory);
        throw resource_wrong_syntax("Only client dictionaries and fsm_lexicons are valid types for lexicon_spec",
                                    identification);
    }
    }
}

}  // namespace velnor
