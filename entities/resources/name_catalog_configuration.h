#ifndef ENTITIES_RESOURCES_NAME_CATALOG_CONFIGURATION_H
#define ENTITIES_RESOURCES_NAME_CATALOG_CONFIGURATION_H

// Which characters break tokens and which are white space for name-catalog
// lookup: one byte per UTF-16 code unit value, non-zero marking the
// character. Read from "pq.nc-config", or copied from a catalog's maps.

#include "entities/engine/types/cvpq_cstring.h"
#include "kit/intake/segment.h"

#include <cstdint>

namespace velnor {
class platform_interface;
}

class name_catalog_configuration {
public:
    static const unsigned long table_size = 65536;
    typedef velnor::markup_element_list::const_iterator iterator;

    // Both tables empty, then directory + file_name is read.
    name_catalog_configuration(const char* directory, const char* file_name,
                               velnor::platform_interface& platform);
    // Copies table_size bytes from each map.
    name_catalog_configuration(const unsigned char* break_map, const unsigned char* white_space_map);
    ~name_catalog_configuration();

    name_catalog_configuration(const name_catalog_configuration&) = delete;
    name_catalog_configuration& operator=(const name_catalog_configuration&) = delete;

    const unsigned char* break_map() const noexcept { return m_break_map; }
    const unsigned char* white_space_map() const noexcept { return m_white_space_map; }

    bool is_break(std::uint32_t c) const noexcept { return c < table_size && m_break_map[c] != 0; }
    bool is_white_space(std::uint32_t c) const noexcept { return c < table_size && m_white_space_map[c] != 0; }

    static CvPQCString get_lang_dir(const char* directory);

    // The first code point of UTF-8 bytes: U+FFFD for no bytes, a lead byte
    // 0x80-0xBF or 0xF8-0xFF, or a sequence cut short.
    static std::uint32_t convert_to_unicode(const unsigned char* bytes, unsigned long length) noexcept;

    // A hexadecimal number of the digits 0-9 and A-F (empty: 0). Any other
    // character raises PQ_Error -3 naming its code point. The value stops
    // growing past 32 bits, so that a long key cannot wrap round to a small
    // code point.
    static std::uint64_t convert_to_number(const velnor::text& t);
    static int get_base_val(std::uint32_t c);

private:
    void read_config_file(const velnor::segment_interface& segment);
    void read_items(iterator element, unsigned char* table);
    // A key "v" or "a-b", split at its first '-'. A range without an upper
    // bound ("0041-") marks nothing.
    void get_range_index(const velnor::text& key, unsigned char* table);
    static void set_value(unsigned char* table, std::uint64_t first, std::uint64_t last);

    unsigned char* m_break_map;
    unsigned char* m_white_space_map;
};

#endif
