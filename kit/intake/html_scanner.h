#ifndef VELNOR_INTAKE_HTML_SCANNER_H
#define VELNOR_INTAKE_HTML_SCANNER_H

// The markup scanner behind the HTML generator's generate_segment: it reads
// text, tags, comments and literal content, keeps the stack of open
// elements, records markup with its attributes, offsets and captured text,
// follows the language of `lang` / `xml:lang` attributes, and cuts the
// document into segments. Its state survives from one segment to the next.
//
// Without markup rules (the strict readers of the kit's own files) every
// start tag ends the current text unit and the end tag of an open element
// is a gap inside it. A configured generator hands the scanner its rules
// (set_markup_rules), which decide which elements are empty, literal,
// embedded in the text, dropped, or cut the segment, and enable the size
// limits.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/intake/segment.h"

#include <memory>
#include <string>
#include <vector>

namespace velnor {

class html_generator_implementation;

// What an HTML configuration says about element names (all lower-cased).
class html_markup_rules {
public:
    virtual ~html_markup_rules() {}
    // Elements that never have an end tag.
    virtual bool empty_markup(const text& name) const = 0;
    // Elements whose content is read as literal text up to their end tag.
    virtual bool multimedia_markup(const text& name) const = 0;
    // Elements that are part of the running text (their tags are gaps).
    virtual bool embedded_markup(const text& name) const = 0;
    // Elements dropped with everything inside them.
    virtual bool remove_region(const text& name) const = 0;
    // Elements that are not recorded as markup.
    virtual bool remove_markup(const text& name) const = 0;
    // Elements whose end cuts the segment; `priority` receives their
    // priority.
    virtual bool segment_markup(const text& name, unsigned long& priority) const = 0;
    // True when a start tag `start_tag` implicitly ends an open `element`.
    virtual bool optionally_ends(const text& start_tag, const text& element) const = 0;
};

// The scanner's state and the characters read but not yet placed.
struct meta_data_type {
    enum scan_state { literal = 1, skip_tag = 2, tag_pending = 3, in_text = 4 };

    explicit meta_data_type(suballocator& arena);

    int state;
    // A tag begun, a partial reference or a partial end tag.
    extensible_array<character> buffer;
    unsigned long start_offset;
    unsigned long line;

    // Appends source[from, to) to the buffer.
    void copy_buffer(const extensible_array<character>& source, unsigned long from, unsigned long to);
    // A state change: sets the state, its start and line, and empties the
    // buffer.
    void enter(int new_state, unsigned long start, unsigned long at_line);
};

// The elements still open at the end of a segment, carried to the next.
struct cross_segment_info_type {
    struct cont_markup {
        std::u32string name;
        bool continued_from_previous;
        bool remove_region;
        bool removed;
        unsigned long start_markup_offset;
        unsigned long end_markup_offset;
        unsigned long start_region_offset;
        std::vector<std::pair<std::u32string, std::u32string> > attributes;
        std::string language;
        unsigned long offset;
    };
    std::vector<cont_markup> elements;
};

// One call of generate_segment.
struct segment_info_type {
    struct markup_info {
        markup_info(const text& name, bool removed, bool remove_region, markup* record,
                    const char* language, unsigned long language_start, unsigned int number)
            : s_name(name), s_remove_region(remove_region), s_removed(removed || remove_region),
              s_markup(record), s_number(number), s_region_start(0), s_region_end(0),
              s_language(language ? language : ""), s_language_start(language_start) {}
        const text& type_name() const { return s_name; }

        text s_name;
        bool s_remove_region;
        bool s_removed;
        markup* s_markup;
        unsigned int s_number;
        unsigned long s_region_start;
        unsigned long s_region_end;
        std::string s_language;
        unsigned long s_language_start;
    };
    struct pending_language {
        std::string language;
        unsigned long start;
        unsigned long end;
    };

    explicit segment_info_type(fillable_segment_with_offset_interface& segment);

    fillable_segment_with_offset_interface& s_segment;
    std::vector<markup_info> tag_stack;
    std::vector<markup_info> closed;
    std::vector<pending_language> languages;
    std::vector<text_unit::text_gap> gaps;
    int markup_counter;
    int language_counter;
};

// An owned byte string made from a text; characters from U+00FF up become
// '?', which names no language or encoding.
std::string char_string_from_text(const text& t);

class html_scanner {
public:
    // Tag types: what a tag did to the text unit being read.
    enum tag_type { tag_gap = 0, unit_ended = 1, segment_ended = 2 };

    explicit html_scanner(html_generator_implementation& generator);
    ~html_scanner();

    html_scanner(const html_scanner&) = delete;
    html_scanner& operator=(const html_scanner&) = delete;

    // The rules of the generator's HTML configuration; null (the default)
    // for the strict readers. They must outlive the scanner.
    void set_markup_rules(const html_markup_rules* rules) { s_rules = rules; }
    const html_markup_rules* markup_rules() const { return s_rules; }

    void generate_segment(fillable_segment_with_offset_interface& segment);
    // Back to the text state with nothing pending or carried.
    void reset();
    // The same, at a later place of the document.
    void resume_at(unsigned long offset, unsigned long line);
    // True when characters already taken from the input wait for the next
    // segment (a reference, a tag or a partial end tag cut by a size limit,
    // or a start tag that was carried over).
    bool holds_pending_input() const;

    const meta_data_type& meta_data() const { return m_meta_data; }

private:
    typedef extensible_array<character> buffer_type;

    // What one step of reading a text unit left to do.
    enum scan_step { step_continue, step_unit_over, step_segment_over };

    bool configured() const { return s_rules != nullptr; }

