/*
 * Implements the length-carrying byte string, where a null source stays a null buffer of length
 * zero. Also implements the list that owns these strings through their next links: appends go
 * after curr_pos, and clear deletes the chain up to end_string.
 */
#include "entities/engine/types/pq_string.h"

#include "entities/engine/types/pq_chain.h"

#include <cstring>

namespace {

char* copy_bytes(const char* s, unsigned long n) {
    // Null stays null rather than becoming an empty buffer. Otherwise exactly n bytes are copied,
    // embedded NULs included, and a terminator is added.
    if (s == nullptr)
        return nullptr;
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

}  // namespace

PQ_String::PQ_String() noexcept : mString(nullptr), mStrlen(0), m_next(nullptr) {}

PQ_String::PQ_String(const char* s)
    : mString(copy_bytes(s, s ? std::strlen(s) : 0)), mStrlen(s ? std::strlen(s) : 0), m_next(nullptr) {}

PQ_String::PQ_String(const char* s, unsigned long n)
    : mString(copy_bytes(s, n)), mStrlen(s ? n : 0), m_next(nullptr) {}

// The copy is not linked into any list, since its next starts as null.
PQ_String::PQ_String(const PQ_String& other)
    : mString(copy_bytes(other.mString, other.mStrlen)), mStrlen(other.mStrlen), m_next(nullptr) {}

PQ_String::~PQ_String() { delete[] mString; }

void PQ_String::replace(const char* s, unsigned long n) {
    // Copying before freeing the old buffer lets s point into this string's own bytes.
    char* copy = copy_bytes(s, n);
    delete[] mString;
    mString = copy;
    mStrlen = s ? n : 0;
}

PQ_String& PQ_String::operator=(const char* s) {
    replace(s, s ? std::strlen(s) : 0);
    return *this;
}

PQ_String& PQ_String::operator=(const PQ_String& other) {
    if (this != &other)
        replace(other.mString, other.mStrlen);
    return *this;
}

bool PQ_String::operator==(const PQ_String& o) const noexcept {
    if (mStrlen != o.mStrlen)
        return false;
    // A null string and an empty one compare equal. memcmp is skipped at length zero, so null
    // buffers are never passed to it.
    return mStrlen == 0 || std::memcmp(mString, o.mString, mStrlen) == 0;
}

PQ_StringList::PQ_StringList(const char* encoding)
    : character_encoding(copy_bytes(encoding, encoding ? std::strlen(encoding) : 0)),
      start_string(nullptr), end_string(nullptr), curr_pos(nullptr), list_size(0) {}

PQ_StringList::~PQ_StringList() {
    clear();
    delete[] character_encoding;
}

void PQ_StringList::append(PQ_String* s) noexcept {
    if (curr_pos)
        curr_pos->set_next(s);
    else
        start_string = s;
    curr_pos = s;
    ++list_size;
}

void PQ_StringList::insert(const PQ_String& s) { append(new PQ_String(s.data(), s.length())); }

void PQ_StringList::insert(const char* s) { append(new PQ_String(s)); }

void PQ_StringList::insert(const char* s, unsigned long n) { append(new PQ_String(s, n)); }

void PQ_StringList::clear() {
    delete_chain(start_string, end_string);
    start_string = nullptr;
    curr_pos = nullptr;
    list_size = 0;
}
