// Symbol coding of a finite-state index: words and tag strings to code
// strings, code strings and tag codes back to text.
#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"

#include <cstring>

namespace velnor {

namespace {

// Every buffer overflow raised by the coders below carries this message.
const char overflow_text[] = "string_to_codes: output buffer overflow";

// Quotes the word in the message and throws. Being noreturn, callers that reach an unclosed tag
// need no return after the call.
[[noreturn]] void wrong_syntax(const text& word) {
    message m(4096);
    m << "Wrong tag syntax in \"" << word << "\"";
    throw wrong_tag_syntax(static_cast<char*>(m), word);
}

// Writes symbols into the caller's buffer, where out counts the bytes written. A symbol is its
// code byte plus a run of ESC filler bytes, and code_first decides whether the code byte comes
// before or after its fillers.
struct code_writer {
    unsigned char* buffer;
    unsigned long length;
    unsigned long out;
    bool code_first;
    unsigned char esc;

    // The test is strict, so at least one byte stays free beyond the room asked for. For example,
    // with length 10 and out 6, room 3 passes (9 < 10) but room 4 throws.
    void require(unsigned long room) {
        if (!(out + room < length))
            throw buffer_overflow(overflow_text);
    }
    // One byte with no reserve beyond it; nothing is written at length.
    void put(unsigned char b) {
        if (out >= length)
            throw buffer_overflow(overflow_text);
        buffer[out++] = b;
    }
    // With code_first, code 0x40 and 2 fillers are written as 0x40 ESC ESC; without it they are
    // written as ESC ESC 0x40. With no fillers, only the code byte is written in either order.
    void symbol(unsigned char code, unsigned long fillers) {
        require(fillers + 3);
        if (fillers == 0) {
            buffer[out++] = code;
            return;
        }
        if (code_first)
            buffer[out++] = code;
        for (unsigned long i = 0; i < fillers; ++i)
            buffer[out++] = esc;
        if (!code_first)
            buffer[out++] = code;
    }
};

}  // namespace

// The word's characters are copied into the failure, so word() stays readable after the caller's
// text is gone.
wrong_tag_syntax::wrong_tag_syntax(const char* message, const text& word)
    : failure(message), s_word(word.characters(), word.characters() + word.length()) {}

wrong_tag_syntax::wrong_tag_syntax(const wrong_tag_syntax& other) : failure(other), s_word(other.s_word) {}

wrong_tag_syntax::~wrong_tag_syntax() = default;

// Builds a two-level table indexed by the 256-character block of a character. s_code_page gives an
// offset into s_page_codes, and the first 256 entries of s_page_codes stay zero so that unmapped
// blocks read code 0.
void fsmindex::build_code_pages() {
    const unsigned long blocks = s_header[82];
    s_code_page.assign(blocks, 0);
    s_page_codes.assign(256, 0);
    // A code byte of 0, or fillers when ESC is 0, would put a 0 inside a
    // coded word.
    bool zero_free = true;
    for (unsigned long k = 0; k < blocks; ++k) {
        const index_charset_block& cb = *reinterpret_cast<const index_charset_block*>(s_charsets + 16 * k);
        // A block whose high bound is below its low bound holds no characters and keeps page 0.
        if (cb.high() < cb.low())
            continue;
        const std::uint32_t page = static_cast<std::uint32_t>(s_page_codes.size());
        s_page_codes.resize(page + 256, 0);
        bool any = false;
        for (unsigned low = cb.low(); low <= cb.high(); ++low) {
            const std::uint16_t code = host_word(s_charset_codes[k] + 2 * (low - cb.low()));
            s_page_codes[page + low] = code;
            if (code == 0)
                continue;
            any = true;
            // A code byte of 0 clears the flag, as do fillers when ESC is 0.
            if ((code >> 8) == 0 || (esc_code() == 0 && (code & 0x3FF) != 0))
                zero_free = false;
        }
        // A page whose codes are all zero is given back, and its block keeps offset 0, which is
        // the shared zero page.
        if (any)
            s_code_page[k] = page;
        else
            s_page_codes.resize(page);
    }
    // The closing bytes must be nonzero as well. When they are, string_to_codes skips its scan for
    // 0 bytes on untagged words.
    s_coding_zero_free = zero_free && s_eos != 0 && s_end != 0 && s_tagsep != 0;
}

// Returns the count of bytes written including the final 0. It returns 0 when a character or tag
// has no code, and throws buffer_overflow when the buffer is too small. A run of adjacent tags is
// framed by a tagsep byte on entry and another before the next plain character.
unsigned long fsmindex::string_to_codes(const text& word, unsigned char* buffer, unsigned long length, bool add_eos,
                                        bool add_tagsep) const {
    code_writer w{buffer, length, 0, code_first(), esc_code()};
    bool in_tag = false;
    bool tagged = false;
    const unsigned long n = word.length();
    const character* chars = word.characters();
    // Read once: the code bytes written may alias anything.
    const std::uint32_t open = s_open_tag.code();
    const std::uint32_t* const page_of = s_code_page.data();
    const std::uint32_t blocks = static_cast<std::uint32_t>(s_code_page.size());
    const std::uint16_t* const page_codes = s_page_codes.data();
    for (unsigned long i = 0; i < n; ++i) {
        const std::uint32_t ch = chars[i].code();
        if (ch == open) {
            tagged = true;
            if (!in_tag) {
                w.require(4);
                w.buffer[w.out++] = s_tagsep;
                in_tag = true;
            }
            unsigned long close = i + 1;
            // An open tag with no close tag after it throws wrong_tag_syntax.
            while (close < n && chars[close] != s_close_tag)
                ++close;
            if (close == n)
                wrong_syntax(word);
            const bidirectional_hashtable::entry& e = s_tags.find_symbol(text(chars + i + 1, close - i - 1));
            if (!e.used)
                return 0;
            w.symbol(static_cast<unsigned char>(e.code >> 8), e.code & 0x3FF);
            // The loop's ++i then moves past the close character.
            i = close;
            continue;
        }
        // A plain character after a tag run closes the run with a tagsep byte.
        if (in_tag) {
            w.require(3);
            w.buffer[w.out++] = s_tagsep;
            in_tag = false;
        }
        // The code byte above the 10-bit filler count; 0: no code.
        auto code_of = [&](std::uint32_t c) -> std::uint16_t {
            // A character whose block lies past the table reads code 0. For example, U+00E9 reads
            // entry page_of[0] + 0xE9.
            return (c >> 8) < blocks ? page_codes[page_of[c >> 8] + (c & 255)] : 0;
        };
        // U+1F600 gives 0x1F600 - 0x10000 = 0xF600. Shifting right by 10 gives 0x3D, so the high
        // unit is 0xD83D, and the low ten bits 0x200 give the low unit 0xDE00.
        if (ch > 0xFFFF && ch <= 0x10FFFF) {
            // No index holds a character above U+FFFF (its charset blocks
            // end below U+FF00): such a character is coded as its two UTF-16
            // units, the form lexicons are written with.
            const std::uint16_t high = code_of(0xD800 + ((ch - 0x10000) >> 10));
            const std::uint16_t low = code_of(0xDC00 + ((ch - 0x10000) & 0x3FF));
            if (high == 0 || low == 0)
                return 0;
            w.symbol(static_cast<unsigned char>(high >> 8), high & 0x3FF);
            w.symbol(static_cast<unsigned char>(low >> 8), low & 0x3FF);
            continue;
        }
        const std::uint16_t code = code_of(ch);
        if (code == 0)
            return 0;
        w.symbol(static_cast<unsigned char>(code >> 8), code & 0x3FF);
    }
    // A closing byte whose value is 1 is not written.
    if (add_eos && s_eos != 1)
        w.put(s_eos);
    if (s_end != 1)
        w.put(s_end);
    if (add_tagsep)
        w.put(s_tagsep);
    // The terminating 0 is excluded from the memchr below by the w.out - 1 bound.
    w.put(0);
    // The lookups take the first 0 for the end of the word: a symbol coded
    // with a 0 byte can only come from a damaged index.
    if ((tagged || !s_coding_zero_free) && std::memchr(buffer, 0, w.out - 1) != nullptr)
        mangled("a symbol is coded with a 0 byte");
    return w.out;
}

// The buffer must hold only tags, which VELNOR_CHECK enforces. It starts with one tagsep byte and
// writes no closing tagsep. A tag with no code is written as s_othersymbol instead of failing, and
// both bool parameters are ignored.
unsigned long fsmindex::tag_string_to_codes(const text& tags, unsigned char* buffer, unsigned long length, bool,
                                            bool) const {
    if (!(length > 4))
        throw buffer_overflow(overflow_text);
    code_writer w{buffer, length, 0, code_first(), esc_code()};
    w.buffer[w.out++] = s_tagsep;
    const unsigned long n = tags.length();
    const character* chars = tags.characters();
    const character tag_open = s_open_tag;
    unsigned long i = 0;
    while (i < n) {
        character ch = chars[i];
        VELNOR_CHECK(ch == tag_open, "fsmread");
        unsigned long close = i + 1;
        while (close < n && chars[close] != s_close_tag)
            ++close;
        if (close == n)
            wrong_syntax(tags);
        const bidirectional_hashtable::entry& e = s_tags.find_symbol(text(chars + i + 1, close - i - 1));
        if (e.used)
            w.symbol(static_cast<unsigned char>(e.code >> 8), e.code & 0x3FF);
        else
            w.symbol(s_othersymbol, s_othersymbol_fillers);
        // Moves past the close character to the next tag's open character.
        i = close + 1;
    }
    if (s_end != 1)
        w.put(s_end);
    w.put(0);
    return w.out;
}

void fsmindex::tagcode_to_string(unsigned char code, unsigned long count, extensible_array<character>& out) const {
    append_tag(code, count, out, false);
}

// The key puts the filler count modulo 1024 in the low ten bits and the code's upper six bits
// above them. For example, code 0x44 with 3 fillers gives key 0x4403. from_machine chooses between
// resource_mangled and unknown_code.
void fsmindex::append_tag(unsigned char code, unsigned long count, extensible_array<character>& out,
                          bool from_machine) const {
    std::uint32_t key = static_cast<std::uint32_t>((count % 1024) | (std::uint32_t(code & 0xFC) << 8));
    const bidirectional_hashtable::entry& e = s_tags.find_code(key);
    if (!e.used) {
        message m(4096);
        m << "Unknown index code (" << static_cast<unsigned int>(key) << ")";
        // A code that the machine itself leads to is a fault of the file.
        if (from_machine)
            throw resource_mangled(static_cast<char*>(m), s_identification.ptr());
        throw unknown_code(static_cast<char*>(m));
    }
    out.append(s_open_tag);
    out.append(e.name.characters(), e.name.length());
    out.append(s_close_tag);
}

text fsmindex::convert_tagcode(unsigned char code, unsigned long count, suballocator& arena) const {
    return decode_tag(code, count, arena, false);
}

// Collects the tag in the arena and trims the array to its length before wrapping it as text.
text fsmindex::decode_tag(unsigned char code, unsigned long count, suballocator& arena, bool from_machine) const {
    extensible_array<character> chars(arena, 16);
    append_tag(code, count, chars, from_machine);
    unsigned long n = chars.length();
    return text(chars.rightsize(), n);
}

text fsmindex::codes_to_string(const unsigned char* codes, suballocator& arena) const {
    return decode_codes(codes, arena, false);
}

// Decodes both symbol layouts. With code_first, current holds the code byte whose fillers are
// being read and next is the following symbol's code. Decoding ends at 0, or at s_eos with no
// fillers. A tagsep byte with no fillers toggles tag mode. Outside tags, the table entry is
// fillers * W + ((c - l0()) / 4) % 256, so W 64, 1 filler and c = l0() + 8 give entry 66.
text fsmindex::decode_codes(const unsigned char* codes, suballocator& arena, bool from_machine) const {
    extensible_array<character> out(arena, 16);
    const bool first = code_first();
    const unsigned char esc = esc_code();
    const unsigned long W = s_header[46];
    bool in_tag = false;
    unsigned long i = 0;
    unsigned char current = 0;
    if (first) {
        current = codes[0];
        i = 1;
    }
    // With code_first, a leading 0 is the empty string.
    if (!(first && current == 0)) {
        for (;;) {
            unsigned long fillers = 0;
            // An ESC of 0 is never counted as a filler, since 0 ends the string.
            while (codes[i] == esc && esc != 0) {
                ++fillers;
                ++i;
            }
            unsigned char next = codes[i++];
            unsigned char c;
            if (!first) {
                if (next == 0)
                    break;
                c = next;
            } else {
                c = current;
            }
            if (c == s_eos && fillers == 0)
                break;
            if (c == s_tagsep && fillers == 0) {
                in_tag = !in_tag;
            } else if (in_tag) {
                append_tag(c, fillers, out, from_machine);
            } else {
                unsigned long entry = fillers * W + (std::uint32_t(c - l0()) / 4) % 256;
                if (entry >= s_dict_count)
                    mangled("a code has no entry in the dictionary-code table");
                const std::uint32_t unit = host_word(s_dict_table + 2 * entry);
                // A pair of UTF-16 units is the character above U+FFFF that
                // string_to_codes split.
                const unsigned long n = out.length();
                // For example, 0xD83D followed by 0xDE00 joins into U+1F600.
                if (unit >= 0xDC00 && unit <= 0xDFFF && n > 0 && out[n - 1].code() >= 0xD800 &&
                    out[n - 1].code() <= 0xDBFF)
                    out[n - 1] = character(0x10000 + ((out[n - 1].code() - 0xD800) << 10) + (unit - 0xDC00));
                else
                    out.append(character(unit));
            }
            // The pending code moves on, and a 0 ends the string only after the last symbol has
            // been emitted.
            if (first) {
                current = next;
                if (next == 0)
                    break;
            }
        }
    }
    unsigned long n = out.length();
    return text(out.rightsize(), n);
}

// Keeps the first byte, then copies the symbols, each a code byte followed by its ESC fillers,
// from last to first with each symbol's bytes in order. The length counts the input's bytes
// including its 0. For example, T A B esc E 0 becomes T B esc A E 0.
void fsmindex::reverse_tagcode_string(const unsigned char* codes, unsigned char* out, unsigned long length) const {
    if (length < 2) {
        if (length == 1)
            out[0] = 0;
        return;
    }
    const unsigned char esc = esc_code();
    unsigned long o = 0;
    out[o++] = codes[0];
    unsigned long end = length - 1;
    if (s_end != 1 && end > 1)
        --end;
    while (end > 1) {
        unsigned long s = end - 1;
        while (s > 1 && codes[s] == esc)
            --s;
        for (unsigned long k = s; k < end; ++k)
            out[o++] = codes[k];
        end = s;
    }
    // The closing bytes take the places that the input's own closing bytes
    // held, so the output never exceeds the input's length.
    if (s_end != 1 && o < length - 1)
        out[o++] = s_end;
    out[o] = 0;
}

// Names are matched exactly, and the hyphen and underscore spellings give the same code. An
// unknown name returns nonexistent_start_state.
start_state_code fsmindex::name_to_code(const char* name) {
    static const struct {
        const char* name;
        start_state_code code;
    } table[] = {{"main", 1},           {"analyzer", 12},     {"text-normalizer", 26}, {"text_normalizer", 26},
                 {"stemmer", 27},       {"tokenizer", 28},    {"class-lexicon", 60},   {"class_lexicon", 60},
                 {"class-guesser", 61}, {"class_guesser", 61}, {"grouper", 62},        {"max-grouper", 62},
                 {"max_grouper", 62},   {"subgrouper", 63},   {"generator", 23}};
    for (const auto& e : table)
        if (std::strcmp(e.name, name) == 0)
            return e.code;
    return nonexistent_start_state;
}

}  // namespace velnor
