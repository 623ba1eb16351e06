#ifndef TESTS_SUPPORT_ENGINE_GROUP_BUILDER_H
#define TESTS_SUPPORT_ENGINE_GROUP_BUILDER_H

// Terms, tag assignments and groups over a one-unit document, as the
// analysis stages would hand them to the finder's document record:
//
//   group_builder doc(platform, "Mr. New York ß sat.");
//   const velnor::term* ny = doc.term("New York", 0);   // attribute 0
//   doc.group("PLACE", {ny});                           // a group of one term
//
// Character offsets count code points of the UTF-8 text; write documents
// whose characters do not decompose (ASCII, "ß", "€"), since the segment
// holds them as the kit's converter gives them.

#include "kit/intake/analysis_records.h"
#include "kit/foundation/suballocator.h"
#include "tests/support/resources/hand_segment.h"

#include <string>
#include <vector>

namespace velnor_test {

// The code points of UTF-8 text.
std::u32string code_points(const std::string& utf8);

class group_builder {
public:
    group_builder(velnor::platform_interface& platform, const std::string& utf8_document);
    ~group_builder();

    velnor::segment& segment() { return s_document.get(); }
    const std::string& document() const { return s_document.document(); }

    // A term over the characters [start, end) with the given text.
    const velnor::term* term(const std::string& utf8, unsigned long start, unsigned long end, unsigned attribute);
    // A term over an occurrence of the text in the document (the first
    // one from the byte `from` on).
    const velnor::term* term(const std::string& utf8, unsigned attribute = 2, std::size_t from = 0);
    // A group over one tag assignment per term, in order; its assignments
    // run to the end of their chain.
    const velnor::group* group(const std::string& name, const std::vector<const velnor::term*>& terms);

    // The character offset of a byte offset of the document.
    unsigned long character_of(std::size_t byte) const;

private:
    velnor::text arena_text(const std::string& utf8);

    hand_segment s_document;
    velnor::suballocator s_arena;
    int s_number = 0;
};

}  // namespace velnor_test

#endif
