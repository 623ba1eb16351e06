#ifndef ENTITIES_RESOURCES_NAME_CATALOG_FILE_H
#define ENTITIES_RESOURCES_NAME_CATALOG_FILE_H

// Reading a compiled name catalog: the header, bounded big-endian reads,
// and the packed numbers of the pool's entry records. Every offset, size
// and count that the file gives is checked against the file before it is
// used; a file that does not hold together is refused with -6.

#include <cstdint>
#include <string>

// The 22 header words, in host order once read.
struct name_catalog_header {
    enum word {
        language_start = 0,
        language_end = 1,
        format = 4,
        category_table = 5,
        case_flag = 6,
        type_table = 7,
        canonical_trie = 8,
        variant_trie = 9,
        pool = 10,
        pool_size = 11,
        break_map = 15,
        white_space_map = 16,
        wildcard_section = 17,
        break_map_size = 18,
        white_space_map_size = 19,
        word_count = 22
    };
    std::uint32_t words[word_count];

    std::uint32_t operator[](word w) const { return words[w]; }
};

namespace nc_util {
// Byte-swaps the first 20 header words.
void convert_to_big_endian(name_catalog_header& header);
std::uint32_t to_bigendian_integer(std::uint32_t word);
bool host_is_little_endian();
}  // namespace nc_util

// An open catalog file read front to back through a 1024-byte buffer, with
// seeks to the sections the header names. The size comes from fstat; no
// read goes past it.
class catalog_file {
public:
    // A file that cannot be opened or whose status cannot be read raises
    // PQ_Error -6 "cannot open file  " + path + LF.
    explicit catalog_file(const char* path);
    ~catalog_file();

    catalog_file(const catalog_file&) = delete;
    catalog_file& operator=(const catalog_file&) = delete;

    std::uint64_t size() const noexcept { return m_size; }
    std::uint64_t remaining() const noexcept { return m_size - m_position; }
    const std::string& path() const noexcept { return m_path; }

    void seek(std::uint64_t offset);
    void read(void* buffer, std::uint64_t n);
    void skip(std::uint64_t n);
    unsigned char read_byte();
    std::uint32_t read_big_endian_integer();
    // A count of items of at least item_size bytes each that the rest of
    // the file can hold; a larger count is refused.
    std::uint32_t read_count(std::uint64_t item_size);

    // Raises PQ_Error -6 "Corrupted Name Catalog File: \"" + path + "\" is
    // not a valid name catalog file." + LF.
    [[noreturn]] void corrupted() const;

    // Reads the 88 header bytes from the start and puts the words in host order.
    void read_header(name_catalog_header& header);

private:
    void fill();

    std::string m_path;
    int m_descriptor;
    std::uint64_t m_size;
    std::uint64_t m_position;  // of the next byte handed out
    unsigned char m_buffer[1024];
    std::uint64_t m_buffer_start;
    unsigned long m_buffer_count;
};

// The packed numbers of entry records: the lead-byte scheme of UTF-8 in
// its original six-byte form.
class index_encoder {
public:
    // The value and the number of bytes it took (0 for a lead byte that
    // starts no number; the text then starts at that byte). Reads at most
    // six bytes; the pool keeps eight zero bytes after its end.
    static std::uint32_t decode(const unsigned char* bytes, unsigned int& length);
};

// One entry record read from the pool.
struct canonical_info {
    explicit canonical_info(const unsigned char* record);

    static bool extract_query_info(std::uint32_t v) { return (v & 1) != 0; }
    static std::uint32_t extract_category_index(std::uint32_t v) { return (v >> 1) & 0x7FFF; }
    static std::uint32_t extract_type_index(std::uint32_t v) { return (v >> 16) & 0x7FFFF; }

    std::uint32_t value;
    bool query_only;
    std::uint32_t category_index;
    std::uint32_t type_index;
    const char* text;  // NUL-terminated UTF-8
};

#endif
