/*
 * Converts between UTF-8 and the kit's characters for the CJK analyser and keeps the way back from
 * bytes to characters and document offsets. cha_utf8_to_unicode decodes input in pieces, carrying
 * an unfinished sequence from one call to the next. unicode_to_utf8_map encodes text into one byte
 * buffer, drops some white space and line breaks by the script classes around them, and records
 * the source character of each byte. It also cuts sentences through sentence_detector.
 * utf8_text_to_doc_map runs that over a segment's text units and turns character indexes and byte
 * ends into document offsets that include the units' gaps.
 */
#include "kit/cjk/utf8_map.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>

namespace velnor {

namespace {

// White space of the dropping rules and of next_language.
bool is_map_white(std::uint32_t c) {
    // U+2029 is a line break for is_line_break but is not white space here.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x2028;
}

bool is_line_break(std::uint32_t c) {
    return c == 0x0A || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// ASCII punctuation that leaves the previous class as it is.
bool is_neutral_punctuation(std::uint32_t c) {
    // The other ASCII punctuation ($ + < = > ^ ` | ~) falls through to language_of and makes the
    // class ascii.
    return (c >= 0x21 && c <= 0x23) || (c >= 0x25 && c <= 0x2A) || (c >= 0x2C && c <= 0x2F) ||
           (c >= 0x3A && c <= 0x3B) || (c >= 0x3F && c <= 0x40) || (c >= 0x5B && c <= 0x5D) || c == 0x5F ||
           c == 0x7B || c == 0x7D;
}

// Writes code point v as 1 to 4 bytes (from U+110000 up as U+FFFD) and
// returns their count.
inline unsigned long write_utf8(std::uint32_t v, unsigned char* out) {
    // Example: U+3042 gives E3 81 82, that is 0xE0 | 0x3, 0x80 | 0x01 and 0x80 | 0x02.
    if (v >= 0x110000)
        v = 0xFFFD;
    if (v < 0x80) {
        out[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 4;
}

[[noreturn]] void out_of_range(unsigned long n) {
    message m(4096);
    m << "Offset " << n << " is out of range";
    throw assertion_failure(m);
}

}  // namespace

// ---- cha_unicode_to_utf8 ----

unsigned long cha_unicode_to_utf8::convert_character(character c, unsigned char* out) {
    return write_utf8(c.code(), out);
}

// ---- cha_utf8_to_unicode ----

unsigned long cha_utf8_to_unicode::convert_byte_string(const unsigned char* bytes, unsigned long length,
                                                       character* out) {
    unsigned long i = 0;
    unsigned long count = 0;
    // A byte order mark is skipped only on the first call, and only when all three of its bytes
    // are in that call's input.
    if (!s_started) {
        s_started = true;
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            i = 3;
    }
    auto need = [](unsigned char lead) -> unsigned long {
        // Sequence length from the lead byte: 2 for 110xxxxx, 3 for 1110xxxx, 4 for 11110xxx, and
        // 1 for anything else, continuation bytes included.
        return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    };
    while (i < length) {
        const unsigned char b = bytes[i];
        // A whole sequence of two or three bytes (most CJK text) is read at
        // once; anything else goes byte by byte below, to the same result.
        if (s_pending_count == 0 && b >= 0xC0 && b < 0xF0) {
            if (b < 0xE0) {
                // When the continuation byte is not in this input, the lead goes to the slow path
                // below, which keeps it pending for the next call.
                if (i + 1 < length && (bytes[i + 1] & 0xC0) == 0x80) {
                    out[count++] = character(((b & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu));
                    i += 2;
                    continue;
                }
            } else if (i + 2 < length && (bytes[i + 1] & 0xC0) == 0x80 && (bytes[i + 2] & 0xC0) == 0x80) {
                out[count++] =
                    character(((b & 0x0Fu) << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu));
                i += 3;
                continue;
            }
        }
        if (s_pending_count > 0) {
            if ((b & 0xC0) != 0x80) {
                // The sequence broke off: it stands for one U+FFFD and the
                // byte is read afresh.
                out[count++] = character(0xFFFD);
                s_pending_count = 0;
                continue;
            }
            s_pending[s_pending_count++] = b;
            ++i;
            if (s_pending_count == need(s_pending[0])) {
                // The lead is masked by sequence length, then six bits are shifted in per
                // continuation byte. Example: E3 81 82 gives 0x03, then 0xC1, then 0x3042.
                std::uint32_t v = s_pending[0] & (s_pending_count == 2 ? 0x1F : s_pending_count == 3 ? 0x0F : 0x07);
                for (unsigned long k = 1; k < s_pending_count; ++k)
                    v = (v << 6) | (s_pending[k] & 0x3F);
                out[count++] = character(v);
                s_pending_count = 0;
            }
            continue;
        }
        ++i;
        // A continuation byte with no lead before it, and bytes F8 to FF, each give U+FFFD.
        if (b < 0x80)
            out[count++] = character(b);
        else if (need(b) > 1)
            s_pending[s_pending_count++] = b;
        else
            out[count++] = character(0xFFFD);
    }
    // Bytes still pending here give nothing in this call; the next call completes them or replaces
    // them with U+FFFD.
    return count;
}

std::vector<character> cha_decode_utf8(const unsigned char* bytes, unsigned long length) {
    // A fresh decoder writes at most one character per byte, since a sequence that breaks off has
    // consumed at least its lead without output. So length + 1 is room enough, and the vector is
    // then cut to the count. An incomplete sequence at the end of the bytes yields nothing.
    std::vector<character> out(length + 1);
    cha_utf8_to_unicode decoder;
    out.resize(decoder.convert_byte_string(bytes, length, out.data()));
    return out;
}

// ---- sentence_detector ----

bool sentence_detector::end_sentence(const character* characters, unsigned long index) {
    const std::uint32_t c = characters[index].code();
    if (c == 0x3002)
        return true;
    if (!is_line_break(c))
        return false;
    unsigned long j = index;
    // CR LF is one break.
    if (c == 0x0A && j > 0 && characters[j - 1].code() == 0x0D)
        --j;
    // A line break before it with only white space between makes a blank
    // line. Line feeds are white space too, so breaks are tested first.
    while (j > 0) {
        // Example: for "a\n\n" at the second LF, x is the first LF and the result is true; for
        // "a\r\n" at the LF, j steps back over the CR, finds 'a' and returns false.
        const std::uint32_t x = characters[--j].code();
        if (is_line_break(x))
            return true;
        if (!unicode_utilities::is_white_space(x))
            return false;
    }
    // A break with only white space before it, back to the first character, does not end a
    // sentence.
    return false;
}

// ---- unicode_to_utf8_map ----

unicode_to_utf8_map::unicode_to_utf8_map(bool merge_scripts, bool break_hiragana_lines)
    : s_merge_scripts(merge_scripts), s_break_hiragana_lines(break_hiragana_lines) {
    s_char_of_byte.reserve(1024);
}

unicode_to_utf8_map::~unicode_to_utf8_map() {}

// The character index of each byte mapped since the map was last cleared, in byte order.
std::vector<unsigned long> unicode_to_utf8_map::char_of_byte() const {
    std::vector<unsigned long> indexes;
    indexes.reserve(s_char_of_byte.size());
    for (const byte_char& b : s_char_of_byte)
        indexes.push_back(b.index);
    return indexes;
}

// 0x3040, 0x309F, 0x30A0 and 0x30FF lie outside both kana ranges and count as other.
unicode_to_utf8_map::text_language unicode_to_utf8_map::language_of(character ch) {
    const std::uint32_t c = ch.code();
    if (c < 0x80)
        return ascii;
    if (c >= 0x30A1 && c <= 0x30FE)
        return katakana;
    if (c >= 0x3041 && c <= 0x309E)
        return hiragana;
    return other;
}

unicode_to_utf8_map::text_language unicode_to_utf8_map::next_language(unsigned long index,
                                                                      const character* characters,
                                                                      unsigned long count) {
    for (unsigned long i = index; i < count; ++i)
        if (!is_map_white(characters[i].code()))
            return language_of(characters[i]);
    return other;
}

// out must have room for four bytes a character. Map entries count characters from first_index and
// sentence ends count bytes from bytes_before, so several calls can fill one buffer and one map.
unsigned long unicode_to_utf8_map::convert(const text& t, unsigned long first_index, unsigned char* out,
                                           unsigned long bytes_before, std::vector<sentence_info>& sentences) {
    const character* chars = t.characters();
    const unsigned long n = t.length();
    // With merge_scripts every non-ASCII class becomes other, so previous is never hiragana and no
    // line break is dropped for following hiragana.
    auto merged = [this](text_language l) { return s_merge_scripts && l != ascii ? other : l; };
    // Because previous starts as other, leading white space is dropped when the next non-white
    // character is of class other, or when none follows.
    text_language previous = other;
    // Sentences continue from where the previous call's last one ended.
    unsigned long sentence_start = sentences.empty() ? 0 : sentences.back().end;
    unsigned long written = 0;
    // The first character at or after i that is not white space, kept as i
    // moves on, so that long runs of white space cost one scan; looked for
    // only where white space may be dropped.
    unsigned long non_white = 0;
    bool scanned = false;
    auto following = [&](unsigned long i) {
        // non_white at or past i means every character from i up to it is already known to be
        // white, so the earlier scan is reused: a run of five spaces costs one scan, not five.
        if (!scanned || non_white < i) {
            non_white = i;
            while (non_white < n && is_map_white(chars[non_white].code()))
                ++non_white;
            scanned = true;
        }
        return merged(non_white < n ? language_of(chars[non_white]) : other);
    };
    const std::size_t mapped_before = s_char_of_byte.size();
    // Before character i at most 4·i bytes have been written, so writing four slots at `written`
    // stays within the 4·n reserved here.
    s_char_of_byte.resize(mapped_before + 4 * n);
    byte_char* const byte_chars = s_char_of_byte.data() + mapped_before;
    for (unsigned long i = 0; i < n; ++i) {
        const std::uint32_t x = chars[i].code();
        // Kana and the common ideographs (most of the text): never white
        // space, a line break, a sentence end or neutral punctuation; three
        // bytes each.
        if (x >= 0x3040 && x < 0xA000) {
            write_utf8(x, out + written);
            byte_char* slots = byte_chars + written;
            slots[0].index = slots[1].index = slots[2].index = first_index + i;
            written += 3;
            previous = merged(language_of(chars[i]));
            continue;
        }
        // ASCII letters and digits likewise: one byte, class ascii.
        if ((x >= 0x30 && x <= 0x39) || ((x | 0x20) >= 0x61 && (x | 0x20) <= 0x7A)) {
            // (x | 0x20) folds A–Z onto a–z, so one range test covers both cases.
            out[written] = static_cast<unsigned char>(x);
            byte_chars[written].index = first_index + i;
            ++written;
            previous = ascii;
            continue;
        }
        const bool white = is_map_white(x);
        // White space between characters of class other is dropped, as with a space between two
        // ideographs; next to an ASCII character it is kept. A line break after hiragana is
        // dropped unless break_hiragana_lines is set.
        const bool dropped = (white && previous == other && following(i) == other) ||
                             (previous == hiragana && !s_break_hiragana_lines && is_line_break(x));
        if (!dropped) {
            const unsigned long k = write_utf8(x, out + written);
            // Room for four bytes a character: all four slots are written,
            // the unused ones are cut or overwritten.
            byte_char* slots = byte_chars + written;
            slots[0].index = slots[1].index = slots[2].index = slots[3].index = first_index + i;
            written += k;
        }
        // Only U+3002 and line breaks can end a sentence.
        if ((x == 0x3002 || is_line_break(x)) && sentence_detector::end_sentence(chars, i)) {
            // A dropped line break can still end a sentence; the end is the byte count after this
            // character, whether or not it was written.
            sentences.push_back(sentence_info{sentence_start, bytes_before + written});
            sentence_start = bytes_before + written;
        }
        // White space and neutral punctuation leave previous as it was, so a space after "a,"
        // still sees ascii.
        if (!white && !is_neutral_punctuation(x))
            previous = merged(language_of(chars[i]));
    }
    // The unused slots are cut, leaving one entry per written byte.
    s_char_of_byte.resize(mapped_before + written);
    return written;
}

const unsigned char* unicode_to_utf8_map::convert(const text& t, unsigned long* length) {
    // This form maps one text alone, so the map restarts and sentence ends are not kept.
    s_char_of_byte.clear();
    // Four bytes a character plus the closing NUL.
    s_single.resize(4 * t.length() + 1);
    std::vector<sentence_info> ignored;
    const unsigned long n = convert(t, 0, s_single.data(), 0, ignored);
    s_single[n] = 0;
    if (length)
        *length = n;
    return s_single.data();
}

// ---- utf8_text_to_doc_map ----

utf8_text_to_doc_map::utf8_text_to_doc_map(const segment_interface& s, bool merge_scripts,
                                           bool break_hiragana_lines)
    : unicode_to_utf8_map(merge_scripts, break_hiragana_lines), s_segment(&s) {}

const unsigned char* utf8_text_to_doc_map::convert(const segment_interface& s) {
    s_segment = &s;
    s_char_of_byte.clear();
    s_unit_ends.clear();
    s_sentences.clear();
    s_units.clear();
    unsigned long characters = 0;
    for (auto u = s.first_text_unit(); u != s.end_text_unit(); ++u) {
        characters += (*u).characters().length();
        // The running count is the index just past each unit, which the binary searches below rely
        // on.
        s_units.push_back(unit_span{&*u, characters});
    }
    // The buffer only grows: four bytes a character plus the NUL.
    if (s_buffer.size() < 4 * characters + 1)
        s_buffer.resize(4 * characters + 1);
    s_char_of_byte.reserve(4 * characters);
    unsigned long bytes = 0;
    unsigned long before = 0;
    for (auto u = s.first_text_unit(); u != s.end_text_unit(); ++u) {
        const text& t = (*u).characters();
        // bytes_before is the buffer position, so sentence ends are offsets in the whole buffer,
        // and `before` makes the map's character indexes count across units.
        bytes += unicode_to_utf8_map::convert(t, before, s_buffer.data() + bytes, bytes, s_sentences);
        s_unit_ends.push_back(bytes);
        before += t.length();
    }
    // The text after the last sentence end always becomes a final sentence, an empty one when the
    // text ends with a sentence end.
    const unsigned long last_start = s_sentences.empty() ? 0 : s_sentences.back().end;
    s_sentences.push_back(sentence_info{last_start, bytes});
    s_buffer[bytes] = 0;
    s_size = bytes;
    return s_buffer.data();
}

template <class GapAtJ>
unsigned long utf8_text_to_doc_map::doc_offset(const text_unit& u, unsigned long j, GapAtJ gap_at_j) {
    // The offset is the unit's start plus j plus the length of every gap starting before j; a gap
    // starting exactly at j counts only when gap_at_j accepts it.
    unsigned long offset = u.start_char_offset() + j;
    for (auto g = u.first_text_gap(); g != u.end_text_gap(); ++g)
        if ((*g).start_offset() < j || ((*g).start_offset() == j && gap_at_j(*g)))
            offset += (*g).length();
    return offset;
}

unsigned long utf8_text_to_doc_map::unicode_to_doc_offset(unsigned long index) const {
    // The first unit that ends after the character.
    auto u = std::upper_bound(s_units.begin(), s_units.end(), index,
                              [](unsigned long i, const unit_span& span) { return i < span.end_index; });
    // Example: units of 3 and 2 characters have ends 3 and 5. Index 3 finds the second unit, with
    // before 3 and j 0, while index 5 is out of range. Empty units are passed over, since their
    // end is not above the index.
    if (u == s_units.end())
        out_of_range(index);
    const unsigned long before = u->end_index - u->unit->characters().length();
    // Every gap at j is counted, so the offset lies after those gaps.
    return doc_offset(*u->unit, index - before, [](const text_unit::text_gap&) { return true; });
}

unsigned long utf8_text_to_doc_map::end_doc_offset(unsigned long end) const {
    // end is an exclusive byte end, and 0 has no last byte. a is one past the character of that
    // last byte.
    if (end == 0 || end > s_char_of_byte.size())
        out_of_range(end);
    const unsigned long a = s_char_of_byte[end - 1].index + 1;
    // The first unit that ends at or after the position.
    auto u = std::lower_bound(s_units.begin(), s_units.end(), a,
                              [](const unit_span& span, unsigned long i) { return span.end_index < i; });
    // lower_bound keeps a position at a unit's end in that unit: with ends 3 and 5, a = 3 gives
    // the first unit and j = 3.
    if (u == s_units.end())
        out_of_range(a);
    const unsigned long before = u->end_index - u->unit->characters().length();
    // A gap at the end position is counted only when not_tag() holds for it.
    return doc_offset(*u->unit, a - before, [](const text_unit::text_gap& g) { return g.not_tag(); });
}

}  // namespace velnor
