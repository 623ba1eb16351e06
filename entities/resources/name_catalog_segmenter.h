#ifndef ENTITIES_RESOURCES_NAME_CATALOG_SEGMENTER_H
#define ENTITIES_RESOURCES_NAME_CATALOG_SEGMENTER_H

// The UTF-8 copy of a segment's text that name catalogs are searched in:
// white-space runs become one blank, token starts are recorded at the
// breaks of the catalog's break map, and every byte maps back to the
// character that produced it, and so to the document.

#include "entities/engine/types/cvpq_string.h"
#include "entities/resources/cvpq_converters.h"
#include "entities/resources/name_catalog_configuration.h"
#include "kit/intake/segment.h"

#include <cstdint>
#include <vector>

// One name-catalog match in a document.
struct pq_nc_match {
    unsigned long sentence;  // numbered by the finder
    unsigned long start;     // input byte offsets in the document
    unsigned long end;
    CvPQString category;
    CvPQString canonical;
    CvPQString matched_text;

    // Earlier start first; for one start the longer span, then the longer
    // canonical name.
    bool operator<(const pq_nc_match& o) const noexcept;
};

class nc_unicode_to_utf8 {
public:
    // 1 to 4 bytes; a value above U+10FFFF is written as EF BF BD.
    static int convert_character(std::uint32_t c, unsigned char* out) noexcept;
    static unsigned long convert_unicode_string(const velnor::text& t, unsigned char* out) noexcept;
};

// Writes text units as UTF-8 by the white-space and break rules, mapping
// each byte to the index of its character.
class unicode_to_utf8_map {
public:
    unicode_to_utf8_map(const name_catalog_configuration& configuration, bool upper_case);

    void clear();
    // The search-buffer form: upper-cased when asked, token starts recorded.
    // Returns the bytes written at buffer + position.
    unsigned long convert(const velnor::text& t, unsigned long first_index, unsigned char* buffer,
                          unsigned long position, std::vector<unsigned long>& token_starts);
    // The original-case form: the same white-space rule, no case change.
    // character_starts receives, per character, where its bytes begin.
    unsigned long convert(const velnor::text& t, unsigned char* buffer, unsigned long position,
                          std::vector<unsigned long>& character_starts);

    // The character index of every byte written by the search-buffer form.
    const std::vector<unsigned long>& offsets() const noexcept { return m_offsets; }

private:
    const name_catalog_configuration& m_configuration;
    bool m_upper_case;
    std::vector<unsigned long> m_offsets;
};

class name_catalog_segmenter {
public:
    name_catalog_segmenter(const name_catalog_configuration& configuration, bool upper_case);

    // Builds the buffers for the segment; returns the search buffer.
    const unsigned char* convert(const velnor::segment_interface& segment);

    const unsigned char* search_buffer() const noexcept { return m_search.data(); }
    unsigned long length() const noexcept { return m_length; }
    const std::vector<unsigned long>& token_starts() const noexcept { return m_token_starts; }
    bool upper_case() const noexcept { return m_upper_case; }

    // The character index of a byte of the search buffer.
    unsigned long character_at(unsigned long byte) const { return m_map.offsets().at(byte); }
    // The document text of the characters first to last (inclusive), in the
    // original case, with white-space runs as one blank.
    std::string matched_bytes(unsigned long first, unsigned long last) const;

    // Document character offsets of a character index, and of the end of a
    // match ending at a search-buffer position (exclusive).
    unsigned long unicode_to_doc_offset(unsigned long index) const;
    unsigned long end_doc_offset(unsigned long end) const;

private:
    const name_catalog_configuration& m_configuration;
    bool m_upper_case;
    unicode_to_utf8_map m_map;
    std::vector<unsigned long> m_unit_ends;
    std::vector<unsigned long> m_token_starts;
    const velnor::segment_interface* m_segment;
    std::vector<unsigned char> m_search;
    std::vector<unsigned char> m_original;
    std::vector<unsigned long> m_character_starts;  // in the matched-text buffer, one past the last too
    unsigned long m_length;
    unsigned long m_original_length;
};

// The work buffer of one find request.
class nc_lookup_buffer {
public:
    nc_lookup_buffer(const name_catalog_configuration& configuration, bool upper_case)
        : segmenter(configuration, upper_case), converter("utf_8") {}

    name_catalog_segmenter segmenter;
    cvpq_x_to_unicode_converter converter;
};

#endif
