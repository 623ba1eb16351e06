/*
 * Builds and tears down the platform object that owns the resource accessor, a general cache, four
 * lexicon and activation pools, an encoding cache and the default language-encoding map, each
 * store with its own arena and lock. The velnor::platform handle creates one through make_platform
 * and forwards its calls to it. implementation_of and implementation_or_null reach it from either
 * object through get_implementation. Teardown resets the caches, then releases the map, the locks,
 * the stores and finally the accessor.
 */
#include "kit/platform/platform.h"

#include "kit/platform/implementation_of.h"

#include <cstring>

namespace velnor {

namespace {

const unsigned long store_block_size = 1024;
const float store_growth = 2.0f;

}  // namespace

// The one threading option is given to the accessor and, through s_multithreading, to each of the
// six locks.
platform_implementation::platform_implementation(memory_allocator_interface& allocator,
                                                 resource_accessor_interface& accessor,
                                                 platform_threading_option option)
    : s_version("3.7.0.14"),
      s_allocator(allocator),
      s_accessor(std::in_place, accessor, option == multithreading_option),
      s_cache_sub(store_block_size, store_growth),
      s_cache(s_cache_sub),
      s_fsm_lexicon_sub(store_block_size, store_growth),
      s_fsm_lexicon_pool(s_fsm_lexicon_sub),
      s_lexicon_sub(store_block_size, store_growth),
      s_lexicon_pool(s_lexicon_sub),
      s_hmm_activation_sub(store_block_size, store_growth),
      s_hmm_activation_pool(s_hmm_activation_sub),
      s_cha_lexicon_sub(store_block_size, store_growth),
      s_cha_lexicon_pool(s_cha_lexicon_sub),
      s_encoding_cache_sub(store_block_size, store_growth),
      s_encoding_cache(s_encoding_cache_sub),
      s_multithreading(option == multithreading_option),
      s_cache_lock(std::in_place, s_multithreading),
      s_fsm_lexicon_lock(std::in_place, s_multithreading),
      s_lexicon_lock(std::in_place, s_multithreading),
      s_hmm_activation_lock(std::in_place, s_multithreading),
      s_cha_lexicon_lock(std::in_place, s_multithreading),
      s_encoding_cache_lock(std::in_place, s_multithreading),
      s_language_encoding_map(new default_language_encoding_map) {}

// Each step runs inside attempt, which keeps the first exception and lets the later steps still
// run, so one failing step does not skip the rest.
platform_implementation::~platform_implementation() noexcept(false) {
    std::exception_ptr first;
    auto attempt = [&first](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };

    attempt([this] { reset_all_cache(); });
    // Deleted whether or not the reset threw, and nulled so no later step sees a dangling pointer.
    delete s_language_encoding_map;
    s_language_encoding_map = nullptr;

    // Locks go in the reverse of their construction order.
    attempt([this] { s_encoding_cache_lock.destroy(); });
    attempt([this] { s_cha_lexicon_lock.destroy(); });
    attempt([this] { s_hmm_activation_lock.destroy(); });
    attempt([this] { s_lexicon_lock.destroy(); });
    attempt([this] { s_fsm_lexicon_lock.destroy(); });
    attempt([this] { s_cache_lock.destroy(); });

    // The stores are empty after the reset; their arenas go with the members.
    s_encoding_cache.clear();
    s_cha_lexicon_pool.clear();
    s_hmm_activation_pool.clear();
    s_lexicon_pool.clear();
    s_fsm_lexicon_pool.clear();
    s_cache.clear();

    attempt([this] { s_accessor.destroy(); });

    // Rethrows only when no exception is already unwinding, because throwing from a destructor
    // then calls std::terminate; in that case the first failure is dropped.
    if (first && std::uncaught_exceptions() == 0)
        std::rethrow_exception(first);
}

const char* platform_implementation::software_version() const { return s_version; }

memory_allocator_interface& platform_implementation::get_memory_allocator() const {
    return s_allocator;
}

platform_interface& platform_implementation::get_implementation() { return *this; }

const char* platform_implementation::get_spec_identification(const resource_spec_interface& spec,
                                                             const char* language,
                                                             const char* directory) {
    return s_accessor->get_spec_identification(spec, language, directory);
}

// For a velnor::platform handle get_implementation returns the object it holds, so the handle and
// the implementation both work here; any other type makes this reference cast throw std::bad_cast.
platform_implementation& implementation_of(platform_interface& platform) {
    return dynamic_cast<platform_implementation&>(platform.get_implementation());
}

// Same path as implementation_of, but the pointer cast gives null instead of throwing.
platform_implementation* implementation_or_null(platform_interface& platform) {
    return dynamic_cast<platform_implementation*>(&platform.get_implementation());
}

// The caller owns the result and releases it with delete_platform.
platform_interface* make_platform(memory_allocator_interface& allocator,
                                  resource_accessor_interface& accessor,
                                  platform_threading_option option) {
    return new platform_implementation(allocator, accessor, option);
}

void delete_platform(platform_interface* p) { delete p; }

// Copies the terminator too, so "abc" takes 4 bytes; the copy lives as long as sub, and s must not
// be null.
char* copy_str(suballocator& sub, const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    char* copy = static_cast<char*>(sub.allocate(n));
    std::memcpy(copy, s, n);
    return copy;
}

// ---- platform ----

platform::platform(resource_accessor_interface& accessor, platform_threading_option option)
    : s_memory(false), s_implementation(make_platform(s_memory, accessor, option)) {}

// noexcept(false) lets a failure rethrown by the implementation's destructor reach the handle's
// owner.
platform::~platform() noexcept(false) { delete_platform(s_implementation); }

const char* platform::software_version() const { return s_implementation->software_version(); }

memory_allocator_interface& platform::get_memory_allocator() const {
    return s_implementation->get_memory_allocator();
}

platform_interface& platform::get_implementation() { return *s_implementation; }

}  // namespace velnor
