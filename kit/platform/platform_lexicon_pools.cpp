// The platform's pools of lexicons and finite-state lexicons.

#include "kit/platform/platform.h"
#include "kit/platform/platform_pools.h"

namespace velnor {

void platform_implementation::delete_pooled_lexicons() {}

void platform_implementation::delete_pooled_fsm_lexicons() {}

}  // namespace velnor
