/*
 * Holds two 65536-byte flag tables, one for token-breaking characters and one for white space,
 * indexed by UTF-16 code unit value. They are either filled from the configuration file, whose
 * item keys give single hexadecimal code points or ranges, or copied from the maps a compiled
 * catalog carries. The object owns both arrays and frees them with delete[]. The static helpers
 * for hexadecimal keys and for the first code point of UTF-8 bytes are used by callers as well.
 */
#include "entities/resources/name_catalog_configuration.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/failure.h"

#include <cstring>
#include <memory>

using engine_config::compare;

name_catalog_configuration::name_catalog_configuration(const char* directory, const char* file_name,
                                                       velnor::platform_interface& platform)
    : m_break_map(nullptr), m_white_space_map(nullptr) {
    // The trailing () zero-fills both tables. The unique_ptrs free them if reading throws, and
    // they are released only after the file has been read.
    std::unique_ptr<unsigned char[]> breaks(new unsigned char[table_size]());
    std::unique_ptr<unsigned char[]> white(new unsigned char[table_size]());
    m_break_map = breaks.get();
    m_white_space_map = white.get();
    engine_config::read_engine_file(platform, directory, file_name, "utf_8",
                                    [this](const velnor::segment_interface& s) { read_config_file(s); });
    breaks.release();
    white.release();
}

// These arrays are not zero-filled because memcpy overwrites all table_size bytes; each source map
// must hold at least that many.
name_catalog_configuration::name_catalog_configuration(const unsigned char* break_map,
                                                       const unsigned char* white_space_map)
    : m_break_map(nullptr), m_white_space_map(nullptr) {
    std::unique_ptr<unsigned char[]> breaks(new unsigned char[table_size]);
    m_white_space_map = new unsigned char[table_size];
    std::memcpy(breaks.get(), break_map, table_size);
    std::memcpy(m_white_space_map, white_space_map, table_size);
    m_break_map = breaks.release();
}

name_catalog_configuration::~name_catalog_configuration() {
    delete[] m_break_map;
    delete[] m_white_space_map;
}

CvPQCString name_catalog_configuration::get_lang_dir(const char* directory) {
    return engine_config::directory_with_separator(directory);
}

// Elements other than the two table names are passed over without complaint, unlike in the
// language and encoding reader.
void name_catalog_configuration::read_config_file(const velnor::segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        if (compare((*e).type_name(), "whitespace-characters"))
            read_items(e, m_white_space_map);
        else if (compare((*e).type_name(), "token-breaking-characters"))
            read_items(e, m_break_map);
    }
}

// Children that are not items are skipped. An item must have a first attribute named key, and its
// value marks the table.
void name_catalog_configuration::read_items(iterator element, unsigned char* table) {
    for (iterator i = (*element).first_markup(); i != (*element).end_markup(); ++i) {
        const velnor::markup& item = *i;
        if (!compare(item.type_name(), "item"))
            continue;
        // The two resource names differ in spelling; callers may match them.
        if (item.first_attribute() == item.end_attribute())
            throw velnor::resource_wrong_syntax("No first attribute found within the \"item\" markup",
                                                "name-catalog-configuraiton");
        if (!compare((*item.first_attribute()).attribute(), "key"))
            throw velnor::resource_wrong_syntax("The first attribute in the \"item\" markup must be \"key\"",
                                                "name-catalog-configuration");
        get_range_index((*item.first_attribute()).value(), table);
    }
}

// Examples: "0020" marks 0x20; "0041-005A" splits at index 4 into 0x41 and 0x5A and marks 26
// entries; "FF00-1FFFF" has its upper bound cut to 0xFFFF. Both halves are converted before the
// check for an empty upper bound, so "0041-" still raises for a bad digit in its lower half.
void name_catalog_configuration::get_range_index(const velnor::text& key, unsigned char* table) {
    unsigned long dash = 0;
    while (dash < key.length() && key.characters()[dash].code() != '-')
        ++dash;
    if (dash == key.length()) {
        const std::uint64_t v = convert_to_number(key);
        set_value(table, v, v);
        return;
    }
    const velnor::text low(key.characters(), dash);
    const velnor::text high(key.characters() + dash + 1, key.length() - dash - 1);
    const std::uint64_t first = convert_to_number(low);
    const std::uint64_t last = convert_to_number(high);
    if (high.length() == 0)
        return;
    set_value(table, first, last > 0xFFFF ? 0xFFFF : last);
}

// An inverted range, or a single value above 0xFFFF, marks nothing, so every write stays inside
// the table.
void name_catalog_configuration::set_value(unsigned char* table, std::uint64_t first, std::uint64_t last) {
    if (first > last || last > 0xFFFF)
        return;
    for (std::uint64_t c = first; c <= last; ++c)
        table[c] = 1;
}

// Only uppercase hexadecimal digits count: 'a' to 'f' give -1, and convert_to_number refuses them.
int name_catalog_configuration::get_base_val(std::uint32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// Example: "41" gives 4*16+1 = 65. Once the value passes 0xFFFFFFFF it stays frozen, so at most 36
// bits are used and the multiplication cannot overflow 64 bits.
std::uint64_t name_catalog_configuration::convert_to_number(const velnor::text& t) {
    std::uint64_t value = 0;
    for (unsigned long i = 0; i < t.length(); ++i) {
        const std::uint32_t c = t.characters()[i].code();
        const int digit = get_base_val(c);
        if (digit < 0)
            engine_config::raise("Illegal character \"" + std::to_string(c) + "\" in a number \n", PQ_FAILURE_ERROR);
        value = value > 0xFFFFFFFFull ? value : value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// Example: for C3 A9 the lead byte 0xC3 gives n = 2 and c = 0x03, and then (0x03 << 6) | 0x29 =
// 0xE9.
std::uint32_t name_catalog_configuration::convert_to_unicode(const unsigned char* b, unsigned long length) noexcept {
    const std::uint32_t replacement = 0xFFFD;
    if (length == 0)
        return replacement;
    const std::uint32_t b0 = b[0];
    unsigned long n;
    std::uint32_t c;
    if (b0 < 0x80)
        return b0;
    if (b0 < 0xC0 || b0 >= 0xF8)
        return replacement;
    if (b0 < 0xE0) {
        n = 2;
        c = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        n = 3;
        c = b0 & 0x0F;
    } else {
        n = 4;
        c = b0 & 0x07;
    }
    if (length < n)
        return replacement;
    for (unsigned long k = 1; k < n; ++k)
        c = (c << 6) | (b[k] & 0x3F);
    return c;
}
