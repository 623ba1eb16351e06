/*
 * Implements the nodes of the lookup tree. The base owns its children and deletes them. The leaves
 * query a pooled finite-state lexicon or a client dictionary, and three combiners join the
 * children's answers. Every lookup inserts its results before the given position in the caller's
 * sequence, uses the caller's arena, and returns the first inserted element, or the position when
 * nothing was inserted. Simple union runs every child, priority union stops at the first child
 * that answers, and composition feeds each child's outputs to the next child as its words.
 */
#include "kit/lexicon/lookup_tree.h"

#include "kit/foundation/failure.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/fsm_lexicon.h"

namespace velnor {

// The node takes ownership of the child, which the destructor deletes.
void spec_lookup::add(spec_lookup* child) { s_children.push_back(child); }

spec_lookup::~spec_lookup() {
    for (unsigned long i = 0; i < s_children.size(); ++i)
        delete s_children[i];
}

// Adds up the children's own reports, so a nested tree counts every level below it.
unsigned long spec_lookup::children_bytes_allocated() const {
    unsigned long total = 0;
    for (unsigned long i = 0; i < s_children.size(); ++i)
        total += s_children[i]->get_bytes_allocated();
    return total;
}

// Returns the "analyzer" code only when the lexicon accepts it; otherwise it returns
// nonexistent_start_state.
start_state_code analyzer_start_state(const fsm_lexicon& lexicon) {
    const start_state_code code = fsmindex::name_to_code("analyzer");
    return code != nonexistent_start_state && lexicon.valid_function_code(code) ? code : nonexistent_start_state;
}

void refuse_missing_analyzer(const char* identification) {
    message m(4096);
    m << "All resources must " << " be valid with the " << " start_state_code "
      << "of " << "\"analyzer\"" << " ";
    throw resource_mangled(m, identification);
}

// The pooled lexicon is taken in the initialiser list, before the try, so the handler below can
// always release it.
simple_fsm_spec_lookup::simple_fsm_spec_lookup(const resource_spec_interface& spec, const char* language,
                                               const char* directory, lexicon_resources_interface& resources)
    : s_resources(resources), s_lexicon(&resources.get_fsm_lexicon(spec, language, directory)),
      s_code(nonexistent_start_state) {
    try {
        memory_allocator_interface& allocator = resources.get_memory_allocator();
        s_spec.reset(new res_spec_pointer(&spec, &allocator, language, directory));
        s_code = analyzer_start_state(*s_lexicon);
        if (s_code == nonexistent_start_state)
            refuse_missing_analyzer(resources.get_spec_identification(spec, language, directory));
    } catch (...) {
        // The pooled lexicon would otherwise stay out of the pool for good.
        resources.release_fsm_lexicon(*s_lexicon, spec, language, directory);
        throw;
    }
}

simple_fsm_spec_lookup::~simple_fsm_spec_lookup() {
    try {
        s_resources.release_fsm_lexicon(*s_lexicon, *s_spec->get_spec(), s_spec->get_language(),
                                        s_spec->get_id());
    } catch (...) {
        // A destructor cannot report the pool's refusal.
    }
}

sequence<text>::iterator simple_dict_spec_lookup::lookup(sequence<text>::iterator position,
                                                         suballocator& arena, const text& word) {
    return s_dictionary->lookup(word, position, arena);
}

sequence<text>::iterator simple_union_spec_lookup::lookup(sequence<text>::iterator position,
                                                          suballocator& arena, const text& word) {
    // Each child inserts before the previous child's first result. Later children's results
    // therefore come first, and p ends as the start of everything inserted.
    sequence<text>::iterator p = position;
    for (unsigned long i = 0; i < s_children.size(); ++i)
        p = s_children[i]->lookup(p, arena, word);
    return p;
}

sequence<text>::iterator priority_union_spec_lookup::lookup(sequence<text>::iterator position,
                                                            suballocator& arena, const text& word) {
    sequence<text>::iterator result = position;
    // The loop stops at the first child whose lookup returns anything other than position. The
    // children after it are never asked.
    for (unsigned long i = 0; i < s_children.size() && result == position; ++i)
        result = s_children[i]->lookup(position, arena, word);
    return result;
}

composition_spec_lookup::composition_spec_lookup() { fresh_working_memory(); }

composition_spec_lookup::~composition_spec_lookup() {
    s_next.reset();
    s_current.reset();
}

void composition_spec_lookup::fresh_working_memory() {
    // The sequences are released first because they allocate from s_sub, which the next line
    // replaces.
    s_next.reset();
    s_current.reset();
    s_sub.reset(new suballocator(1024, 2.0f));
    s_current.reset(new sequence<text>(*s_sub));
    s_next.reset(new sequence<text>(*s_sub));
}

unsigned long composition_spec_lookup::working_memory() const { return s_sub->get_bytes_allocated(); }

sequence<text>::iterator composition_spec_lookup::lookup(sequence<text>::iterator position,
                                                         suballocator& arena, const text& word) {
    // Each lookup starts from a fresh s_sub, which frees the previous lookup's intermediate forms.
    // working_memory() therefore reports only the latest lookup.
    fresh_working_memory();
    if (s_children.size() == 0)
        return position;
    // With two children, the word may give forms a and b through the first child. Both then go
    // through the second child, and only the second child's outputs reach the caller.
    s_current->push_back(word);
    for (unsigned long i = 0; i < s_children.size(); ++i) {
        s_next->clear();
        for (sequence<text>::iterator f = s_current->begin(); f != s_current->end(); ++f)
            s_children[i]->lookup(s_next->end(), arena, *f);
        // No result only when no form at all went on through this step.
        if (s_next->empty())
            return position;
        s_current.swap(s_next);
    }
    sequence<text>::iterator first = position;
    bool inserted = false;
    // Each final form is copied into the caller's arena because s_current lives in s_sub, which
    // the next lookup discards.
    for (sequence<text>::iterator f = s_current->begin(); f != s_current->end(); ++f) {
        const text& form = *f;
        character* copy = static_cast<character*>(arena.allocate(form.length() * sizeof(character) + 1));
        for (unsigned long k = 0; k < form.length(); ++k)
            copy[k] = form[k];
        // Each form goes in before position, so the forms keep their order, and the first one
        // inserted is the one returned.
        sequence<text>::iterator at = position.insert_before(text(copy, form.length()));
        if (!inserted) {
            first = at;
            inserted = true;
        }
    }
    return first;
}

}  // namespace velnor
