#ifndef TESTS_SUPPORT_RESOURCES_HAND_SEGMENT_H
#define TESTS_SUPPORT_RESOURCES_HAND_SEGMENT_H

// A segment built by hand from the pieces of a UTF-8 document, as a
// generator would fill it: text units whose markup becomes gaps, document
// character offsets, and the input byte offset of every character. The
// characters are decomposed by the kit's converter, as generators give them.

#include "kit/intake/segment.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

class hand_segment {
public:
    explicit hand_segment(velnor::platform_interface& platform);
    ~hand_segment();

    // Markup between text units: it advances the document, no unit holds it.
    hand_segment& markup(const std::string& bytes);
    // One text unit from pieces; a piece marked true is markup inside the
    // unit and becomes a gap (a tag).
    hand_segment& unit(const std::vector<std::pair<std::string, bool>>& pieces);
    hand_segment& unit(const std::string& text) { return unit({{text, false}}); }

    // Closes the offset list; call once, after the last piece.
    velnor::segment& get();
    const std::string& document() const { return s_document; }
    // The input byte offset where a piece of the document first occurs.
    unsigned long byte_of(const std::string& bytes) const { return s_document.find(bytes); }

private:
    // Appends the bytes to the document; returns their characters.
    std::u32string append_document(const std::string& bytes);

    std::unique_ptr<velnor::segment> s_segment;
    std::string s_document;
    std::vector<unsigned long> s_byte_offsets;  // of every document character
    bool s_closed = false;
};

}  // namespace velnor_test

#endif
