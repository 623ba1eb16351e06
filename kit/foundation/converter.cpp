/*
 * Checks encoding names against two fixed lists and wraps one heap-allocated transcoder per
 * converter: x_to_unicode_converter builds a legacy_to_unicode and unicode_to_x_converter a
 * unicode_to_legacy, each for its current name. Most calls are forwarded through live(), which
 * throws encoding_not_supported when there is no transcoder, while pending, flush and ascii_as_is
 * answer 0 or null instead. Changing the encoding deletes the old transcoder before the new name
 * is checked, so a refused name leaves the converter without one. conversion_to_byte_string sizes
 * a buffer from byte_string_size, converts into it and terminates it.
 */
#include "kit/foundation/converter.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/transcoder.h"

namespace velnor {

namespace {

// Accepted names, exact bytes, in the order the fronts test them.
const char* const input_encodings[] = {
    "shift_jis",  "euc_jp",     "euc_kr",     "euc_cn",     "big5",    "cp_1252",
    "utf_8",      "utf_16",     "ucs_2",      "ucs_4",      "iso_8859_2", "iso_8859_5",
    "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250",    "cp_1251", "cp_1253",
    "cp_1256",    "koi8_r",     "gb_18030",   "tis_620"};

// Output accepts names that input does not, and lists us_ascii with both an underscore and a
// hyphen because names are compared byte for byte.
const char* const output_encodings[] = {
    "euc_jp",     "shift_jis",  "euc_kr",     "euc_cn",     "big5",     "cp_1252",
    "utf_8",      "utf_16",     "ucs_2",      "us_ascii",   "us-ascii", "ucs_4",
    "iso_8859_2", "iso_8859_5", "iso_8859_6", "iso_8859_7", "iso_8859_9", "cp_1250",
    "cp_1251",    "cp_1253",    "cp_1256",    "koi8_r",     "gb_18030", "tis_620"};

// Compares name with each entry in turn using char_ptr_equal and answers true at the first match.
template <unsigned long N>
bool listed(const char* const (&names)[N], const char* name) {
    for (const char* n : names)
        if (char_ptr_utils::char_ptr_equal(n, name)) return true;
    return false;
}

// Never returns: it builds the message and throws encoding_not_supported carrying both the message
// and the refused name.
[[noreturn]] void refuse(const char* name) {
    message m(4096);
    m << "\"" << name << "\" is not supported by Platform.";
    throw encoding_not_supported(static_cast<char*>(m), name);
}

}  // namespace

// A null name is refused before any comparison.
bool is_input_encoding(const char* name) { return name && listed(input_encodings, name); }

bool is_output_encoding(const char* name) { return name && listed(output_encodings, name); }

// x_to_unicode_converter

x_to_unicode_converter::x_to_unicode_converter(const char* encoding)
    : current_encoding(encoding ? encoding : "") {
    // Throws for a name that is not on the input list, so a successfully constructed converter has
    // a transcoder; a null name is stored as an empty one and refused like any unlisted name.
    make_transcoder();
}

x_to_unicode_converter::~x_to_unicode_converter() { delete transcoder; }

void x_to_unicode_converter::make_transcoder() {
    // The old transcoder is deleted and the pointer cleared before the check, so if refuse throws,
    // the destructor and live() see null rather than a deleted object.
    delete transcoder;
    transcoder = nullptr;
    if (!is_input_encoding(current_encoding.ptr())) refuse(current_encoding.ptr());
    transcoder = new legacy_to_unicode(current_encoding.ptr());
}

// After a refused change of encoding there is no transcoder; every use says
// so again rather than reaching through a null pointer.
x_to_unicode_converter_interface& x_to_unicode_converter::live() {
    if (!transcoder) refuse(current_encoding.ptr());
    return *transcoder;
}

void x_to_unicode_converter::set_encoding(const char* encoding) {
    if (!encoding) encoding = "";
    // This compares pointers, not text: only the stored copy's own pointer, as encoding() answers
    // it, keeps the transcoder, while the same name from another buffer makes a fresh one and
    // loses any state held in the old one.
    if (encoding == current_encoding.ptr()) return;
    // The name is stored before the check, so refusals here and in later live() calls report the
    // new name.
    current_encoding = char_ptr(encoding);
    make_transcoder();
}

unsigned long x_to_unicode_converter::unicode_string_size(unsigned long byte_count) {
    return live().unicode_string_size(byte_count);
}

unsigned long x_to_unicode_converter::convert_byte_string(const unsigned char* bytes,
                                                          unsigned long byte_count,
                                                          character* out, bool flag) {
    return live().convert_byte_string(bytes, byte_count, out, flag);
}

unsigned long x_to_unicode_converter::convert_byte_string(const unsigned char* bytes,
                                                          unsigned long byte_count,
                                                          character* out, unsigned int* offsets,
                                                          bool flag) {
    return live().convert_byte_string(bytes, byte_count, out, offsets, flag);
}

void x_to_unicode_converter::reset() { live().reset(); }

// The transcoders the front makes are always legacy_to_unicode.
unsigned long x_to_unicode_converter::pending() const {
    // Without a transcoder nothing is held, so 0 is answered instead of throwing.
    return transcoder ? static_cast<const legacy_to_unicode*>(transcoder)->pending() : 0;
}

unsigned long x_to_unicode_converter::flush(character* out, unsigned int* offsets) {
    return transcoder ? static_cast<legacy_to_unicode*>(transcoder)->flush(out, offsets) : 0;
}

unsigned long x_to_unicode_converter::convert_block(const unsigned char* bytes, unsigned long byte_count,
                                                    character* out, offset_growth& offsets) {
    // Unlike pending and flush, this goes through live() and so throws when there is no
    // transcoder.
    return static_cast<legacy_to_unicode&>(live()).convert_block(bytes, byte_count, out, offsets);
}

void x_to_unicode_converter::set_normalization_mode(const char* mode) {
    live().set_normalization_mode(mode);
}

void x_to_unicode_converter::set_language(const char* language) { live().set_language(language); }

// unicode_to_x_converter

unicode_to_x_converter::unicode_to_x_converter(const char* encoding)
    : current_encoding(encoding ? encoding : "") {
    make_transcoder();
}

unicode_to_x_converter::~unicode_to_x_converter() { delete transcoder; }

void unicode_to_x_converter::make_transcoder() {
    delete transcoder;
    transcoder = nullptr;
    // Same order as on the input side: delete, clear, then check the name against the output list.
    if (!is_output_encoding(current_encoding.ptr())) refuse(current_encoding.ptr());
    transcoder = new unicode_to_legacy(current_encoding.ptr());
}

unicode_to_x_converter_interface& unicode_to_x_converter::live() {
    if (!transcoder) refuse(current_encoding.ptr());
    return *transcoder;
}

void unicode_to_x_converter::set_encoding(const char* encoding) {
    if (!encoding) encoding = "";
    if (encoding == current_encoding.ptr()) return;
    current_encoding = char_ptr(encoding);
    make_transcoder();
}

unsigned long unicode_to_x_converter::byte_string_size(const text& t) {
    return live().byte_string_size(t);
}

unsigned long unicode_to_x_converter::convert_unicode_string(const text& t, unsigned char* out,
                                                             bool first, bool second) {
    return live().convert_unicode_string(t, out, first, second);
}

// The transcoders the front makes are always unicode_to_legacy.
const bool* unicode_to_x_converter::ascii_as_is() {
    return transcoder ? static_cast<unicode_to_legacy*>(transcoder)->ascii_as_is() : nullptr;
}

unsigned long unicode_to_x_converter::convert_into(const text& t, std::vector<unsigned char>& out) {
    // Throws through live() when there is no transcoder, as the other conversions do.
    return static_cast<unicode_to_legacy&>(live()).convert_into(t, out);
}

// conversion_to_byte_string

conversion_to_byte_string::conversion_to_byte_string(unicode_to_x_converter& converter,
                                                     const text& t, bool first, bool second)
    : s_array(converter.byte_string_size(t) + 1), s_size(0) {
    // The buffer holds byte_string_size bytes plus one for the terminator, and the terminator goes
    // at the count actually written, which may be below the room that was sized.
    s_size = converter.convert_unicode_string(t, s_array.ptr(), first, second);
    s_array.ptr()[s_size] = 0;
}

}  // namespace velnor
