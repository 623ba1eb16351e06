#include "kit/analysis/hmm_network.h"

#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"

#include <algorithm>
#include <string>

namespace velnor {

namespace {

const unsigned long read_buffer_size = 4096;
const unsigned char hmm_file_type = 14;

unsigned char next_byte(byte_stream_buffer& in) {
    const unsigned char b = in.peek_byte();
    in.advance();
    return b;
}

std::uint32_t read_u32(byte_stream_buffer& in) {
    std::uint32_t v = next_byte(in);
    v |= static_cast<std::uint32_t>(next_byte(in)) << 8;
    v |= static_cast<std::uint32_t>(next_byte(in)) << 16;
    v |= static_cast<std::uint32_t>(next_byte(in)) << 24;
    return v;
}

std::int32_t read_s32(byte_stream_buffer& in) {
    return static_cast<std::int32_t>(read_u32(in));
}

// The bytes up to a NUL, which is consumed.
void read_string(byte_stream_buffer& in, std::string& out) {
    out.clear();
    for (unsigned char b; (b = next_byte(in)) != 0;)
        out.push_back(static_cast<char>(b));
}

template <class T>
T* allocate_array(suballocator& sub, unsigned long n) {
    return n == 0 ? nullptr : static_cast<T*>(sub.allocate(n * sizeof(T)));
}

}  // namespace

hmm_network::hmm_network(memory_allocator_interface& allocator, byte_stream_interface& stream,
                         const char* identification)
    : s_sub(allocator, "hmm_network", 1024, 2.0f),
      s_header_byte_7(0),
      s_largest_class_size(0),
      s_tag_count(0),
      s_class_count(0),
      s_identification(identification ? identification : ""),
      s_tag_names(s_sub),
      s_main_tag_names(s_sub),
      s_unit_count(0),
      s_scores(nullptr),
      s_row_lengths(nullptr),
      s_emission_scores(nullptr),
      s_emission_tags(nullptr),
      s_emission_counts(nullptr),
      s_transition_rows(nullptr) {
    // The read buffer is needed only while reading.
    suballocator buffer_sub(read_buffer_size + 64, 2.0f);
    byte_stream_buffer in(buffer_sub, stream, read_buffer_size);
    // A file of another type, a NUL in the description line and a file cut
    // short are end_of_file, each with its own text; every other damage is
    // resource_mangled naming the file.
    read(in);
}

hmm_network::~hmm_network() {}

void hmm_network::mangled(const char* message) const {
    throw resource_mangled(message, s_identification);
}

void hmm_network::read(byte_stream_buffer& in) {
    // Header: the type byte is checked as soon as it arrives, so a file of
    // another kind is refused before anything else is read.
    for (int i = 0; i < 12; ++i) {
        const unsigned char b = next_byte(in);
        if (i == 4 && b != hmm_file_type)
            throw end_of_file("HMM resource file type is incorrect");
        if (i == 7)
            s_header_byte_7 = b;
    }

    std::string bytes;
    for (unsigned char b;;) {
        b = next_byte(in);
        if (b == 0)
            throw end_of_file("unexpected '\\0' in HMM resource");
        bytes.push_back(static_cast<char>(b));
        if (b == '\n')
            break;
    }
    s_description = char_ptr(bytes.c_str());

    while (next_byte(in) != 0) {
    }

    (void)read_u32(in);
    s_largest_class_size = read_u32(in);
    s_tag_count = read_u32(in);
    s_class_count = read_u32(in);
    // Tag and class numbers are held in 16 bits; the limits also keep a
    // wild count from sizing the per-tag and per-class arrays.
    if (s_tag_count > maximum_tags)
        mangled("HMM resource contains more than 65535 tags");
    if (s_class_count > maximum_classes)
        mangled("HMM resource contains more than 65536 classes");

    s_tag_names.reserve(s_tag_count);
    s_main_tag_names.reserve(s_tag_count);
    for (unsigned long t = 0; t < s_tag_count; ++t) {
        read_string(in, bytes);
        s_tag_names.push_back(text_suballocation(s_sub, bytes.c_str()).get_text());
        // Every tagged word needs its main tag: cut once here.
        s_main_tag_names.push_back(main_tag(s_tag_names.back()));
    }
    read_string(in, bytes);
    if (!bytes.empty())
        mangled("HMM resource tag table did not match up with the stated number of tags");

    const unsigned long class_strings = read_class_table(in);

    if (s_tag_count == 0 || s_class_count == 0)
        mangled("HMM resource contains no tags, or contains no classes");
    // A class string beyond C would have no emission block.
    if (class_strings > s_class_count)
        mangled("HMM resource class table did not match up with the stated number of classes");

    const unsigned long T = s_tag_count;
    const unsigned long C = s_class_count;
    s_scores = allocate_array<std::int32_t>(s_sub, T + s_unit_count);
    s_row_lengths = allocate_array<std::uint16_t>(s_sub, T + s_unit_count);
    s_emission_scores = allocate_array<std::int32_t*>(s_sub, C);
    s_emission_tags = allocate_array<std::uint16_t*>(s_sub, C);
    s_emission_counts = allocate_array<std::uint8_t>(s_sub, C);
    s_transition_rows = allocate_array<std::int32_t*>(s_sub, T);

    if (read_u32(in) != T)
        mangled("Vector of initial probabilities is the wrong size");
    for (unsigned long t = 0; t < T; ++t)
        s_scores[t] = read_s32(in);

    for (unsigned long t = 0; t < T; ++t) {
        const std::uint32_t m = read_u32(in);
        if (m > T)
            mangled("HMM transition matrix, m > tags");
        s_row_lengths[t] = static_cast<std::uint16_t>(m);
        std::int32_t* row = allocate_array<std::int32_t>(s_sub, m);
        for (std::uint32_t u = 0; u < m; ++u)
            row[u] = read_s32(in);
        s_transition_rows[t] = row;
    }

    // Every count and tag number is checked before it is used: the columns
    // of an activation hold K (at most 255) entries, the packed arrays hold
    // one entry per class-table unit, and a class without tags would leave
    // the decoder nothing to choose.
    const unsigned long class_size_limit =
        std::min<unsigned long>(s_largest_class_size, maximum_class_size);
    unsigned long used = 0;
    for (unsigned long c = 0; c < C; ++c) {
        const std::uint32_t n = read_u32(in);
        if (n == 0)
            mangled("HMM emission block of a class is empty");
        if (n > class_size_limit)
            mangled("HMM emission block, n > largest class size");
        if (n > s_unit_count - used)
            mangled("HMM emission blocks hold more entries than the class table");
        s_emission_counts[c] = static_cast<std::uint8_t>(n);
        s_emission_tags[c] = s_row_lengths + T + used;
        s_emission_scores[c] = s_scores + T + used;
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t tag = read_u32(in);
            if (tag >= T)
                mangled("HMM emission block, tag >= tags");
            s_emission_tags[c][j] = static_cast<std::uint16_t>(tag);
            s_emission_scores[c][j] = read_s32(in);
        }
        used += n;
    }
}

