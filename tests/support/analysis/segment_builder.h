#ifndef VELNOR_TESTS_SUPPORT_ANALYSIS_SEGMENT_BUILDER_H
#define VELNOR_TESTS_SUPPORT_ANALYSIS_SEGMENT_BUILDER_H

// Segments for the analysis tests, described the way a generator would
// have filled them:
//
//   segment_builder b(platform);
//   b.text("ab cd").gap(2, 3, true)        // a unit at 0 with a 3-character
//                                          // not-tag gap after "ab"
//    .text("next unit", 20)                // a unit starting at 20
//    .language("english")                  // one setting over the whole text
//    .markup(element("p", 0, 5).continues_to_next());
//   velnor::segment& s = b.get();
//
// Texts are UTF-8. A unit starts where the previous one ended unless a
// start is given; its end is its start plus its characters plus its gaps.
// A language setting without offsets covers 0 to the end of the last unit.
// The segment is built at the first get() and describes no more after it.

#include "kit/intake/segment.h"

#include <memory>
#include <string>
#include <vector>

namespace velnor_test {

// A markup element: name, region offsets, continuation flags, attributes
// and nested elements.
struct element {
    element(const std::string& name, unsigned long region_start = 0, unsigned long region_end = 0);
    element& continued_from_previous();
    element& continues_to_next();
    element& attribute(const std::string& name, const std::string& value);
    element& contains(const element& child);

    std::string name;
    unsigned long region_start;
    unsigned long region_end;
    bool from_previous = false;
    bool to_next = false;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<element> children;
};

class segment_builder {
public:
    explicit segment_builder(velnor::platform_interface& platform);
    ~segment_builder();

    segment_builder& text(const std::string& utf8, long start = -1);
    // A unit marked as not text (its terms are made all the same).
    segment_builder& not_text(const std::string& utf8, long start = -1);
    // A gap in the last unit, `at` characters into its text.
    segment_builder& gap(unsigned long at, unsigned long length, bool not_tag = false);
    segment_builder& language(const std::string& name);
    segment_builder& language(const std::string& name, unsigned long start, unsigned long end);
    segment_builder& markup(const element& e);

    // Where the last unit ends.
    unsigned long end_offset() const;
    velnor::segment& get();

private:
    struct gap_description {
        unsigned long at, length;
        bool not_tag;
    };
    struct unit_description {
        std::u32string characters;
        unsigned long start;
        bool not_text;
        std::vector<gap_description> gaps;
    };
    struct setting_description {
        std::string name;
        unsigned long start, end;
        bool whole;
    };

    segment_builder& unit(const std::string& utf8, long start, bool not_text);
    void build();

    std::unique_ptr<velnor::segment> s_segment;
    bool s_built = false;
    std::vector<unit_description> s_units;
    std::vector<setting_description> s_settings;
    std::vector<element> s_elements;
};

// A text over characters kept by the caller.
std::u32string characters_of(const std::string& utf8);

}  // namespace velnor_test

#endif
