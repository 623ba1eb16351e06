/*
 * Splits HTML input, read one character at a time from the generator g, into segments that hold
 * text units, the markup records of the elements around them and language settings.
 * generate_segment runs a small state machine on m_meta_data.state (in_text, literal, tag_pending,
 * skip_tag): each step reads until a tag ends the current text unit, a tag merely leaves a gap in
 * it, or a size limit ends the segment. An item cut by the hard limit (a reference, a tag or a
 * possible end tag in literal content) is kept in m_meta_data with its start offset and line and
 * is read again at the start of the next segment. Elements still open when a segment closes are
 * saved by backup_stack into s_cross_segment_info, and open_segment rebuilds them through
 * restore_stack. reset and resume_at drop all of this carried state.
 */
#include "kit/intake/html_scanner.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/html_generator.h"

#include <cstring>

namespace velnor {

namespace {

// Only tab, LF, VT, FF, CR and space count; no other Unicode space character does.
bool is_white_space(character c) {
    const std::uint32_t v = c.code();
    return (v >= 0x09 && v <= 0x0D) || v == 0x20;
}

// Exact, case-sensitive match of two NUL-terminated names.
bool is_language(const char* language, const char* name) { return std::strcmp(language, name) == 0; }

// Copies a NUL-terminated name into an arena so that it lives as long as it.
const char* copy_name(suballocator& arena, const char* name) {
    const std::size_t n = std::strlen(name);
    // One byte more than strlen, so that memcpy also copies the terminating NUL.
    char* copy = static_cast<char*>(arena.allocate(n + 1));
    std::memcpy(copy, name, n + 1);
    return copy;
}

// Empty input gives an empty text and allocates nothing; otherwise each code point is copied into
// the arena, so the result lives as long as the arena and not as long as the string.
text copy_text(suballocator& arena, const std::u32string& s) {
    if (s.empty())
        return text();
    character* copy = static_cast<character*>(arena.allocate(s.size() * sizeof(character)));
    for (std::size_t i = 0; i < s.size(); ++i)
        copy[i] = character(static_cast<std::uint32_t>(s[i]));
    return text(copy, s.size());
}

// Moves a text's code points into a std::u32string, which keeps them once the segment's arena is
// gone; copy_text reverses this.
std::u32string to_u32(const text& t) {
    std::u32string out;
    for (unsigned long i = 0; i < t.length(); ++i)
        out.push_back(static_cast<char32_t>(t.characters()[i].code()));
    return out;
}

// Points into the buffer's storage and copies nothing; from >= to, as in view(b, 5, 5), gives an
// empty text.
text view(const extensible_array<character>& buffer, unsigned long from, unsigned long to) {
    if (from >= to)
        return text();
    return text(buffer.allocation() + from, to - from);
}

// Counts the line that a CR, or an LF not preceded by CR, ends.
bool ends_line(character c, character before) {
    // So "\r\n" counts one line end, at its CR, while "\n\n" counts two.
    return c.code() == '\r' || (c.code() == '\n' && before.code() != '\r');
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the data model

meta_data_type::meta_data_type(suballocator& arena)
    : state(in_text), buffer(arena, 16), start_offset(0), line(1) {}

// Appends and does not clear; callers call enter first, which empties the buffer.
void meta_data_type::copy_buffer(const extensible_array<character>& source, unsigned long from,
                                 unsigned long to) {
    for (unsigned long i = from; i < to; ++i)
        buffer.append(source[i]);
}

// Sets the state, the offset and line at which reading resumes, and empties the carried
// characters; callers that carry characters copy them in after this call.
void meta_data_type::enter(int new_state, unsigned long start, unsigned long at_line) {
    state = new_state;
    start_offset = start;
    line = at_line;
    buffer.resize(0);
}

// Both counters start at zero for each segment.
segment_info_type::segment_info_type(fillable_segment_with_offset_interface& segment)
    : s_segment(segment), markup_counter(0), language_counter(0) {}

std::string char_string_from_text(const text& t) {
    std::string out;
    out.reserve(t.length());
    for (unsigned long i = 0; i < t.length(); ++i) {
        const std::uint32_t c = t.characters()[i].code();
        // A NUL would cut the name short; neither it nor a character without
        // a byte of its own can be part of a language or encoding name.
        out.push_back(c != 0 && c < 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

// Lowercases only A-Z in [from, to) and keeps every other character; the range must lie inside the
// buffer.
void normalize_to_lowercase(extensible_array<character>& buffer, unsigned long from, unsigned long to) {
    VELNOR_CHECK(from <= to, "html_scanner");
    VELNOR_CHECK(to <= buffer.length(), "html_scanner");
    for (unsigned long i = from; i < to; ++i) {
        const std::uint32_t c = buffer[i].code();
        if (c >= 'A' && c <= 'Z')
            buffer[i] = character(c - 'A' + 'a');
    }
}

// Compares code point by code point with no folding, so it matches only when t already has the
// case of s; callers lowercase names and values before comparing them with lowercase literals.
bool is_case_equal(const text& t, const char* s) {
    const std::size_t n = std::strlen(s);
    if (t.length() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (t.characters()[i].code() != static_cast<unsigned char>(s[i]))
            return false;
    return true;
}

namespace {

// In HTML a '<' opens markup only before a letter, '/', '!' or '?': text
// such as "<%= x %>" or "<$limit" stays text.
bool opens_markup(character next) {
    const std::uint32_t c = next.code();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// A-Z to a-z; no other character changes.
std::uint32_t fold_ascii(character c) {
    const std::uint32_t x = c.code();
    return x >= 'A' && x <= 'Z' ? x + ('a' - 'A') : x;
}

}  // namespace

// Lengths must match; only A-Z is folded, so 'É' and 'é' differ.
bool text_case_insensitive_equal(const text& a, const text& b) {
    if (a.length() != b.length())
        return false;
    for (unsigned long i = 0; i < a.length(); ++i)
        if (fold_ascii(a.characters()[i]) != fold_ascii(b.characters()[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The scanner

html_scanner::html_scanner(html_generator_implementation& generator)
    : g(generator), s_rules(nullptr), m_meta_data(generator.s_suballocator) {}

html_scanner::~html_scanner() {}

// Carried characters count, and so does a start tag saved by carry_start_tag
// (continued_from_previous false); elements that are only continued from an earlier segment do
// not.
bool html_scanner::holds_pending_input() const {
    if (m_meta_data.buffer.length() > 0)
        return true;
    if (s_cross_segment_info)
        for (const cross_segment_info_type::cont_markup& c : s_cross_segment_info->elements)
            if (!c.continued_from_previous)
                return true;
    return false;
}

// Starts over in text at the given offset and line, dropping carried characters and carried
// elements.
void html_scanner::resume_at(unsigned long offset, unsigned long line) {
    m_meta_data.enter(meta_data_type::in_text, offset, line);
    s_cross_segment_info.reset();
}

void html_scanner::reset() {
    m_meta_data.enter(meta_data_type::in_text, 0, 1);
    s_cross_segment_info.reset();
}

// Adds the generator's message prefix and always throws html_wrong_syntax carrying the line; it
// never returns.
void html_scanner::syntax_error(const std::string& what, unsigned long line) const {
    message m(4096);
    m << g.s_message_prefix.c_str() << what.c_str();
    throw html_wrong_syntax(static_cast<char*>(m), line);
}

// Japanese and both Chinese languages select NFKC and Thai selects NFC; any other language leaves
// the mode that is already set.
void html_scanner::set_normalization_from(const char* language) {
    if (is_language(language, "japanese") || is_language(language, "simplified-chinese") ||
        is_language(language, "traditional-chinese"))
        g.s_buffer->set_normalization_mode("NFKC");
    else if (is_language(language, "thai"))
        g.s_buffer->set_normalization_mode("NFC");
}

void html_scanner::skip_buffered_spaces(const buffer_type& buffer, unsigned long& position,
                                        unsigned long end, unsigned long& line) const {
    // Line ends are counted with ends_line against the preceding character; at position 0 a NUL
    // stands before it.
    while (position < end && is_white_space(buffer[position])) {
        const character before = position > 0 ? buffer[position - 1] : character(0);
        if (ends_line(buffer[position], before))
            ++line;
        ++position;
    }
}

void html_scanner::generate_segment(fillable_segment_with_offset_interface& segment) {
    check_segment_request(segment);
    segment_info_type info(segment);
    set_normalization_from(g.s_language);
    // With no input left, the segment gets only the language setting at the current offset and no
    // text units.
    if (!g.more()) {
        record_language_setting(info, info.tag_stack.size(), g.s_offset);
        add_language_to_segment(info);
        return;
    }
    open_segment(info);

    suballocator& arena = segment.get_suballocator();
    // A new buffer for each text unit, in the segment's arena; held by unique_ptr so the
    // end_of_file handler can still finish the unit that was being read.
    std::unique_ptr<buffer_type> text_buffer;
    // T is the input offset at which the current text unit starts; the steps move it back when
    // carried characters belong to the unit.
    unsigned long T = 0;
    try {
        bool segment_over = false;
        while (!segment_over) {
            text_buffer.reset(new buffer_type(arena, 256));
            T = g.s_offset;
            // One text unit: steps until a tag ends it.
            scan_step step = step_continue;
            // step_continue keeps the same text unit; step_unit_over starts a new one;
            // step_segment_over leaves both loops.
            while (step == step_continue) {
                switch (m_meta_data.state) {
                case meta_data_type::skip_tag:
                    step = skip_tag_step(info, *text_buffer, T);
                    break;
                case meta_data_type::in_text:
                    step = text_step(info, *text_buffer, T);
                    break;
                case meta_data_type::literal:
                    step = literal_step(info, *text_buffer, T);
                    break;
                case meta_data_type::tag_pending:
                    step = pending_tag_step(info, *text_buffer, T);
                    break;
                default:
                    VELNOR_CHECK(false, "html_scanner");
                }
            }
            segment_over = step == step_segment_over;
        }
    } catch (const end_of_file&) {
        refuse_unclosed_input(info);
        end_segment_at_eof(info, *text_buffer, T);
        m_meta_data.enter(meta_data_type::in_text, g.s_offset, g.s_line);
    }
    // Freed before close_segment, which reads only m_meta_data and the carried elements.
    text_buffer.reset();
    close_segment(segment, info);
}

void html_scanner::check_segment_request(fillable_segment_with_offset_interface& segment) const {
    // A segment must arrive empty, and a language and an encoding must have been set before any
    // scanning.
    if (segment.first_language_setting() != segment.end_language_setting() ||
        segment.first_text_unit() != segment.end_text_unit() ||
        segment.first_markup() != segment.end_markup())
        throw html_wrong_syntax("Segment already contains data", 0);
    if (g.s_language.ptr()[0] == '\0')
        throw assertion_failure(
            "Generating segment: default language need to be set. "
            "This can be done by calling html_generator::set_language(...)");
    if (g.s_final_encoding == nullptr && g.s_default_encoding == nullptr)
        throw assertion_failure(
            "Generating segment: encoding need to be set. "
            "This can be done by calling the html_generator's "
            "set_encoding(...) or set_default_encoding(...)");
}

void html_scanner::open_segment(segment_info_type& info) {
    // Example: segment start 1000, maximum size 4000 and threshold 200 give a hard limit of 5000
    // and a soft limit of 4800.
    g.s_hard_limit = g.s_segment_start + g.s_max_segment_size;
    g.s_soft_limit = g.s_hard_limit - g.s_boundary_threshold;
    g.s_language_start = g.s_offset;
    restore_stack(info);
    // lc equal to the stack size means no carried element sets a language, so the generator's
    // language decides normalization.
    const unsigned long lc = first_language_change(info, info.tag_stack.size());
    update_lang_start_offset(info, lc, g.s_segment_start);
    set_normalization_from(lc < info.tag_stack.size() ? info.tag_stack[lc].s_language.c_str()
                                                       : g.s_language.ptr());
}

// Once a read has set s_limit_reached, the segment ends in panic mode from
// m_meta_data.start_offset, which is where the carried item (or the resume point) starts.
html_scanner::scan_step html_scanner::stop_at_limit(segment_info_type& info,
                                                    buffer_type& text_buffer, unsigned long T) {
    if (!g.s_limit_reached)
        return step_continue;
    end_segment_in_panic_mode(info, text_buffer, T, m_meta_data.start_offset);
    return step_segment_over;
}

void html_scanner::append_carried(buffer_type& to) const {
    for (unsigned long i = 0; i < m_meta_data.buffer.length(); ++i)
        to.append(m_meta_data.buffer[i]);
}

// The steps are inline: end_of_file ends every document inside one of them,
// and each frame more between the reader and the catch in generate_segment
// costs the unwinder time.
inline html_scanner::scan_step html_scanner::skip_tag_step(segment_info_type& info,
                                                           buffer_type& text_buffer,
                                                           unsigned long& T) {
    // Continues from the last character read, so if that was already '>' nothing more is read; the
    // text unit then starts after the skipped tag.
    skip_to_end_of_tag(g.s_last_char);
    T = g.s_offset;
    return stop_at_limit(info, text_buffer, T);
}

inline html_scanner::scan_step html_scanner::text_step(segment_info_type& info,
                                                       buffer_type& text_buffer,
                                                       unsigned long& T) {
    if (m_meta_data.buffer.length() > 0) {
        // A reference cut by the previous segment.
        T = m_meta_data.start_offset;
        const unsigned long start = m_meta_data.start_offset;
        append_carried(text_buffer);
        // Emptied because the characters now live in text_buffer; leaving them would make them
        // count as pending input again.
        m_meta_data.buffer.resize(0);
        read_text(info, text_buffer, true, start);
    } else {
        read_text(info, text_buffer, false, g.s_offset);
    }
    return stop_at_limit(info, text_buffer, T);
}

inline html_scanner::scan_step html_scanner::literal_step(segment_info_type& info,
                                                          buffer_type& text_buffer,
                                                          unsigned long& T) {
    if (m_meta_data.buffer.length() > 0) {
        // A partial end tag cut by the previous segment.
        append_carried(text_buffer);
        m_meta_data.buffer.resize(0);
        T = m_meta_data.start_offset;
    }
    // The end tag searched for is that of the innermost open element; with an empty stack the name
    // is empty.
    const text name = info.tag_stack.empty() ? text() : info.tag_stack.back().type_name();
    read_literals(info, text_buffer, name);
    return stop_at_limit(info, text_buffer, T);
}

inline html_scanner::scan_step html_scanner::pending_tag_step(segment_info_type& info,
                                                              buffer_type& text_buffer,
                                                              unsigned long& T) {
    // A pending tag always holds at least its '<'.
    VELNOR_CHECK(m_meta_data.buffer.length() >= 1, "html_scanner");
    const unsigned long S = m_meta_data.start_offset;
    const unsigned long L = m_meta_data.line;
    // Only when the unit has neither text nor gaps does the tag become its first item, so the unit
    // starts at the tag.
    if (text_buffer.length() == 0 && info.gaps.empty())
        T = S;
    // The second character chooses the reader: '/' an end tag, '!' a comment or declaration,
    // anything else a start tag.
    const character after = character_after_tag_open();
    std::unique_ptr<buffer_type> tag(new buffer_type(info.s_segment.get_suballocator(), 16));
    append_carried(*tag);
    read_pending_tag(*tag, after, S, L);
    // A tag cut by the limit was carried by tag_cut_by_limit and is processed in the next segment.
    const scan_step cut = stop_at_limit(info, text_buffer, T);
    if (cut != step_continue)
        return cut;

    int r = after.code() == '/'
                ? process_end_markup(info, text_buffer, T, *tag, S, g.s_offset)
                : process_start_markup(info, text_buffer, T, *tag, S, g.s_offset, L);
    // The tag leaves the text unit open: it is recorded as a gap of its length in characters at
    // the current text position, so "<b>" adds a gap of 3.
    if (r == tag_gap) {
        info.gaps.push_back(text_unit::text_gap(text_buffer.length(), g.s_offset - S, false));
        return step_continue;
    }
    // After a whole tag past the soft limit the segment ends here, unless that tag began the
    // segment, which would leave the next segment starting on the same tag.
    if (configured() && g.s_offset >= g.s_soft_limit && S != g.s_segment_start) {
        record_language_setting(info, first_language_change(info, info.tag_stack.size()),
                                g.s_offset);
        r = segment_ended;
    }
    info.gaps.clear();
    info.closed.clear();
    return r == segment_ended ? step_segment_over : step_unit_over;
}

// Taken from the carried characters when two are present, otherwise peeked; at end of input a NUL
// is returned and the tag is read as a start tag.
character html_scanner::character_after_tag_open() {
    if (m_meta_data.buffer.length() >= 2)
        return m_meta_data.buffer[1];
    try {
        return g.s_buffer->peek_character();
    } catch (const end_of_file&) {
        return character(0);
    }
}

void html_scanner::read_pending_tag(buffer_type& tag, character after, unsigned long tag_start,
                                    unsigned long line) {
    if (after.code() == '/') {
        // An end tag carried by read_literals may already hold its final '>' and then needs no
        // more reading.
        if (tag[tag.length() - 1].code() != '>')
            read_tag(tag, tag_start, line);
    } else if (after.code() == '!') {
        read_comment(tag, tag_start, line);
    } else {
        read_tag(tag, tag_start, line);
    }
}

void html_scanner::refuse_unclosed_input(const segment_info_type& info) const {
    // Strict mode only; an unfinished tag or comment is reported before open elements.
    if (g.s_strict && m_meta_data.state == meta_data_type::tag_pending) {
        // The input ended inside a tag or comment.
        message m(4096);
        m << "Tag not ended properly at line " << g.s_line << ".";
        syntax_error(static_cast<char*>(m), g.s_line);
    }
    if (g.s_strict && !info.tag_stack.empty()) {
        message m(4096);
        m << "EOF detected, but some tags are still open at line " << g.s_line << ".";
        syntax_error(static_cast<char*>(m), g.s_line);
    }
}

void html_scanner::close_segment(fillable_segment_with_offset_interface& segment,
                                 segment_info_type& info) {
    // The start tag that caused a cut belongs to the next segment.
    unsigned long end = m_meta_data.start_offset;
    if (s_cross_segment_info) {
        for (const cross_segment_info_type::cont_markup& c : s_cross_segment_info->elements)
            if (!c.continued_from_previous) {
                end = c.start_markup_offset;
                break;
            }
    }
    update_segment_offset(segment, g.s_segment_start, end);
    add_language_to_segment(info);
    // An encoding declared by the document wins over the default; both names are copied into the
    // segment's arena.
    const char* encoding = g.s_final_encoding ? g.s_final_encoding : g.s_default_encoding;
    suballocator& arena = segment.get_suballocator();
    segment.set_character_encoding(copy_name(arena, encoding));
    segment.set_document_format(copy_name(arena, "html"));
    // Open elements are saved last, after the language and encoding are set, and the limit flag is
    // cleared for the next segment.
    backup_stack(info);
    g.s_limit_reached = false;
}

// Example: start 1000 and end 4870 request 3870 offsets, and the next segment starts at 4870.
void html_scanner::update_segment_offset(fillable_segment_with_offset_interface& segment,
                                         unsigned long start, unsigned long end) {
    VELNOR_CHECK(start <= end, "html_scanner");
    segment.set_start_unicode_offset(start);
    g.get_offsets(segment.get_offset_list(), end - start);
    g.s_segment_start = end;
}

// ---------------------------------------------------------------------------
// Reading text, tags, comments and literal content

void html_scanner::read_text(segment_info_type& info, buffer_type& text_buffer, bool resume_reference,
                             unsigned long start) {
    g.s_limit_reached = false;
    set_normalization_from(g.s_language);
    // R is the index in text_buffer of the '&' of the reference being read.
    unsigned long R = 0;
    bool pending = resume_reference;
    for (;;) {
        if (pending) {
            bool cut;
            // At the hard limit the reference is not read further and is treated as cut.
            if (configured() && g.s_offset >= g.s_hard_limit) {
                cut = true;
            } else {
                try {
                    cut = g.read_reference(text_buffer);
                } catch (const end_of_file&) {
                    if (g.s_strict) {
                        message m(4096);
                        m << "EOF detected, reference missing ';' as delimiter at line " << g.s_line
                          << ".";
                        syntax_error(static_cast<char*>(m), g.s_line);
                    }
                    // Read as text: the end of input keeps what was read.
                    throw;
                }
            }
            const unsigned long n = text_buffer.length();
            // A reference ending in ';' is replaced in place from R; "&amp;" becomes "&", loses 4
            // characters and leaves a non-tag gap of 4 at the new text length.
            if (n > 0 && text_buffer[n - 1].code() == ';') {
                const unsigned long lost = g.map_reference(text_buffer, R, n, R);
                if (lost > 0)
                    info.gaps.push_back(text_unit::text_gap(text_buffer.length(), lost, true));
            } else if (cut) {
                g.s_limit_reached = true;
                if (start == g.s_segment_start) {
                    // A reference that already starts its segment stays
                    // here as text: carried again, it would leave the next
                    // segment empty, and so on for ever.
                    m_meta_data.enter(meta_data_type::in_text, g.s_offset, g.s_line);
                    return;
                }
                // Read again whole in the next segment.
                m_meta_data.enter(meta_data_type::in_text, start, g.s_line);
                m_meta_data.copy_buffer(text_buffer, R, text_buffer.length());
                text_buffer.resize(R);
                return;
            }
            // A reference that neither ends in ';' nor is cut stays in the text as read.
            pending = false;
        }

        const character c = g.read_character();
        text_buffer.append(c);
        // A '<' at end of input, or before white space, '>' or '<', stays text unless strict mode
        // refuses it; otherwise strict mode treats every '<' as markup and other modes only those
        // opens_markup accepts.
        if (c.code() == '<') {
            bool exhausted = false;
            character next(0);
            try {
                next = g.s_buffer->peek_character();
            } catch (const end_of_file&) {
                exhausted = true;
            }
            if (exhausted) {
                if (g.s_strict) {
                    message m(4096);
                    m << "Tag not ended properly at line " << g.s_line << ".";
                    syntax_error(static_cast<char*>(m), g.s_line);
                }
            } else if (is_white_space(next) || next.code() == '>' || next.code() == '<') {
                if (g.s_strict) {
                    message m(4096);
                    m << "'<' is a tag delimeter, "
                      << "tag name cannot start with '" << next << "' at line " << g.s_line << ".";
                    syntax_error(static_cast<char*>(m), g.s_line);
                }
            } else if (g.s_strict || opens_markup(next)) {
                // The '<' leaves the text and becomes the first carried character of the pending
                // tag, at the offset just before the current one.
                text_buffer.resize(text_buffer.length() - 1);
                m_meta_data.enter(meta_data_type::tag_pending, g.s_offset - 1, g.s_line);
                m_meta_data.buffer.append(c);
                // A '<' read at the hard limit ends the segment, and the whole tag is read in the
                // next one.
                if (configured() && g.s_offset >= g.s_hard_limit)
                    g.s_limit_reached = true;
                return;
            }
        }
        if (c.code() == '&') {
            pending = true;
            // The reference's index and input offset are kept so a cut reference can be carried
            // from its '&'.
            R = text_buffer.length() - 1;
            start = g.s_offset - 1;
        }
        // Past the soft limit the segment ends at white space; at the hard limit it ends at any
        // character, and reading resumes in text at the next one.
        if (configured() && ((g.s_offset >= g.s_soft_limit && is_white_space(c)) ||
                             g.s_offset >= g.s_hard_limit)) {
            g.s_limit_reached = true;
            m_meta_data.enter(meta_data_type::in_text, g.s_offset, g.s_line);
            return;
        }
    }
}

bool html_scanner::tag_cut_by_limit(buffer_type& tag, unsigned long tag_start, unsigned long line) {
    // Below the hard limit nothing happens and the caller keeps reading.
    if (!configured() || g.s_offset < g.s_hard_limit)
        return false;
    g.s_limit_reached = true;
    if (tag_start == g.s_segment_start) {
        // The tag alone fills the segment: the rest of it is skipped.
        m_meta_data.enter(meta_data_type::skip_tag, g.s_offset, g.s_line);
    } else {
        // Read again from its '<' in the next segment.
        m_meta_data.enter(meta_data_type::tag_pending, tag_start, line);
        m_meta_data.copy_buffer(tag, 0, tag.length());
    }
    return true;
}

void html_scanner::read_tag(buffer_type& tag, unsigned long tag_start, unsigned long line) {
    g.s_limit_reached = false;
    // Reads up to and including the first '>' read.
    for (;;) {
        const character c = g.read_character();
        tag.append(c);
        if (c.code() == '>')
            return;
        if (tag_cut_by_limit(tag, tag_start, line))
            return;
    }
}

void html_scanner::read_comment(buffer_type& tag, unsigned long tag_start, unsigned long line) {
    g.s_limit_reached = false;
    for (;;) {
        const character c = g.read_character();
        tag.append(c);
        if (c.code() == '>') {
            const unsigned long n = tag.length();
            // "<!-->" and shorter end at their '>', as do declarations and anything starting
            // "<!---".
            if (n <= 5)
                return;
            if (tag[2].code() != '-' || tag[3].code() != '-')
                return;  // a declaration such as <!DOCTYPE html>
            if (tag[4].code() == '-')
                return;
            // Otherwise a comment ends only at a '>' after "--", white space allowed between:
            // "<!-- a > b -->" runs past the first '>', and "<!-- x -- >" ends at its '>'.
            unsigned long j = n - 2;
            while (j > 5 && is_white_space(tag[j]))
                --j;
            if (tag[j].code() == '-' && tag[j - 1].code() == '-')
                return;
        }
        if (tag_cut_by_limit(tag, tag_start, line))
            return;
    }
}

void html_scanner::skip_to_end_of_tag(character last) {
    while (last.code() != '>') {
        last = g.read_character();
        // At the hard limit the state stays skip_tag, so the next segment goes on skipping the
        // same tag.
        if (last.code() != '>' && configured() && g.s_offset >= g.s_hard_limit) {
            g.s_limit_reached = true;
            m_meta_data.enter(meta_data_type::skip_tag, g.s_offset, g.s_line);
            return;
        }
    }
    m_meta_data.enter(meta_data_type::in_text, g.s_offset, g.s_line);
}

void html_scanner::read_literals(segment_info_type&, buffer_type& text_buffer, const text& name) {
    g.s_limit_reached = false;
    // Non-empty text means a partial end tag was carried in, from index 0, so the candidate goes
    // on.
    bool candidate = text_buffer.length() > 0;
    unsigned long P = 0;
    unsigned long candidate_offset = m_meta_data.start_offset;
    unsigned long candidate_line = m_meta_data.line;
    // Example: for "script" full is 9; index 0 holds '<', 1 '/', 2 to 7 the name, and index 8 must
    // be white space or '>'.
    const unsigned long full = 3 + name.length();  // "</" + name + one more
    for (;;) {
        const character c = g.read_character();
        text_buffer.append(c);
        if (candidate) {
            // Each character must continue "</" + name; white space or '>'
            // right after the name completes the end tag, anything else ends
            // the candidate (a '<' may then start the next one).
            const unsigned long at = text_buffer.length() - 1 - P;
            if (at >= 2 && at < full - 1) {
                if (fold_ascii(c) != fold_ascii(name[at - 2]))
                    candidate = false;
            } else if (at == full - 1) {
                if (is_white_space(c) || c.code() == '>') {
                    // The end tag is taken from the text and carried as a pending tag, so it is
                    // processed as markup in the next step.
                    m_meta_data.enter(meta_data_type::tag_pending, candidate_offset, candidate_line);
                    m_meta_data.copy_buffer(text_buffer, P, text_buffer.length());
                    text_buffer.resize(P);
                    return;
                }
                candidate = false;
            } else if (at >= full) {
                candidate = false;
            }
        }
        if (!candidate && c.code() == '<') {
            character next(0);
            try {
                next = g.s_buffer->peek_character();
            } catch (const end_of_file&) {
                next = character(0);
            }
            // Only "</" starts a candidate; its position, offset and line are kept for carrying.
            if (next.code() == '/') {
                candidate = true;
                P = text_buffer.length() - 1;
                candidate_offset = g.s_offset - 1;
                candidate_line = g.s_line;
            }
        }
        // At the hard limit a partial candidate is carried back into literal state.
        if (configured() && g.s_offset >= g.s_hard_limit) {
            g.s_limit_reached = true;
            // An end tag that already starts its segment stays text, so
            // that the next segment does not start empty again.
            if (candidate && candidate_offset != g.s_segment_start) {
                m_meta_data.enter(meta_data_type::literal, candidate_offset, candidate_line);
                m_meta_data.copy_buffer(text_buffer, P, text_buffer.length());
                text_buffer.resize(P);
            } else {
                m_meta_data.enter(meta_data_type::literal, g.s_offset, g.s_line);
            }
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Tag parsing

unsigned long html_scanner::find_tag_name(buffer_type& tag, bool is_start_tag, bool& empty) {
    const unsigned long n = tag.length();
    // Index 0 always holds '<'; the returned E ends the name, so the name is tag[1, E).
    VELNOR_CHECK(n > 0 && tag[0].code() == '<', "html_scanner");
    if (g.s_strict)
        VELNOR_CHECK(tag[n - 1].code() == '>', "html_scanner");
    if (!is_start_tag)
        VELNOR_CHECK(n >= 2 && tag[1].code() == '/', "html_scanner");

    unsigned long E = n;
    bool at_close = false;
    for (unsigned long i = 0; i < n; ++i) {
        const character c = tag[i];
        // "<!" stops the name after the '!' and marks the markup empty.
        if (i == 1 && c.code() == '!') {
            E = 2;
            empty = true;
            break;
        }
        if (is_white_space(c)) {
            E = i;
            break;
        }
        if (c.code() == '>') {
            E = i;
            at_close = true;
            break;
        }
    }
    if (g.s_strict && is_start_tag) {
        // In strict mode "<BR/>" gives E 3 and an empty element, the name being "br" after
        // lowercasing.
        if (at_close && E > 2 && tag[E - 1].code() == '/') {
            --E;
            empty = true;
        }
        if (is_case_equal(view(tag, 1, E), "?xml")) {
            // "<?xml" must end in "?>" in strict mode; any other tag ending in "/>" is empty.
            if (n >= 2 && tag[n - 2].code() == '?' && tag[n - 1].code() == '>') {
                empty = true;
            } else {
                message m(4096);
                m << "The tag \"?xml\" needs to be ended with \"?>\" at line " << g.s_line << ".";
                syntax_error(static_cast<char*>(m), g.s_line);
            }
        } else if (n >= 2 && tag[n - 2].code() == '/' && tag[n - 1].code() == '>') {
            empty = true;
        }
    }
    normalize_to_lowercase(tag, 0, E);
    return E;
}

std::string html_scanner::find_properties(segment_info_type&, markup& record, buffer_type& tag,
                                          unsigned long& position, unsigned long& line, bool& empty) {
    const unsigned long n = tag.length();
    // "<!DOCTYPE html>" is stored as one attribute named "DOCTYPE html" with an empty value.
    if (n >= 2 && tag[1].code() == '!') {
        // A comment or declaration: its content is the name of one attribute.
        unsigned long end = n;
        if (tag[end - 1].code() == '>')
            --end;
        if (end > 2)
            record.end_attribute().insert_before(markup::attribute_value_pair(view(tag, 2, end), text()));
        line = g.s_line;
        position = end;
        empty = true;
        return std::string();
    }

    unsigned long end = n;
    // The closing "/>" or "?>" of an empty element, or the closing '>', is kept out of the
    // attributes.
    if (empty && n >= 2 && (tag[n - 2].code() == '/' || tag[n - 2].code() == '?') &&
        tag[n - 1].code() == '>')
        end = n - 2;
    else if (n > 0 && tag[n - 1].code() == '>')
        end = n - 1;

    // An encoding is looked for only outside strict mode, before any final encoding is known, and
    // only in a meta element.
    bool meta_charset =
        !g.s_strict && g.s_final_encoding == nullptr && is_case_equal(record.type_name(), "meta");
    std::string language;
    while (position < end) {
        skip_buffered_spaces(tag, position, end, line);
        if (position >= end)
            break;
        const unsigned long before = position;
        find_attribute(record, tag, position, end, line, language, meta_charset);
        if (position == before)
            ++position;  // never stall on a character that starts nothing
        skip_buffered_spaces(tag, position, end, line);
    }
    return language;
}

void html_scanner::find_attribute(markup& record, buffer_type& tag, unsigned long& position,
                                  unsigned long end, unsigned long& line, std::string& language,
                                  bool& meta_charset) {
    VELNOR_CHECK(position < end, "html_scanner");
    const unsigned long name_start = position;
    // An attribute name ends at white space, '=' or '>'.
    while (position < end && !is_white_space(tag[position]) && tag[position].code() != '=' &&
           tag[position].code() != '>')
        ++position;
    const unsigned long name_end = position;
    skip_buffered_spaces(tag, position, end, line);

    unsigned long value_start = position;
    unsigned long value_end = position;
    bool quoted = false;
    bool closed = false;
    if (position < end && tag[position].code() == '=') {
        ++position;
        skip_buffered_spaces(tag, position, end, line);
        character quote(0);
        if (position < end && (tag[position].code() == '"' || tag[position].code() == '\'')) {
            quote = tag[position];
            quoted = true;
            ++position;
        }
        value_start = position;
        // write trails position: references are replaced in place, so the value is compacted
        // inside the tag buffer.
        unsigned long write = position;
        character before = position > 0 ? tag[position - 1] : character(0);
        while (position < end) {
            const character c = tag[position];
            if (c.code() == '>' || (quoted && c == quote) || (!quoted && is_white_space(c)))
                break;
            if (c.code() == '&') {
                const unsigned long ref_end = g.find_reference_end_in_tag(tag, position, end);
                const unsigned long lost = g.map_reference(tag, position, ref_end, write);
                // Example: "a&amp;b" maps "&amp;" to "&", losing 4, so write moves 1 and the value
                // becomes "a&b".
                write += (ref_end - position) - lost;
                position = ref_end;
                before = tag[position - 1];
                continue;
            }
            if (ends_line(c, before))
                ++line;
            tag[write++] = c;
            before = c;
            ++position;
        }
        value_end = write;
        // Only a matching closing quote marks the value as closed.
        if (position < end && quoted && tag[position] == quote) {
            closed = true;
            ++position;
        } else if (position < end && tag[position].code() == '>') {
            ++position;
        }
    }

    // Strict mode keeps name case, so "xml:lang" matches only in lowercase there.
    if (!g.s_strict)
        normalize_to_lowercase(tag, name_start, name_end);
    const text name = view(tag, name_start, name_end);
    const text value = view(tag, value_start, value_end);

    if (g.s_honour_lang_attributes && is_case_equal(name, g.s_strict ? "xml:lang" : "lang")) {
        // The value is lowercased byte by byte, A-Z only, before it is returned to the caller.
        language = char_string_from_text(value);
        for (char& b : language)
            if (b >= 'A' && b <= 'Z')
                b = static_cast<char>(b - 'A' + 'a');
    }
    if (meta_charset && (is_case_equal(name, "content") || is_case_equal(name, "charset"))) {
        normalize_to_lowercase(tag, value_start, value_end);
        // <meta charset=...> names the encoding itself; <meta content=...>
        // names it after "charset=". The first element that declares one
        // decides.
        const bool declared = is_case_equal(name, "charset") ? declare_encoding(value)
                                                              : find_html_encoding_declaration(value);
        if (declared) {
            // The input is switched to the declared encoding, and later attributes of the same
            // element no longer declare.
            g.s_buffer->set_encoding(g.s_final_encoding);
            meta_charset = false;
        }
    }
    // In strict mode each attribute needs a non-empty, quoted and closed value; the first check
    // that fails throws, so one message is reported.
    if (g.s_strict) {
        message m(4096);
        if (value.length() == 0) {
            m << "Attribute \"" << name << "\" does not have a value assigned at line " << line << ".";
            syntax_error(static_cast<char*>(m), line);
        }
        if (!quoted) {
            m << "Unquoted attribute value \"" << value << "\" at line " << line << ".";
            syntax_error(static_cast<char*>(m), line);
        }
        if (!closed) {
            m << "Unbalanced quote for attribue value \"" << value << "\" at line " << line << ".";
            syntax_error(static_cast<char*>(m), line);
        }
    }
    record.end_attribute().insert_before(markup::attribute_value_pair(name, value));
}

// Example: "text/html; charset=utf-8" yields "utf-8"; a name the map refuses lets the search go on
// to the next "charset".
bool html_scanner::find_html_encoding_declaration(const text& value) {
    static const char pattern[] = "charset";
    const unsigned long pattern_length = 7;
    const unsigned long n = value.length();
    // "charset" needs at least one character after it to name anything.
    for (unsigned long p = 0; p + pattern_length < n; ++p) {
        if (!is_case_equal(text(value.characters() + p, pattern_length), pattern))
            continue;
        unsigned long q = p + pattern_length;
        while (q < n && is_white_space(value.characters()[q]))
            ++q;
        if (q >= n || value.characters()[q].code() != '=')
            continue;
        ++q;
        while (q < n && is_white_space(value.characters()[q]))
            ++q;
        const unsigned long name_start = q;
        while (q < n && !is_white_space(value.characters()[q]) && value.characters()[q].code() != '\'' &&
               value.characters()[q].code() != '"')
            ++q;
        if (q == name_start)
            continue;
        if (declare_encoding(text(value.characters() + name_start, q - name_start)))
            return true;
    }
    return false;
}

bool html_scanner::declare_encoding(const text& name_text) {
    const std::string name = char_string_from_text(name_text);
    // An empty name declares nothing.
    if (name.empty())
        return false;
    try {
        g.s_final_encoding = g.s_language_map->map_encoding(name.c_str());
    } catch (const encoding_not_supported&) {
        // A charset this system does not know changes nothing: the
        // document is still read in the encoding already in force.
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Text units

void html_scanner::add_text_unit_to_segment(segment_info_type& info, buffer_type& text_buffer,
                                            unsigned long start, unsigned long end) {
    // Empty text adds no unit but still drops its gaps, closed elements and regions, so none leak
    // into the next unit.
    if (text_buffer.length() == 0) {
        info.gaps.clear();
        info.closed.clear();
        for (segment_info_type::markup_info& entry : info.tag_stack)
            entry.s_region_start = entry.s_region_end = 0;
        return;
    }
    text_buffer.rightsize();
    const unsigned long length = text_buffer.length();
    fillable_segment_with_offset_interface& segment = info.s_segment;
    segment.insert_text_unit_before(
        segment.end_text_unit(),
        text_unit(segment.get_suballocator(), view(text_buffer, 0, length), start, end, false));
    text_unit_list::iterator unit = segment.end_text_unit();
    --unit;

    // Gaps at one position with one kind merge into one.
    for (std::size_t i = 0; i < info.gaps.size();) {
        // Example: two tag gaps at text position 5 of lengths 3 and 4 become one tag gap of 7.
        unsigned long total = info.gaps[i].length();
        std::size_t j = i + 1;
        while (j < info.gaps.size() && info.gaps[j].start_offset() == info.gaps[i].start_offset() &&
               info.gaps[j].not_tag() == info.gaps[i].not_tag()) {
            total += info.gaps[j].length();
            ++j;
        }
        unit->end_text_gap().insert_before(
            text_unit::text_gap(info.gaps[i].start_offset(), total, info.gaps[i].not_tag()));
        i = j;
    }
    info.gaps.clear();

    for (segment_info_type::markup_info& entry : info.tag_stack) {
        if (entry.s_markup == nullptr)
            continue;
        // Each open element's region runs from where it started in this unit to the end of the
        // text.
        entry.s_region_end = length;
        if (entry.s_region_start < entry.s_region_end)
            entry.s_markup->end_region().insert_before(
                view(text_buffer, entry.s_region_start, entry.s_region_end));
    }
    for (segment_info_type::markup_info& entry : info.closed) {
        if (entry.s_markup != nullptr && entry.s_region_start < entry.s_region_end)
            entry.s_markup->end_region().insert_before(
                view(text_buffer, entry.s_region_start, entry.s_region_end));
    }
    // Regions of open elements start again at 0 for the next unit.
    for (segment_info_type::markup_info& entry : info.tag_stack)
        entry.s_region_start = entry.s_region_end = 0;
    info.closed.clear();
}

std::string html_scanner::mapped_document_language(const std::string& value) const {
    try {
        // An unknown language gives an empty string.
        return g.s_language_map->map_document_language(value.c_str());
    } catch (const language_not_supported&) {
        // A language this system does not know leaves the one in force.
        return std::string();
    }
}

// ---------------------------------------------------------------------------
// Carrying elements across segments

cross_segment_info_type& html_scanner::allocate_cross_segment_info_pointer() {
    // Created on first use and dropped once the next segment has restored it.
    if (!s_cross_segment_info)
        s_cross_segment_info.reset(new cross_segment_info_type());
    return *s_cross_segment_info;
}

namespace {

cross_segment_info_type::cont_markup make_cont_markup(const markup* record, const text& name,
                                                      bool continued, bool remove_region, bool removed,
                                                      const std::string& language,
                                                      unsigned long offset) {
    cross_segment_info_type::cont_markup c;
    c.name = to_u32(name);
    c.continued_from_previous = continued;
    c.remove_region = remove_region;
    // A removed region implies a removed element; a null record gives zero offsets and no
    // attributes.
    c.removed = removed || remove_region;
    c.start_markup_offset = record ? record->start_markup_char_offset() : 0;
    c.end_markup_offset = record ? record->end_markup_char_offset() : 0;
    c.start_region_offset = record ? record->start_region_char_offset() : 0;
    if (record != nullptr)
        for (markup::attribute_list::const_iterator a = record->first_attribute();
             a != record->end_attribute(); ++a)
            c.attributes.push_back(std::make_pair(to_u32(a->attribute()), to_u32(a->value())));
    c.language = language;
    c.offset = offset;
    return c;
}

}  // namespace

void html_scanner::carry_start_tag(segment_info_type&, const markup& record, bool remove_region,
                                   bool removed, const char* language) {
    // A start tag that opens the next segment is carried with continued_from_previous false, after
    // any open elements.
    allocate_cross_segment_info_pointer().elements.push_back(make_cont_markup(
        &record, record.type_name(), false, remove_region, removed, language ? language : "", g.s_offset));
}

void html_scanner::backup_stack(segment_info_type& info) {
    if (info.tag_stack.empty())
        return;
    cross_segment_info_type& carried = allocate_cross_segment_info_pointer();
    std::vector<cross_segment_info_type::cont_markup> open;
    for (segment_info_type::markup_info& entry : info.tag_stack) {
        // Open elements go first in the carried list, outermost first, marked continued, and their
        // markups are flagged as continuing.
        open.push_back(make_cont_markup(entry.s_markup, entry.type_name(), true, entry.s_remove_region,
                                        entry.s_removed, entry.s_language, g.s_offset));
        if (entry.s_markup != nullptr)
            entry.s_markup->set_continues_to_next();
    }
    carried.elements.insert(carried.elements.begin(), open.begin(), open.end());
    info.tag_stack.clear();
}

void html_scanner::restore_stack(segment_info_type& info) {
    VELNOR_CHECK(info.tag_stack.empty(), "html_scanner");
    if (!s_cross_segment_info)
        return;
    suballocator& arena = info.s_segment.get_suballocator();
    for (const cross_segment_info_type::cont_markup& c : s_cross_segment_info->elements) {
        // Each carried element becomes a new markup in this segment's arena, numbered from
        // markup_counter, then takes its entry last on tag_stack.
        markup record(arena, copy_text(arena, c.name), c.continued_from_previous, c.start_markup_offset,
                      info.markup_counter++);
        record.set_end_markup_char_offset(c.end_markup_offset);
        record.set_start_region_char_offset(c.start_region_offset);
        add_tag_to_stack(info, first_non_remove_markup(info, info.tag_stack.size()), record, c.removed,
                         c.remove_region, c.language.c_str());
        markup* inserted = info.tag_stack.back().s_markup;
        if (inserted != nullptr)
            for (const auto& a : c.attributes)
                inserted->end_attribute().insert_before(
                    markup::attribute_value_pair(copy_text(arena, a.first), copy_text(arena, a.second)));
        // Its region starts at 0, so the segment's first text unit belongs to it.
        info.tag_stack.back().s_region_start = 0;
    }
    s_cross_segment_info.reset();
}

}  // namespace velnor
