/*
 * Implements the segment storage and its owning handle. segment_implementation keeps text units,
 * markup and language settings in sequences on its own suballocator, together with the byte offset
 * of each character; insertions copy records onto that arena. The segment handle creates an
 * implementation through make_segment, optionally has a generator fill it at construction,
 * forwards every call to it and frees it with delete_segment. get_byte_offset turns a document
 * character offset into an input byte offset relative to the segment's start offset.
 */
#include "kit/intake/segment.h"

#include "kit/foundation/failure.h"
#include "kit/intake/generator.h"

namespace velnor {

segment_implementation::segment_implementation(platform_interface& platform)
    : s_platform(platform),
      s_sub(1024, 2.0f),
      s_start_unicode_offset(0),
      s_offset_list(s_sub),
      s_text_units(s_sub),
      s_markup(s_sub),
      s_language_settings(s_sub),
      s_character_encoding(nullptr),
      s_document_format(nullptr) {}

// Records go before the arena: the members are destroyed in the reverse order
// of their declaration (language settings, markup, text units, offset list,
// then the arena).
segment_implementation::~segment_implementation() {}

language_setting_list::const_iterator segment_implementation::first_language_setting() const {
    return s_language_settings.begin();
}
language_setting_list::iterator segment_implementation::first_language_setting() {
    return s_language_settings.begin();
}
language_setting_list::const_iterator segment_implementation::end_language_setting() const {
    return s_language_settings.end();
}
language_setting_list::iterator segment_implementation::end_language_setting() {
    return s_language_settings.end();
}
void segment_implementation::insert_language_setting_before(language_setting_list::iterator position,
                                                            const language_setting& setting) {
    position.insert_before(setting);
}

text_unit_list::const_iterator segment_implementation::first_text_unit() const {
    return s_text_units.begin();
}
text_unit_list::const_iterator segment_implementation::end_text_unit() const {
    return s_text_units.end();
}
markup_element_list::const_iterator segment_implementation::first_markup() const {
    return s_markup.begin();
}
markup_element_list::const_iterator segment_implementation::end_markup() const {
    return s_markup.end();
}
platform_interface& segment_implementation::get_platform() const { return s_platform; }

text_unit_list::iterator segment_implementation::first_text_unit() { return s_text_units.begin(); }
text_unit_list::iterator segment_implementation::end_text_unit() { return s_text_units.end(); }

// The copy's gap list is rebuilt on the segment's arena, so the segment does
// not depend on the arena the caller's record was made on.
void segment_implementation::insert_text_unit_before(text_unit_list::iterator position,
                                                     const text_unit& unit) {
    // local is built on s_sub, and the list's copy of it uses the plain copy constructor, which
    // keeps local's arena, so the stored gaps sit on s_sub too.
    text_unit local(s_sub, unit);
    position.insert_before(local);
}

markup_element_list::iterator segment_implementation::first_markup() { return s_markup.begin(); }
markup_element_list::iterator segment_implementation::end_markup() { return s_markup.end(); }

void segment_implementation::insert_markup_before(markup_element_list::iterator position,
                                                  const markup& element) {
    // Same for markup: the arena constructor rebuilds attributes, regions and every nested element
    // on s_sub before the list copies it.
    markup local(s_sub, element);
    position.insert_before(local);
}

// Only the pointer is kept, never a copy of the name, so the string must outlive the segment's use
// of it.
void segment_implementation::set_character_encoding(const char* name) { s_character_encoding = name; }
const char* segment_implementation::get_character_encoding() const { return s_character_encoding; }
void segment_implementation::set_document_format(const char* name) { s_document_format = name; }
const char* segment_implementation::get_document_format() const { return s_document_format; }
suballocator& segment_implementation::get_suballocator() { return s_sub; }

void segment_implementation::set_start_unicode_offset(unsigned long offset) {
    s_start_unicode_offset = offset;
}
unsigned long segment_implementation::get_start_unicode_offset() const { return s_start_unicode_offset; }
// Entry i is the byte offset of character start + i; a list of n entries covers characters start
// through start + n - 1.
void segment_implementation::set_offset_list_size(unsigned long n) { s_offset_list.resize(n, 0ul); }
const vector<unsigned long>& segment_implementation::get_offset_list() const { return s_offset_list; }
vector<unsigned long>& segment_implementation::get_offset_list() { return s_offset_list; }

unsigned long segment_implementation::get_byte_offset(unsigned long offset) const {
    // An offset below the start wraps to a huge index and is refused too.
    unsigned long i = offset - s_start_unicode_offset;
    if (i < s_offset_list.size())
        return s_offset_list[i];
    message m(4096);
    m << "The Unicode character offset " << offset << " lies outside the range for this segment";
    throw assertion_failure(static_cast<char*>(m));
}

fillable_segment_with_offset_interface* make_segment(platform_interface& platform) {
    return new segment_implementation(platform);
}

void delete_segment(fillable_segment_with_offset_interface* segment) { delete segment; }

segment::segment(generator_interface& generator)
    : s_implementation(make_segment(generator.get_platform())) {
    // If the generator throws, the constructor never completes and ~segment will not run, so the
    // fresh implementation is deleted here before rethrowing.
    try {
        generator.generate_segment(*this);
    } catch (...) {
        delete_segment(s_implementation);
        throw;
    }
}

segment::segment(platform_interface& platform) : s_implementation(make_segment(platform)) {}

segment::~segment() { delete_segment(s_implementation); }

}  // namespace velnor
