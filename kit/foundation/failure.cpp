/*
 * Defines the failure classes declared in failure.h and the message builder used to compose their
 * texts. Each constructor stores its message, and any name it is given, through or_empty, so a
 * null pointer becomes an empty text and never stops the throw. message collects bytes in a
 * resizable_string and hands them out through operator char*. Its character and text overloads
 * share utf8_up_to_ffff with the two std::ostream operators, so a message and a stream print a
 * character the same way.
 */
#include "kit/foundation/failure.h"

#include <cstdio>
#include <ostream>

namespace velnor {

namespace {

// Used by the two constructors that take no message; what() then returns this text.
const char* no_description = "velnor::failure exception: no description of the error was given";

// A missing text is kept as an empty one rather than refused: the failure
// must still be thrown.
const char* or_empty(const char* s) { return s ? s : ""; }

// The UTF-8 bytes of c up to U+FFFF; 0 for larger values.
int utf8_up_to_ffff(std::uint32_t c, char b[3]) {
    if (c <= 0x7F) {
        b[0] = static_cast<char>(c);
        return 1;
    }
    if (c <= 0x7FF) {
        // Two bytes: U+00E9 gives 0xE9 >> 6 = 3, so 0xC3, then 0x80 | 0x29 = 0xA9.
        b[0] = static_cast<char>(0xC0 | (c >> 6));
        b[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        // Three bytes: U+20AC gives 0xE2, 0x82, 0xAC.
        b[0] = static_cast<char>(0xE0 | (c >> 12));
        b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    // Nothing is written into b; callers then print the code as a decimal number.
    return 0;
}

}  // namespace

failure::failure() : what_happened(no_description) {}
failure::failure(memory_allocator_interface&) : what_happened(no_description) {}
// A null message gives an empty what(), not the no_description text.
failure::failure(const char* message) : what_happened(or_empty(message)) {}
failure::failure(memory_allocator_interface&, const char* message) : what_happened(or_empty(message)) {}
failure::~failure() {}

const char* failure::what() const noexcept { return what_happened.ptr(); }

// Subclasses that override this report their own number; the base and the classes made without a
// number report UNKNOWN_ERROR.
error_code failure::error_number() const noexcept { return UNKNOWN_ERROR; }

// As in every constructor below, a null name is stored as empty rather than refused.
file_not_found::file_not_found(const char* message, const char* file)
    : failure(message), s_file(or_empty(file)) {}
file_not_found::file_not_found(memory_allocator_interface& a, const char* message, const char* file)
    : failure(a, message), s_file(or_empty(file)) {}

resource_load_failure::resource_load_failure(const char* message, const char* resource_name)
    : failure(message), s_resource_name(or_empty(resource_name)) {}
resource_load_failure::resource_load_failure(const char* message) : failure(message) {}
resource_load_failure::resource_load_failure(memory_allocator_interface& a, const char* message)
    : failure(a, message) {}

// s_symbols is a one-character text over s_character, which works only because s_character is
// declared before s_symbols and so is built first.
symbol_outside_alphabet::symbol_outside_alphabet(const char* message, const character& c)
    : failure(message), s_character(c), s_symbols(&s_character, 1) {}
symbol_outside_alphabet::symbol_outside_alphabet(const char* message, const text& symbols)
    : failure(message), s_character(), s_symbols(symbols) {}
symbol_outside_alphabet::symbol_outside_alphabet(memory_allocator_interface& a, const char* message,
                                                 const character& c)
    : failure(a, message), s_character(c), s_symbols(&s_character, 1) {}
symbol_outside_alphabet::symbol_outside_alphabet(memory_allocator_interface& a, const char* message,
                                                 const text& symbols)
    : failure(a, message), s_character(), s_symbols(symbols) {}
// A copy of a character form points at its own character, not the source's.
symbol_outside_alphabet::symbol_outside_alphabet(const symbol_outside_alphabet& other)
    : failure(other),
      s_character(other.s_character),
      s_symbols(other.s_symbols.characters() == &other.s_character ? text(&s_character, 1)
                                                                    : other.s_symbols) {}

language_not_supported::language_not_supported(const char* message, const char* language)
    : failure(message), s_language(or_empty(language)) {}
language_not_supported::language_not_supported(const char* message) : failure(message) {}
language_not_supported::language_not_supported(memory_allocator_interface& a, const char* message)
    : failure(a, message) {}

encoding_not_supported::encoding_not_supported(const char* message, const char* encoding)
    : failure(message), s_encoding(or_empty(encoding)) {}
encoding_not_supported::encoding_not_supported(const char* message) : failure(message) {}
encoding_not_supported::encoding_not_supported(memory_allocator_interface& a, const char* message)
    : failure(a, message) {}

encoding_conversion_failure::encoding_conversion_failure(const char* message, const character& c,
                                                         const char* encoding)
    : failure(message), s_character(c), s_encoding(or_empty(encoding)) {}
// With no character given, the offending character is code 0.
encoding_conversion_failure::encoding_conversion_failure(const char* message)
    : failure(message), s_character(0) {}

unknown_format::unknown_format(const char* message, const char* name)
    : failure(message), s_name(or_empty(name)) {}
unknown_format::unknown_format(const char* message) : failure(message) {}

// The size hint is not used; storage is taken on the first append.
message::message(unsigned long) {}
message::message(memory_allocator_interface&, unsigned long) {}

// Copies exactly n bytes, NUL bytes included, unlike the C-string overload, which stops at the
// first NUL.
void message::append(const char* bytes, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i)
        s_message_string.push_back(bytes[i]);
}

// A null pointer appends nothing; otherwise += copies up to the terminator, which is not stored.
message& message::operator<<(const char* s) {
    if (s)
        s_message_string += s;
    return *this;
}

message& message::operator<<(const unsigned char* s) {
    return *this << reinterpret_cast<const char*>(s);
}

// Appends the byte itself, not its number: 65 appends 'A'.
message& message::operator<<(unsigned char b) {
    s_message_string.push_back(static_cast<char>(b));
    return *this;
}

// snprintf returns the count of characters written, and append copies that many without the
// terminator; 256 bytes is far more than any decimal rendering of these types needs.
message& message::operator<<(unsigned int n) {
    char buffer[256];
    int k = std::snprintf(buffer, sizeof buffer, "%u", n);
    append(buffer, static_cast<unsigned long>(k));
    return *this;
}

message& message::operator<<(unsigned long n) {
    char buffer[256];
    int k = std::snprintf(buffer, sizeof buffer, "%lu", n);
    append(buffer, static_cast<unsigned long>(k));
    return *this;
}

message& message::operator<<(int n) {
    char buffer[256];
    int k = std::snprintf(buffer, sizeof buffer, "%d", n);
    append(buffer, static_cast<unsigned long>(k));
    return *this;
}

// The layout of %p output is chosen by the C library.
message& message::operator<<(const void* p) {
    char buffer[256];
    int k = std::snprintf(buffer, sizeof buffer, "%p", p);
    append(buffer, static_cast<unsigned long>(k));
    return *this;
}

// Codes above U+FFFF come out as decimal: U+1F600 appends 128512.
message& message::operator<<(const character& c) {
    char bytes[3];
    int n = utf8_up_to_ffff(c.code(), bytes);
    if (n == 0)
        return *this << static_cast<unsigned int>(c.code());
    append(bytes, static_cast<unsigned long>(n));
    return *this;
}

// Each character is encoded as by the character overload, so one text may mix UTF-8 bytes and
// decimal numbers.
message& message::operator<<(const text& t) {
    for (unsigned long i = 0; i < t.length(); ++i)
        *this << t.characters()[i];
    return *this;
}

message::operator char*() {
    s_message_string.push_back('\0');
    return s_message_string.ptr();
}

// Same encoding as message; codes above U+FFFF go through the stream's unsigned integer
// formatting.
std::ostream& operator<<(std::ostream& os, const character& c) {
    char bytes[3];
    int n = utf8_up_to_ffff(c.code(), bytes);
    if (n == 0)
        os << static_cast<unsigned int>(c.code());
    else
        os.write(bytes, n);
    return os;
}

std::ostream& operator<<(std::ostream& os, const text& t) {
    for (unsigned long i = 0; i < t.length(); ++i)
        os << t.characters()[i];
    return os;
}

}  // namespace velnor
