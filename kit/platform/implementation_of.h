#ifndef VELNOR_PLATFORM_IMPLEMENTATION_OF_H
#define VELNOR_PLATFORM_IMPLEMENTATION_OF_H

// The kit's platform behind a platform_interface: the object itself, or the
// one a handle (velnor::platform) holds. Components that need the caches
// and pools reach them through these two rather than casting themselves.

namespace velnor {

class platform_implementation;
class platform_interface;

// Any other platform is refused with std::bad_cast.
platform_implementation& implementation_of(platform_interface& platform);

// Null for any other platform.
platform_implementation* implementation_or_null(platform_interface& platform);

}  // namespace velnor

#endif
