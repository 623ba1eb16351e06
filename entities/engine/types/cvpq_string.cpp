/*
 * Implements the 32-bit code-point string. Each non-default constructor first delegates to the
 * empty state, then allocates an array sized for its input. Appends grow the array in steps of 100
 * through increaseStringSize until the new code points fit. Comparison and output read only the
 * first m_length code points, so capacity beyond them is not read. One UTF-8 encoder serves both
 * asUTF8 and the stream operator.
 */
#include "entities/engine/types/cvpq_string.h"

#include <algorithm>
#include <new>
#include <ostream>

namespace {

const unsigned long growth = 100;

// Zero gives null, so an empty string holds no array. A count whose byte size would overflow
// unsigned long throws bad_alloc before new[] is reached.
unsigned int* new_code_points(unsigned long n) {
    if (n == 0)
        return nullptr;
    if (n > static_cast<unsigned long>(-1) / sizeof(unsigned int))
        throw std::bad_alloc();
    return new unsigned int[n];
}

}  // namespace

CvPQString::CvPQString() noexcept : m_length(0), m_string(nullptr), m_capacity(0), m_next(nullptr) {}

void CvPQString::assign(const unsigned int* code_points, unsigned long n, unsigned long capacity) {
    m_string = new_code_points(capacity);
    std::copy(code_points, code_points + n, m_string);
    m_length = n;
    m_capacity = capacity;
}

CvPQString::CvPQString(const char* s) : CvPQString() {
    unsigned long n = s ? velnor::char_ptr_utils::char_ptr_length(s) : 0;
    m_string = new_code_points(n + 1);
    m_capacity = n + 1;
    // The cast through unsigned char keeps high bytes positive: a signed char 0xE9 would otherwise
    // widen to 0xFFFFFFE9 instead of code point 233.
    for (unsigned long i = 0; i < n; ++i)
        m_string[i] = static_cast<unsigned char>(s[i]);
    m_length = n;
}

CvPQString::CvPQString(const std::string& s) : CvPQString() {
    unsigned long n = s.size();
    m_string = new_code_points(n);
    m_capacity = n;
    for (unsigned long i = 0; i < n; ++i)
        m_string[i] = static_cast<unsigned char>(s[i]);
    m_length = n;
}

CvPQString::CvPQString(const velnor::text& t) : CvPQString() {
    unsigned long n = t.length();
    m_string = new_code_points(n);
    m_capacity = n;
    for (unsigned long i = 0; i < n; ++i)
        m_string[i] = t.characters()[i].code();
    m_length = n;
}

CvPQString::CvPQString(const CvPQString& other) : CvPQString() {
    assign(other.m_string, other.m_length, other.m_length);
}

CvPQString::CvPQString(const unsigned int* code_points, unsigned long n) : CvPQString() {
    assign(code_points, n, n);
}

CvPQString::CvPQString(const unsigned long* code_points, unsigned long n) : CvPQString() {
    m_string = new_code_points(n);
    m_capacity = n;
    for (unsigned long i = 0; i < n; ++i)
        m_string[i] = static_cast<unsigned int>(code_points[i]);
    m_length = n;
}

// The copy is complete before the old array goes; the link stays.
CvPQString& CvPQString::operator=(const CvPQString& other) {
    if (this == &other)
        return *this;
    unsigned int* fresh = new_code_points(other.m_length);
    std::copy(other.m_string, other.m_string + other.m_length, fresh);
    delete[] m_string;
    m_string = fresh;
    m_length = other.m_length;
    m_capacity = other.m_length;
    return *this;
}

CvPQString::~CvPQString() { delete[] m_string; }

void CvPQString::increaseStringSize() {
    // Capacity grows by a fixed 100 on each call. Appending 250 code points to an empty string
    // takes three calls, ending at a capacity of 300.
    unsigned int* fresh = new_code_points(m_capacity + growth);
    std::copy(m_string, m_string + m_length, fresh);
    delete[] m_string;
    m_string = fresh;
    m_capacity += growth;
}

void CvPQString::insertIntoString(const unsigned int* code_points, unsigned long n) {
    // An append whose total length could not be sized by new_code_points is rejected before any
    // growth happens.
    if (n > static_cast<unsigned long>(-1) / sizeof(unsigned int) - m_length)
        throw std::bad_alloc();
    while (m_capacity - m_length < n)
        increaseStringSize();
    std::copy(code_points, code_points + n, m_string + m_length);
    m_length += n;
}

bool CvPQString::operator==(const CvPQString& o) const noexcept {
    return m_length == o.m_length && std::equal(m_string, m_string + m_length, o.m_string);
}

// Code points compare as unsigned values, so 0xE9 sorts after 'z' (0x7A). When one string is a
// prefix of the other, as "ab" is of "abc", the shorter sorts first.
bool CvPQString::operator<(const CvPQString& o) const noexcept {
    unsigned long common = std::min(m_length, o.m_length);
    for (unsigned long i = 0; i < common; ++i)
        if (m_string[i] != o.m_string[i])
            return m_string[i] < o.m_string[i];
    return m_length < o.m_length;
}

int CvPQString::utf8_encode(std::uint32_t c, char b[4]) noexcept {
    // Out-of-range values fall back to U+FFFD, which then takes the three-byte branch.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        b[0] = static_cast<char>(c);
        return 1;
    }
    // Two bytes carry 11 bits. For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29,
    // giving 0xA9.
    if (c < 0x800) {
        b[0] = static_cast<char>(0xC0 | (c >> 6));
        b[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (c >> 12));
        b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    b[0] = static_cast<char>(0xF0 | (c >> 18));
    b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::ostream& operator<<(std::ostream& os, const CvPQString& s) {
    char buffer[4];
    for (unsigned long i = 0; i < s.length(); ++i) {
        unsigned int c = s.codePoints()[i];
        // The buffer is reused for every code point. Only the count that utf8_encode returns is
        // written, so leftover bytes from a longer earlier encoding never reach the stream.
        if (c < 0x10000)
            os.write(buffer, CvPQString::utf8_encode(c, buffer));
        else
            os << c;
    }
    return os;
}
