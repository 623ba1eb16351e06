#ifndef VELNOR_FOUNDATION_STRING_TABLE_H
#define VELNOR_FOUNDATION_STRING_TABLE_H

// Interns C strings: equal strings always give the same pointer, a copy held
// in the table's own arena until the table is destroyed.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

namespace velnor {

class string_table {
public:
    // Byte equality of two NUL-terminated strings.
    struct eqstr {
        bool operator()(const char* a, const char* b) const;
    };

    string_table();
    ~string_table();

    string_table(const string_table&) = delete;
    string_table& operator=(const string_table&) = delete;

    // The table's copy of s, made on first use. s must not be null
    // (std::invalid_argument otherwise).
    const char* intern(const char* s);

private:
    suballocator s_sub;
    hash_map<const char*, const char*, hash<const char*>, eqstr> s_table;
};

}  // namespace velnor

#endif
