#ifndef VELNOR_INTAKE_PLAINTEXT_GENERATOR_H
#define VELNOR_INTAKE_PLAINTEXT_GENERATOR_H

// The plain-text generator: reads a document's characters line by line,
// groups the lines into paragraphs named "p", "h1" or "li", and fills one
// segment per call with whole paragraphs until a paragraph count or a
// character budget is reached. The line that would open the next segment
// waits as the pending line.
//
// The generator takes what it needs of the platform's shared resources
// through `plaintext_resources`: the segment size and paragraph count of the
// plain-text configuration, a lookup over the list-item lexicon, and the two
// word lists of each language's analysis configuration.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/intake/generator.h"
#include "kit/platform/language_encoding_map.h"
#include "kit/platform/platform_interface.h"

#include <memory>

namespace velnor {

class platform_implementation;

// Word lookup in the list-item lexicon. Results are texts in the caller's
// arena inserted before `position`, sorted (shorter first) and without
// duplicates; the result is the first inserted text, or `position` when the
// word is unknown. The destructor gives a pooled lexicon back.
class list_item_lookup_interface {
public:
    virtual sequence<text>::iterator lookup(const text& word, sequence<text>::iterator position,
                                            suballocator& arena) = 0;
    virtual ~list_item_lookup_interface() {}
};

// The two word lists of a language's analysis configuration that the
// paragraph-break rules read; membership is by whole text, exact characters.
class paragraph_word_lists {
public:
    virtual bool is_sentence_ending_punct(const text& t) const = 0;
    virtual bool is_uncapitalized_title_word(const text& t) const = 0;
    virtual ~paragraph_word_lists() {}
};

// Supplies the word lists of a language, or null when it has none. What it
// returns must stay valid while the generator lives.
class paragraph_word_list_source {
public:
    virtual const paragraph_word_lists* word_lists(const char* language) = 0;
    virtual ~paragraph_word_list_source() {}
};

// Everything the generator takes from the platform's resources.
struct plaintext_resources {
    // Canonical language and encoding names; null means the platform's
    // built-in names. Must outlive the generator.
    const language_encoding_map* language_map = nullptr;
    // "maximum-segment-size" and "paragraphs-in-segment" of the plain-text
    // configuration. A paragraph count of 0 sets no paragraph limit.
    unsigned long max_segment_size = 131072;
    unsigned int paragraphs_in_segment = 3;
    // Owned by the generator; null means that no word starts a list item.
    std::unique_ptr<list_item_lookup_interface> list_item_lookup;
    // Owned by the generator; null skips the analysis configuration, so that
    // every word passes as a title word and no punctuation ends a sentence.
    std::unique_ptr<paragraph_word_list_source> word_list_source;
};

class plain_text_generator_implementation : public generator_interface {
public:
    // One line of input with its terminator.
    struct line {
        line() : s_first_non_white(0), s_last_non_white(-1), s_blank(false), s_list_item(false),
                 s_heading(false), s_indent(0) {
            s_chars.reserve(128);
        }
        // Numbers and flags back to 0, characters erased.
        void clear() {
            s_first_non_white = 0;
            s_last_non_white = -1;
            s_blank = false;
            s_list_item = false;
            s_heading = false;
            s_indent = 0;
            s_chars.clear();
        }
        unsigned long size() const { return s_chars.size(); }

        unsigned long s_first_non_white;  // meaningful only when not blank
        long s_last_non_white;            // -1 when every character is white space
        bool s_blank;
        bool s_list_item;
        bool s_heading;
        unsigned long s_indent;
        resizable_array<character> s_chars;
    };

    // One paragraph being assembled in the generator's paragraph buffer
    // (emptied here); its characters reach the segment's arena in one copy
    // when it is filled in, so that a growing paragraph leaves no discarded
    // copies in the arena.
    struct para_info {
        para_info(resizable_array<character>& chars, const text& element, unsigned long start, unsigned long end)
            : s_element(element), s_start(start), s_end(end), s_chars(chars) {
            s_chars.clear();
        }
        void append(const character* first, unsigned long n) { s_chars.append(first, n); }
        void append(const line& l, unsigned long n) { append(l.s_chars.begin(), n); }
        void append(const line& l) { append(l, l.size()); }

        text s_element;
        unsigned long s_start;
        unsigned long s_end;
        resizable_array<character>& s_chars;
    };

    static const unsigned long block_size = 4096;

    plain_text_generator_implementation(platform_interface& platform, byte_stream_interface& stream,
                                        plaintext_resources resources);
    plain_text_generator_implementation(platform_interface& platform,
                                        unicode_character_stream_with_offset_interface& stream,
                                        plaintext_resources resources);
    ~plain_text_generator_implementation() override;

    plain_text_generator_implementation(const plain_text_generator_implementation&) = delete;
    plain_text_generator_implementation& operator=(const plain_text_generator_implementation&) = delete;

    bool more() override;
    void generate_segment(fillable_segment_with_offset_interface& segment) override;
    void reset() override;
    // After its input ended, goes on with more of the same document from
    // the given character offset (the characters in between were read by
    // another generator).
    void resume_at(unsigned long character_offset);
    void set_language(const char* language) override;
    void set_encoding(const char* encoding) override;
    platform_interface& get_platform() const override { return s_platform; }

    const char* language() const { return s_language; }
    const char* encoding() const { return s_encoding; }
    unsigned long max_segment_size() const { return s_max_segment_size; }
    unsigned int paragraphs_in_segment() const { return s_paragraphs_in_segment; }
    unsigned int paragraph_count() const { return s_paragraph_count; }
    bool segment_done() const { return s_segment_done; }
    text element() const { return s_element; }
    const line& pending_line() const { return s_pending_line; }
    bstream_unicode_buffer& input_buffer() { return *s_buffer; }

