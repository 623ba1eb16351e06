#include "tests/support/resources/hand_segment.h"

#include "kit/foundation/suballocator.h"
#include "tests/support/platform/config_markup.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// The UTF-8 bytes of each character, in order.
std::vector<std::string> character_bytes(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

hand_segment::hand_segment(velnor::platform_interface& platform) : s_segment(new velnor::segment(platform)) {
    s_segment->set_start_unicode_offset(0);
}

hand_segment::~hand_segment() {}

void hand_segment::append_document(const std::u32string& characters, const std::string& bytes) {
    const std::vector<std::string> pieces = character_bytes(bytes);
    if (pieces.size() != characters.size())
        throw std::invalid_argument("hand_segment: malformed UTF-8");
    for (const std::string& piece : pieces) {
        s_byte_offsets.push_back(s_document.size());
        s_document += piece;
    }
}

hand_segment& hand_segment::markup(const std::string& bytes) {
    append_document(decode_utf8(bytes), bytes);
    return *this;
}

hand_segment& hand_segment::unit(const std::vector<std::pair<std::string, bool>>& pieces) {
    const unsigned long start = s_byte_offsets.size();
    std::u32string text;
    std::vector<velnor::text_unit::text_gap> gaps;
    for (const auto& piece : pieces) {
        const std::u32string characters = decode_utf8(piece.first);
        if (piece.second)
            gaps.emplace_back(text.size(), characters.size(), false);
        else
            text += characters;
        append_document(characters, piece.first);
    }
    velnor::suballocator& arena = s_segment->get_suballocator();
    velnor::character* characters =
        static_cast<velnor::character*>(arena.allocate(sizeof(velnor::character) * (text.size() + 1)));
    for (std::size_t k = 0; k < text.size(); ++k)
        characters[k] = velnor::character(static_cast<std::uint32_t>(text[k]));
    velnor::text_unit u(arena, velnor::text(characters, text.size()), start, s_byte_offsets.size(), false);
    for (const auto& g : gaps)
        u.end_text_gap().insert_before(g);
    s_segment->insert_text_unit_before(s_segment->end_text_unit(), u);
    return *this;
}

velnor::segment& hand_segment::get() {
    if (!s_closed) {
        s_closed = true;
        s_segment->set_offset_list_size(s_byte_offsets.size() + 1);
        velnor::vector<unsigned long>& offsets = s_segment->get_offset_list();
        for (std::size_t k = 0; k < s_byte_offsets.size(); ++k)
            offsets[k] = s_byte_offsets[k];
        offsets[s_byte_offsets.size()] = s_document.size();
    }
    return *s_segment;
}

}  // namespace velnor_test
