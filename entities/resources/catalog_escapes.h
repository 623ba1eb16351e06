#ifndef ENTITIES_RESOURCES_CATALOG_ESCAPES_H
#define ENTITIES_RESOURCES_CATALOG_ESCAPES_H

// The wildcard characters of catalog texts: '*' and '?' are wildcards
// unless a backslash escapes them; a backslash makes the next byte literal.
// Shared by the reader and the catalog writer of the tests.

#include <cstddef>
#include <string>

namespace catalog_escapes {

// True when the byte at i is a '*' or '?' that no backslash escapes.
inline bool is_wildcard_at(const std::string& s, std::size_t i) {
    if (s[i] != '*' && s[i] != '?')
        return false;
    std::size_t slashes = 0;
    while (i > slashes && s[i - slashes - 1] == '\\')
        ++slashes;
    return slashes % 2 == 0;
}

inline bool has_wildcard(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (is_wildcard_at(s, i))
            return true;
    return false;
}

// The text with every escaping backslash dropped (one at the end too).
inline std::string without_escapes(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') {
            if (i + 1 == s.size())
                break;
            ++i;
        }
        out += s[i];
    }
    return out;
}

}  // namespace catalog_escapes

#endif
