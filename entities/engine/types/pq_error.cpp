/*
 * Implements the engine's exception, which owns its own NUL-terminated copy of its message, so
 * copies and assignments never share a buffer.
 */
#include "entities/engine/types/pq_error.h"

#include <cstring>

const char* const PQ_Error::default_message = "Pellquist Exception: no description was given.";

namespace {

// A null message becomes a copy of the default text, so what() never returns null.
char* copy_message(const char* message) {
    if (message == nullptr)
        message = PQ_Error::default_message;
    std::size_t n = std::strlen(message);
    char* copy = new char[n + 1];
    std::memcpy(copy, message, n + 1);
    return copy;
}

}  // namespace

PQ_Error::PQ_Error(unsigned char code) : m_message(copy_message(nullptr)), m_code(code) {}

PQ_Error::PQ_Error(const char* message, unsigned char code) : m_message(copy_message(message)), m_code(code) {}

PQ_Error::PQ_Error(const PQ_Error& other)
    : std::exception(other), m_message(copy_message(other.m_message)), m_code(other.m_code) {}

PQ_Error& PQ_Error::operator=(const PQ_Error& other) {
    if (this != &other) {
        // The new copy is made first, so a failed allocation leaves the old message in place.
        char* copy = copy_message(other.m_message);
        delete[] m_message;
        m_message = copy;
        m_code = other.m_code;
    }
    return *this;
}

PQ_Error::~PQ_Error() { delete[] m_message; }

const char* PQ_Error::what() const noexcept { return m_message; }

int PQ_Error::errnum() const noexcept { return m_code; }
