/*
 * Defines the records a segment holds and the layers through which code reads and fills it.
 * text_unit, markup and language_setting are value records; text units and markup keep their lists
 * on a suballocator, and their arena-taking constructors rebuild those lists on a new arena so a
 * segment's records depend only on its own arena. language_interface, segment_interface,
 * fillable_segment_interface and fillable_segment_with_offset_interface each add operations to the
 * one before; segment_implementation stores the data, and the segment handle owns one
 * implementation and forwards every call to it.
 */
#ifndef VELNOR_INTAKE_SEGMENT_H
#define VELNOR_INTAKE_SEGMENT_H

// One piece of a document after intake: text units, markup, language
// settings, the encoding and format names and, for every character, the
// input byte offset at which it began.
//
// Character offsets count the decoded characters of the whole document,
// markup included, from the start of the document; ends are exclusive.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

namespace velnor {

// Only named by reference in segment's constructor, so a declaration is enough here.
class generator_interface;

// A stretch of document text. Its covered stretch [start, end) may hold
// characters that are not in its text (markup, replaced references); the
// gaps record where they were removed.
class text_unit {
public:
    // A removed stretch inside the unit's covered range, held as a start offset and a length; the
    // three values are stored as given and never changed.
    class text_gap {
    public:
        text_gap(unsigned long start, unsigned long length, bool not_tag)
            : t_start_offset(start), t_length(length), t_not_tag(not_tag) {}
        unsigned long start_offset() const { return t_start_offset; }
        unsigned long length() const { return t_length; }
        bool not_tag() const { return t_not_tag; }

    private:
        unsigned long t_start_offset;
        unsigned long t_length;
        bool t_not_tag;
    };

    // Gaps stay in the order they were inserted; nothing here sorts or merges them.
    typedef sequence<text_gap> gap_list;

    // The gap list starts empty on `arena`; the text, start and end are stored as given.
    text_unit(suballocator& arena, const text& characters, unsigned long start, unsigned long end,
              bool not_text)
        : sub(arena), s_text_string(characters), start_char(start), end_char(end),
          s_not_text(not_text), s_contained_gap(arena) {}

    // The copy keeps its gaps on the source's arena.
    text_unit(const text_unit& other)
        : sub(other.sub), s_text_string(other.s_text_string), start_char(other.start_char),
          end_char(other.end_char), s_not_text(other.s_not_text),
          s_contained_gap(other.s_contained_gap) {}

    // A copy whose gap list lives on `arena`, for a record that must not
    // depend on the source's arena.
    text_unit(suballocator& arena, const text_unit& other)
        : sub(arena), s_text_string(other.s_text_string), start_char(other.start_char),
          end_char(other.end_char), s_not_text(other.s_not_text), s_contained_gap(arena) {
        // Gaps hold plain values, so copying them one by one onto the new list is a full copy.
        s_contained_gap.insert(s_contained_gap.end(), other.s_contained_gap.begin(),
                               other.s_contained_gap.end());
    }

    // Assignment is deleted because sub is a reference that could not be rebound to the other
    // unit's arena.
    text_unit& operator=(const text_unit&) = delete;

    // The text holds only the kept characters, while [start, end) counts the removed ones as well,
    // so end minus start can exceed the text's length.
    const text& characters() const { return s_text_string; }
    bool not_text() const { return s_not_text; }
    unsigned long start_char_offset() const { return start_char; }
    unsigned long end_char_offset() const { return end_char; }

    gap_list::const_iterator first_text_gap() const { return s_contained_gap.begin(); }
    gap_list::const_iterator end_text_gap() const { return s_contained_gap.end(); }
    gap_list::iterator first_text_gap() { return s_contained_gap.begin(); }
    gap_list::iterator end_text_gap() { return s_contained_gap.end(); }

private:
    // The arena the gap list was built on; being a reference, it must outlive the unit.
    suballocator& sub;
    text s_text_string;
    unsigned long start_char;
    unsigned long end_char;
    bool s_not_text;
    gap_list s_contained_gap;
};

// One markup element of a segment.
class markup {
public:
    class attribute_value_pair {
    public:
        // One attribute of the element and its value, both stored as given.
        attribute_value_pair(const text& attribute, const text& value) : attr(attribute), val(value) {}
        const text& attribute() const { return attr; }
        const text& value() const { return val; }

