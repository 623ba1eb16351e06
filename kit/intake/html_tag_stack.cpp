// The stack of open elements: what each start and end tag does to it, to
// the segment's markup records and languages, and whether the text unit or
// the segment ends there.

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/html_scanner.h"

namespace velnor {

namespace {

// Returns the characters of tag from index from up to, but not including, index to. An empty or
// inverted range gives an empty text, never a negative length. For example, from 1 and to 4 on
// "<div id=x>" give "div".
text tag_view(const extensible_array<character>& tag, unsigned long from, unsigned long to) {
    if (from >= to)
        return text();
    return text(tag.allocation() + from, to - from);
}

}  // namespace

// Walks down from entry count-1 and returns the innermost entry that is neither removed nor inside
// a removed region. If no entry qualifies, or count is 0, it returns the stack size;
// add_tag_to_stack reads that as "attach to the segment's top level".
unsigned long html_scanner::first_non_remove_markup(segment_info_type& info, unsigned long count) const {
    for (unsigned long i = count; i > 0; --i) {
        const segment_info_type::markup_info& entry = info.tag_stack[i - 1];
        if (!entry.s_removed && !entry.s_remove_region)
            return i - 1;
    }
    return info.tag_stack.size();
}

// Returns the innermost entry below count whose element set a language. The stack size means the
// document-wide language held in g is in force.
unsigned long html_scanner::first_language_change(segment_info_type& info, unsigned long count) const {
    for (unsigned long i = count; i > 0; --i)
        if (!info.tag_stack[i - 1].s_language.empty())
            return i - 1;
    return info.tag_stack.size();
}

// Searches from the top, so an end tag matches the nearest open element of that name. The stack
// size means no open element has that name.
unsigned long html_scanner::corresponding_start_tag(segment_info_type& info, const text& name) const {
    for (unsigned long i = info.tag_stack.size(); i > 0; --i)
        if (info.tag_stack[i - 1].type_name() == name)
            return i - 1;
    return info.tag_stack.size();
}

// Returns the innermost open entry that the rules say a start tag named name ends implicitly.
// Without rules, or on an empty stack, it returns the stack size, which means nothing gets closed.
unsigned long html_scanner::first_tag_optionally_ended(segment_info_type& info, const text& name) const {
    if (!configured() || info.tag_stack.empty())
        return info.tag_stack.size();
    for (unsigned long i = info.tag_stack.size(); i > 0; --i)
        if (s_rules->optionally_ends(name, info.tag_stack[i - 1].type_name()))
            return i - 1;
    return info.tag_stack.size();
}

// Queues one language stretch ending at end. Its language and start come from the entry at index,
// or from the document-wide setting in g when index is the stack size. Stretches wait in
// info.languages until add_language_to_segment merges them.
void html_scanner::record_language_setting(segment_info_type& info, unsigned long index,
                                           unsigned long end) {
    segment_info_type::pending_language record;
    if (index < info.tag_stack.size()) {
        record.language = info.tag_stack[index].s_language;
        record.start = info.tag_stack[index].s_language_start;
    } else {
        record.language = g.s_language.ptr();
        record.start = g.s_language_start;
    }
    record.end = end;
    info.languages.push_back(record);
}

// Moves the start of the language at index (or of the document-wide language when index is out of
// range) to offset, so the next stretch of that language begins there.
void html_scanner::update_lang_start_offset(segment_info_type& info, unsigned long index,
                                            unsigned long offset) {
    if (index < info.tag_stack.size())
        info.tag_stack[index].s_language_start = offset;
    else
        g.s_language_start = offset;
}

// Merges each run of consecutive records with the same language into one setting that spans from
// the first record's start to the last record's end, numbered by language_counter. For example,
// (en,0,10), (en,12,20), (fr,20,30) become en 0–20 and fr 20–30. The queue is emptied afterwards.
void html_scanner::add_language_to_segment(segment_info_type& info) {
    fillable_segment_with_offset_interface& segment = info.s_segment;
    for (std::size_t i = 0; i < info.languages.size();) {
        std::size_t j = i + 1;
        while (j < info.languages.size() && info.languages[j].language == info.languages[i].language)
            ++j;
        segment.insert_language_setting_before(
            segment.end_language_setting(),
            language_setting(info.languages[i].language.c_str(), info.languages[i].start,
                             info.languages[j - 1].end, info.language_counter++));
        i = j;
    }
    info.languages.clear();
}

void html_scanner::add_tag_to_stack(segment_info_type& info, unsigned long parent, const markup& record,
                                    bool removed, bool remove_region, const char* language) {
    // The depth check comes before any record is inserted, so an over-deep tag leaves both the
    // segment and the stack unchanged when unbalanced_markup is thrown.
    if (configured() && info.tag_stack.size() >= g.s_max_markup_depth) {
        message m(4096);
        m << "HTML: the number of nested tags in the document exceeds the "
          << "maximum-markup-depth value, " << g.s_max_markup_depth << ".";
        throw unbalanced_markup(static_cast<char*>(m), g.s_max_markup_depth);
    }
    markup* inserted = nullptr;
    // Removed elements get a stack entry but no markup record. Other elements become the last
    // child of the parent entry's record, or are appended to the segment's top level when parent
    // is out of range or has no record.
    if (!removed && !remove_region) {
        if (parent < info.tag_stack.size() && info.tag_stack[parent].s_markup != nullptr) {
            inserted = &*info.tag_stack[parent].s_markup->end_markup().insert_before(record);
        } else {
            fillable_segment_with_offset_interface& segment = info.s_segment;
            segment.insert_markup_before(segment.end_markup(), record);
            // end_markup is one past the last record, so stepping back one reaches the record just
            // inserted.
            markup_element_list::iterator last = segment.end_markup();
            --last;
            inserted = &*last;
        }
    }
    info.tag_stack.push_back(segment_info_type::markup_info(
        inserted ? inserted->type_name() : record.type_name(), removed, remove_region, inserted, language,
        g.s_offset, static_cast<unsigned int>(record.number())));
}

// Pops every entry from index from upward, innermost first. Each popped entry gets the text length
// as its region end. Entries that have a record also get end_region as the record's end offset and
// are copied to info.closed, in pop order.
void html_scanner::close_entries(segment_info_type& info, unsigned long from, unsigned long text_length,
                                 unsigned long end_region) {
    while (info.tag_stack.size() > from) {
        segment_info_type::markup_info& top = info.tag_stack.back();
        top.s_region_end = text_length;
        if (top.s_markup != nullptr) {
            top.s_markup->set_end_region_char_offset(end_region);
            info.closed.push_back(top);
        }
        info.tag_stack.pop_back();
    }
}

// Decides what closing the entries from index from upward means, then closes them. With rules, any
// segment-markup entry among them gives segment_ended, and ties in priority go to the later entry.
// If not, any non-embedded entry among them gives unit_ended. Without rules the result stays
// tag_gap. For example, closing a p of priority 1 inside a div of priority 2 cancels the segment
// end, and then gives unit_ended if p is not embedded.
int html_scanner::close_off_tags_on_stack(segment_info_type& info, unsigned long from,
                                          buffer_type& text_buffer, unsigned long text_start,
                                          unsigned long tag_start, bool empty) {
    VELNOR_CHECK(from < info.tag_stack.size(), "html_scanner");
    int result = tag_gap;
    if (configured()) {
        unsigned long highest = 0;
        for (unsigned long i = from; i < info.tag_stack.size(); ++i) {
            unsigned long priority = 0;
            if (s_rules->segment_markup(info.tag_stack[i].type_name(), priority) && priority >= highest) {
                result = segment_ended;
                highest = priority;
            }
        }
        if (result == segment_ended) {
            // An enclosing element of higher priority cuts instead.
            for (unsigned long i = 0; i < from; ++i) {
                unsigned long priority = 0;
                if (s_rules->segment_markup(info.tag_stack[i].type_name(), priority) &&
                    priority > highest) {
                    result = tag_gap;
                    break;
                }
            }
        }
        if (result != segment_ended) {
            for (unsigned long i = from; i < info.tag_stack.size(); ++i)
                if (!s_rules->embedded_markup(info.tag_stack[i].type_name())) {
                    result = unit_ended;
                    break;
                }
        }
    }

    const unsigned long lc = first_language_change(info, info.tag_stack.size());
    // The innermost language-setting element is among those closing. Its stretch ends at the tag,
    // and the language in force below from restarts at g.s_offset, after the tag.
    if (lc >= from && lc < info.tag_stack.size()) {
        // The innermost language ends here; the one outside resumes after
        // the tag.
        record_language_setting(info, lc, tag_start);
        update_lang_start_offset(info, first_language_change(info, from), g.s_offset);
    } else if (result == segment_ended) {
        // No closing element changes the language, but the segment still ends, so the language in
        // force is cut at the tag and restarts after it.
        record_language_setting(info, lc, tag_start);
        update_lang_start_offset(info, lc, g.s_offset);
    }

    if (empty) {
        // The element just pushed: it has no region of its own.
        VELNOR_CHECK(!info.tag_stack.empty(), "html_scanner");
        info.tag_stack.pop_back();
    }
    // This is read after the empty element is popped but before closing, so it tests the element
    // that encloses the text just ended.
    const bool dropped = !info.tag_stack.empty() && info.tag_stack.back().s_remove_region;
    close_entries(info, from, text_buffer.length(), tag_start);
    // A tag gap keeps the text unit open, so text is handed to the segment only when a unit or the
    // segment ends.
    if (result != tag_gap && !dropped)
        add_text_unit_to_segment(info, text_buffer, text_start, tag_start);
    return result;
}

// Handles a start tag: it numbers a new record with markup_counter, classifies the tag by the
// rules, reads its attributes for a language, closes any elements the tag ends implicitly, then
// pushes it. Returns tag_gap, unit_ended or segment_ended.
int html_scanner::process_start_markup(segment_info_type& info, buffer_type& text_buffer,
                                       unsigned long text_start, buffer_type& tag, unsigned long tag_start,
                                       unsigned long tag_end, unsigned long line) {
    bool empty = false;
    // E is the index just past the tag name. find_tag_name also sets empty when the tag is written
    // as self-closing.
    const unsigned long E = find_tag_name(tag, true, empty);
    const text name = tag_view(tag, 1, E);
    suballocator& arena = info.s_segment.get_suballocator();
    markup record(arena, name, false, tag_start, info.markup_counter++);

    bool multimedia = false;
    bool embedded = false;
    bool remove_region = false;
    bool removed = false;
    if (configured()) {
        // The rules can make an element empty but never undo a self-closing form. remove_region
        // implies removed.
        if (!empty)
            empty = s_rules->empty_markup(name);
        multimedia = s_rules->multimedia_markup(name);
        embedded = s_rules->embedded_markup(name);
        remove_region = s_rules->remove_region(name);
        removed = s_rules->remove_markup(name) || remove_region;
    }

    std::string language;
    // Attributes are read only when characters follow the name. A language found there is ignored
    // for multimedia and remove-region elements.
    if (E + 1 < tag.length()) {
        unsigned long position = E;
        unsigned long tag_line = line;
        const std::string value = find_properties(info, record, tag, position, tag_line, empty);
        if (!multimedia && !remove_region && !value.empty())
            language = mapped_document_language(value);
    }

    record.set_end_markup_char_offset(tag_end);
    record.set_start_region_char_offset(tag_end);
    if (empty)
        record.set_end_region_char_offset(tag_end);
    m_meta_data.enter(multimedia ? meta_data_type::literal : meta_data_type::in_text, tag_end, g.s_line);

    const unsigned long w = first_tag_optionally_ended(info, name);
    // Tests the entry just below w, which stays open after closing, to see whether the new tag
    // lands inside a removed region.
    const bool inside_dropped = w > 0 && info.tag_stack[w - 1].s_remove_region;

    // An empty element is pushed and then closed at once, along with everything from w upward. Its
    // region therefore starts and ends at the current text length.
    if (empty) {
        add_tag_to_stack(info, first_non_remove_markup(info, w), record, removed || inside_dropped, false,
                         nullptr);
        info.tag_stack.back().s_region_start = text_buffer.length();
        return close_off_tags_on_stack(info, w, text_buffer, text_start, tag_start, true);
    }

    int r = w < info.tag_stack.size()
                ? close_off_tags_on_stack(info, w, text_buffer, text_start, tag_start, false)
                : tag_gap;
    // On a segment end the start tag is not pushed here; carry_start_tag hands it on to the next
    // segment.
    if (r == segment_ended) {
        carry_start_tag(info, record, remove_region || inside_dropped, removed,
                        language.empty() ? nullptr : language.c_str());
        return segment_ended;
    }
    // A non-embedded start tag ends the text unit even when nothing was closed. Text inside a
    // removed region is dropped rather than added.
    if (r == tag_gap && !embedded) {
        if (!inside_dropped)
            add_text_unit_to_segment(info, text_buffer, text_start, tag_start);
        r = unit_ended;
    }
    if (!language.empty()) {
        const unsigned long lc = first_language_change(info, info.tag_stack.size());
        const unsigned long in_force_start =
            lc < info.tag_stack.size() ? info.tag_stack[lc].s_language_start : g.s_language_start;
        // The stretch of the previous language is recorded only if it began before this tag, so no
        // empty stretch is queued when it started at g.s_offset.
        if (in_force_start != g.s_offset)
            record_language_setting(info, lc, tag_start);
    }
    add_tag_to_stack(info, first_non_remove_markup(info, info.tag_stack.size()), record, removed,
                     remove_region || inside_dropped, language.empty() ? nullptr : language.c_str());
    // The region start is the current text length only while the unit continues; once a unit or
    // segment has ended, it is 0.
    info.tag_stack.back().s_region_start = r == tag_gap ? text_buffer.length() : 0;
    return r;
}

// Handles an end tag: it matches the nearest open element of the same name and closes everything
// from that element upward.
int html_scanner::process_end_markup(segment_info_type& info, buffer_type& text_buffer,
                                     unsigned long text_start, buffer_type& tag, unsigned long tag_start,
                                     unsigned long tag_end) {
    VELNOR_CHECK(tag.length() >= 2 && tag[1].code() == '/', "html_scanner");
    bool empty = false;
    const unsigned long E = find_tag_name(tag, false, empty);
    // E of 2 or less means "</" with no name after it. Such a tag is treated as a gap and leaves
    // the stack alone.
    if (E <= 2) {
        m_meta_data.enter(meta_data_type::in_text, tag_end, g.s_line);
        return tag_gap;
    }
    const text name = tag_view(tag, 2, E);
    const unsigned long e = corresponding_start_tag(info, name);
    const unsigned long size = info.tag_stack.size();
    // In strict mode, any end tag that does not match the top entry reports a syntax error. Either
    // open elements above the match lack end tags, or no start tag matches at all.
    if (g.s_strict && e + 1 != size) {
        message m(4096);
        if (e < size)
            m << "\"" << info.tag_stack.back().type_name() << "\" missing end tag in the block at line "
              << g.s_line << ".";
        else
            m << "\"" << name << "\" missing matching start tag at line:: " << g.s_line << ".";
        syntax_error(static_cast<char*>(m), g.s_line);
    }
    int r;
    // An unmatched end tag leaves the stack unchanged. With rules, a non-embedded name still ends
    // the text unit; without rules it is only a gap.
    if (e == size) {
        if (configured() && !s_rules->embedded_markup(name)) {
            add_text_unit_to_segment(info, text_buffer, text_start, tag_start);
            r = unit_ended;
        } else {
            r = tag_gap;
        }
    } else {
        r = close_off_tags_on_stack(info, e, text_buffer, text_start, tag_start, false);
    }
    m_meta_data.enter(meta_data_type::in_text, tag_end, g.s_line);
    return r;
}

// Ends the segment at end without popping any entries. The language in force gets a stretch up to
// end and restarts there. The text is added unless the innermost entry lies in a removed region.
void html_scanner::end_segment_in_panic_mode(segment_info_type& info, buffer_type& text_buffer,
                                             unsigned long text_start, unsigned long end) {
    const unsigned long lc = first_language_change(info, info.tag_stack.size());
    record_language_setting(info, lc, end);
    update_lang_start_offset(info, lc, end);
    if (info.tag_stack.empty() || !info.tag_stack.back().s_remove_region)
        add_text_unit_to_segment(info, text_buffer, text_start, end);
}

// At end of input, records the last language stretch, closes every open entry at g.s_offset, and
// adds the remaining text unless the innermost entry lay in a removed region.
void html_scanner::end_segment_at_eof(segment_info_type& info, buffer_type& text_buffer,
                                      unsigned long text_start) {
    record_language_setting(info, first_language_change(info, info.tag_stack.size()), g.s_offset);
    const bool dropped = !info.tag_stack.empty() && info.tag_stack.back().s_remove_region;
    close_entries(info, 0, text_buffer.length(), g.s_offset);
    if (!dropped)
        add_text_unit_to_segment(info, text_buffer, text_start, g.s_offset);
}

}  // namespace velnor
