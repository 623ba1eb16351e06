// The platform's pools: objects with working state, each handed to one user
// at a time and given back when the user is done with it. The getters are
// defined beside the classes they build (platform_pools.h); the platform
// deletes the objects through their base.

#include "kit/platform/platform_pools.h"

#include "kit/platform/platform.h"

namespace velnor {

namespace {

template <class Pool>
void delete_pooled(Pool& pool) {
    for (auto i = pool.begin(); i != pool.end(); ++i) {
        delete (*i).second.first;
        (*i).second.first = nullptr;
    }
}

}  // namespace

void platform_implementation::delete_pooled_lexicons() {
    // A lexicon's leaves give their finite-state lexicons back as the tree
    // goes, so that pool is still whole here.
    delete_pooled(s_lexicon_pool);
}

void platform_implementation::delete_pooled_fsm_lexicons() { delete_pooled(s_fsm_lexicon_pool); }

void platform_implementation::reset_all_cache() {
    // Users go before what they use: lexicons and CJK lexicons hold
    // finite-state lexicons and CJK tables, finite-state lexicons hold cached
    // index files, activations hold the cached network.
    delete_pooled_lexicons();
    delete_pooled_cha_lexicons();
    delete_pooled_fsm_lexicons();
    delete_pooled(s_hmm_activation_pool);
    for (resource_cache::iterator i = s_encoding_cache.begin(); i != s_encoding_cache.end(); ++i) {
        delete (*i).second;
        (*i).second = nullptr;
    }
    for (resource_cache::iterator i = s_cache.begin(); i != s_cache.end(); ++i) {
        delete (*i).second;
        (*i).second = nullptr;
    }
    s_lexicon_pool.clear();
    s_cha_lexicon_pool.clear();
    s_fsm_lexicon_pool.clear();
    s_hmm_activation_pool.clear();
    s_encoding_cache.clear();
    s_cache.clear();
}

}  // namespace velnor
