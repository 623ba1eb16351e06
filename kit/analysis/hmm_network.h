#ifndef VELNOR_ANALYSIS_HMM_NETWORK_H
#define VELNOR_ANALYSIS_HMM_NETWORK_H

// The hidden-Markov-model tagger model, read once from its resource file and
// shared read-only by every activation over it.
//
// The file is little-endian and unaligned: a 12-byte header (byte 4 is the
// file type, 14), a description line ending in a line feed, a block skipped
// up to its NUL, four 32-bit counts (unused, K = largest class size,
// T = tags, C = classes), T tag names and an empty string, the class strings
// ("[Nn][Vb]") and an empty string, T again, T initial scores, T transition
// rows (length m(t) <= T, then m(t) scores, entry u scoring u -> t) and C
// emission blocks (count n(c), then n(c) pairs of tag number and score).
// Scores are integer log-probabilities; 0x80000000 means impossible.

#include "kit/analysis/equivalence_class_table.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>

namespace velnor {

class hmm_network : public cache_element_interface {
public:
    // Limits that the reader holds the file to: tag numbers and row lengths
    // are kept in 16 bits, class numbers in 16 bits, and class-local indexes
    // (back-pointers) in 8 bits.
    static constexpr unsigned long maximum_tags = 65535;
    static constexpr unsigned long maximum_classes = 65536;
    static constexpr unsigned long maximum_class_size = 255;

    static constexpr std::int32_t MINF = INT32_MIN;

    // Reads the whole model and leaves nothing behind on failure: a file of
    // another type, a NUL in the description line or a file cut short
    // throws end_of_file; any other file it cannot use, resource_mangled
    // with the identification.
    hmm_network(memory_allocator_interface& allocator, byte_stream_interface& stream,
                const char* identification);
    ~hmm_network() override;

    // The class of a word whose lexicons proposed these tags (any order,
    // repeats allowed): the class of that exact set, else the nearest one;
    // class 0 for no tags. Safe to call from several activations at once.
    std::uint16_t convert_confusion_set_to_class(const vector<text>& tags) const;

    const char* get_identification() const { return s_identification; }
    // The description line as read, line feed included.
    const char* description() const { return s_description; }
    unsigned char header_byte_7() const { return s_header_byte_7; }

    unsigned long largest_class_size() const { return s_largest_class_size; }  // K
    unsigned long tag_count() const { return s_tag_count; }                    // T
    unsigned long class_count() const { return s_class_count; }                // C
    unsigned long class_unit_count() const { return s_unit_count; }

    text tag_name(unsigned long tag) const { return s_tag_names[tag]; }
    // The name before its first '+' ("Nn" for "Nn+Pl"), a view of it.
    text main_tag_name(unsigned long tag) const { return s_main_tag_names[tag]; }
    const equivalence_class_table& classes() const { return s_class_table; }

    std::int32_t initial_score(unsigned long tag) const { return s_scores[tag]; }
    unsigned long row_length(unsigned long tag) const { return s_row_lengths[tag]; }
    const std::int32_t* transition_row(unsigned long tag) const { return s_transition_rows[tag]; }

    unsigned long emission_count(unsigned long cls) const { return s_emission_counts[cls]; }
    const std::uint16_t* emission_tags(unsigned long cls) const { return s_emission_tags[cls]; }
    const std::int32_t* emission_scores(unsigned long cls) const { return s_emission_scores[cls]; }

    // The tables behind the accessors above, indexed the same way, for a
    // loop that keeps them at hand.
    struct tables {
        const std::int32_t* initial_scores;
        const std::uint16_t* row_lengths;
        const std::int32_t* const* transition_rows;
        const std::uint8_t* emission_counts;
        const std::uint16_t* const* emission_tags;
        const std::int32_t* const* emission_scores;
    };
    tables get_tables() const {
        return tables{s_scores, s_row_lengths, s_transition_rows, s_emission_counts, s_emission_tags,
                      s_emission_scores};
    }

private:
    hmm_network(const hmm_network&) = delete;
    hmm_network& operator=(const hmm_network&) = delete;

    void read(byte_stream_buffer& in);
    // Returns the number of class strings.
    unsigned long read_class_table(byte_stream_buffer& in);
    [[noreturn]] void mangled(const char* message) const;

    suballocator s_sub;
    char_ptr s_description;
    unsigned char s_header_byte_7;
    unsigned long s_largest_class_size;
    unsigned long s_tag_count;
    unsigned long s_class_count;
    char_ptr s_identification;
    vector<text> s_tag_names;
    vector<text> s_main_tag_names;
    equivalence_class_table s_class_table;
    unsigned long s_unit_count;

    // T initial scores, then every class's emission scores.
    std::int32_t* s_scores;
    // T row lengths, then every class's emission tag numbers.
    std::uint16_t* s_row_lengths;
    std::int32_t** s_emission_scores;
    std::uint16_t** s_emission_tags;
    std::uint8_t* s_emission_counts;
    std::int32_t** s_transition_rows;
};

}  // namespace velnor

#endif
