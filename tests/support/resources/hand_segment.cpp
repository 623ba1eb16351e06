/*
 * Builds a segment by hand. markup and unit append raw UTF-8 to a shadow document, decode it, and
 * record for each decoded character the document byte offset it came from. unit also builds a text
 * unit in the segment's arena from the characters of its non-gap pieces. get copies the offsets
 * into the segment only on its first call, so every markup and unit call must come before it.
 */
#include "tests/support/resources/hand_segment.h"

#include "kit/foundation/suballocator.h"
#include "kit/foundation/converter.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// The characters of UTF-8 bytes as the kit's converter gives them
// (decomposed, as generators hand text on), with the offset of the byte
// each comes from.
std::u32string decoded(const std::string& utf8, std::vector<unsigned long>& offsets) {
    std::u32string out;
    offsets.clear();
    // Empty input returns no characters and no offsets, and no converter is built.
    if (utf8.empty())
        return out;
    velnor::x_to_unicode_converter converter("utf_8");
    // The buffers are sized by the converter's bound for this many bytes. from receives, for each
    // character, its byte offset within this piece.
    std::vector<velnor::character> characters(converter.unicode_string_size(utf8.size()));
    std::vector<unsigned int> from(characters.size());
    const unsigned long n = converter.convert_byte_string(reinterpret_cast<const unsigned char*>(utf8.data()),
                                                          utf8.size(), characters.data(), from.data(), true);
    for (unsigned long k = 0; k < n; ++k) {
        out += static_cast<char32_t>(characters[k].code());
        offsets.push_back(from[k]);
    }
    return out;
}

}  // namespace

hand_segment::hand_segment(velnor::platform_interface& platform) : s_segment(new velnor::segment(platform)) {
    s_segment->set_start_unicode_offset(0);
}

hand_segment::~hand_segment() {}

std::u32string hand_segment::append_document(const std::string& bytes) {
    std::vector<unsigned long> offsets;
    const std::u32string characters = decoded(bytes, offsets);
    // Offsets are relative to the piece, so they are shifted by the document's current length.
    // This must happen before the bytes are appended: a 5-byte document plus "ab" records 5 and 6.
    for (unsigned long offset : offsets)
        s_byte_offsets.push_back(s_document.size() + offset);
    s_document += bytes;
    return characters;
}

hand_segment& hand_segment::markup(const std::string& bytes) {
    append_document(bytes);
    return *this;
}

hand_segment& hand_segment::unit(const std::vector<std::pair<std::string, bool>>& pieces) {
    // start is the index, in the per-character offset list, of the unit's first character.
    const unsigned long start = s_byte_offsets.size();
    std::u32string text;
    std::vector<velnor::text_unit::text_gap> gaps;
    for (const auto& piece : pieces) {
        const std::u32string characters = append_document(piece.first);
        // A gap piece's characters get offsets but stay out of the unit's text; the gap records
        // the text position and its character count. For {"a", false}, {"<b>", true}, {"c", false}
        // the text is "ac" and the gap sits at 1 with length 3.
        if (piece.second)
            gaps.emplace_back(text.size(), characters.size(), false);
        else
            text += characters;
    }
    velnor::suballocator& arena = s_segment->get_suballocator();
    velnor::character* characters =
        static_cast<velnor::character*>(arena.allocate(sizeof(velnor::character) * (text.size() + 1)));
    for (std::size_t k = 0; k < text.size(); ++k)
        characters[k] = velnor::character(static_cast<std::uint32_t>(text[k]));
    // The unit spans offset indices from start to the current count, gap characters included.
    velnor::text_unit u(arena, velnor::text(characters, text.size()), start, s_byte_offsets.size(), false);
    for (const auto& g : gaps)
        u.end_text_gap().insert_before(g);
    // Each unit is inserted before the end, so units keep the order of the calls.
    s_segment->insert_text_unit_before(s_segment->end_text_unit(), u);
    return *this;
}

velnor::segment& hand_segment::get() {
    if (!s_closed) {
        // The flag makes later calls return the segment without rebuilding its offset list.
        s_closed = true;
        s_segment->set_offset_list_size(s_byte_offsets.size() + 1);
        velnor::vector<unsigned long>& offsets = s_segment->get_offset_list();
        for (std::size_t k = 0; k < s_byte_offsets.size(); ++k)
            offsets[k] = s_byte_offsets[k];
        // The extra last entry is the document's byte length, so the index one past the last
        // character maps to the end of the document.
        offsets[s_byte_offsets.size()] = s_document.size();
    }
    return *s_segment;
}

}  // namespace velnor_test
