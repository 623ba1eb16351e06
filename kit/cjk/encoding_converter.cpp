/*
 * Converts in two passes, bytes to characters with s_in and then characters to bytes with s_out.
 * Both passes reuse member buffers sized from the converter's own size estimate, so each call's
 * result lives only until the next call.
 */
#include "kit/cjk/encoding_converter.h"

#include "kit/foundation/internal_assertion.h"

namespace velnor {

encoding_converter::encoding_converter(const char* from, const char* to)
    : s_from(from), s_to(to), s_in(from), s_out(to) {}

const char* encoding_converter::convert(const char* bytes, unsigned long length,
                                        unsigned long* converted_length) {
    // Reset so that each call starts the input converter from its initial state.
    s_in.reset();
    const unsigned long room = s_in.unicode_string_size(length);
    s_characters.resize(room + 1);
    const unsigned long count = s_in.convert_byte_string(
        reinterpret_cast<const unsigned char*>(bytes), length, s_characters.data(), true);
    VELNOR_CHECK(count <= room, "encoding_converter");
    const text t(s_characters.data(), count);
    const unsigned long byte_room = s_out.byte_string_size(t);
    // One extra byte holds the terminating NUL written below, even when the output fills its whole
    // estimate.
    s_bytes.resize(byte_room + 1);
    const unsigned long written = s_out.convert_unicode_string(t, s_bytes.data(), false, true);
    VELNOR_CHECK(written <= byte_room, "encoding_converter");
    s_bytes[written] = 0;
    if (converted_length)
        *converted_length = written;
    return reinterpret_cast<const char*>(s_bytes.data());
}

}  // namespace velnor
