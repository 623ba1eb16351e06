/*
 * Builds the UTF-8 search text for a segment and maps matches back to document offsets.
 * name_catalog_segmenter::convert walks the segment's text units once; per unit,
 * unicode_to_utf8_map writes the search form (upper-cased when asked, white-space runs as one
 * blank, token starts recorded) and, when upper-casing, an original-case copy whose per-character
 * starts let matched_bytes return the text as written. The map's offsets give each search byte's
 * segment-wide character index, which unicode_to_doc_offset and end_doc_offset turn into document
 * offsets from the unit's start and its gaps. convert must run before these lookups, since they
 * read the buffers and segment pointer it stores.
 */
#include "entities/resources/name_catalog_segmenter.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"

// For one start the longest span comes first: matches (5,12) and (5,9) order as (5,12) before
// (5,9); equal spans fall to the longer canonical name, and matches equal in all three compare
// neither way.
bool pq_nc_match::operator<(const pq_nc_match& o) const noexcept {
    if (start != o.start)
        return start < o.start;
    const unsigned long span = end - start;
    const unsigned long other_span = o.end - o.start;
    if (span != other_span)
        return span > other_span;
    return canonical.length() > o.canonical.length();
}

int nc_unicode_to_utf8::convert_character(std::uint32_t c, unsigned char* out) noexcept {
    // UTF-8 by code-point range; out needs room for four bytes. Example: U+00E9 gives 0xC0 | 3 =
    // C3, then 0x80 | 0x29 = A9.
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    // Replaced before the three-byte branch, so an out-of-range value is written as the three
    // bytes of U+FFFD.
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// No blank collapsing or case change here; out must hold up to four bytes per character, and the
// return is the byte count.
unsigned long nc_unicode_to_utf8::convert_unicode_string(const velnor::text& t, unsigned char* out) noexcept {
    unsigned long n = 0;
    for (unsigned long i = 0; i < t.length(); ++i)
        n += static_cast<unsigned long>(convert_character(t.characters()[i].code(), out + n));
    return n;
}

unicode_to_utf8_map::unicode_to_utf8_map(const name_catalog_configuration& configuration, bool upper_case)
    : m_configuration(configuration), m_upper_case(upper_case) {}

void unicode_to_utf8_map::clear() { m_offsets.clear(); }

unsigned long unicode_to_utf8_map::convert(const velnor::text& t, unsigned long first_index, unsigned char* buffer,
                                           unsigned long position, std::vector<unsigned long>& token_starts) {
    const unsigned long start = position;
    // Repeated requests for one position, such as a break straight after a break, record it only
    // once.
    auto token_start = [&token_starts](unsigned long at) {
        if (token_starts.empty() || token_starts.back() != at)
            token_starts.push_back(at);
    };
    // A unit opening on a non-break character starts a token at once; one opening on a break gets
    // its start inside the loop. This test uses the character before upper-casing.
    if (t.length() > 0 && !m_configuration.is_break(t.characters()[0].code()))
        token_start(position);
    bool previous_white = false;
    bool previous_break = false;
    for (unsigned long i = 0; i < t.length(); ++i) {
        std::uint32_t c = t.characters()[i].code();
        // Upper-casing comes first, so the white-space and break maps are consulted with the
        // upper-case value.
        if (m_upper_case)
            c = velnor::unicode_utilities::to_upper_case(c);
        const bool white = m_configuration.is_white_space(c);
        const bool is_break = m_configuration.is_break(c);
        // A white-space run writes one blank, mapped to the run's first character; the rest of the
        // run writes nothing and adds no offsets.
        if (white) {
            if (!previous_white) {
                buffer[position++] = ' ';
                m_offsets.push_back(first_index + i);
            }
        } else {
            // A break character starts a token, and so does the first non-white character after
            // one. With the blank counted as a break, "A B" gets token starts at bytes 0 and 2. A
            // white-space break records no start itself but still sets previous_break.
            if (is_break || previous_break)
                token_start(position);
            const int n = nc_unicode_to_utf8::convert_character(c, buffer + position);
            // Every byte of a multi-byte character maps to that character's index, keeping
            // m_offsets at one entry per byte written.
            for (int k = 0; k < n; ++k)
                m_offsets.push_back(first_index + i);
            position += static_cast<unsigned long>(n);
        }
        previous_white = white;
        previous_break = is_break;
    }
    return position - start;
}

unsigned long unicode_to_utf8_map::convert(const velnor::text& t, unsigned char* buffer, unsigned long position,
                                           std::vector<unsigned long>& character_starts) {
    const unsigned long start = position;
    bool previous_white = false;
    for (unsigned long i = 0; i < t.length(); ++i) {
        const std::uint32_t c = t.characters()[i].code();
        // Pushed for every character, including collapsed white space that writes nothing, so
        // entry k is where character k's bytes begin and the indexes agree with those in
        // m_offsets.
        character_starts.push_back(position);
        const bool white = m_configuration.is_white_space(c);
        if (white) {
            if (!previous_white)
                buffer[position++] = ' ';
        } else {
            position += static_cast<unsigned long>(nc_unicode_to_utf8::convert_character(c, buffer + position));
        }
        previous_white = white;
    }
    return position - start;
}

name_catalog_segmenter::name_catalog_segmenter(const name_catalog_configuration& configuration, bool upper_case)
    : m_configuration(configuration), m_upper_case(upper_case), m_map(configuration, upper_case),
      m_segment(nullptr), m_length(0), m_original_length(0) {}

const unsigned char* name_catalog_segmenter::convert(const velnor::segment_interface& segment) {
    m_segment = &segment;
    unsigned long characters = 0;
    for (auto u = segment.first_text_unit(); u != segment.end_text_unit(); ++u)
        characters += (*u).characters().length();
    // Four bytes per character is the UTF-8 maximum, plus one for the closing zero. The buffers
    // only grow, so a long segment's size is kept for later ones.
    const unsigned long room = 4 * characters + 1;
    if (m_search.size() < room)
        m_search.resize(room);
    if (m_upper_case && m_original.size() < room)
        m_original.resize(room);
    // The offset and start vectors append across all units, so they are reset once per segment,
    // not per unit.
    m_map.clear();
    m_unit_ends.clear();
    m_token_starts.clear();
    m_character_starts.clear();
    unsigned long position = 0;
    unsigned long original_position = 0;
    // Counts characters over all units so that offsets are segment-wide indexes.
    unsigned long index = 0;
    for (auto u = segment.first_text_unit(); u != segment.end_text_unit(); ++u) {
        const velnor::text& t = (*u).characters();
        if (m_upper_case)
            original_position += m_map.convert(t, m_original.data(), original_position, m_character_starts);
        position += m_map.convert(t, index, m_search.data(), position, m_token_starts);
        // The search-buffer end of each unit.
        m_unit_ends.push_back(position);
        index += t.length();
    }
    m_search[position] = 0;
    m_length = position;
    if (m_upper_case) {
        m_original[original_position] = 0;
        // One entry past the final character, so matched_bytes can read character_starts at last +
        // 1 for the segment's last character.
        m_character_starts.push_back(original_position);
        m_original_length = original_position;
    }
    return m_search.data();
}

// Upper-casing can change a character's UTF-8 length (U+0131 has two bytes,
// its upper case I one), so the original-case text is taken by character,
// not by the search buffer's byte positions.
std::string name_catalog_segmenter::matched_bytes(unsigned long start, unsigned long end) const {
    // start and end are search-buffer bytes, end exclusive; an empty or reversed range gives an
    // empty string.
    if (start >= end)
        return std::string();
    if (!m_upper_case)
        return std::string(reinterpret_cast<const char*>(m_search.data()) + start, end - start);
    // Each bound is mapped to its character, then to that character's bytes in the original copy;
    // at() throws if a position lies outside the built buffers.
    const unsigned long first = character_at(start);
    const unsigned long last = character_at(end - 1);
    const unsigned long from = m_character_starts.at(first);
    const unsigned long to = m_character_starts.at(last + 1);
    return std::string(reinterpret_cast<const char*>(m_original.data()) + from, to - from);
}

namespace {

[[noreturn]] void out_of_range(unsigned long index) {
    velnor::message m(64);
    m << "Offset " << index << " is out of range";
    throw velnor::assertion_failure(static_cast<char*>(m));
}

}  // namespace

// Finds the unit holding the segment-wide index, then adds the unit's document start, the index
// within it and every gap starting at or before it. Example: unit at 100, r = 3, gaps at 1 (length
// 5) and at 3 (length 2) give 100 + 3 + 5 + 2 = 110. An index past the segment, or no converted
// segment, throws.
unsigned long name_catalog_segmenter::unicode_to_doc_offset(unsigned long index) const {
    unsigned long before = 0;
    if (m_segment)
        for (auto u = m_segment->first_text_unit(); u != m_segment->end_text_unit(); ++u) {
            const unsigned long n = (*u).characters().length();
            if (index < before + n) {
                const unsigned long r = index - before;
                unsigned long offset = (*u).start_char_offset() + r;
                for (auto g = (*u).first_text_gap(); g != (*u).end_text_gap(); ++g)
                    if ((*g).start_offset() <= r)
                        offset += (*g).length();
                return offset;
            }
            before += n;
        }
    out_of_range(index);
}

// end is exclusive, so index is the character just after the last matched one. The test before + n
// >= index keeps an end on a unit boundary in the earlier unit. Gaps before r are added, and one
// at r only when it is not a tag, so a tag right after the match stays outside it. end 0 or past
// the buffer throws.
unsigned long name_catalog_segmenter::end_doc_offset(unsigned long end) const {
    if (end == 0 || end > m_length)
        out_of_range(end);
    const unsigned long index = character_at(end - 1) + 1;
    unsigned long before = 0;
    for (auto u = m_segment->first_text_unit(); u != m_segment->end_text_unit(); ++u) {
        const unsigned long n = (*u).characters().length();
        if (before + n >= index) {
            const unsigned long r = index - before;
            unsigned long offset = (*u).start_char_offset() + r;
            for (auto g = (*u).first_text_gap(); g != (*u).end_text_gap(); ++g)
                if ((*g).start_offset() < r || ((*g).start_offset() == r && (*g).not_tag()))
                    offset += (*g).length();
            return offset;
        }
        before += n;
    }
    out_of_range(index);
}
