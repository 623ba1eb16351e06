// The platform's pools: objects with working state, each handed to one user
// at a time and given back when the user is done with it.

#include "kit/platform/platform_pools.h"

#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/hmm_network.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/platform.h"

namespace velnor {

hmm_activation& platform_implementation::get_hmm_activation(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    return pool_take<hmm_activation>(s_hmm_activation_pool, *s_hmm_activation_lock, key, [&] {
        return new hmm_activation(get_hmm_network(spec, language, directory));
    });
}

void platform_implementation::release_hmm_activation(hmm_activation& object,
                                                     const resource_spec_interface& spec,
                                                     const char* language,
                                                     const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    if (pool_give_back(s_hmm_activation_pool, *s_hmm_activation_lock, key, object,
                       "hmm_activation is already closed: assertion failed "
                       "(!((*i).second.second)) in platform"))
        return;
    // The pool's lock is free again: the identification needs the accessor.
    message m(4096);
    m << "Unable to release hmm_activation \"" << get_spec_identification(spec, language, directory)
      << "\"";
    throw assertion_failure(m);
}

void platform_implementation::reset_all_cache() {
    // Users go before what they use: lexicons and CJK lexicons hold
    // finite-state lexicons and CJK tables, finite-state lexicons hold cached
    // index files, activations hold the cached network.
    delete_pooled_lexicons();
    delete_pooled_cha_lexicons();
    delete_pooled_fsm_lexicons();
    for (auto i = s_hmm_activation_pool.begin(); i != s_hmm_activation_pool.end(); ++i) {
        delete (*i).second.first;
        (*i).second.first = nullptr;
    }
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