    private:
        text attr;
        text val;
    };

    typedef sequence<attribute_value_pair> attribute_list;
    typedef sequence<text> region_list;
    // Markup nests: each element holds its child elements in a list of the same type.
    typedef sequence<markup> markup_list;

    // End, region start and region end offsets begin at 0 and continues_to_next at false until the
    // setters below change them.
    markup(suballocator& arena, const text& name, bool continued_from_previous,
           unsigned long start_markup_offset, int number)
        : sub(arena), s_type_name(name), s_attribute_list(arena), s_text_region(arena),
          s_contained_markup(arena), s_start_markup_offset(start_markup_offset),
          s_end_markup_offset(0), s_start_region_offset(0), s_end_region_offset(0),
          s_continued_from_prev(continued_from_previous), s_continues_to_next(false),
          s_m_number(number) {}

    // The copy keeps its lists on the source's arena.
    markup(const markup& other)
        : sub(other.sub), s_type_name(other.s_type_name), s_attribute_list(other.s_attribute_list),
          s_text_region(other.s_text_region), s_contained_markup(other.s_contained_markup),
          s_start_markup_offset(other.s_start_markup_offset),
          s_end_markup_offset(other.s_end_markup_offset),
          s_start_region_offset(other.s_start_region_offset),
          s_end_region_offset(other.s_end_region_offset),
          s_continued_from_prev(other.s_continued_from_prev),
          s_continues_to_next(other.s_continues_to_next), s_m_number(other.s_m_number) {}

    // A deep copy whose lists (nested elements included) live on `arena`.
    markup(suballocator& arena, const markup& other)
        : sub(arena), s_type_name(other.s_type_name), s_attribute_list(arena),
          s_text_region(arena), s_contained_markup(arena),
          s_start_markup_offset(other.s_start_markup_offset),
          s_end_markup_offset(other.s_end_markup_offset),
          s_start_region_offset(other.s_start_region_offset),
          s_end_region_offset(other.s_end_region_offset),
          s_continued_from_prev(other.s_continued_from_prev),
          s_continues_to_next(other.s_continues_to_next), s_m_number(other.s_m_number) {
        // Attributes and regions are copied as values onto lists on `arena`.
        s_attribute_list.insert(s_attribute_list.end(), other.s_attribute_list.begin(),
                                other.s_attribute_list.end());
        s_text_region.insert(s_text_region.end(), other.s_text_region.begin(),
                             other.s_text_region.end());
        // Children are copied through this same constructor, so the whole subtree moves onto
        // `arena`; the list's own copy of nested then keeps nested's arena, which already is
        // `arena`.
        for (markup_list::const_iterator i = other.s_contained_markup.begin();
             i != other.s_contained_markup.end(); ++i) {
            markup nested(arena, *i);
            s_contained_markup.insert(s_contained_markup.end(), nested);
        }
    }

    // Deleted for the same reason as in text_unit: sub cannot be rebound.
    markup& operator=(const markup&) = delete;

    const text& type_name() const { return s_type_name; }

    attribute_list::const_iterator first_attribute() const { return s_attribute_list.begin(); }
    attribute_list::const_iterator end_attribute() const { return s_attribute_list.end(); }
    attribute_list::iterator first_attribute() { return s_attribute_list.begin(); }
    attribute_list::iterator end_attribute() { return s_attribute_list.end(); }

    markup_list::const_iterator first_markup() const { return s_contained_markup.begin(); }
    markup_list::const_iterator end_markup() const { return s_contained_markup.end(); }
    markup_list::iterator first_markup() { return s_contained_markup.begin(); }
    markup_list::iterator end_markup() { return s_contained_markup.end(); }

    region_list::const_iterator first_region() const { return s_text_region.begin(); }
    region_list::const_iterator end_region() const { return s_text_region.end(); }
    region_list::iterator first_region() { return s_text_region.begin(); }
    region_list::iterator end_region() { return s_text_region.end(); }

