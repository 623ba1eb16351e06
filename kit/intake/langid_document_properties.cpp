/*
 * Stores what language identification found in one document: document-wide encoding and format
 * strings, a list of language stretches by byte offset, and for each stretch an array of scored
 * encoding, format and language triples. A null name is always stored as an empty string.
 * append_identified_stretch grows the two lists in step, one entry each per call, and each new
 * stretch starts where the previous one ended. make_document_properties allocates the
 * implementation, and delete_document_properties frees it.
 */
#include "kit/intake/langid_document_properties.h"

namespace velnor {

namespace {

// A null name reads as the empty one rather than failing in char_ptr.
const char* or_empty(const char* s) { return s ? s : ""; }

}  // namespace

language_properties::language_properties(const char* language, size_t start, size_t end)
    : s_language(or_empty(language)), s_start_offset(start), s_end_offset(end) {}

language_properties::~language_properties() {}

properties_score::properties_score(const char* encoding, const char* format, const char* language, double score)
    : s_encoding(or_empty(encoding)), s_format(or_empty(format)), s_language(or_empty(language)), s_score(score) {}

properties_score::properties_score(const properties_score& other)
    : s_encoding(other.s_encoding), s_format(other.s_format), s_language(other.s_language),
      s_score(other.s_score) {}

properties_score& properties_score::operator=(const properties_score& other) {
    if (this != &other) {
        s_encoding = other.s_encoding;
        s_format = other.s_format;
        s_language = other.s_language;
        s_score = other.s_score;
    }
    return *this;
}

properties_score::~properties_score() {}

properties_array::properties_array(const std::vector<properties_score>& scores, size_t start, size_t end)
    : s_score_array(scores), s_start_offset(start), s_end_offset(end) {}

properties_array::~properties_array() {}

document_properties_implementation::document_properties_implementation(platform_interface& platform)
    : s_platform(platform), s_suballocator(1024, 2.0f), s_language_list(s_suballocator), s_character_encoding(""),
      s_document_format("") {}

document_properties_implementation::~document_properties_implementation() {
    s_properties_arrays.clear();
    s_language_list.clear();
}

void document_properties_implementation::set_character_encoding(const char* encoding) {
    s_character_encoding = char_ptr(or_empty(encoding));
}

void document_properties_implementation::set_document_format(const char* format) {
    s_document_format = char_ptr(or_empty(format));
}

// A stretch starts at 0 or at the previous end, and end_offset must not come before it. For
// example, after a stretch ending at 120, an end_offset of 300 gives the stretch 120–300. If the
// second push throws, the first push is undone so both lists keep the equal length that the check
// requires.
void append_identified_stretch(document_properties_interface& properties, const char* language,
                               const std::vector<properties_score>& scores, size_t end_offset) {
    vector<language_properties>& languages = properties.get_language_list();
    std::vector<properties_array>& arrays = properties.get_properties_array();
    VELNOR_CHECK(languages.size() == arrays.size(), "langid_document_properties");
    size_t start = languages.empty() ? 0 : languages.back().end_byte_offset();
    VELNOR_CHECK(start <= end_offset, "langid_document_properties");
    arrays.push_back(properties_array(scores, start, end_offset));
    try {
        languages.push_back(language_properties(language, start, end_offset));
    } catch (...) {
        arrays.pop_back();
        throw;
    }
}

// The caller owns the result and releases it with delete_document_properties.
document_properties_interface* make_document_properties(platform_interface& platform) {
    return new document_properties_implementation(platform);
}

void delete_document_properties(document_properties_interface* properties) { delete properties; }

}  // namespace velnor
