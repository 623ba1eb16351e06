#ifndef VELNOR_TESTS_SUPPORT_INTAKE_STRICT_READER_H
#define VELNOR_TESTS_SUPPORT_INTAKE_STRICT_READER_H

// Runs the strict markup reader (the HTML generator without configuration,
// as the kit reads its own files) over a byte string, and keeps what its
// segments held as plain values that outlive the segments. Texts are UTF-8.

#include "kit/intake/segment.h"

#include <functional>
#include <string>
#include <vector>

namespace velnor {
class html_generator_implementation;
}

namespace velnor_test {

struct read_gap {
    unsigned long position;
    unsigned long length;
    bool not_tag;
    bool operator==(const read_gap& o) const {
        return position == o.position && length == o.length && not_tag == o.not_tag;
    }
};

struct read_text_unit {
    std::string text;
    unsigned long start;
    unsigned long end;
    std::vector<read_gap> gaps;
};

struct read_markup {
    std::string name;
    std::vector<std::pair<std::string, std::string> > attributes;
    std::vector<std::string> regions;
    std::vector<read_markup> nested;
    unsigned long start_markup;
    unsigned long end_markup;
    unsigned long start_region;
    unsigned long end_region;
    bool continued_from_previous;
    bool continues_to_next;
    int number;
};

struct read_language {
    std::string language;
    unsigned long start;
    unsigned long end;
    int number;
};

struct read_segment {
    std::vector<read_text_unit> units;
    std::vector<read_markup> markup;
    std::vector<read_language> languages;
    std::string encoding;  // empty when the segment has none
    std::string format;
    unsigned long start_offset = 0;
    std::vector<unsigned long> offsets;
};

// UTF-8 of a text.
std::string utf8(const velnor::text& t);

// What a filled segment holds.
read_segment snapshot(const velnor::fillable_segment_with_offset_interface& segment);

// Reads `bytes` with the strict generator (block size `block_size`,
// language `language`, file name `name` for messages, may be null) and
// calls `each` with every segment while it lives. Failures propagate.
void run_strict_reader(const std::string& bytes,
                       const std::function<void(velnor::fillable_segment_with_offset_interface&)>& each,
                       const char* language = "english", unsigned long block_size = 4096,
                       const char* name = nullptr);

// The same, keeping a snapshot of every segment.
std::vector<read_segment> read_strict(const std::string& bytes, const char* language = "english",
                                      unsigned long block_size = 4096, const char* name = nullptr);

// The client loop over a generator already made: reset is not called.
std::vector<read_segment> read_all(velnor::html_generator_implementation& generator);

}  // namespace velnor_test

#endif
