#ifndef VELNOR_CJK_UTF8_MAP_H
#define VELNOR_CJK_UTF8_MAP_H

// The lattice analyser works on UTF-8 bytes, segments hold characters. These
// classes turn a segment's text units (or one text) into one UTF-8 buffer
// and remember, for every byte, the character that made it, so that byte
// ranges lead back to document offsets. On the way they
// - drop white space between two characters of non-Latin scripts (and,
//   unless asked to keep them, line breaks after hiragana), so that such
//   breaks do not split words;
// - cut the buffer into sentences at U+3002 and at blank lines;
// - record the end of every text unit (a forced word break).

#include "kit/foundation/text.h"
#include "kit/intake/segment.h"

#include <vector>

namespace velnor {

// Characters to UTF-8; code points from U+110000 up become U+FFFD.
class cha_unicode_to_utf8 {
public:
    // Writes 1 to 4 bytes and returns their count.
    static unsigned long convert_character(character c, unsigned char* out);
};

// UTF-8 to characters: a byte-order mark at the very start is skipped; a
// lead byte with its continuation bytes (their low six bits) is one
// character; any other byte is U+FFFD. A sequence cut off at the end of the
// bytes is held back and finished by the next call.
class cha_utf8_to_unicode {
public:
    // `out` has room for `length` characters plus one.
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long length, character* out);

    // What a fresh decoder's convert_byte_string gives for the bytes. Words
    // of ASCII and three-byte characters (most of them) are read here
    // without a decoder; anything else, or a byte-order mark at the start,
    // goes to one.
    static unsigned long convert_whole(const unsigned char* bytes, unsigned long length, character* out) {
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            return cha_utf8_to_unicode().convert_byte_string(bytes, length, out);
        unsigned long i = 0;
        unsigned long count = 0;
        while (i < length) {
            const unsigned char b = bytes[i];
            if (b < 0x80) {
                out[count++] = character(b);
                ++i;
            } else if ((b & 0xF0) == 0xE0 && i + 2 < length && (bytes[i + 1] & 0xC0) == 0x80 &&
                       (bytes[i + 2] & 0xC0) == 0x80) {
                out[count++] =
                    character(((b & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu));
                i += 3;
            } else {
                return cha_utf8_to_unicode().convert_byte_string(bytes, length, out);
            }
        }
        return count;
    }

private:
    unsigned char s_pending[4] = {};
    unsigned long s_pending_count = 0;
    bool s_started = false;
};

// The UTF-8 text of a run of bytes as characters.
std::vector<character> cha_decode_utf8(const unsigned char* bytes, unsigned long length);

class sentence_detector {
public:
    // True when the character at `index` ends a sentence: U+3002, or a line
    // break that ends a blank line (another line break before it with only
    // white space between; a carriage return right before a line feed is
    // part of the same break).
    static bool end_sentence(const character* characters, unsigned long index);
};

class unicode_to_utf8_map {
public:
    // A sentence as a byte range [start, end) of the buffer.
    struct sentence_info {
        unsigned long start;
        unsigned long end;
    };

    // Character classes of the dropping rules.
    enum text_language { ascii = 0, katakana = 1, hiragana = 2, other = 3 };

    // `merge_scripts`: every non-ASCII character counts as "other" (the
    // word-segmentation configuration's "segment-whitespace" is false);
    // `break_hiragana_lines`: keep line breaks after hiragana.
    unicode_to_utf8_map(bool merge_scripts, bool break_hiragana_lines);
    virtual ~unicode_to_utf8_map();

    unicode_to_utf8_map(const unicode_to_utf8_map&) = delete;
    unicode_to_utf8_map& operator=(const unicode_to_utf8_map&) = delete;

    // Converts one text unit into `out` (room for 4 bytes a character);
    // `first_index` is the segment-wide index of its first character and
    // `bytes_before` the bytes written before it. Appends to char_of_byte
    // and records the sentences that end inside it. Returns the bytes
    // written.
    unsigned long convert(const text& t, unsigned long first_index, unsigned char* out,
                          unsigned long bytes_before, std::vector<sentence_info>& sentences);
    // One text from character 0, NUL-terminated, in the map's own buffer
    // (valid until the next call); its byte count goes to *length.
    const unsigned char* convert(const text& t, unsigned long* length = nullptr);

    // The class of the first character at or after `index` that is not
    // white space; `other` when there is none.
    static text_language next_language(unsigned long index, const character* characters,
                                       unsigned long count);
    static text_language language_of(character c);

    // For every byte converted: the segment-wide index of its character.
    std::vector<unsigned long> char_of_byte() const;
    // The same for one byte (below the count of bytes converted).
    unsigned long char_of_byte(unsigned long byte) const { return s_char_of_byte[byte].index; }

protected:
    // A byte's character. Made unset: a conversion makes room for four
    // bytes a character and writes the slots of the bytes it writes, so
    // setting them all first would be work thrown away.
    struct byte_char {
        unsigned long index;
        byte_char() {}
    };

    bool s_merge_scripts;
    bool s_break_hiragana_lines;
    std::vector<byte_char> s_char_of_byte;
    std::vector<unsigned char> s_single;
};

class utf8_text_to_doc_map : public unicode_to_utf8_map {
public:
    utf8_text_to_doc_map(const segment_interface& s, bool merge_scripts, bool break_hiragana_lines);

    // The NUL-terminated UTF-8 buffer of all the segment's text units
    // (valid until the next call); afterwards unit_ends, sentences and
    // char_of_byte describe it. The last sentence runs from the end of the
    // one before to the end of the buffer and is empty when the text ended
    // on a sentence end.
    const unsigned char* convert(const segment_interface& s);
    using unicode_to_utf8_map::convert;

    unsigned long size() const { return s_size; }
    const std::vector<unsigned long>& unit_ends() const { return s_unit_ends; }
    const std::vector<sentence_info>& sentences() const { return s_sentences; }

    // The document offset where character `index` (segment-wide) starts;
    // gaps at or before it count. assertion_failure "Offset <index> is out
    // of range" beyond the text units (of the last conversion).
    unsigned long unicode_to_doc_offset(unsigned long index) const;
    // The document offset where a byte range ending at byte `end` ends; a
    // gap right at that place counts only when it is not a tag.
    // assertion_failure "Offset <n> is out of range" beyond the text units.
    unsigned long end_doc_offset(unsigned long end) const;

private:
    // A text unit of the last conversion and the segment-wide index one
    // past its last character, so that offsets are found by a binary search.
    struct unit_span {
        const text_unit* unit;
        unsigned long end_index;
    };
    // The document offset of position j of the unit; a gap at j counts
    // when `gap_at_j` says so.
    template <class GapAtJ>
    static unsigned long doc_offset(const text_unit& u, unsigned long j, GapAtJ gap_at_j);

    const segment_interface* s_segment;
    std::vector<unit_span> s_units;
    std::vector<unsigned long> s_unit_ends;
    std::vector<sentence_info> s_sentences;
    std::vector<unsigned char> s_buffer;
    unsigned long s_size = 0;
};

}  // namespace velnor

#endif
