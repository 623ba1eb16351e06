#include "kit/foundation/unicode_utilities.h"

#include <unicode/uchar.h>

namespace velnor {

namespace {

// Past the last code point ICU would read the value as a negative UChar32;
// such values are no characters and map to themselves.
constexpr unsigned int last_code_point = 0x10FFFF;

}  // namespace

unsigned int unicode_utilities::to_lower_case(unsigned int code_point) {
    if (code_point > last_code_point)
        return code_point;
    return static_cast<unsigned int>(u_tolower(static_cast<UChar32>(code_point)));
}

unsigned int unicode_utilities::to_upper_case(unsigned int code_point) {
    if (code_point > last_code_point)
        return code_point;
    return static_cast<unsigned int>(u_toupper(static_cast<UChar32>(code_point)));
}

}  // namespace velnor
