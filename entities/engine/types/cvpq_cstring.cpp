/*
 * Implements an owned, null-terminated byte string that tracks its length and capacity and grows
 * in steps of 100 bytes. Every constructor allocates through assign, so m_string is never null
 * afterwards; operator= relies on this when it writes the terminator before appending. All appends
 * go through insertIntoString. Equality and find compare raw bytes, while ordering compares bytes
 * as signed char.
 */
#include "entities/engine/types/cvpq_cstring.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const unsigned long growth = 100;

// Throws bad_alloc for a size of zero or one above half the unsigned range.
char* new_bytes(unsigned long n) {
    if (n == 0 || n > static_cast<unsigned long>(-1) / 2)
        throw std::bad_alloc();
    return new char[n];
}

}  // namespace

// capacity must exceed n to leave room for the terminator; every caller passes n + 1 or more.
void CvPQCString::assign(const char* s, unsigned long n, unsigned long capacity) {
    m_string = new_bytes(capacity);
    if (n > 0)
        std::memcpy(m_string, s, n);
    m_string[n] = '\0';
    m_length = n;
    m_capacity = capacity;
}

CvPQCString::CvPQCString() : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    assign("", 0, growth);
}

CvPQCString::CvPQCString(const char* s) : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    unsigned long n = s ? std::strlen(s) : 0;
    assign(s, n, n + 1);
}

CvPQCString::CvPQCString(const std::string& s)
    : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    assign(s.data(), s.size(), s.size() + 1);
}

CvPQCString::CvPQCString(const velnor::text& t)
    : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    // Keeps only the low 8 bits of each character code, so characters above that range lose
    // information.
    assign("", 0, t.length() + 1);
    for (unsigned long i = 0; i < t.length(); ++i)
        m_string[i] = static_cast<char>(t.characters()[i].code() & 0xFF);
    m_string[t.length()] = '\0';
    m_length = t.length();
}

CvPQCString::CvPQCString(const char* s, unsigned long n)
    : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    assign(s, s ? n : 0, (s ? n : 0) + 1);
}

CvPQCString::CvPQCString(const CvPQCString& other)
    : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {
    assign(other.m_string, other.m_length, other.m_length + 1);
}

CvPQCString::~CvPQCString() { delete[] m_string; }

CvPQCString& CvPQCString::operator=(const CvPQCString& other) {
    if (this == &other)
        return *this;
    // Reuses the existing buffer: it is emptied and then refilled, and grows only if other needs
    // more room.
    m_length = 0;
    m_string[0] = '\0';
    insertIntoString(other.m_string, other.m_length);
    return *this;
}

CvPQCString& CvPQCString::operator+=(const CvPQCString& other) {
    insertIntoString(other.m_string, other.m_length);
    return *this;
}

CvPQCString CvPQCString::operator+(const CvPQCString& other) const {
    CvPQCString sum(*this);
    sum += other;
    return sum;
}

void CvPQCString::increaseStringSize() {
    char* fresh = new_bytes(m_capacity + growth);
    std::memcpy(fresh, m_string, m_length + 1);
    delete[] m_string;
    m_string = fresh;
    m_capacity += growth;
}

// The bytes may lie inside this string (s += s): they are copied into the
// new array before the old one goes.
void CvPQCString::insertIntoString(const char* s, unsigned long n) {
    if (n == 0)
        return;
    if (n > static_cast<unsigned long>(-1) / 2 - m_capacity)
        throw std::bad_alloc();
    unsigned long capacity = m_capacity;
    // The free room excludes the terminator byte. With capacity 100, length 60 and n 70, the room
    // is 39, so capacity grows to 200.
    while (capacity - m_length - 1 < n)
        capacity += growth;
    if (capacity == m_capacity) {
        // memmove is used instead of memcpy because the source may overlap this buffer.
        std::memmove(m_string + m_length, s, n);
    } else {
        char* fresh = new_bytes(capacity);
        std::memcpy(fresh, m_string, m_length);
        std::memcpy(fresh + m_length, s, n);
        delete[] m_string;
        m_string = fresh;
        m_capacity = capacity;
    }
    m_length += n;
    m_string[m_length] = '\0';
}

bool CvPQCString::operator==(const CvPQCString& o) const noexcept {
    return m_length == o.m_length && std::memcmp(m_string, o.m_string, m_length) == 0;
}

// Bytes of 0x80 and above compare as negative and sort before ASCII; when one string is a prefix
// of the other, the shorter one comes first.
bool CvPQCString::operator<(const CvPQCString& o) const noexcept {
    unsigned long common = std::min(m_length, o.m_length);
    for (unsigned long i = 0; i < common; ++i) {
        signed char a = static_cast<signed char>(m_string[i]);
        signed char b = static_cast<signed char>(o.m_string[i]);
        if (a != b)
            return a < b;
    }
    return m_length < o.m_length;
}

// Returns the first offset of s found by a byte-by-byte scan, or -1 when s is empty or longer than
// this string.
long CvPQCString::find(const CvPQCString& s) const noexcept {
    if (s.m_length == 0 || s.m_length > m_length)
        return -1;
    for (unsigned long i = 0; i + s.m_length <= m_length; ++i)
        if (std::memcmp(m_string + i, s.m_string, s.m_length) == 0)
            return static_cast<long>(i);
    return -1;
}
