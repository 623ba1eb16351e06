#ifndef VELNOR_LEXICON_LOOKUP_TREE_H
#define VELNOR_LEXICON_LOOKUP_TREE_H

// Lookup trees of lexicon specifications: leaves over a finite-state
// lexicon or a client dictionary, inner nodes for union, priority union and
// composition. Every lookup builds its results in the caller's arena,
// inserts them before the given position and returns the first inserted,
// or the position itself when there is none.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/platform/resource_names.h"

#include <memory>

namespace velnor {

class dictionary;
class platform_implementation;

// What a lookup tree takes from its platform: shared client dictionaries,
// pooled finite-state lexicons (one per leaf for the leaf's life), the
// names of resources for messages and the allocator for copies of
// specifications.
class lexicon_resources_interface {
public:
    virtual ~lexicon_resources_interface() {}
    virtual memory_allocator_interface& get_memory_allocator() const = 0;
    virtual const dictionary& get_dictionary(const resource_spec_interface& spec, const char* language,
                                             const char* directory) = 0;
    virtual fsm_lexicon& get_fsm_lexicon(const resource_spec_interface& spec, const char* language,
                                         const char* directory) = 0;
    virtual void release_fsm_lexicon(fsm_lexicon& lexicon, const resource_spec_interface& spec,
                                     const char* language, const char* directory) = 0;
    virtual const char* get_spec_identification(const resource_spec_interface& spec, const char* language,
                                                const char* directory) = 0;
    // The platform behind the resources, which the Japanese, Chinese and
    // Thai lookups need; null for resources that no platform serves.
    virtual platform_implementation* platform() { return nullptr; }
};

// What a lexicon's lookup tree takes from the platform, forwarded to it.
class platform_lexicon_resources : public lexicon_resources_interface {
public:
    explicit platform_lexicon_resources(platform_implementation& platform) : s_platform(platform) {}
    memory_allocator_interface& get_memory_allocator() const override;
    const dictionary& get_dictionary(const resource_spec_interface& spec, const char* language,
                                     const char* directory) override;
    fsm_lexicon& get_fsm_lexicon(const resource_spec_interface& spec, const char* language,
                                 const char* directory) override;
    void release_fsm_lexicon(fsm_lexicon& lexicon, const resource_spec_interface& spec,
                             const char* language, const char* directory) override;
    const char* get_spec_identification(const resource_spec_interface& spec, const char* language,
                                        const char* directory) override;
    platform_implementation* platform() override { return &s_platform; }

private:
    platform_implementation& s_platform;
};

// The start-state code of "analyzer" in the lexicon's index, or
// nonexistent_start_state when the index has no valid such start state.
start_state_code analyzer_start_state(const fsm_lexicon& lexicon);
// The failure of a resource without it: resource_mangled naming the resource.
[[noreturn]] void refuse_missing_analyzer(const char* identification);

class spec_lookup {
public:
    spec_lookup() {}
    virtual sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                            const text& word) = 0;
    // Takes ownership of the child.
    virtual void add(spec_lookup* child);
    // Deletes every child, in order.
    virtual ~spec_lookup();
    virtual unsigned long get_bytes_allocated() const = 0;

    unsigned long child_count() const { return s_children.size(); }

protected:
    unsigned long children_bytes_allocated() const;

    resizable_array<spec_lookup*> s_children;

private:
    spec_lookup(const spec_lookup&) = delete;
    spec_lookup& operator=(const spec_lookup&) = delete;
};

// A leaf over one pooled finite-state lexicon, searched at "analyzer".
class simple_fsm_spec_lookup : public spec_lookup {
public:
    // Takes the lexicon from the pool and gives it back when the index has
    // no valid "analyzer" start state (resource_mangled) or anything else
    // fails.
    simple_fsm_spec_lookup(const resource_spec_interface& spec, const char* language,
                           const char* directory, lexicon_resources_interface& resources);
    ~simple_fsm_spec_lookup() override;
    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& word) override {
        return search(position, arena, word);
    }
    unsigned long get_bytes_allocated() const override { return 0; }

    // What lookup() does, without the virtual call, for an owner that knows
    // its tree is this one leaf.
    sequence<text>::iterator search(sequence<text>::iterator position, suballocator& arena, const text& word) {
        return s_lexicon->lookup(word, s_code, false, false, position, arena);
    }

private:
    lexicon_resources_interface& s_resources;
    fsm_lexicon* s_lexicon;
    std::unique_ptr<res_spec_pointer> s_spec;
    start_state_code s_code;
};

// A leaf over a client dictionary that the platform's cache owns.
class simple_dict_spec_lookup : public spec_lookup {
public:
    explicit simple_dict_spec_lookup(const dictionary* d) : s_dictionary(d) {}
    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& word) override;
    unsigned long get_bytes_allocated() const override { return 0; }

private:
    const dictionary* s_dictionary;
};

// Every child in order, each in front of the results of those before it.
class simple_union_spec_lookup : public spec_lookup {
public:
    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& word) override;
    unsigned long get_bytes_allocated() const override { return children_bytes_allocated(); }
};

// The first child that finds anything; later children are not asked.
class priority_union_spec_lookup : public spec_lookup {
public:
    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& word) override;
    unsigned long get_bytes_allocated() const override { return children_bytes_allocated(); }
};

// Each child in turn on every form the previous child gave.
class composition_spec_lookup : public spec_lookup {
public:
    composition_spec_lookup();
    ~composition_spec_lookup() override;
    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& word) override;
    unsigned long get_bytes_allocated() const override { return children_bytes_allocated(); }

    // Bytes the node holds between lookups for its forms.
    unsigned long working_memory() const;

private:
    void fresh_working_memory();

    // Remade at every lookup, so that the memory of the forms does not
    // build up over the lexicon's life.
    std::unique_ptr<suballocator> s_sub;
    std::unique_ptr<sequence<text> > s_current;
    std::unique_ptr<sequence<text> > s_next;
};

}  // namespace velnor

#endif
