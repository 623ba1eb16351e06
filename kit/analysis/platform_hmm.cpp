// The platform's getters of the tagger's model: the network, read once and
// cached, and the activations over it, pooled.

#include "kit/analysis/hmm_activation.h"
#include "kit/analysis/hmm_network.h"
#include "kit/foundation/failure.h"
#include "kit/platform/platform_cache.h"
#include "kit/platform/platform_pools.h"

namespace velnor {

const hmm_network& platform_implementation::get_hmm_network(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
    // The builder reads the network from the resource's stream with the platform's allocator,
    // labelled with the spec's identification.
    return cached_from_stream<hmm_network>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        return new hmm_network(s_allocator, s, identification);
    });
}

hmm_activation& platform_implementation::get_hmm_activation(const resource_spec_interface& spec,
                                                            const char* language,
                                                            const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    // A pooled activation for this key is handed out when one is there; otherwise a new one is
    // built over the network cached for the same spec, language and directory.
    return pool_take<hmm_activation>(s_hmm_activation_pool, *s_hmm_activation_lock, key, [&] {
        return new hmm_activation(get_hmm_network(spec, language, directory));
    });
}

// Gives an activation back to the pool it came from, under the same key as get_hmm_activation.
void platform_implementation::release_hmm_activation(hmm_activation& object,
                                                     const resource_spec_interface& spec,
                                                     const char* language,
                                                     const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    // A false return means the pool did not take the object back, which is reported below as an
    // assertion failure.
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

}  // namespace velnor
