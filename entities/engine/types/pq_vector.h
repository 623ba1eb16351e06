#ifndef ENTITIES_ENGINE_TYPES_PQ_VECTOR_H
#define ENTITIES_ENGINE_TYPES_PQ_VECTOR_H

// A small growable array of the engine with room for N elements inside the
// object. The answers of name-catalog queries arrive in PQ_Vector<CvPQString, 32>.

#include "kit/foundation/internal_assertion.h"

template <class T, long N>
class PQ_Vector {
public:
    PQ_Vector() noexcept : m_capacity(0), m_count(0), m_growth(N), m_data(nullptr) {}
    ~PQ_Vector() {
        if (m_data != m_inline)
            delete[] m_data;
    }

    PQ_Vector(const PQ_Vector&) = delete;
    PQ_Vector& operator=(const PQ_Vector&) = delete;

    // Copies x after the last element and returns its index. A full vector
    // grows by its capacity, an empty one to 128 elements.
    long insert(const T& x) {
        if (m_count == m_capacity)
            growArray(m_capacity > 0 ? m_capacity : 128);
        m_data[m_count] = x;
        return m_count++;
    }

    // Room for n more elements (-1: the default step). With nothing stored
    // yet, a request below N takes the inline storage. The new storage is
    // filled before the old one goes, so a failed growth changes nothing.
    void growArray(long n = -1) {
        if (n == -1)
            n = m_growth;
        if (n <= 0)
            return;
        if (m_data == nullptr && n < N) {
            m_data = m_inline;
            m_capacity = N;
            return;
        }
        T* fresh = new T[m_capacity + n];
        try {
            for (long i = 0; i < m_count; ++i)
                fresh[i] = m_data[i];
        } catch (...) {
            delete[] fresh;
            throw;
        }
        if (m_data != m_inline)
            delete[] m_data;
        m_data = fresh;
        m_capacity += n;
    }

    long size() const noexcept { return m_count; }
    long capacity() const noexcept { return m_capacity; }

    T& operator[](long i) {
        VELNOR_CHECK(i >= 0 && i < m_count, "pq-vector");
        return m_data[i];
    }
    const T& operator[](long i) const {
        VELNOR_CHECK(i >= 0 && i < m_count, "pq-vector");
        return m_data[i];
    }

private:
    long m_capacity;
    long m_count;
    long m_growth;
    T m_inline[N];
    T* m_data;
};

#endif