    // The width that a leading character adds to a line's indent, or -1 when
    // it is not one of the measured white-space characters.
    static long indent_width(unsigned int c);
    // Sets the indent, the blank flag, the first and the last non-white
    // positions from the characters.
    static void measure_line(line& l);
    // The position of the first '\r' or '\n' among n characters, or n.
    static unsigned long line_end(const character* chars, unsigned long n);

    // Where a line that ran over the character budget is cut: just after the
    // last white space among its last 128 characters, the rest becoming the
    // pending line; or, when there is none, after the whole line.
    unsigned long cut_line(const line& l);

    // The paragraph-break rules. L is the line just read, A the line before
    // it, B the last line before L that is not blank (A itself when A is not
    // blank). They read the language and the word lists of the current
    // document and set the element name and the line marks.
    bool is_paragraph_break(line& L, const line& A, const line& B);
    bool is_title_heading(line& L, const line& B, bool previous_blank);
    bool is_list_item(line& L, const line& B, bool previous_blank);
    bool is_sent_start(const line& L) const;
    bool is_sent_ending_punct(const line& B) const;
    static bool is_open_paren(character c);

    // The word lists the rules use until the next segment picks its own;
    // null when the document has none.
    void use_word_lists(const paragraph_word_lists* lists) { s_analysis_config = lists; }

private:
    // Everything but the input buffer, which each public form makes its own way.
    plain_text_generator_implementation(platform_interface& platform, plaintext_resources resources);
    void construct_common();
    bool over_budget() const { return s_chars_read - s_segment_start >= s_max_segment_size; }
    character take_character() {
        const character c = s_buffer->peek_character();
        ++s_buffer->position;
        ++s_chars_read;
        return c;
    }
    void read_line(line& l);
    line* free_line(const line* a, const line* b, const line* c);
    void note_language();
    void close_paragraph(para_info& p, const line& l);
    void fill_segment(fillable_segment_with_offset_interface& segment, para_info& p);
    void build_segment(fillable_segment_with_offset_interface& segment);
    void count_break();
    [[noreturn]] void refuse_inconsistent_encodings() const;

    platform_interface& s_platform;
    platform_implementation* s_platform_implementation;
    suballocator s_suballocator;
    bstream_unicode_buffer* s_buffer;
    std::unique_ptr<list_item_lookup_interface> s_list_item_lexicon;
    std::unique_ptr<paragraph_word_list_source> s_word_list_source;
    bool s_skip_analysis_config;
    const language_encoding_map* s_language_encoding_config;
    char_ptr s_language;
    bool s_english = false;
    bool s_caseless = false;
    // The mapped language name, kept for the input buffer.
    char_ptr s_buffer_language;
    const char* s_encoding;
    const paragraph_word_lists* s_analysis_config;
    unsigned long s_chars_read;
    unsigned long s_position;
    unsigned long s_max_segment_size;
    unsigned long s_segment_start;
    bool s_segment_done;
    bool s_end_of_input;
    unsigned int s_paragraph_count;
    unsigned int s_paragraphs_in_segment;
    int s_markup_count;
    text s_element;
    line s_pending_line;
    // The lines a segment is read into, the blank lines before its first
    // paragraph, and the line ending that stands before a document's first
    // line.
    line s_lines[4];
    resizable_array<character> s_lead;
    // The characters of the paragraph being assembled.
    resizable_array<character> s_paragraph;
    line s_newline;
    extensible_array<character> s_li;
    extensible_array<character> s_h1;
    extensible_array<character> s_p;
    extensible_array<character> s_list_item_tag;
};

// A generator that reads bytes from `stream`.
generator_interface* make_plain_text_generator(platform_interface& platform,
                                               byte_stream_interface& stream,
                                               plaintext_resources resources);
// A generator that reads characters and their byte offsets from `stream`.
generator_interface* make_plain_text_generator(platform_interface& platform,
                                               unicode_character_stream_with_offset_interface& stream,
                                               plaintext_resources resources);
// Destroys a generator; null is ignored.
void delete_plain_text_generator(generator_interface* generator);

// The client handle: owns one generator made by a factory.
class plain_text_generator : public generator_interface {
public:
    plain_text_generator(platform_interface& platform, byte_stream_interface& stream,
                         plaintext_resources resources)
        : s_generator(make_plain_text_generator(platform, stream, std::move(resources))) {}
    plain_text_generator(platform_interface& platform,
                         unicode_character_stream_with_offset_interface& stream,
                         plaintext_resources resources)
        : s_generator(make_plain_text_generator(platform, stream, std::move(resources))) {}
    ~plain_text_generator() override { delete_plain_text_generator(s_generator); }

    plain_text_generator(const plain_text_generator&) = delete;
    plain_text_generator& operator=(const plain_text_generator&) = delete;

    bool more() override { return s_generator->more(); }
    void generate_segment(fillable_segment_with_offset_interface& segment) override {
        s_generator->generate_segment(segment);
    }
    void reset() override { s_generator->reset(); }
    void set_language(const char* language) override { s_generator->set_language(language); }
    void set_encoding(const char* encoding) override { s_generator->set_encoding(encoding); }
    platform_interface& get_platform() const override { return s_generator->get_platform(); }

private:
    generator_interface* s_generator;
};

}  // namespace velnor

#endif
