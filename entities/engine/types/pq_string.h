#ifndef ENTITIES_ENGINE_TYPES_PQ_STRING_H
#define ENTITIES_ENGINE_TYPES_PQ_STRING_H

// The byte strings and string lists through which callers hand categories
// and names to the engine and receive them back.

class PQ_String {
public:
    // Null text, length 0.
    PQ_String() noexcept;
    // A copy of the C string; null gives the null text.
    PQ_String(const char* s);
    // A copy of n bytes followed by a NUL; null gives the null text.
    PQ_String(const char* s, unsigned long n);
    PQ_String(const PQ_String& other);
    ~PQ_String();

    // Both assignments copy before they release the old text, so a string
    // assigned its own bytes keeps them. The link stays.
    PQ_String& operator=(const char* s);
    PQ_String& operator=(const PQ_String& other);

    bool operator==(const PQ_String& o) const noexcept;
    bool operator!=(const PQ_String& o) const noexcept { return !(*this == o); }

    const char* data() const noexcept { return mString; }
    unsigned long length() const noexcept { return mStrlen; }
    PQ_String* next() const noexcept { return m_next; }
    void set_next(PQ_String* next) noexcept { m_next = next; }

private:
    void replace(const char* s, unsigned long n);

    char* mString;
    unsigned long mStrlen;
    PQ_String* m_next;
};

// An owning list of strings written in one character encoding.
class PQ_StringList {
public:
    // A null encoding name stays null.
    explicit PQ_StringList(const char* encoding);
    ~PQ_StringList();

    PQ_StringList(const PQ_StringList&) = delete;
    PQ_StringList& operator=(const PQ_StringList&) = delete;

    void insert(const PQ_String& s);
    void insert(const char* s);
    void insert(const char* s, unsigned long n);
    // Deletes every string; the encoding name stays.
    void clear();

    const char* encoding() const noexcept { return character_encoding; }
    PQ_String* first_string() const noexcept { return start_string; }
    // The end marker: always null.
    PQ_String* last_string() const noexcept { return end_string; }
    unsigned long size() const noexcept { return list_size; }

private:
    void append(PQ_String* s) noexcept;

    char* character_encoding;
    PQ_String* start_string;
    PQ_String* end_string;
    PQ_String* curr_pos;
    unsigned long list_size;
};

#endif
