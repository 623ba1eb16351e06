#ifndef VELNOR_PLATFORM_PLATFORM_CACHE_H
#define VELNOR_PLATFORM_PLATFORM_CACHE_H

// The steps of a cached get, shared by the files that define the platform's
// cached getters. The platform knows its resources only as
// cache_element_interface; each getter is defined beside the class it
// builds (kit/lexicon, kit/intake, kit/analysis), where the object can be
// made and converted back.

#include "kit/foundation/byte_stream.h"
#include "kit/foundation/lock.h"
#include "kit/platform/platform.h"

#include <memory>

namespace velnor {

// Hands a stream back to the accessor on every path. The normal path hands
// it back explicitly so that the accessor's failure reaches the caller; on
// the unwinding path the first failure is the one reported.
class stream_lease {
public:
    stream_lease(serialized_resource_accessor& accessor, byte_stream_interface* stream)
        : s_accessor(accessor), s_stream(stream) {}
    ~stream_lease() {
        if (s_stream) {
            try {
                s_accessor.deallocate_byte_stream(s_stream);
            } catch (...) {
            }
        }
    }
    byte_stream_interface& operator*() const { return *s_stream; }
    void hand_back() {
        byte_stream_interface* s = s_stream;
        s_stream = nullptr;
        s_accessor.deallocate_byte_stream(s);
    }

private:
    stream_lease(const stream_lease&) = delete;
    stream_lease& operator=(const stream_lease&) = delete;

    serialized_resource_accessor& s_accessor;
    byte_stream_interface* s_stream;
};

template <class T>
const T& platform_implementation::as_kind(cache_element_interface* element,
                                          const resource_spec_interface& spec,
                                          const char* language, const char* directory) {
    const T* object = dynamic_cast<const T*>(element);
    if (!object)
        refuse_other_kind(spec, language, directory);
    return *object;
}

// Build returns a new object that the caller owns; it is kept only once it
// is complete, so a failure leaves the store as it was.
template <class T, class Build>
const T& platform_implementation::cached(resource_cache& store, lock& store_lock,
                                         const resource_spec_interface& spec, const char* language,
                                         const char* directory, Build build) {
    lock_acquisition guard(store_lock);
    if (cache_element_interface* hit = lookup_in_cache(store, spec, language, directory))
        return as_kind<T>(hit, spec, language, directory);
    std::unique_ptr<T> made(build());
    cache_element_interface* element = made.get();
    update_cache(store, element, spec, language, directory);
    made.release();
    return as_kind<T>(element, spec, language, directory);
}

template <class T, class Build>
const T& platform_implementation::cached_from_stream(const resource_spec_interface& spec,
                                                     const char* language, const char* directory,
                                                     Build build) {
    return cached<T>(s_cache, *s_cache_lock, spec, language, directory, [&]() -> T* {
        stream_lease stream(*s_accessor, s_accessor->get(spec, language, directory));
        std::unique_ptr<T> made(build(*stream));
        stream.hand_back();
        return made.release();
    });
}

}  // namespace velnor

#endif
