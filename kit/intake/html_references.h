#ifndef VELNOR_INTAKE_HTML_REFERENCES_H
#define VELNOR_INTAKE_HTML_REFERENCES_H

// Character references of markup: `&name;`, `&#digits;` and `&#xhex;`. A
// reference that cannot be mapped stays in the text unchanged.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

namespace velnor {

struct entity_reference {
    const char* name;
    unsigned int code_point;
};

// The 260 names the map is filled from.
extern const entity_reference entity_reference_array[];
extern const unsigned long number_entity_references;

// A reference that names no character. It never leaves the reference
// replacement, which leaves such a reference as it stands.
class invalid_reference : public failure {
public:
    explicit invalid_reference(const char* what);
};

class html_reference_map {
public:
    typedef hash_map<text, unsigned int, hash<text>, std::equal_to<text> > entity_map;

    explicit html_reference_map(suballocator& arena);
    ~html_reference_map();

    html_reference_map(const html_reference_map&) = delete;
    html_reference_map& operator=(const html_reference_map&) = delete;

    // The code point of an entity name (case counted); unknown names throw
    // invalid_reference.
    unsigned int map_entity_string(const text& name) const;

    // The number written in `t` from index `start`, in base 10 or 16. In base
    // 16 characters that are not hex digits are skipped; in base 10 they make
    // the reference invalid. With `favor`, 128 to 159 are read as the
    // windows-1252 bytes of those values. A number above U+10FFFF or naming
    // a surrogate is invalid.
    unsigned int map_numeric_string(const text& t, int start, int base, bool favor) const;

    unsigned long size() const { return html_entity_reference_map.size(); }

private:
    suballocator& s_sub;
    entity_map html_entity_reference_map;
    vector<unsigned int> s_cp1252_map;
};

// Replaces the reference buffer[ref_start, ref_end) by the characters it
// stands for, written from `replace_offset` on, and returns how many
// characters the buffer lost (0 when the reference stays as it is).
//
// `to_characters(code_point, out)` writes the characters of one code point
// (at most 8) and returns their number.
//
// When the reference ends the buffer, the buffer is cut at `replace_offset`
// and the characters are appended; otherwise they overwrite the buffer from
// `replace_offset`, which lets a caller compact an attribute value in place.
template <class ToCharacters>
unsigned long replace_reference(const html_reference_map& map, bool favor,
                                ToCharacters& to_characters, extensible_array<character>& buffer,
                                unsigned long ref_start, unsigned long ref_end,
                                unsigned long replace_offset) {
    const unsigned long length = buffer.length();
    const bool ends_buffer = ref_end == length;
    VELNOR_CHECK(ref_end <= length, "html_generator");
    VELNOR_CHECK(ref_start <= ref_end, "html_generator");
    VELNOR_CHECK(ends_buffer || replace_offset <= ref_start, "html_generator");
    const unsigned long len = ref_end - ref_start;

    if (len > 2 && buffer[ref_end - 1] == character(';')) {
        const text name(&buffer[ref_start + 1], len - 2);
        try {
            unsigned int code_point;
            if (name.length() == 1)
                code_point = map.map_entity_string(name);
            else if (name.characters()[0] == character('#')) {
                if (name.length() < 3)
                    code_point = map.map_numeric_string(name, 1, 10, favor);
                else if (name.characters()[1] == character('X') ||
                         name.characters()[1] == character('x'))
                    code_point = map.map_numeric_string(name, 2, 16, favor);
                else
                    code_point = map.map_numeric_string(name, 1, 10, favor);
            } else {
                code_point = map.map_entity_string(name);
            }

            character out[8];
            const unsigned long sz = to_characters(code_point, out);
            VELNOR_CHECK(sz <= len, "html_generator");
            if (ends_buffer) {
                buffer.resize(replace_offset);
                for (unsigned long i = 0; i < sz; ++i)
                    buffer.append(out[i]);
            } else {
                VELNOR_CHECK(replace_offset + sz <= ref_end, "html_generator");
                for (unsigned long i = 0; i < sz; ++i)
                    buffer[replace_offset + i] = out[i];
            }
            return len - sz;
        } catch (const invalid_reference&) {
            // Left as it stands, below.
        }
    }

    // Unchanged, but moved down to the write position so that a value being
    // compacted keeps its order.
    if (replace_offset < ref_start) {
        for (unsigned long i = 0; i < len; ++i)
            buffer[replace_offset + i] = buffer[ref_start + i];
        if (ends_buffer)
            buffer.resize(replace_offset + len);
    }
    return 0;
}

}  // namespace velnor

#endif
