/*
 * Reads bytes through the strict HTML reader and copies each segment's text units, gaps, markup
 * tree, language settings, encoding, format and offsets into plain records that outlive the
 * reader. run_strict_reader owns the platform, stream and generator for one pass and hands each
 * live segment to a callback. read_strict uses it to collect snapshots, while read_all snapshots
 * whatever remains of a generator the caller built and configured.
 */
#include "tests/support/intake/strict_reader.h"

#include "kit/foundation/byte_stream.h"
#include "kit/intake/html_generator.h"
#include "tests/support/intake/test_platform.h"

namespace velnor_test {

// Encodes each character by its code-point range into one to four UTF-8 bytes: below 0x80 one
// byte, below 0x800 two, below 0x10000 three, otherwise four.
std::string utf8(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i) {
        const std::uint32_t c = t.characters()[i].code();
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// Recurses into nested markup, so the record is a depth-first copy of the element and all its
// descendants; attributes, regions and children keep the segment's order.
read_markup snapshot_markup(const velnor::markup& m) {
    read_markup r;
    r.name = utf8(m.type_name());
    for (auto a = m.first_attribute(); a != m.end_attribute(); ++a)
        r.attributes.push_back(std::make_pair(utf8(a->attribute()), utf8(a->value())));
    for (auto t = m.first_region(); t != m.end_region(); ++t)
        r.regions.push_back(utf8(*t));
    for (auto n = m.first_markup(); n != m.end_markup(); ++n)
        r.nested.push_back(snapshot_markup(*n));
    r.start_markup = m.start_markup_char_offset();
    r.end_markup = m.end_markup_char_offset();
    r.start_region = m.start_region_char_offset();
    r.end_region = m.end_region_char_offset();
    r.continued_from_previous = m.continued_from_previous();
    r.continues_to_next = m.continues_to_next();
    r.number = m.number();
    return r;
}

}  // namespace

read_segment snapshot(const velnor::fillable_segment_with_offset_interface& segment) {
    read_segment s;
    for (auto u = segment.first_text_unit(); u != segment.end_text_unit(); ++u) {
        read_text_unit unit;
        unit.text = utf8(u->characters());
        unit.start = u->start_char_offset();
        unit.end = u->end_char_offset();
        for (auto g = u->first_text_gap(); g != u->end_text_gap(); ++g)
            unit.gaps.push_back(read_gap{g->start_offset(), g->length(), g->not_tag()});
        s.units.push_back(unit);
    }
    for (auto m = segment.first_markup(); m != segment.end_markup(); ++m)
        s.markup.push_back(snapshot_markup(*m));
    for (auto l = segment.first_language_setting(); l != segment.end_language_setting(); ++l)
        s.languages.push_back(
            read_language{l->language(), l->start_char_offset(), l->end_char_offset(), l->number()});
    // Encoding and format are copied only when non-null; otherwise the record's fields keep their
    // default values.
    if (segment.get_character_encoding())
        s.encoding = segment.get_character_encoding();
    if (segment.get_document_format())
        s.format = segment.get_document_format();
    s.start_offset = segment.get_start_unicode_offset();
    const velnor::vector<unsigned long>& offsets = segment.get_offset_list();
    for (unsigned long i = 0; i < offsets.size(); ++i)
        s.offsets.push_back(offsets[i]);
    return s;
}

void run_strict_reader(const std::string& bytes,
                       const std::function<void(velnor::fillable_segment_with_offset_interface&)>& each,
                       const char* language, unsigned long block_size, const char* name) {
    // A fresh platform is made for each call; declared before the stream and generator, it is
    // destroyed after them.
    test_platform platform;
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::html_generator_implementation generator(platform.get(), stream, block_size, name);
    generator.set_language(language);
    while (generator.more()) {
        // The segment is destroyed at the end of each pass, so the callback must copy what it
        // needs rather than keep references.
        velnor::segment segment(generator);
        each(segment);
    }
}

std::vector<read_segment> read_strict(const std::string& bytes, const char* language,
                                      unsigned long block_size, const char* name) {
    std::vector<read_segment> out;
    run_strict_reader(
        bytes, [&out](velnor::fillable_segment_with_offset_interface& s) { out.push_back(snapshot(s)); },
        language, block_size, name);
    return out;
}

// Does not reset the generator or set a language, so the caller must prepare it; it is left
// exhausted afterward.
std::vector<read_segment> read_all(velnor::html_generator_implementation& generator) {
    std::vector<read_segment> out;
    while (generator.more()) {
        velnor::segment segment(generator);
        out.push_back(snapshot(segment));
    }
    return out;
}

}  // namespace velnor_test
