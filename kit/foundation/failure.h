/*
 * Declares the kit's exception hierarchy rooted at failure, which derives from std::exception and
 * returns its stored message from what(). Subclasses override error_number with one value of
 * error_code, so a handler can catch failure and branch on the number. The five resource classes
 * derive from resource_load_failure, so catching that base catches all of them. Several classes
 * also keep a detail such as a file name, character or position, given at construction and read
 * back through an accessor. message builds the texts passed to these constructors, and the two
 * stream operators print characters and texts with the same encoding.
 */
#ifndef VELNOR_FOUNDATION_FAILURE_H
#define VELNOR_FOUNDATION_FAILURE_H

// The kit's exceptions: each owns a copy of its message and reports a fixed
// error number. Messages are composed with velnor::message.

#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

#include <exception>
#include <iosfwd>

namespace velnor {

// Only passed by reference here, so a declaration is enough.
class memory_allocator_interface;

// Each value after UNKNOWN_ERROR is returned by exactly one class below, so changing a number
// changes what every handler sees.
enum error_code {
    UNKNOWN_ERROR = 1,
    ASSERTION_ERROR = 2,
    FILE_NOT_FOUND_ERROR = 3,
    RESOURCE_LOAD_ERROR = 4,
    RESOURCE_UNSPECIFIED_ERROR = 5,
    RESOURCE_ABSENT_ERROR = 6,
    RESOURCE_MANGLED_ERROR = 7,
    RESOURCE_WRONG_SYNTAX_ERROR = 8,
    RESOURCE_MISMATCH_ERROR = 9,
    SYMBOL_OUTSIDE_ALPHABET_ERROR = 10,
    LANGUAGE_NOT_SUPPORTED_ERROR = 11,
    ENCODING_NOT_SUPPORTED_ERROR = 12,
    ENCODING_NOT_DECLARED_ERROR = 13,
    INCONSISTENT_ENCODING_SETTING_ERROR = 14,
    ENCODING_CONVERSION_FAILURE_ERROR = 15,
    UNKNOWN_FORMAT_ERROR = 16,
    HTML_WRONG_SYNTAX_ERROR = 17,
    UNBALANCED_MARKUP_ERROR = 18
};

// The allocator arguments below are accepted and not used: copies always
// come from the global allocation.
class failure : public std::exception {
public:
    // Without a message, what() returns a fixed generic text.
    failure();
    explicit failure(memory_allocator_interface&);
    explicit failure(const char* message);
    failure(memory_allocator_interface&, const char* message);
    ~failure() override;

