#ifndef ENTITIES_ENGINE_TYPES_CVPQ_CSTRING_H
#define ENTITIES_ENGINE_TYPES_CVPQ_CSTRING_H

// The entity engine's byte string: always NUL-terminated, grown by 100 bytes
// at a time, with a link so that lists can chain strings. Languages,
// encodings, file names and grouper identifiers travel in it.

#include "kit/foundation/text.h"

#include <string>

class CvPQCString {
public:
    // Empty, with room for 100 bytes.
    CvPQCString();
    // A null pointer gives the empty string.
    CvPQCString(const char* s);
    CvPQCString(const std::string& s);
    // Each code point is cut to its low byte.
    CvPQCString(const velnor::text& t);
    CvPQCString(const char* s, unsigned long n);
    CvPQCString(const CvPQCString& other);
    ~CvPQCString();

    // Empties the string, then appends the other's bytes; the link stays.
    CvPQCString& operator=(const CvPQCString& other);
    CvPQCString& operator+=(const CvPQCString& other);
    CvPQCString operator+(const CvPQCString& other) const;

    // Appends n bytes and keeps the terminator.
    void insertIntoString(const char* s, unsigned long n);
    void increaseStringSize();

    bool operator==(const CvPQCString& o) const noexcept;
    bool operator!=(const CvPQCString& o) const noexcept { return !(*this == o); }
    // Bytes as signed chars over the common length, then the shorter first.
    bool operator<(const CvPQCString& o) const noexcept;

    // The index of the first occurrence of s; -1 when there is none, when s
    // is empty, or when s is longer than this string.
    long find(const CvPQCString& s) const noexcept;

    const char* c_str() const noexcept { return m_string; }
    unsigned long length() const noexcept { return m_length; }
    unsigned long capacity() const noexcept { return m_capacity; }

    CvPQCString* next() const noexcept { return m_next; }
    void setNext(CvPQCString* next) noexcept { m_next = next; }

private:
    void assign(const char* s, unsigned long n, unsigned long capacity);

    unsigned long m_length;
    char* m_string;
    unsigned long m_capacity;  // bytes allocated, the terminator included
    CvPQCString* m_next;
};

#endif
