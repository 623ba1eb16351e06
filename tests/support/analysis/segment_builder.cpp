/*
 * Collects descriptions of text units, gaps, language settings and markup elements, then builds a
 * velnor::segment from them on the first get(). UTF-8 is decoded when a unit is described, and all
 * text is copied into the segment's suballocator at build. Units go in first, then settings, then
 * markup. Describing a unit after the build, or a gap before any unit, throws logic_error.
 */
#include "tests/support/analysis/segment_builder.h"

#include "tests/support/platform/config_markup.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// The text is copied character by character into arena memory, so it lives as long as the segment
// rather than the caller's string.
velnor::text copy_text(velnor::suballocator& arena, const std::u32string& s) {
    velnor::character* c = static_cast<velnor::character*>(arena.allocate((s.size() + 1) * sizeof(velnor::character)));
    for (std::size_t i = 0; i < s.size(); ++i)
        c[i] = velnor::character(s[i]);
    return velnor::text(c, s.size());
}

velnor::text copy_text(velnor::suballocator& arena, const std::string& utf8) {
    return copy_text(arena, decode_utf8(utf8));
}

// number is passed by reference, so nesting is numbered depth-first: a parent first, then its
// children. A p holding two children takes 0, 1 and 2, and the next top-level element takes 3. The
// region end is used as both the region end and the markup end.
velnor::markup make_markup(velnor::suballocator& arena, const element& e, int& number) {
    velnor::markup m(arena, copy_text(arena, e.name), e.from_previous, e.region_start, number++);
    m.set_start_region_char_offset(e.region_start);
    m.set_end_region_char_offset(e.region_end);
    m.set_end_markup_char_offset(e.region_end);
    if (e.to_next)
        m.set_continues_to_next();
    for (const auto& a : e.attributes)
        m.end_attribute().insert_before(
            velnor::markup::attribute_value_pair(copy_text(arena, a.first), copy_text(arena, a.second)));
    for (const element& child : e.children)
        m.end_markup().insert_before(make_markup(arena, child, number));
    return m;
}

}  // namespace

element::element(const std::string& n, unsigned long start, unsigned long end)
    : name(n), region_start(start), region_end(end) {}

element& element::continued_from_previous() {
    from_previous = true;
    return *this;
}

element& element::continues_to_next() {
    to_next = true;
    return *this;
}

element& element::attribute(const std::string& n, const std::string& value) {
    attributes.push_back({n, value});
    return *this;
}

element& element::contains(const element& child) {
    children.push_back(child);
    return *this;
}

std::u32string characters_of(const std::string& utf8) { return decode_utf8(utf8); }

segment_builder::segment_builder(velnor::platform_interface& platform) : s_segment(new velnor::segment(platform)) {}

segment_builder::~segment_builder() {}

// A negative start means the unit begins where the last one ended. After text("ab cd").gap(2, 3,
// true), a following text() starts at 5 + 3 = 8.
segment_builder& segment_builder::unit(const std::string& utf8, long start, bool not_text) {
    if (s_built)
        throw std::logic_error("the segment is built already");
    unit_description u;
    u.characters = decode_utf8(utf8);
    u.start = start < 0 ? end_offset() : static_cast<unsigned long>(start);
    u.not_text = not_text;
    s_units.push_back(u);
    return *this;
}

segment_builder& segment_builder::text(const std::string& utf8, long start) { return unit(utf8, start, false); }

segment_builder& segment_builder::not_text(const std::string& utf8, long start) { return unit(utf8, start, true); }

// A gap belongs to the last unit described so far.
segment_builder& segment_builder::gap(unsigned long at, unsigned long length, bool not_tag) {
    if (s_units.empty())
        throw std::logic_error("a gap needs a unit");
    s_units.back().gaps.push_back({at, length, not_tag});
    return *this;
}

segment_builder& segment_builder::language(const std::string& name) {
    s_settings.push_back({name, 0, 0, true});
    return *this;
}

segment_builder& segment_builder::language(const std::string& name, unsigned long start, unsigned long end) {
    s_settings.push_back({name, start, end, false});
    return *this;
}

segment_builder& segment_builder::markup(const element& e) {
    s_elements.push_back(e);
    return *this;
}

// Only the last unit counts, so if that unit was given an early explicit start, the result can be
// smaller than an earlier unit's end.
unsigned long segment_builder::end_offset() const {
    if (s_units.empty())
        return 0;
    const unit_description& u = s_units.back();
    unsigned long end = u.start + u.characters.size();
    for (const gap_description& g : u.gaps)
        end += g.length;
    return end;
}

velnor::segment& segment_builder::get() {
    if (!s_built)
        build();
    return *s_segment;
}

// s_built is set first, so unit() refuses further descriptions. document_end is taken once, before
// the loop, for whole-text settings. Settings and markup are each numbered from 0.
void segment_builder::build() {
    s_built = true;
    velnor::segment& s = *s_segment;
    velnor::suballocator& arena = s.get_suballocator();
    const unsigned long document_end = end_offset();
    for (const unit_description& u : s_units) {
        unsigned long end = u.start + u.characters.size();
        for (const gap_description& g : u.gaps)
            end += g.length;
        velnor::text_unit unit(arena, copy_text(arena, u.characters), u.start, end, u.not_text);
        for (const gap_description& g : u.gaps)
            unit.end_text_gap().insert_before(velnor::text_unit::text_gap(g.at, g.length, g.not_tag));
        s.insert_text_unit_before(s.end_text_unit(), unit);
    }
    int number = 0;
    for (const setting_description& d : s_settings) {
        // A setting made without offsets ends at the last unit's end.
        const unsigned long end = d.whole ? document_end : d.end;
        s.insert_language_setting_before(s.end_language_setting(),
                                         velnor::language_setting(d.name.c_str(), d.start, end, number++));
    }
    number = 0;
    for (const element& e : s_elements)
        s.insert_markup_before(s.end_markup(), make_markup(arena, e, number));
}

}  // namespace velnor_test
