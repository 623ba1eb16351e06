#ifndef ENTITIES_ENGINE_TYPES_PQ_ERROR_H
#define ENTITIES_ENGINE_TYPES_PQ_ERROR_H

// The one exception type of the entity engine and its name catalogs, and
// its error numbers.

#include <exception>

// The engine's error numbers are small negative codes, kept as an unsigned
// byte: errnum() and the host read 256 plus the code (-8 gives 248). The
// constants are those bytes, and every thrower passes one of them.
//
// The engine could not do what was asked: the kit failed while running a
// document, support for a language is not installed, a configuration has
// an unsupported format version or a broken number, a catalog lookup is
// missing.
constexpr unsigned char PQ_FAILURE_ERROR = static_cast<unsigned char>(-3);  // 253
// A category the finder was asked for is not configured.
constexpr unsigned char PQ_UNKNOWN_CATEGORY_ERROR = static_cast<unsigned char>(-4);  // 252
// A name catalog file cannot be opened or is not a valid catalog.
constexpr unsigned char PQ_CATALOG_FILE_ERROR = static_cast<unsigned char>(-6);  // 250
// "auto" was given where the encoding must be named.
constexpr unsigned char PQ_AUTO_UNSUPPORTED_ERROR = static_cast<unsigned char>(-7);  // 249
// A null or unsupported argument (language, encoding, directory), or a
// syntax error in a configuration file.
constexpr unsigned char PQ_INVALID_ARGUMENT_ERROR = static_cast<unsigned char>(-8);  // 248

class PQ_Error : public std::exception {
public:
    explicit PQ_Error(unsigned char code);
    // A null message takes the default text.
    PQ_Error(const char* message, unsigned char code);
    PQ_Error(const PQ_Error& other);
    PQ_Error& operator=(const PQ_Error& other);
    ~PQ_Error() override;

    const char* what() const noexcept override;
    virtual int errnum() const noexcept;

    static const char* const default_message;

private:
    char* m_message;
    unsigned char m_code;
};

#endif