    bool continued_from_previous() const { return s_continued_from_prev; }
    bool continues_to_next() const { return s_continues_to_next; }
    // The flag can only be raised; nothing here clears it once set.
    void set_continues_to_next() { s_continues_to_next = true; }

    // Offsets other than the markup start are filled through setters after construction and read 0
    // until then.
    unsigned long start_markup_char_offset() const { return s_start_markup_offset; }
    unsigned long end_markup_char_offset() const { return s_end_markup_offset; }
    void set_end_markup_char_offset(unsigned long offset) { s_end_markup_offset = offset; }
    unsigned long start_region_char_offset() const { return s_start_region_offset; }
    void set_start_region_char_offset(unsigned long offset) { s_start_region_offset = offset; }
    unsigned long end_region_char_offset() const { return s_end_region_offset; }
    void set_end_region_char_offset(unsigned long offset) { s_end_region_offset = offset; }

    // The number given at construction, never changed.
    int number() const { return s_m_number; }

private:
    // The arena this element's lists were built on; it must outlive the element.
    suballocator& sub;
    text s_type_name;
    attribute_list s_attribute_list;
    region_list s_text_region;
    markup_list s_contained_markup;
    unsigned long s_start_markup_offset;
    unsigned long s_end_markup_offset;
    unsigned long s_start_region_offset;
    unsigned long s_end_region_offset;
    bool s_continued_from_prev;
    bool s_continues_to_next;
    int s_m_number;
};

// The language of a stretch of a segment. The name is owned: a copy
// allocates its own copy of it.
class language_setting {
public:
    // A null language is stored as the empty string.
    language_setting(const char* language, unsigned long start, unsigned long end, int number)
        : s_language(language ? language : ""), s_start_offset(start), s_end_offset(end),
          s_ls_number(number) {}

    const char* language() const { return s_language; }
    unsigned long start_char_offset() const { return s_start_offset; }
    unsigned long end_char_offset() const { return s_end_offset; }
    int number() const { return s_ls_number; }

private:
    char_ptr s_language;
    unsigned long s_start_offset;
    unsigned long s_end_offset;
    int s_ls_number;
};

// The three lists hold their records by value, as copies of what was inserted.
typedef sequence<language_setting> language_setting_list;
typedef sequence<text_unit> text_unit_list;
typedef sequence<markup> markup_element_list;

// The language settings alone; segment_interface extends it with the rest of the read-side view.
class language_interface {
public:
    virtual ~language_interface() {}
    // Non-const iterators let a caller edit settings in place; insert_language_setting_before adds
    // one at a chosen position.
    virtual language_setting_list::const_iterator first_language_setting() const = 0;
    virtual language_setting_list::iterator first_language_setting() = 0;
    virtual language_setting_list::const_iterator end_language_setting() const = 0;
    virtual language_setting_list::iterator end_language_setting() = 0;
    virtual void insert_language_setting_before(language_setting_list::iterator position,
                                                const language_setting& setting) = 0;
};

// The read side of a segment: const iteration over text units and markup, plus the platform it was
// made for.
class segment_interface : public language_interface {
public:
    ~segment_interface() override {}
    virtual text_unit_list::const_iterator first_text_unit() const = 0;
    virtual text_unit_list::const_iterator end_text_unit() const = 0;
    virtual markup_element_list::const_iterator first_markup() const = 0;
    virtual markup_element_list::const_iterator end_markup() const = 0;
    virtual platform_interface& get_platform() const = 0;
};

// Adds mutation. The using declarations keep the const overloads of the base visible; without them
// the non-const overloads declared here would hide them.
class fillable_segment_interface : public segment_interface {
public:
    ~fillable_segment_interface() override {}
    using segment_interface::first_text_unit;
    using segment_interface::end_text_unit;
    using segment_interface::first_markup;
    using segment_interface::end_markup;
    virtual text_unit_list::iterator first_text_unit() = 0;
    virtual text_unit_list::iterator end_text_unit() = 0;
    virtual void insert_text_unit_before(text_unit_list::iterator position, const text_unit& unit) = 0;
    virtual markup_element_list::iterator first_markup() = 0;
    virtual markup_element_list::iterator end_markup() = 0;
    virtual void insert_markup_before(markup_element_list::iterator position, const markup& element) = 0;
    virtual void set_character_encoding(const char* name) = 0;
    virtual const char* get_character_encoding() const = 0;
    virtual void set_document_format(const char* name) = 0;
    virtual const char* get_document_format() const = 0;
    virtual suballocator& get_suballocator() = 0;
};

// Adds the byte-offset table: a start character offset and, per character from there, the input
// byte offset where it began.
class fillable_segment_with_offset_interface : public fillable_segment_interface {
public:
    ~fillable_segment_with_offset_interface() override {}
    virtual void set_start_unicode_offset(unsigned long offset) = 0;
    virtual unsigned long get_start_unicode_offset() const = 0;
    // Sizes the table; in segment_implementation, entries added by growth start at 0.
    virtual void set_offset_list_size(unsigned long n) = 0;
    virtual const vector<unsigned long>& get_offset_list() const = 0;
    virtual vector<unsigned long>& get_offset_list() = 0;
    // The input byte offset of the character at the given document offset;
    // an offset outside the segment throws assertion_failure.
    virtual unsigned long get_byte_offset(unsigned long offset) const = 0;
};

// The one storage class behind segment; copying is deleted because its records live on its own
// arena.
class segment_implementation : public fillable_segment_with_offset_interface {
public:
    explicit segment_implementation(platform_interface& platform);
    ~segment_implementation() override;

