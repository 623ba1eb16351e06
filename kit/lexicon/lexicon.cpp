/*
 * Turns a lexicon specification into a tree of lookups and answers word lookups through it. All
 * three constructors end in build(), which makes the tree before copying the specification and
 * notes when the root is a single finite-state leaf. For the analyser's languages the whole tree
 * is a single lookup made by the installed morphological analyser, and the specification is not
 * read. lookup() runs the tree, then sorts and removes duplicates, touching only the range that
 * this call inserted.
 */
#include "kit/lexicon/lexicon.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/lexicon/cjk_lexicon_seam.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"

#include <cstring>

namespace velnor {

namespace {

// The names must match exactly and are case-sensitive. A null language never matches, so such a
// lexicon is always built from its specification.
bool is_morphological_language(const char* language) {
    static const char* const languages[] = {"simplified-chinese", "traditional-chinese", "japanese", "thai"};
    for (const char* l : languages)
        if (language != nullptr && std::strcmp(language, l) == 0)
            return true;
    return false;
}

[[noreturn]] void refuse_leaf_type() {
    message m(4096);
    m << "Only client dictionaries" << " and fsm_lexicons are valid" << " types for lexicon_spec";
    throw assertion_failure(m);
}

}  // namespace

// s_deciding reads s_by_analyser, which the header declares earlier, so it is already set. A
// lexicon not built by the analyser keeps 0 even when it is given a configuration.
lexicon::lexicon(lexicon_resources_interface& resources, const lexicon_spec& spec, const char* language,
                 const char* directory, const resource_configuration_interface* configuration, bool tagged,
                 bool alphabetic_only)
    : s_resources(resources), s_configuration(configuration), s_tagged(tagged),
      s_by_analyser(built_by_analyser(language, alphabetic_only)),
      s_deciding(s_by_analyser && configuration ? configuration->serial() : 0), s_language(language ? language : ""),
      s_directory(directory ? directory : "") {
    build(spec, tagged, alphabetic_only);
}

// implementation_of finds the kit's platform behind the interface, and the delegated constructor
// then owns resources made over it.
lexicon::lexicon(platform_interface& platform, const lexicon_spec& spec, const char* language,
                 const char* directory, const resource_configuration_interface* configuration, bool tagged,
                 bool alphabetic_only)
    : lexicon(implementation_of(platform), spec, language, directory,
              configuration, tagged, alphabetic_only) {}

// s_own_resources is declared before s_resources, so the reference binds to an object that already
// exists.
lexicon::lexicon(platform_implementation& platform, const lexicon_spec& spec, const char* language,
                 const char* directory, const resource_configuration_interface* configuration, bool tagged,
                 bool alphabetic_only)
    : s_own_resources(new platform_lexicon_resources(platform)), s_resources(*s_own_resources),
      s_configuration(configuration), s_tagged(tagged),
      s_by_analyser(built_by_analyser(language, alphabetic_only)),
      s_deciding(s_by_analyser && configuration ? configuration->serial() : 0), s_language(language ? language : ""),
      s_directory(directory ? directory : "") {
    build(spec, tagged, alphabetic_only);
}

void lexicon::build(const lexicon_spec& spec, bool tagged, bool alphabetic_only) {
    // The tree first: the specification is copied only once it is built.
    s_root.reset(create_spec_lookup(spec, tagged, alphabetic_only));
    s_spec.reset(new lexicon_spec(spec));
    // Null unless the root itself is a simple_fsm_spec_lookup. In that case lookup() calls the
    // leaf's search directly and skips the virtual call.
    s_leaf = dynamic_cast<simple_fsm_spec_lookup*>(s_root.get());
}

lexicon::~lexicon() {
    // The tree's leaves give their pooled lexicons back through the
    // resources, which must still be there.
    s_root.reset();
}

bool lexicon::built_by_analyser(const char* language, bool alphabetic_only) {
    return !alphabetic_only && is_morphological_language(language);
}

// Recursive. The analyser test uses the lexicon's own language at every call, so for those
// languages the first call returns the analyser's lookup without looking at the specification.
spec_lookup* lexicon::create_spec_lookup(const lexicon_spec& spec, bool tagged, bool alphabetic_only) {
    if (built_by_analyser(s_language.ptr(), alphabetic_only)) {
        // Words of these languages are looked up by the morphological
        // analyser, which reads its own resources from the platform.
        const cjk_lexicon_functions* analyser = installed_cjk_lexicon_functions();
        // Resources that were not made over a platform may give no platform here. That case is
        // reported as an unsupported language, the same as a missing analyser.
        platform_implementation* platform = s_resources.platform();
        if (!analyser || !platform) {
            message m(4096);
            m << "The morphological analyser for the language " << s_language.ptr() << " is not installed";
            throw language_not_supported(m, s_language.ptr());
        }
        if (!s_configuration) {
            message m(4096);
            m << "The morphological analyser for the language " << s_language.ptr()
              << " needs a resource configuration";
            throw assertion_failure(m);
        }
        return analyser->make_cha_stemmer_lookup(*platform, *s_configuration, s_language.ptr(),
                                                 s_directory.ptr(), tagged);
    }
    // Composition and the two unions become inner nodes that recurse over the child expressions;
    // every other type is read as a leaf.
    std::unique_ptr<spec_lookup> node;
    switch (spec.type()) {
    case lexicon_spec::composition: node.reset(new composition_spec_lookup()); break;
    case lexicon_spec::simple_union: node.reset(new simple_union_spec_lookup()); break;
    case lexicon_spec::priority_union: node.reset(new priority_union_spec_lookup()); break;
    default: break;
    }
    if (node) {
        for (lexicon_spec::const_iterator c = spec.first_expr(); c != spec.end_expr(); ++c) {
            // The child stays owned here until add() succeeds. If add throws, the child is
            // deleted, and the node's destructor deletes the children that were already added.
            std::unique_ptr<spec_lookup> child(create_spec_lookup(*c, tagged, alphabetic_only));
            node->add(child.get());
            child.release();
        }
        return node.release();
    }
    // Each leaf kind takes its resource from s_resources. A finite-state leaf takes a pooled
    // lexicon and gives it back when it is destroyed.
    const resource_spec_interface& resource = spec.get_simple_spec();
    switch (resource.get_type()) {
    case resource_spec_interface::fsm_resource:
        return new simple_fsm_spec_lookup(resource, s_language.ptr(), s_directory.ptr(), s_resources);
    case resource_spec_interface::cd_resource:
        return new simple_dict_spec_lookup(
            &s_resources.get_dictionary(resource, s_language.ptr(), s_directory.ptr()));
    default:
        // Configuration resources, and any type this tree does not know,
        // cannot answer word lookups.
        refuse_leaf_type();
    }
}

// The results are [r, position). When nothing was inserted, r equals position and no sorting runs.
// For example, results "ab", "b", "ab" sort to "b", "ab", "ab", and unique leaves "b", "ab".
sequence<text>::iterator lexicon::lookup(const text& word, sequence<text>::iterator position, suballocator& arena) {
    sequence<text>::iterator r = s_leaf ? s_leaf->search(position, arena, word) : s_root->lookup(position, arena, word);
    if (r != position) {
        sequence<text>::insertion_sort(r, position);
        sequence<text>::unique(r, position);
    }
    return r;
}

// Case is mapped through the code point, so a character with no simple mapping comes back as it
// was.
character to_lower_case(character c) { return character(unicode_utilities::to_lower_case(c.code())); }

character to_upper_case(character c) { return character(unicode_utilities::to_upper_case(c.code())); }

}  // namespace velnor
