#ifndef ENTITIES_ENGINE_TYPES_CVPQ_STRING_LIST_H
#define ENTITIES_ENGINE_TYPES_CVPQ_STRING_LIST_H

// Singly linked lists of the engine's strings, chained through the strings'
// own links and owning them.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/pq_chain.h"

template <class String>
class cvpq_string_chain {
public:
    cvpq_string_chain() noexcept : m_head(nullptr), m_end(nullptr), m_tail(nullptr) {}
    ~cvpq_string_chain() { delete_chain(m_head, m_end); }

    cvpq_string_chain(const cvpq_string_chain&) = delete;
    cvpq_string_chain& operator=(const cvpq_string_chain&) = delete;

    // Appends a new string made from the text.
    void addString(const velnor::text& t) {
        String* s = new String(t);
        if (m_tail)
            m_tail->setNext(s);
        else
            m_head = s;
        m_tail = s;
    }

    String* head() const noexcept { return m_head; }
    // The end marker: always null.
    String* end() const noexcept { return m_end; }
    String* tail() const noexcept { return m_tail; }

private:
    String* m_head;
    String* m_end;
    String* m_tail;
};

class CvPQStringList : public cvpq_string_chain<CvPQString> {};
class CvPQCStringList : public cvpq_string_chain<CvPQCString> {};

#endif
