#ifndef ENTITIES_RESOURCES_ENGINE_CONFIG_READING_H
#define ENTITIES_RESOURCES_ENGINE_CONFIG_READING_H

// What the readers of the engine's configuration files share: the path of a
// file in the resource directory, the reading of a file into markup
// segments, the value parsers and the texts of their failures.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/text_compare.h"
#include "kit/intake/segment.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>

namespace velnor {
class platform_interface;
}

namespace engine_config {

typedef velnor::markup_element_list::const_iterator element;

// The directory with the separator that the engine puts before a file name:
// none when it already ends in '/' or '\\', else '/' when it holds a '/',
// else '\\' when it holds a '\\', else '/'. The empty (or null) directory
// stays empty, so that the path is the bare file name.
CvPQCString directory_with_separator(const char* directory);

// Which encoding call the reader makes; the strict reader honours neither,
// as the file declares its own encoding.
enum class encoding_call { default_encoding, fixed_encoding };

// Reads the file at path with the strict markup reader of the platform and
// hands every segment to read. A missing file raises velnor::file_not_found
// naming the path; a failure of read passes through after the reader and
// the file are closed.
void read_file(velnor::platform_interface& platform, const char* path, const char* language,
               const char* encoding, encoding_call call,
               const std::function<void(const velnor::segment_interface&)>& read);

// read_file for directory + separator + file_name, with the language
// "english" and encoding as the default encoding: how the configuration
// objects read their files.
void read_engine_file(velnor::platform_interface& platform, const char* directory, const char* file_name,
                      const char* encoding, const std::function<void(const velnor::segment_interface&)>& read);

// Names of elements, attributes and keywords compare exactly.
inline bool compare(const velnor::text& name, const char* keyword) {
    return text_equal_char_string(name, keyword);
}

inline bool is_comment(const velnor::markup& m) { return compare(m.type_name(), "!"); }

// The target whose keyword the name equals, or null.
template <class T>
T* by_name(const velnor::text& name, std::initializer_list<std::pair<const char*, T*>> choices) {
    for (const auto& choice : choices)
        if (compare(name, choice.first))
            return choice.second;
    return nullptr;
}

// The decimal integer of the category weights: digits only, the empty text
// giving 0. At the first other character it stops with false, the digits
// read so far left in value. A value beyond the range of int stays at its
// largest value instead of overflowing.
bool convert_to_int(const velnor::text& t, int& value);

// The integer of the C library's atoi over the value cut to bytes: leading
// blanks, a sign, digits; 0 without digits. Held to the range of int.
int c_library_integer(const velnor::text& t);

// The UTF-8 bytes of a text, for messages.
std::string utf8(const velnor::text& t);

// Throws PQ_Error(message, code), code one of the PQ_..._ERROR numbers.
[[noreturn]] void raise(const std::string& message, unsigned char code);

}  // namespace engine_config

#endif
