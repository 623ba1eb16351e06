#ifndef ENTITIES_RESOURCES_CVPQ_CONVERTERS_H
#define ENTITIES_RESOURCES_CVPQ_CONVERTERS_H

// The engine's two encoding converters: text in a named encoding to
// CvPQString and back.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/pq_string.h"

namespace velnor {
class x_to_unicode_converter;
class unicode_to_x_converter;
}

class cvpq_x_to_unicode_converter {
public:
    // An unknown encoding fails in the kit's converter.
    explicit cvpq_x_to_unicode_converter(const char* encoding);
    ~cvpq_x_to_unicode_converter();

    cvpq_x_to_unicode_converter(const cvpq_x_to_unicode_converter&) = delete;
    cvpq_x_to_unicode_converter& operator=(const cvpq_x_to_unicode_converter&) = delete;

    // Appends the characters of n bytes to out.
    void get_string(CvPQString& out, const unsigned char* bytes, unsigned long n);

private:
    velnor::x_to_unicode_converter* mTranscoder;
};

class cvpq_unicode_to_x_converter {
public:
    explicit cvpq_unicode_to_x_converter(const char* encoding);
    ~cvpq_unicode_to_x_converter();

    cvpq_unicode_to_x_converter(const cvpq_unicode_to_x_converter&) = delete;
    cvpq_unicode_to_x_converter& operator=(const cvpq_unicode_to_x_converter&) = delete;

    // Replaces out's bytes with the encoded string (no byte-order mark).
    void get_string(CvPQCString& out, const CvPQString& in);
    // A new PQ_String of the encoded bytes, owned by the caller.
    void get_string(PQ_String*& out, const CvPQString& in);

private:
    velnor::unicode_to_x_converter* mTranscoder;
};

#endif
