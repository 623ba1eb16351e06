// The platform's resource cache: every read-only resource is built once per
// (specification, language, directory) and kept until the platform goes.
// The getters are defined beside the classes they build (platform_cache.h).

#include "kit/platform/platform_cache.h"

#include "kit/foundation/failure.h"

namespace velnor {

cache_element_interface* platform_implementation::lookup_in_cache(
    resource_cache& store, const resource_spec_interface& spec, const char* language,
    const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    resource_cache::iterator i = store.find(key);
    return i == store.end() ? nullptr : (*i).second;
}

cache_element_interface* platform_implementation::update_cache(
    resource_cache& store, cache_element_interface* element, const resource_spec_interface& spec,
    const char* language, const char* directory) {
    const res_spec_pointer key(&spec, &s_allocator, language, directory);
    store.insert(resource_cache::value_type(key, element));
    return element;
}

void platform_implementation::refuse_other_kind(const resource_spec_interface& spec,
                                                const char* language, const char* directory) {
    const char* identification = s_accessor->get_spec_identification(spec, language, directory);
    message m(4096);
    m << "Resource \"" << identification << "\" is cached as another kind of resource";
    throw resource_mismatch(m, identification);
}

}  // namespace velnor
