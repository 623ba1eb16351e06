/*
 * Records the usable size of each buffer in a RETURN_INFO list, or in each member list of a
 * GROUP_INFO list, and later builds a list of the same shape from fresh mallocs and hands it to a
 * release function. The constructor pushes one sizes triple per record in list order, plus one
 * member count per group. remake_and_release consumes them in that same order, so the two vectors
 * must stay in step.
 */
#include "bench/record_list_shape.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace termkit_bench {

list_shape::list_shape(const char* list, bool groups) : s_groups(groups) {
    if (groups) {
        for (const GROUP_INFO* g = reinterpret_cast<const GROUP_INFO*>(list); g; g = g->next) {
            std::size_t n = 0;
            for (const RETURN_INFO* r = g->members; r; r = r->next, ++n)
                add(r);
            s_group_sizes.push_back(n);
        }
    } else {
        for (const RETURN_INFO* r = reinterpret_cast<const RETURN_INFO*>(list); r; r = r->next)
            add(r);
    }
}

void list_shape::add(const RETURN_INFO* r) {
    // malloc_usable_size can exceed what was requested, so remade buffers are at least as large as
    // the originals; a null buffer is stored as 0 and remade as null.
    s_records.push_back({r->tag ? malloc_usable_size(r->tag) : 0, r->term ? malloc_usable_size(r->term) : 0,
                         r->pterm ? malloc_usable_size(r->pterm) : 0});
}

RETURN_INFO* list_shape::remade(const sizes& s) {
    RETURN_INFO* r = static_cast<RETURN_INFO*>(std::malloc(sizeof(RETURN_INFO)));
    std::memset(r, 0, sizeof *r);
    r->tag = s.tag ? static_cast<char*>(std::malloc(s.tag)) : nullptr;
    r->term = s.term ? static_cast<char*>(std::malloc(s.term)) : nullptr;
    r->pterm = s.pterm ? static_cast<char*>(std::malloc(s.pterm)) : nullptr;
    if (r->tag)
        std::memset(r->tag, 'a', s.tag);
    if (r->term)
        std::memset(r->term, 'a', s.term);
    if (r->pterm)
        std::memset(r->pterm, 'a', s.pterm);
    return r;
}

void list_shape::remake_and_release(freeList_fn release) const {
    char* list = nullptr;
    if (!s_groups) {
        // Appending through a pointer to the last link needs no special case for the head; the
        // final next stays null from the memset in remade.
        RETURN_INFO** tail = reinterpret_cast<RETURN_INFO**>(&list);
        for (const sizes& s : s_records) {
            *tail = remade(s);
            tail = &(*tail)->next;
        }
    } else {
        GROUP_INFO** node = reinterpret_cast<GROUP_INFO**>(&list);
        std::size_t k = 0;
        for (std::size_t n : s_group_sizes) {
            // As large as a record and zero past its own fields.
            *node = static_cast<GROUP_INFO*>(std::calloc(1, sizeof(RETURN_INFO)));
            RETURN_INFO** tail = &(*node)->members;
            // k runs across groups, so group g takes the s_group_sizes[g] records that follow
            // those of the earlier groups.
            for (std::size_t i = 0; i < n; ++i, ++k) {
                *tail = remade(s_records[k]);
                tail = &(*tail)->next;
            }
            node = &(*node)->next;
        }
    }
    benchmark::DoNotOptimize(list);
    release(list);
}

}  // namespace termkit_bench