    const char* what() const noexcept override;
    // Virtual, so a handler holding a failure& gets the number of the class that was thrown.
    virtual error_code error_number() const noexcept;

private:
    char_ptr what_happened;
};

// Classes made with this macro keep failure's error_number, so end_of_file, unknown_code and
// buffer_overflow all report UNKNOWN_ERROR and differ only by type.
#define VELNOR_SIMPLE_FAILURE(name, base)                          \
    class name : public base {                                     \
    public:                                                        \
        explicit name(const char* message) : base(message) {}      \
        name(memory_allocator_interface& a, const char* message)   \
            : base(a, message) {}                                  \
    }

// Like the simple form, but overrides error_number with a fixed number.
#define VELNOR_NUMBERED_FAILURE(name, base, number)                \
    class name : public base {                                     \
    public:                                                        \
        explicit name(const char* message) : base(message) {}      \
        name(memory_allocator_interface& a, const char* message)   \
            : base(a, message) {}                                  \
        error_code error_number() const noexcept override {        \
            return number;                                         \
        }                                                          \
    }

VELNOR_NUMBERED_FAILURE(assertion_failure, failure, ASSERTION_ERROR);
VELNOR_NUMBERED_FAILURE(encoding_not_declared, failure, ENCODING_NOT_DECLARED_ERROR);
VELNOR_NUMBERED_FAILURE(inconsistent_encoding_setting, failure, INCONSISTENT_ENCODING_SETTING_ERROR);
VELNOR_SIMPLE_FAILURE(end_of_file, failure);
VELNOR_SIMPLE_FAILURE(unknown_code, failure);
VELNOR_SIMPLE_FAILURE(buffer_overflow, failure);

class file_not_found : public failure {
public:
    file_not_found(const char* message, const char* file);
    file_not_found(memory_allocator_interface& a, const char* message, const char* file);
    error_code error_number() const noexcept override { return FILE_NOT_FOUND_ERROR; }
    const char* file() const noexcept { return s_file.ptr(); }

private:
    char_ptr s_file;
};

class resource_load_failure : public failure {
public:
    resource_load_failure(const char* message, const char* resource_name);
    explicit resource_load_failure(const char* message);
    resource_load_failure(memory_allocator_interface& a, const char* message);
    error_code error_number() const noexcept override { return RESOURCE_LOAD_ERROR; }
    const char* resource_name() const noexcept { return s_resource_name.ptr(); }

private:
    char_ptr s_resource_name;
};

// Each class made here is caught by a handler for resource_load_failure, yet error_number still
// returns the class's own number.
#define VELNOR_RESOURCE_FAILURE(name, number)                                  \
    class name : public resource_load_failure {                               \
    public:                                                                   \
        name(const char* message, const char* resource_name)                  \
            : resource_load_failure(message, resource_name) {}                \
        explicit name(const char* message) : resource_load_failure(message) {} \
        name(memory_allocator_interface& a, const char* message)              \
            : resource_load_failure(a, message) {}                            \
        error_code error_number() const noexcept override { return number; }  \
    }

VELNOR_RESOURCE_FAILURE(resource_unspecified, RESOURCE_UNSPECIFIED_ERROR);
VELNOR_RESOURCE_FAILURE(resource_absent, RESOURCE_ABSENT_ERROR);
VELNOR_RESOURCE_FAILURE(resource_mangled, RESOURCE_MANGLED_ERROR);
VELNOR_RESOURCE_FAILURE(resource_wrong_syntax, RESOURCE_WRONG_SYNTAX_ERROR);
VELNOR_RESOURCE_FAILURE(resource_mismatch, RESOURCE_MISMATCH_ERROR);

#undef VELNOR_RESOURCE_FAILURE
#undef VELNOR_NUMBERED_FAILURE
#undef VELNOR_SIMPLE_FAILURE

// The character forms keep their own copy of the character and carry a text
// of length 1 over it; the text forms carry the thrower's text, which must
// stay alive while the failure is handled.
class symbol_outside_alphabet : public failure {
public:
    symbol_outside_alphabet(const char* message, const character& c);
    symbol_outside_alphabet(const char* message, const text& symbols);
    symbol_outside_alphabet(memory_allocator_interface& a, const char* message, const character& c);
    symbol_outside_alphabet(memory_allocator_interface& a, const char* message, const text& symbols);
    symbol_outside_alphabet(const symbol_outside_alphabet& other);
    // Assignment is deleted; only the copy constructor re-aims s_symbols at the new object's own
    // s_character.
    symbol_outside_alphabet& operator=(const symbol_outside_alphabet&) = delete;
    error_code error_number() const noexcept override { return SYMBOL_OUTSIDE_ALPHABET_ERROR; }
    // For the character forms, the returned text's characters point into this failure, so use it
    // only while the failure lives.
    text symbols() const noexcept { return s_symbols; }

private:
    // Must stay declared before s_symbols: the character constructors build s_symbols from
    // &s_character, and members are initialised in declaration order.
    character s_character;
    text s_symbols;
};

class language_not_supported : public failure {
public:
    language_not_supported(const char* message, const char* language);
    explicit language_not_supported(const char* message);
    language_not_supported(memory_allocator_interface& a, const char* message);
    error_code error_number() const noexcept override { return LANGUAGE_NOT_SUPPORTED_ERROR; }
    const char* language() const noexcept { return s_language.ptr(); }

private:
    char_ptr s_language;
};

class encoding_not_supported : public failure {
public:
    encoding_not_supported(const char* message, const char* encoding);
    explicit encoding_not_supported(const char* message);
    encoding_not_supported(memory_allocator_interface& a, const char* message);
    error_code error_number() const noexcept override { return ENCODING_NOT_SUPPORTED_ERROR; }
    const char* encoding() const noexcept { return s_encoding.ptr(); }

private:
    char_ptr s_encoding;
};

class encoding_conversion_failure : public failure {
public:
    encoding_conversion_failure(const char* message, const character& c, const char* encoding);
    explicit encoding_conversion_failure(const char* message);
    error_code error_number() const noexcept override { return ENCODING_CONVERSION_FAILURE_ERROR; }
    // Code 0 when the message-only constructor was used.
    character offending_character() const noexcept { return s_character; }
    const char* encoding() const noexcept { return s_encoding.ptr(); }

private:
    character s_character;
    char_ptr s_encoding;
};

class unknown_format : public failure {
public:
    unknown_format(const char* message, const char* name);
    explicit unknown_format(const char* message);
    error_code error_number() const noexcept override { return UNKNOWN_FORMAT_ERROR; }
    const char* name() const noexcept { return s_name.ptr(); }

private:
    char_ptr s_name;
};

class html_wrong_syntax : public failure {
public:
    html_wrong_syntax(const char* message, unsigned long position) : failure(message), s_position(position) {}
    // The message-only form records position 0.
    explicit html_wrong_syntax(const char* message) : failure(message), s_position(0) {}
    error_code error_number() const noexcept override { return HTML_WRONG_SYNTAX_ERROR; }
    unsigned long position() const noexcept { return s_position; }

private:
    unsigned long s_position;
};

class unbalanced_markup : public failure {
public:
    unbalanced_markup(const char* message, unsigned long position) : failure(message), s_position(position) {}
    // The message-only form records position 0.
    explicit unbalanced_markup(const char* message) : failure(message), s_position(0) {}
    error_code error_number() const noexcept override { return UNBALANCED_MARKUP_ERROR; }
    unsigned long position() const noexcept { return s_position; }

private:
    unsigned long s_position;
};

// Composes a failure's text. Characters go in as UTF-8 up to U+FFFF and as
// decimal numbers above it.
class message {
public:
    explicit message(unsigned long size_hint);
    message(memory_allocator_interface&, unsigned long size_hint);

    message& operator<<(const char* s);
    message& operator<<(const unsigned char* s);
    message& operator<<(unsigned char b);
    message& operator<<(unsigned int n);
    message& operator<<(unsigned long n);
    message& operator<<(int n);
    message& operator<<(const void* p);
    message& operator<<(const character& c);
    message& operator<<(const text& t);

    // Appends a NUL and returns the text; each conversion adds one more NUL.
    // Valid until the message changes or goes.
    operator char*();

private:
    // Private, so code outside the class cannot copy a message.
    message(const message&);
    message& operator=(const message&);

    void append(const char* bytes, unsigned long n);

    // Holds the bytes without a terminator until operator char* adds one.
    resizable_string<char> s_message_string;
};

std::ostream& operator<<(std::ostream& os, const character& c);
std::ostream& operator<<(std::ostream& os, const text& t);

}  // namespace velnor

#endif
