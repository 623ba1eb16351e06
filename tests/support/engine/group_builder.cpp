/*
 * Builds terms and groups over a document read through the platform. All of them are placed in the
 * builder's arena, and every term, tag assignment and group takes the next value of s_number.
 * code_points decodes UTF-8 and is shared with the entity maker. character_of turns a byte offset
 * in the document into a character offset, so a term found by byte search gets character
 * positions. group() chains a tag assignment for each term and wraps the chain in a group.
 */
#include "tests/support/engine/group_builder.h"

#include <new>
#include <stdexcept>

namespace velnor_test {

std::u32string code_points(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets the length (below 0x80 one byte, below 0xE0 two, below 0xF0 three,
        // otherwise four), and each following byte adds its low six bits. "é" (C3 A9) gives 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9.
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8.at(i + k)) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

group_builder::group_builder(velnor::platform_interface& platform, const std::string& utf8_document)
    : s_document(platform), s_arena(1024, 2.0f) {
    s_document.unit(utf8_document);
    s_document.get();
}

group_builder::~group_builder() {}

unsigned long group_builder::character_of(std::size_t byte) const {
    // Counts the code points before the byte. In "aéb", byte 3 gives 2.
    return code_points(document().substr(0, byte)).size();
}

velnor::text group_builder::arena_text(const std::string& utf8) {
    const std::u32string c = code_points(utf8);
    velnor::character* characters =
        static_cast<velnor::character*>(s_arena.allocate(sizeof(velnor::character) * (c.size() + 1)));
    for (std::size_t i = 0; i < c.size(); ++i)
        characters[i] = velnor::character(static_cast<std::uint32_t>(c[i]));
    return velnor::text(characters, c.size());
}

const velnor::term* group_builder::term(const std::string& utf8, unsigned long start, unsigned long end,
                                        unsigned attribute) {
    const velnor::text name = arena_text(utf8);
    velnor::term* t = static_cast<velnor::term*>(s_arena.allocate(sizeof(velnor::term)));
    return new (t) velnor::term(name.characters(), name.length(),
                                static_cast<velnor::term::attribute_type>(attribute), start, end, nullptr,
                                s_number++);
}

const velnor::term* group_builder::term(const std::string& utf8, unsigned attribute, std::size_t from) {
    // The first occurrence at or after byte `from` is used. An absent word throws, and the term's
    // start and end are character offsets.
    const std::size_t at = document().find(utf8, from);
    if (at == std::string::npos)
        throw std::invalid_argument("group_builder: \"" + utf8 + "\" is not in the document");
    return term(utf8, character_of(at), character_of(at + utf8.size()), attribute);
}

const velnor::group* group_builder::group(const std::string& name, const std::vector<const velnor::term*>& terms) {
    velnor::tag_assignment* first = nullptr;
    velnor::tag_assignment* previous = nullptr;
    // Every assignment is tagged "Nn". Assignments are linked in the order of `terms`, and an
    // empty list leaves the group's first assignment null.
    const velnor::text tag = arena_text("Nn");
    for (const velnor::term* t : terms) {
        velnor::tag_assignment* a =
            new (s_arena.allocate(sizeof(velnor::tag_assignment))) velnor::tag_assignment(tag, t, s_number++);
        if (previous)
            previous->set_next(a);
        else
            first = a;
        previous = a;
    }
    return new (s_arena.allocate(sizeof(velnor::group))) velnor::group(arena_text(name), first, nullptr, s_number++);
}

}  // namespace velnor_test