    segment_implementation(const segment_implementation&) = delete;
    segment_implementation& operator=(const segment_implementation&) = delete;

    language_setting_list::const_iterator first_language_setting() const override;
    language_setting_list::iterator first_language_setting() override;
    language_setting_list::const_iterator end_language_setting() const override;
    language_setting_list::iterator end_language_setting() override;
    void insert_language_setting_before(language_setting_list::iterator position,
                                        const language_setting& setting) override;

    text_unit_list::const_iterator first_text_unit() const override;
    text_unit_list::const_iterator end_text_unit() const override;
    markup_element_list::const_iterator first_markup() const override;
    markup_element_list::const_iterator end_markup() const override;
    platform_interface& get_platform() const override;

    text_unit_list::iterator first_text_unit() override;
    text_unit_list::iterator end_text_unit() override;
    // Stores a copy rebuilt on s_sub, so the caller's record and arena may go right after the
    // call.
    void insert_text_unit_before(text_unit_list::iterator position, const text_unit& unit) override;
    markup_element_list::iterator first_markup() override;
    markup_element_list::iterator end_markup() override;
    void insert_markup_before(markup_element_list::iterator position, const markup& element) override;
    void set_character_encoding(const char* name) override;
    const char* get_character_encoding() const override;
    void set_document_format(const char* name) override;
    const char* get_document_format() const override;
    // Records built on this arena for insertion end with the segment, since s_sub is a member.
    suballocator& get_suballocator() override;

    void set_start_unicode_offset(unsigned long offset) override;
    unsigned long get_start_unicode_offset() const override;
    void set_offset_list_size(unsigned long n) override;
    const vector<unsigned long>& get_offset_list() const override;
    vector<unsigned long>& get_offset_list() override;
    unsigned long get_byte_offset(unsigned long offset) const override;

private:
    platform_interface& s_platform;
    // Must stay declared before the lists below, which allocate from it during their construction.
    suballocator s_sub;
    unsigned long s_start_unicode_offset;
    // Byte offset of each character from s_start_unicode_offset on, indexed from 0.
    vector<unsigned long> s_offset_list;
    text_unit_list s_text_units;
    markup_element_list s_markup;
    language_setting_list s_language_settings;
    // Both names are borrowed pointers, not copies; the segment never frees them.
    const char* s_character_encoding;
    const char* s_document_format;
};

// The handle makes and frees its implementation only through these two functions.
fillable_segment_with_offset_interface* make_segment(platform_interface& platform);
void delete_segment(fillable_segment_with_offset_interface* segment);

// The client handle: owns one segment and forwards every operation to it.
class segment : public fillable_segment_with_offset_interface {
public:
    // Makes an empty segment for the generator's platform and has the
    // generator fill it with the next piece of its document.
    explicit segment(generator_interface& generator);
    // An empty segment for the platform.
    explicit segment(platform_interface& platform);
    // Frees the implementation through delete_segment.
    ~segment() override;