    // One segment: the request's checks, the limits and the carried tag
    // stack, the text units, and the segment's offsets and names at its end.
    void check_segment_request(fillable_segment_with_offset_interface& segment) const;
    void open_segment(segment_info_type& info);
    void close_segment(fillable_segment_with_offset_interface& segment, segment_info_type& info);
    // In strict reading, input that ends inside a tag or with open tags.
    void refuse_unclosed_input(const segment_info_type& info) const;

    // The steps of a text unit, one per state of the meta data; T is where
    // the unit's text starts. Defined inline in html_scanner.cpp, their only
    // user.
    inline scan_step skip_tag_step(segment_info_type& info, buffer_type& text_buffer,
                                   unsigned long& T);
    inline scan_step text_step(segment_info_type& info, buffer_type& text_buffer, unsigned long& T);
    inline scan_step literal_step(segment_info_type& info, buffer_type& text_buffer,
                                  unsigned long& T);
    inline scan_step pending_tag_step(segment_info_type& info, buffer_type& text_buffer,
                                      unsigned long& T);
    // Once a size limit is reached the segment ends here, in panic mode.
    scan_step stop_at_limit(segment_info_type& info, buffer_type& text_buffer, unsigned long T);
    // The characters taken from the input for the next segment, appended.
    void append_carried(buffer_type& to) const;
    // The character after '<' tells end tags and comments from start tags.
    character character_after_tag_open();
    void read_pending_tag(buffer_type& tag, character after, unsigned long tag_start,
                          unsigned long line);

    // Scanners.
    void read_text(segment_info_type& info, buffer_type& text_buffer, bool resume_reference,
                   unsigned long start);
    void read_tag(buffer_type& tag, unsigned long tag_start, unsigned long line);
    void read_comment(buffer_type& tag, unsigned long tag_start, unsigned long line);
    bool tag_cut_by_limit(buffer_type& tag, unsigned long tag_start, unsigned long line);
    void skip_to_end_of_tag(character last);
    void read_literals(segment_info_type& info, buffer_type& text_buffer, const text& element_name);

    // Tag parsing.
    unsigned long find_tag_name(buffer_type& tag, bool is_start_tag, bool& empty);
    std::string find_properties(segment_info_type& info, markup& record, buffer_type& tag,
                                unsigned long& position, unsigned long& line, bool& empty);
    void find_attribute(markup& record, buffer_type& tag, unsigned long& position,
                        unsigned long end, unsigned long& line, std::string& language,
                        bool& meta_charset);
    bool find_html_encoding_declaration(const text& value);
    // Makes the named encoding the document's, when the name maps to one.
    bool declare_encoding(const text& name);

    // Text units.
    void add_text_unit_to_segment(segment_info_type& info, buffer_type& text_buffer,
                                  unsigned long start, unsigned long end);
    void update_segment_offset(fillable_segment_with_offset_interface& segment, unsigned long start,
                               unsigned long end);

    // The tag stack.
    int process_start_markup(segment_info_type& info, buffer_type& text_buffer, unsigned long text_start,
                             buffer_type& tag, unsigned long tag_start, unsigned long tag_end,
                             unsigned long line);
    int process_end_markup(segment_info_type& info, buffer_type& text_buffer, unsigned long text_start,
                           buffer_type& tag, unsigned long tag_start, unsigned long tag_end);
    int close_off_tags_on_stack(segment_info_type& info, unsigned long from, buffer_type& text_buffer,
                                unsigned long text_start, unsigned long tag_start, bool empty);
    void close_entries(segment_info_type& info, unsigned long from, unsigned long text_length,
                       unsigned long end_region);
    void add_tag_to_stack(segment_info_type& info, unsigned long parent, const markup& record,
                          bool removed, bool remove_region, const char* language);
    unsigned long first_tag_optionally_ended(segment_info_type& info, const text& name) const;
    unsigned long first_non_remove_markup(segment_info_type& info, unsigned long count) const;
    unsigned long corresponding_start_tag(segment_info_type& info, const text& name) const;
    unsigned long first_language_change(segment_info_type& info, unsigned long count) const;
    void record_language_setting(segment_info_type& info, unsigned long index, unsigned long end);
    void update_lang_start_offset(segment_info_type& info, unsigned long index, unsigned long offset);
    void add_language_to_segment(segment_info_type& info);
    void end_segment_in_panic_mode(segment_info_type& info, buffer_type& text_buffer,
                                   unsigned long text_start, unsigned long end);
    void end_segment_at_eof(segment_info_type& info, buffer_type& text_buffer, unsigned long text_start);
    void backup_stack(segment_info_type& info);
    void restore_stack(segment_info_type& info);
    void carry_start_tag(segment_info_type& info, const markup& record, bool remove_region,
                         bool removed, const char* language);
    cross_segment_info_type& allocate_cross_segment_info_pointer();

    // Utilities.
    void set_normalization_from(const char* language);
    void skip_buffered_spaces(const buffer_type& buffer, unsigned long& position, unsigned long end,
                              unsigned long& line) const;
    std::string mapped_document_language(const std::string& value) const;
    [[noreturn]] void syntax_error(const std::string& what, unsigned long line) const;

    html_generator_implementation& g;
    const html_markup_rules* s_rules;
    meta_data_type m_meta_data;
    std::unique_ptr<cross_segment_info_type> s_cross_segment_info;
};

// Lowers A-Z to a-z in buffer[from, to).
void normalize_to_lowercase(extensible_array<character>& buffer, unsigned long from, unsigned long to);
// Equal lengths and equal characters, compared as they are.
bool is_case_equal(const text& t, const char* s);
// Equal after folding A-Z to a-z on both sides.
bool text_case_insensitive_equal(const text& a, const text& b);

}  // namespace velnor

#endif
