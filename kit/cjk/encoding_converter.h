#ifndef VELNOR_CJK_ENCODING_CONVERTER_H
#define VELNOR_CJK_ENCODING_CONVERTER_H

// Converts byte strings from one encoding to another through characters;
// the conjugation table turns its file's legacy encoding into UTF-8 with it.

#include "kit/foundation/converter.h"
#include "kit/foundation/text.h"

#include <vector>

namespace velnor {

class encoding_converter {
public:
    // encoding_not_supported for a name the kit's converters do not take.
    encoding_converter(const char* from, const char* to);

    encoding_converter(const encoding_converter&) = delete;
    encoding_converter& operator=(const encoding_converter&) = delete;

    // The converted bytes, NUL-terminated, in a buffer that the next call
    // overwrites; their count goes to *converted_length when it is given.
    const char* convert(const char* bytes, unsigned long length,
                        unsigned long* converted_length = nullptr);

    const char* from() const { return s_from.ptr(); }
    const char* to() const { return s_to.ptr(); }

private:
    char_ptr s_from;
    char_ptr s_to;
    x_to_unicode_converter s_in;
    unicode_to_x_converter s_out;
    std::vector<character> s_characters;
    std::vector<unsigned char> s_bytes;
};

}  // namespace velnor

#endif
