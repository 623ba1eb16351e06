#ifndef TERMKIT_BENCH_RECORD_LIST_SHAPE_H
#define TERMKIT_BENCH_RECORD_LIST_SHAPE_H

// The sizes of the mallocs of a request's list, to make the same list again
// without the analysis: what any analysis that returns that list pays on
// top of its floor (a record and its three buffers per term, a group node
// per group, released with freeList or freeList2).

#include "plugin/termkit.h"

#include <cstddef>
#include <vector>

namespace termkit_bench {

class list_shape {
public:
    // The shape of a RETURN_INFO list, or of a GROUP_INFO list.
    list_shape(const char* list, bool groups);

    // Makes the list again (each buffer written once) and hands it to
    // `release`.
    void remake_and_release(freeList_fn release) const;

    std::size_t records() const { return s_records.size(); }

private:
    struct sizes {
        std::size_t tag, term, pterm;
    };
    void add(const RETURN_INFO* r);
    static RETURN_INFO* remade(const sizes& s);

    bool s_groups;
    std::vector<sizes> s_records;
    std::vector<std::size_t> s_group_sizes;  // members per group
};

}  // namespace termkit_bench

#endif
