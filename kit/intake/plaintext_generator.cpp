/*
 * Turns a character stream into segments of paragraphs. A bstream_unicode_buffer, made over a byte
 * stream or a character stream, supplies characters; read_line cuts them into lines, and
 * measure_line records each line's indent and blank state. build_segment tests each line with
 * is_paragraph_break, which checks for an English title heading, a list item found in the lexicon,
 * an indent step, a sentence start and the previous line's ending punctuation. Each paragraph
 * becomes a text unit plus a p, li or h1 markup. A segment ends at the paragraph limit, at the
 * character budget or at the end of input, and the line that crossed that boundary waits in
 * s_pending_line for the next call. set_language and set_encoding must both be called before
 * generate_segment.
 */
#include "kit/intake/plaintext_generator.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velnor {

namespace {

// Thrown by generate_segment while the language is "" or no encoding has been set.
const char missing_setup[] =
    "the plain-text generator needs to know both the language and character encoding of the "
    "input text.  Please use generator_interface::set_language to set the input language, and "
    "use generator_interface::set_encoding to set the input character encoding.";

// Both values lie above the Unicode code space, so no character of the text can equal them; they
// bracket "LI" in s_list_item_tag.
const unsigned int tag_open = 0xFFFFFFFEu;
const unsigned int tag_close = 0xFFFFFFFFu;

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool is_white(character c) { return unicode_utilities::is_white_space(c.code()); }

// Only CR and LF end a line here; U+0085, U+2028 and U+2029 stay inside the line, where
// indent_width counts them as wide white space.
bool is_line_end(character c) { return c.code() == '\r' || c.code() == '\n'; }

// Widens each byte to one character, which suits the ASCII element names it is used for.
void fill(extensible_array<character>& array, const char* s) {
    for (; *s; ++s) array.append(character(static_cast<unsigned char>(*s)));
}

// A view over the array's own storage: it stays valid only while the array is not changed.
text view(const extensible_array<character>& array) {
    return text(array.allocation(), array.length());
}

// Languages whose every line may start a sentence: their scripts have no
// letter case.
bool is_caseless_language(const char* language) {
    return same(language, "japanese") || same(language, "simplified-chinese") ||
           same(language, "traditional-chinese") || same(language, "korean");
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

plain_text_generator_implementation::plain_text_generator_implementation(
    platform_interface& platform, plaintext_resources resources)
    : s_platform(platform),
      s_platform_implementation(implementation_or_null(platform)),
      s_suballocator(platform.get_memory_allocator(), "plain_text_generator_implementation-c1-main",
                     1024, 2.0f),
      s_buffer(nullptr),
      s_list_item_lexicon(std::move(resources.list_item_lookup)),
      s_word_list_source(std::move(resources.word_list_source)),
      s_skip_analysis_config(s_word_list_source == nullptr),
      s_language_encoding_config(resources.language_map),
      s_max_segment_size(resources.max_segment_size),
      s_paragraphs_in_segment(resources.paragraphs_in_segment),
      s_li(s_suballocator, 2),
      s_h1(s_suballocator, 2),
      s_p(s_suballocator, 1),
      s_list_item_tag(s_suballocator, 4) {
    construct_common();
}

// Starts the buffer on "utf_8"; set_encoding later hands it the mapped encoding.
plain_text_generator_implementation::plain_text_generator_implementation(
    platform_interface& platform, byte_stream_interface& stream, plaintext_resources resources)
    : plain_text_generator_implementation(platform, std::move(resources)) {
    s_buffer = new bstream_unicode_buffer(stream, block_size, nullptr, 0, "utf_8");
}

plain_text_generator_implementation::plain_text_generator_implementation(
    platform_interface& platform, unicode_character_stream_with_offset_interface& stream,
    plaintext_resources resources)
    : plain_text_generator_implementation(platform, std::move(resources)) {
    s_buffer = new bstream_unicode_buffer(stream, block_size, "utf_8");
}

void plain_text_generator_implementation::construct_common() {
    // The language map comes from the resources when they give one, and otherwise from the
    // platform implementation; with neither, construction throws.
    if (s_language_encoding_config == nullptr) {
        if (s_platform_implementation == nullptr)
            throw assertion_failure("The plain-text generator needs the platform's implementation");
        s_language_encoding_config = s_platform_implementation->get_language_encoding_map();
    }
    VELNOR_CHECK(s_language_encoding_config != nullptr, "plaintext_generator");
    // Language "" and a null encoding mean "not set"; generate_segment refuses to run until both
    // are set.
    s_language = char_ptr("");
    s_buffer_language = char_ptr("");
    s_encoding = nullptr;
    s_analysis_config = nullptr;
    s_chars_read = 0;
    s_position = 0;
    s_segment_start = 0;
    s_segment_done = false;
    s_end_of_input = false;
    s_paragraph_count = 0;
    s_markup_count = 0;
    s_element = text();
    fill(s_li, "li");
    fill(s_h1, "h1");
    fill(s_p, "p");
    // The one-line "\n" measures as blank, with indent 480, and build_segment uses it as the line
    // before a document's first line, so that line is judged as following a blank line.
    s_newline.s_chars.push_back(character('\n'));
    measure_line(s_newline);
    s_list_item_tag.append(character(tag_open));
    s_list_item_tag.append(character('L'));
    s_list_item_tag.append(character('I'));
    s_list_item_tag.append(character(tag_close));
}

plain_text_generator_implementation::~plain_text_generator_implementation() { delete s_buffer; }

// ---------------------------------------------------------------------------
// Settings

void plain_text_generator_implementation::set_language(const char* language) {
    if (language == nullptr) {
        message m(4096);
        m << "Passing NULL pointer to set_language()";
        throw assertion_failure(static_cast<char*>(m));
    }
    // Names outside the table come back as the caller's own pointer: keep
    // copies, so that a caller's string that dies leaves nothing dangling.
    // The buffer picks a language's conversion by its canonical name, never
    // by an alias.
    char_ptr mapped(s_language_encoding_config->map_language(language));
    // Both names keep the canonical form, so the language rules below compare against canonical
    // names.
    s_language = mapped;
    s_buffer_language = mapped;
    s_buffer->set_language(s_buffer_language);
    note_language();
}

// What the rules ask of the language, line after line, worked out when it
// is set.
void plain_text_generator_implementation::note_language() {
    // Worked out once per setting: only English is tested for title headings, and in a caseless
    // language every non-blank line counts as a sentence start.
    s_english = same(s_language, "english");
    s_caseless = is_caseless_language(s_language);
}

void plain_text_generator_implementation::refuse_inconsistent_encodings() const {
    message m(4096);
    m << "It is an error to set inconsistent character encodings."
      << "Please set one unique encoding for a document.";
    throw inconsistent_encoding_setting(static_cast<char*>(m));
}

// The first call maps the name and fixes the encoding for the document. Later calls only check the
// new name: one that maps to the same canonical name does nothing, and an unsupported or different
// one throws inconsistent_encoding_setting.
void plain_text_generator_implementation::set_encoding(const char* encoding) {
    if (encoding == nullptr) {
        message m(4096);
        m << "Passing NULL pointer to set_encoding()";
        throw assertion_failure(static_cast<char*>(m));
    }
    if (s_encoding != nullptr) {
        const char* mapped = nullptr;
        try {
            mapped = s_language_encoding_config->map_encoding(encoding);
        } catch (const encoding_not_supported&) {
            refuse_inconsistent_encodings();
        }
        if (!same(mapped, s_encoding))
            refuse_inconsistent_encodings();
        return;
    }
    // An unsupported name on the first call throws from map_encoding itself, and nothing is set.
    const char* mapped = s_language_encoding_config->map_encoding(encoding);
    s_buffer->set_encoding(mapped);
    s_encoding = mapped;
}

// Clears the language and the encoding, so both must be set again before the next
// generate_segment.
void plain_text_generator_implementation::reset() {
    s_buffer->reset();
    s_chars_read = 0;
    s_position = 0;
    s_paragraph_count = 0;
    s_segment_done = false;
    s_end_of_input = false;
    s_element = text();
    s_pending_line.clear();
    s_language = char_ptr("");
    note_language();
    s_encoding = nullptr;
}

// ---------------------------------------------------------------------------
// Reading

void plain_text_generator_implementation::resume_at(unsigned long character_offset) {
    // Makes the character offsets continue from character_offset, as though that many characters
    // had already been read. A pending line belonging to the old place is dropped.
    s_chars_read = character_offset;
    s_position = character_offset;
    s_segment_start = character_offset;
    s_end_of_input = false;
    s_pending_line.clear();
}

// The normalization mode is set on every call from the current language. The call then answers
// true while the buffer still holds characters, or once a refill from the buffer's start yields
// more, or while a cut line is still waiting.
bool plain_text_generator_implementation::more() {
    // Decided for every document: a mode left behind by a Japanese or Chinese
    // document must not fold the next document's characters.
    const char* language = s_language;
    if (same(language, "japanese") || same(language, "simplified-chinese") ||
        same(language, "traditional-chinese"))
        s_buffer->set_normalization_mode("NFKC");
    else if (same(language, "thai"))
        s_buffer->set_normalization_mode("NFC");
    else
        s_buffer->set_normalization_mode("NFD");

    if (s_buffer->position < s_buffer->character_count)
        return true;
    s_buffer->position = 0;
    if (s_buffer->refill_more())
        return true;
    return s_pending_line.size() > 0;
}

// Widths of white characters in units where a space counts 6 and a tab 48; line ends count 480. A
// result of -1 marks a character that ends the indent. For example, a tab and two spaces give 48 +
// 6 + 6 = 60.
long plain_text_generator_implementation::indent_width(unsigned int c) {
    switch (c) {
    case 0x0009:
        return 48;
    case 0x000A:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return 480;
    case 0x000B:
    case 0x000C:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2000:
    case 0x2002:
        return 6;
    case 0x2001:
    case 0x2003:
    case 0x3000:
        return 12;
    case 0x2004:
    case 0x2007:
        return 4;
    case 0x2005:
    case 0x2008:
    case 0x202F:
        return 3;
    case 0x2006:
    case 0x2009:
        return 2;
    case 0x200A:
        return 1;
    case 0x200B:
        return 0;
    default:
        return -1;
    }
}

// The indent is the sum of the widths of the leading white characters. A line is blank when every
// character has a width: for "  \n", 6 + 6 + 480 gives 492, blank is true and the first non-white
// position is 3, the line's size.
void plain_text_generator_implementation::measure_line(line& l) {
    const unsigned long n = l.size();
    const character* chars = l.s_chars.begin();
    unsigned long indent = 0;
    unsigned long i = 0;
    for (; i < n; ++i) {
        // Spaces make most indents: measured without the full table.
        const unsigned int code = chars[i].code();
        const long width = code == ' ' ? 6 : indent_width(code);
        if (width < 0)
            break;
        indent += static_cast<unsigned long>(width);
    }
    l.s_indent = indent;
    l.s_blank = i == n;
    // A blank line has no first non-white character: pointing past its end
    // keeps every reader of the position inside the line.
    l.s_first_non_white = i;
    l.s_last_non_white = -1;
    for (unsigned long j = n; j > 0; --j) {
        if (!is_white(chars[j - 1])) {
            l.s_last_non_white = static_cast<long>(j - 1);
            break;
        }
    }
}

// Returns the index of the first CR or LF among the n characters, or n when there is none.
unsigned long plain_text_generator_implementation::line_end(const character* chars, unsigned long n) {
    unsigned long k = 0;
    for (;;) {
        // Both line ends lie below 14: eight characters a step are passed over
        // while none of them does. Two codes are tested in one 64-bit word:
        // a code below 14 sets its top bit when 14 is taken off it (codes
        // with the top bit already set, never line ends, are masked out).
        for (; k + 8 <= n; k += 8) {
            std::uint64_t low = 0;
            for (unsigned long j = 0; j < 8; j += 2) {
                std::uint64_t two;
                std::memcpy(&two, chars + k + j, sizeof two);
                low |= (two - 0x0000000E0000000Eull) & ~two;
            }
            // A hit only sends this step to the character-by-character check below, which alone
            // decides; a tab, for instance, sets the bit without being a line end.
            if (low & 0x8000000080000000ull)
                break;
        }
        // The step that holds a low character (a tab, say), or the tail, one
        // by one.
        const unsigned long stop = k + 8 < n ? k + 8 : n;
        for (; k < stop; ++k) {
            const unsigned int code = chars[k].code();
            if (code == '\r' || code == '\n')
                return k;
        }
        // A step that held a low character but no line end: the word scan resumes after it.
        if (k == n)
            return n;
    }
}

// Reads one line, including its line end; a CR directly followed by LF is kept as one end. For
// example, with "ab\r\ncd" the line gets 'a', then the run "b\r" (line_end finds the CR at 1, so 2
// are taken), then the peeked '\n', which gives "ab\r\n".
void plain_text_generator_implementation::read_line(line& l) {
    l.s_chars.clear();
    try {
        character c = take_character();
        l.s_chars.push_back(c);
        if (!is_line_end(c)) {
            // The rest of the line in runs of the input buffer's characters,
            // up to a line end or the character budget.
            for (;;) {
                // A line never carries the segment past s_max_segment_size characters counted from
                // the segment's start; the rest of a longer line comes with the next read_line.
                const unsigned long used = s_chars_read - s_segment_start;
                if (used >= s_max_segment_size)
                    break;
                if (s_buffer->position >= s_buffer->character_count)
                    s_buffer->peek_character();  // refills, or ends the input
                const character* chars = s_buffer->characters() + s_buffer->position;
                const unsigned long n =
                    std::min(s_max_segment_size - used, s_buffer->character_count - s_buffer->position);
                const unsigned long k = line_end(chars, n);
                const bool ended = k < n;
                const unsigned long taken = ended ? k + 1 : k;
                l.s_chars.append(chars, taken);
                s_buffer->position += taken;
                s_chars_read += taken;
                c = chars[taken - 1];
                if (ended)
                    break;
            }
        }
        if (c.code() == '\r' && s_buffer->peek_character().code() == '\n')
            l.s_chars.push_back(take_character());
    } catch (const end_of_file&) {
        s_end_of_input = true;
    }
    measure_line(l);
}

// ---------------------------------------------------------------------------
// Segment building

unsigned long plain_text_generator_implementation::cut_line(const line& l) {
    // Looks back at most 128 characters from the line's end for a white character and cuts just
    // after it; the tail becomes the pending line that opens the next segment. For example, a
    // 300-character line whose last white character is at 250 keeps 251, and 49 are pending. With
    // no white character in that range the whole line stays.
    const unsigned long size = l.size();
    const unsigned long low = size > 128 ? size - 128 : 0;
    for (unsigned long i = size; i > low; --i) {
        const unsigned long w = i - 1;
        if (is_white(l.s_chars[w])) {
            s_pending_line.clear();
            for (unsigned long k = w + 1; k < size; ++k) s_pending_line.s_chars.push_back(l.s_chars[k]);
            s_pending_line.s_first_non_white = 0;
            s_pending_line.s_last_non_white = static_cast<long>(s_pending_line.size()) - 1;
            return w + 1;
        }
    }
    // Also the answer for an empty line, which has nothing to search.
    s_pending_line.clear();
    return size;
}

void plain_text_generator_implementation::close_paragraph(para_info& p, const line& l) {
    unsigned long n;
    if (over_budget()) {
        n = cut_line(l);
    } else {
        n = l.size();
        s_pending_line.clear();
    }
    p.append(l, n);
    // The pending tail is read but not part of this paragraph, so the paragraph ends before it:
    // with 1000 characters read and 49 pending, the end is 951.
    p.s_end = s_chars_read - s_pending_line.size();
    s_position = p.s_end;
}

// Copies the paragraph into the segment's suballocator and adds one text unit over [s_start,
// s_end). It also adds a markup named by s_element and numbered by s_markup_count, which
// generate_segment restarts at 0. The markup's tags sit at s_start and its region holds the text.
void plain_text_generator_implementation::fill_segment(fillable_segment_with_offset_interface& segment,
                                                       para_info& p) {
    suballocator& arena = segment.get_suballocator();
    const unsigned long length = p.s_chars.size();
    // At least one character is allocated, so an empty paragraph still gets storage.
    character* copy = static_cast<character*>(arena.allocate((length ? length : 1) * sizeof(character)));
    if (length)
        std::memcpy(static_cast<void*>(copy), p.s_chars.begin(), length * sizeof(character));
    const text characters(copy, length);
    segment.insert_text_unit_before(segment.end_text_unit(),
                                    text_unit(arena, characters, p.s_start, p.s_end, false));
    // The name is copied into the segment, which may outlive this generator.
    character* name = static_cast<character*>(arena.allocate((p.s_element.length() + 1) * sizeof(character)));
    for (unsigned long i = 0; i < p.s_element.length(); ++i) name[i] = p.s_element[i];
    markup element(arena, text(name, p.s_element.length()), false, p.s_start, s_markup_count++);
    element.set_end_markup_char_offset(p.s_start);
    element.set_start_region_char_offset(p.s_start);
    element.set_end_region_char_offset(p.s_end);
    element.end_region().insert_before(characters);
    segment.insert_markup_before(segment.end_markup(), element);
}

// A line slot that none of the lines in use occupies.
plain_text_generator_implementation::line* plain_text_generator_implementation::free_line(const line* a,
                                                                                         const line* b,
                                                                                         const line* c) {
    for (line& l : s_lines)
        if (&l != a && &l != b && &l != c)
            return &l;
    return nullptr;  // four slots, three lines in use at most
}

// Builds one segment. It first takes the first line, either the pending line or a fresh one after
// any blank lines, which become the lead of the first paragraph. It then gathers paragraphs until
// the paragraph limit, the budget or the end of input stops it.
void plain_text_generator_implementation::build_segment(fillable_segment_with_offset_interface& segment) {
    // The lines live in the generator's slots and are handed around by
    // pointer, so that reading a document copies no line.
    line* cur = free_line(nullptr, nullptr, nullptr);
    cur->clear();
    resizable_array<character>& lead = s_lead;
    lead.clear();

    // The first line, and the blank lines before it.
    if (s_pending_line.size() > 0) {
        *cur = s_pending_line;
    } else {
        bool anything = s_buffer->position < s_buffer->character_count;
        if (!anything) {
            s_buffer->position = 0;
            anything = s_buffer->refill_more();
        }
        if (anything) {
            read_line(*cur);
            line* before = &s_newline;
            while (cur->s_blank && !s_end_of_input) {
                lead.append(cur->s_chars.begin(), cur->size());
                before = cur;
                cur = free_line(before, nullptr, nullptr);
                read_line(*cur);
            }
            // Only the element name matters here: the first paragraph of a
            // segment is never counted.
            if (is_paragraph_break(*cur, *before, *before)) {
                // count_break counted this line and may have ended the segment, but the first
                // paragraph of a segment must not count, so both effects are undone. With a limit
                // of 3, each segment then holds three paragraphs.
                --s_paragraph_count;
                s_segment_done = false;
            } else {
                s_element = view(s_p);
            }
        }
    }

    // The input ended, or the budget ran out, on the first line: that line alone makes the
    // segment's single paragraph.
    if (s_end_of_input || over_budget()) {
        s_segment_done = true;
        para_info p(s_paragraph, s_element, s_position, s_chars_read);
        p.append(lead.begin(), lead.size());
        close_paragraph(p, *cur);
        fill_segment(segment, p);
        s_position = p.s_end;
        return;
    }

    // Blank lines after a paragraph's text join that paragraph. prev holds the line just before
    // the tested one, blank or not, and prev2 the last line before the blank run, whose end is
    // checked for sentence punctuation.
    while (!s_segment_done) {
        para_info p(s_paragraph, s_element, s_position, s_chars_read);
        p.append(lead.begin(), lead.size());
        lead.clear();
        p.append(*cur);
        line* prev = cur;
        for (;;) {
            line* prev2 = prev;
            line* next = free_line(cur, prev, prev2);
            read_line(*next);
            while (next->s_blank && !s_end_of_input && !s_segment_done) {
                p.append(*next);
                prev = next;
                p.s_end = s_chars_read;
                next = free_line(cur, prev, prev2);
                read_line(*next);
            }
            // A break ends the paragraph before the new line. When the segment is done, that line
            // waits for the next segment, and s_element, set by the break test, names that
            // segment's first paragraph. Otherwise the line opens the next paragraph here.
            if (!over_budget() && is_paragraph_break(*next, *prev, *prev2)) {
                if (s_end_of_input)
                    s_segment_done = true;
                if (s_segment_done)
                    s_pending_line = *next;
                else
                    cur = next;
                s_position = p.s_end;
                break;
            }
            // Without a break, hitting the budget or the end of input closes the paragraph with
            // this line, cut if the budget was crossed.
            if (s_end_of_input || over_budget()) {
                s_segment_done = true;
                close_paragraph(p, *next);
                break;
            }
            // A continuation line joins the paragraph and moves the paragraph's end past it.
            p.append(*next);
            prev = next;
            p.s_end = s_chars_read;
        }
        fill_segment(segment, p);
    }
}

// Word lists are fetched for the language before each segment unless no source was given. The
// segment covers characters [start, s_position), and it gets the encoding, one language setting,
// the offsets of those characters and the format "plaintext".
void plain_text_generator_implementation::generate_segment(fillable_segment_with_offset_interface& segment) {
    if (s_language == "" || s_encoding == nullptr) {
        message m(s_platform.get_memory_allocator(), 4096);
        m << missing_setup;
        throw assertion_failure(s_platform.get_memory_allocator(), static_cast<char*>(m));
    }
    if (!s_skip_analysis_config)
        s_analysis_config = s_word_list_source->word_lists(s_language);

    const unsigned long start = s_position;
    s_segment_start = start;
    s_markup_count = 0;
    s_segment_done = false;

    build_segment(segment);

    suballocator& arena = segment.get_suballocator();
    segment.set_character_encoding(copy_str(arena, s_encoding));
    segment.insert_language_setting_before(segment.end_language_setting(),
                                           language_setting(s_language, start, s_position, 0));
    segment.set_start_unicode_offset(start);
    s_buffer->get_offsets(segment.get_offset_list(), s_position - start);
    segment.set_document_format(copy_str(arena, "plaintext"));
}

// ---------------------------------------------------------------------------
// Paragraph breaks

void plain_text_generator_implementation::count_break() {
    // The count is not restarted per segment; the modulo test ends a segment at every multiple of
    // the limit.
    ++s_paragraph_count;
    // A count of 0 sets no paragraph limit: only the budget ends a segment.
    if (s_paragraphs_in_segment != 0 && s_paragraph_count % s_paragraphs_in_segment == 0)
        s_segment_done = true;
}

// Tests, in order, a title heading, a list item, and then an indent or sentence break. An empty
// line never breaks. Below a non-blank line, a line indented no deeper is a continuation. A deeper
// indent, or a blank line before it, still needs a sentence start or sentence-ending punctuation
// at the end of B.
bool plain_text_generator_implementation::is_paragraph_break(line& L, const line& A, const line& B) {
    if (L.size() == 0)
        return false;
    if (is_title_heading(L, B, A.s_blank)) {
        L.s_heading = true;
        s_element = view(s_h1);
        count_break();
        return true;
    }
    if (is_list_item(L, B, A.s_blank)) {
        L.s_list_item = true;
        s_element = view(s_li);
        count_break();
        return true;
    }
    if (!A.s_blank && L.s_indent <= A.s_indent)
        return false;
    if (is_sent_start(L) || is_sent_ending_punct(B)) {
        s_element = view(s_p);
        count_break();
        return true;
    }
    return false;
}

// Every word that starts in lower case must be listed as an uncapitalized title word. For example,
// "The Art of War" needs "of" listed. After a blank line that suffices; otherwise B must end a
// sentence and must not itself be a heading. Without word lists, no word is checked.
bool plain_text_generator_implementation::is_title_heading(line& L, const line& B, bool previous_blank) {
    if (!s_english)
        return false;
    if (L.s_blank)
        return false;
    // The walk stops at the last non-white character, and never past the
    // line's end whatever that position says.
    const long size = static_cast<long>(L.size());
    const long last = L.s_last_non_white < size ? L.s_last_non_white : size - 1;
    long position = static_cast<long>(L.s_first_non_white);
    const character* chars = L.s_chars.begin();
    while (position <= last) {
        const long word_start = position;
        while (position <= last && !is_white(chars[position])) ++position;
        const text word(chars + word_start, static_cast<unsigned long>(position - word_start));
        // Steps over one white character; a run of them yields empty words, which the check skips.
        ++position;
        if (word.length() == 0 || s_analysis_config == nullptr)
            continue;
        if (unicode_utilities::is_lower_case(word[0].code()) &&
            !s_analysis_config->is_uncapitalized_title_word(word))
            return false;
    }
    if (previous_blank)
        return true;
    if (!is_sent_ending_punct(B))
        return false;
    L.s_heading = true;
    return !B.s_heading;
}

// The line's first word must have a lexicon analysis starting with the list-item tag's opening
// mark. The line before must then end with ":-", ":" or sentence punctuation, or be a list item
// itself, or be blank.
bool plain_text_generator_implementation::is_list_item(line& L, const line& B, bool previous_blank) {
    if (s_list_item_lexicon == nullptr)
        return false;
    const unsigned long size = L.size();
    unsigned long end = L.s_first_non_white;
    const character* chars = L.s_chars.begin();
    while (end < size && !is_white(chars[end])) ++end;
    const unsigned long begin = L.s_first_non_white < size ? L.s_first_non_white : size;
    const text word(L.s_chars.begin() + begin, end - begin);
    // A blank line has no first word to look up.
    if (word.length() == 0)
        return false;

    bool known;
    {
        // The analyses live on the stack unless they outgrow it.
        alignas(16) char block[1024];
        // The scratch allocator starts in the 1024-byte stack block and grows with 1024-byte
        // chunks once that is used up.
        suballocator scratch(block, sizeof block, 1024, 2.0f);
        sequence<text> analyses(scratch);
        sequence<text>::iterator first = s_list_item_lexicon->lookup(word, analyses.end(), scratch);
        known = first != analyses.end() && first->length() > 0 && (*first)[0] == s_list_item_tag[0];
        analyses.clear();
    }
    if (!known)
        return false;

    const long b_size = static_cast<long>(B.size());
    const long at = B.s_last_non_white;
    // Positions outside B give 0, which matches none of the tests: for example, B "Steps:-" gives
    // before ':' and last '-', which is a match.
    const unsigned int last = at >= 0 && at < b_size ? B.s_chars[at].code() : 0;
    const unsigned int before = at > 0 && at < b_size ? B.s_chars[at - 1].code() : 0;
    return (before == ':' && last == '-') || last == ':' || is_sent_ending_punct(B) ||
           B.s_list_item || previous_blank;
}

// Opening brackets (round, angle, square and curly), the left guillemet, and straight or left
// quotation marks.
bool plain_text_generator_implementation::is_open_paren(character c) {
    switch (c.code()) {
    case 0x0028:
    case 0x003C:
    case 0x005B:
    case 0x007B:
    case 0x00AB:
    case 0x0022:
    case 0x2018:
    case 0x201C:
        return true;
    default:
        return false;
    }
}

// A line starts a sentence when its first non-white character is an opening mark, an upper-case
// letter or a digit. In a caseless language any non-blank line does.
bool plain_text_generator_implementation::is_sent_start(const line& L) const {
    if (L.s_first_non_white >= L.size())
        return false;
    const character c = L.s_chars[L.s_first_non_white];
    return is_open_paren(c) || unicode_utilities::is_upper_case(c.code()) ||
           (c.code() >= '0' && c.code() <= '9') || s_caseless;
}

// The last non-white character of B decides, judged by the language's word lists; without them, no
// line ends a sentence.
bool plain_text_generator_implementation::is_sent_ending_punct(const line& B) const {
    unsigned long i = B.size();
    while (i > 0 && is_white(B.s_chars[i - 1])) --i;
    if (i == 0 || s_analysis_config == nullptr)
        return false;
    return s_analysis_config->is_sentence_ending_punct(text(B.s_chars.begin() + (i - 1), 1));
}

// ---------------------------------------------------------------------------
// Factories

generator_interface* make_plain_text_generator(platform_interface& platform,
                                               byte_stream_interface& stream,
                                               plaintext_resources resources) {
    // The caller owns the generator and frees it with delete_plain_text_generator.
    return new plain_text_generator_implementation(platform, stream, std::move(resources));
}

generator_interface* make_plain_text_generator(platform_interface& platform,
                                               unicode_character_stream_with_offset_interface& stream,
                                               plaintext_resources resources) {
    return new plain_text_generator_implementation(platform, stream, std::move(resources));
}

void delete_plain_text_generator(generator_interface* generator) { delete generator; }

}  // namespace velnor