    // Copying is deleted so two handles never delete the same implementation.
    segment(const segment&) = delete;
    segment& operator=(const segment&) = delete;

    language_setting_list::const_iterator first_language_setting() const override {
        return s_implementation->first_language_setting();
    }
    language_setting_list::iterator first_language_setting() override {
        return s_implementation->first_language_setting();
    }
    language_setting_list::const_iterator end_language_setting() const override {
        return s_implementation->end_language_setting();
    }
    language_setting_list::iterator end_language_setting() override {
        return s_implementation->end_language_setting();
    }
    void insert_language_setting_before(language_setting_list::iterator position,
                                        const language_setting& setting) override {
        s_implementation->insert_language_setting_before(position, setting);
    }

    // The cast picks the const overload: in a const method s_implementation still points to a
    // non-const object, so the call would otherwise reach the non-const one and return a mutable
    // iterator.
    text_unit_list::const_iterator first_text_unit() const override {
        return static_cast<const fillable_segment_with_offset_interface*>(s_implementation)
            ->first_text_unit();
    }
    text_unit_list::const_iterator end_text_unit() const override {
        return static_cast<const fillable_segment_with_offset_interface*>(s_implementation)
            ->end_text_unit();
    }
    markup_element_list::const_iterator first_markup() const override {
        return static_cast<const fillable_segment_with_offset_interface*>(s_implementation)
            ->first_markup();
    }
    markup_element_list::const_iterator end_markup() const override {
        return static_cast<const fillable_segment_with_offset_interface*>(s_implementation)
            ->end_markup();
    }
    platform_interface& get_platform() const override { return s_implementation->get_platform(); }

    // The non-const accessors call straight through without a cast.
    text_unit_list::iterator first_text_unit() override { return s_implementation->first_text_unit(); }
    text_unit_list::iterator end_text_unit() override { return s_implementation->end_text_unit(); }
    void insert_text_unit_before(text_unit_list::iterator position, const text_unit& unit) override {
        s_implementation->insert_text_unit_before(position, unit);
    }
    markup_element_list::iterator first_markup() override { return s_implementation->first_markup(); }
    markup_element_list::iterator end_markup() override { return s_implementation->end_markup(); }
    void insert_markup_before(markup_element_list::iterator position, const markup& element) override {
        s_implementation->insert_markup_before(position, element);
    }
    void set_character_encoding(const char* name) override {
        s_implementation->set_character_encoding(name);
    }
    const char* get_character_encoding() const override {
        return s_implementation->get_character_encoding();
    }
    void set_document_format(const char* name) override { s_implementation->set_document_format(name); }
    const char* get_document_format() const override { return s_implementation->get_document_format(); }
    suballocator& get_suballocator() override { return s_implementation->get_suballocator(); }

    void set_start_unicode_offset(unsigned long offset) override {
        s_implementation->set_start_unicode_offset(offset);
    }
    unsigned long get_start_unicode_offset() const override {
        return s_implementation->get_start_unicode_offset();
    }
    void set_offset_list_size(unsigned long n) override { s_implementation->set_offset_list_size(n); }
    const vector<unsigned long>& get_offset_list() const override {
        return static_cast<const fillable_segment_with_offset_interface*>(s_implementation)
            ->get_offset_list();
    }
    vector<unsigned long>& get_offset_list() override { return s_implementation->get_offset_list(); }
    // make_segment always builds a segment_implementation, so the range check and its
    // assertion_failure come from there.
    unsigned long get_byte_offset(unsigned long offset) const override {
        return s_implementation->get_byte_offset(offset);
    }

private:
    // Owned and set once in construction; make_segment creates it with new, so it is not null
    // while the handle lives.
    fillable_segment_with_offset_interface* s_implementation;
};

}  // namespace velnor

#endif
