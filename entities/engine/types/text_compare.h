#ifndef ENTITIES_ENGINE_TYPES_TEXT_COMPARE_H
#define ENTITIES_ENGINE_TYPES_TEXT_COMPARE_H

#include "kit/foundation/text.h"

// The name comparison of the engine's catalogs and configuration files: the
// text has exactly as many characters as the string has bytes, and each
// character's code equals its byte. Case counts; nothing is trimmed. A byte
// of 0x80 or above never matches, and a null string matches nothing.
bool text_equal_char_string(const velnor::text& t, const char* s);

#endif
