#ifndef ENTITIES_ENGINE_TYPES_CVPQ_STRING_H
#define ENTITIES_ENGINE_TYPES_CVPQ_STRING_H

// The entity engine's string of 32-bit code points. It grows by 100 code
// points at a time and carries a link so that lists can chain strings.

#include "kit/foundation/text.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class CvPQString {
public:
    CvPQString() noexcept;
    // Each byte becomes the code point of the same value (ISO 8859-1), so
    // that the byte string made back from it holds the same bytes. A null
    // pointer gives the empty string.
    CvPQString(const char* s);
    CvPQString(const std::string& s);
    CvPQString(const velnor::text& t);
    CvPQString(const CvPQString& other);
    CvPQString(const unsigned int* code_points, unsigned long n);
    // Each value is cut to its low 32 bits.
    CvPQString(const unsigned long* code_points, unsigned long n);
    CvPQString& operator=(const CvPQString& other);
    ~CvPQString();

    unsigned long length() const noexcept { return m_length; }
    const unsigned int* codePoints() const noexcept { return m_string; }
    unsigned long capacity() const noexcept { return m_capacity; }

    CvPQString* next() const noexcept { return m_next; }
    void setNext(CvPQString* next) noexcept { m_next = next; }

    void insertIntoString(const unsigned int* code_points, unsigned long n);
    void increaseStringSize();

    bool operator==(const CvPQString& o) const noexcept;
    bool operator!=(const CvPQString& o) const noexcept { return !(*this == o); }
    // Unsigned code points over the common length, then the shorter first.
    bool operator<(const CvPQString& o) const noexcept;

    // Appends the UTF-8 form of every code point to out through its
    // insertIntoString(const char*, n). Values beyond U+10FFFF have no UTF-8
    // form and are written as U+FFFD.
    template <class ByteString>
    void asUTF8(ByteString& out) const {
        char buffer[4];
        for (unsigned long i = 0; i < m_length; ++i)
            out.insertIntoString(buffer, static_cast<unsigned long>(utf8_encode(m_string[i], buffer)));
    }

    // The UTF-8 bytes of one code point in buffer; returns their count.
    static int utf8_encode(std::uint32_t code_point, char buffer[4]) noexcept;

private:
    void assign(const unsigned int* code_points, unsigned long n, unsigned long capacity);

    // The first two fields are read by velnor::hash<const CvPQString>.
    unsigned long m_length;
    unsigned int* m_string;
    unsigned long m_capacity;
    CvPQString* m_next;
};

// h = 5h + code point in 64-bit arithmetic; the engine's hash multimaps.
struct CvPQString_hash {
    unsigned long operator()(const CvPQString& s) const noexcept {
        unsigned long h = 0;
        for (unsigned long i = 0; i < s.length(); ++i)
            h = 5 * h + s.codePoints()[i];
        return h;
    }
};

// UTF-8 for code points below U+10000; larger ones as decimal numbers.
std::ostream& operator<<(std::ostream& os, const CvPQString& s);

namespace velnor {

// The kit's hash tables keyed by engine strings: h = 5h + code unit,
// computed modulo 2^32. Inline, so the kit needs no link to the engine.
template <>
struct hash<const CvPQString> {
    unsigned long operator()(const CvPQString& s) const noexcept {
        std::uint32_t h = 0;
        for (unsigned long i = 0; i < s.length(); ++i)
            h = 5u * h + static_cast<std::uint32_t>(s.codePoints()[i]);
        return h;
    }
};

}  // namespace velnor

#endif
