/*
 * Interns C strings: equal contents give back one stable pointer, a copy held in the table's own
 * arena and mapped to itself.
 */
#include "kit/foundation/string_table.h"

#include <stdexcept>

namespace velnor {

bool string_table::eqstr::operator()(const char* a, const char* b) const {
    return char_ptr_utils::char_ptr_equal(a, b);
}

string_table::string_table() : s_sub(1024, 2.0f), s_table(s_sub) {}

// The table's elements go first; the arena then releases every copy at once.
string_table::~string_table() { s_table.clear(); }

const char* string_table::intern(const char* s) {
    if (!s)
        throw std::invalid_argument("string_table::intern: null string");
    auto found = s_table.find(s);
    if (found != s_table.end())
        return found->second;
    // The +1 makes room for the terminator, so for "abc" n is 4 and the copy ends in a null.
    unsigned long n = char_ptr_utils::char_ptr_length(s) + 1;
    char* copy = static_cast<char*>(s_sub.allocate(n));
    char_ptr_utils::char_ptr_strncpy(copy, s, n);
    typedef hash_map<const char*, const char*, hash<const char*>, eqstr>::value_type entry;
    // Key and value are both the arena copy, so the stored key outlives the caller's string.
    return s_table.find_or_insert(entry(copy, copy)).second;
}

}  // namespace velnor