unsigned long hmm_network::read_class_table(byte_stream_buffer& in) {
    suballocator scratch(1024, 2.0f);
    vector<text> key(scratch);
    std::string bytes;
    unsigned long class_strings = 0;
    for (;;) {
        read_string(in, bytes);
        if (bytes.empty())
            break;
        // The names stay in the table's arena, as views of the class string.
        const text class_name =
            text_suballocation(s_class_table.get_suballocator(), bytes.c_str()).get_text();
        key.erase(key.begin(), key.end());
        const unsigned long n = class_name.length();
        unsigned long i = 0;
        while (i < n) {
            if (class_name[i] != '[')
                mangled("HMM resource class string is not a run of [tag] units");
            const unsigned long start = ++i;
            while (i < n && class_name[i] != ']')
                ++i;
            if (i == n)
                mangled("HMM resource class string is not a run of [tag] units");
            key.push_back(text(class_name.characters() + start, i - start));
            ++i;
        }
        std::sort(key.begin(), key.end());
        s_class_table.insert(key, static_cast<std::uint32_t>(class_strings));
        s_unit_count += key.size();
        ++class_strings;
    }
    return class_strings;
}

std::uint16_t hmm_network::convert_confusion_set_to_class(const vector<text>& tags) const {
    if (tags.empty())
        return 0;
    // The network is shared by several activations at once, so the working
    // copy lives on the stack (and in blocks freed on return), never in an
    // arena that outlives the call.
    alignas(16) char block[1024];
    suballocator scratch(block, sizeof block, 1024, 2.0f);
    vector<text> set(scratch);
    set.reserve(tags.size());
    for (unsigned long i = 0; i < tags.size(); ++i)
        set.push_back(tags[i]);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return static_cast<std::uint16_t>(s_class_table.find(set));
}

}  // namespace velnor
