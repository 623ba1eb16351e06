#ifndef VELNOR_FOUNDATION_TRANSCODER_H
#define VELNOR_FOUNDATION_TRANSCODER_H

// The ICU-backed transcoders behind the converter fronts: bytes in a named
// encoding to normalised characters with byte offsets, and back.

#include "kit/foundation/converter.h"
#include "kit/foundation/generated/decomposition_tables.h"
#include "kit/foundation/transcoder_icu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnor {

class legacy_to_unicode : public x_to_unicode_converter_interface {
public:
    explicit legacy_to_unicode(const char* name);
    legacy_to_unicode(const legacy_to_unicode&) = delete;
    legacy_to_unicode& operator=(const legacy_to_unicode&) = delete;

    unsigned long unicode_string_size(unsigned long byte_count) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, bool flag) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, unsigned int* offsets, bool flag) override;
    void reset() override;
    void set_normalization_mode(const char* mode) override;
    void set_language(const char* language) override;
    ~legacy_to_unicode() override;

    // Single-byte encodings, or callers that want no offsets, and
    // multi-byte encodings with offsets: both convert each call's input with
    // one ICU call per pass, offsets included.
    virtual unsigned long convert_byte_string_buffer(const unsigned char* bytes,
                                                     unsigned long byte_count, character* out,
                                                     unsigned int* offsets, bool flag);
    virtual unsigned long convert_byte_string_chars(const unsigned char* bytes,
                                                    unsigned long byte_count, character* out,
                                                    unsigned int* offsets, bool flag);

    // The offset form of convert_byte_string into room that grows on demand.
    unsigned long convert_block(const unsigned char* bytes, unsigned long byte_count, character* out,
                                offset_growth& offsets);

    // At the end of the input: the bytes of a character cut by it come out
    // as one U+FFFD at the offset of their first byte. Answers 0 or 1.
    unsigned long flush(character* out, unsigned int* offsets);

    // Canonical decomposition of one unit of U+000C to U+04F9, written to
    // `out` in place of its contents; answers the number of units.
    static unsigned long euro_decomposition(uint16_t unit, std::u16string& out);

    // What the transcoder currently does, for callers that report it.
    const char* encoding_name() const { return s_name.ptr(); }
    int32_t normalization_mode() const { return s_mode; }
    bool uses_icu_normalization() const { return s_icu_normalization; }
    unsigned long consumed() const { return s_consumed; }
    unsigned long pending() const { return s_pending.size(); }

private:
    // Where a call's offsets go: `at` (null: none wanted) with room for
    // `room`; with a growth, more room on demand.
    struct offset_room {
        unsigned int* at;
        unsigned long room;
        offset_growth* growth;
        // Room for `count` offsets; false when there is none to be had.
        bool hold(unsigned long count) {
            if (count <= room) return true;
            if (!growth) return false;
            at = growth->reserve(count, room);
            return count <= room;
        }
    };

    void open_or_refuse(const char* name);
    void open_language_choice();
    unsigned long convert(const unsigned char* bytes, unsigned long byte_count, character* out, offset_room& offsets);
    bool force_compatibility() const;
    void honour_byte_order_mark(const unsigned char*& bytes, unsigned long& n);
    const unsigned char* join_pending(const unsigned char* bytes, unsigned long& n);
    // Both conversion paths: pending bytes joined, units made, then
    // normalised.
    unsigned long convert_joined(const unsigned char* bytes, unsigned long byte_count, character* out,
                                 offset_room& offsets);
    void to_units(const unsigned char* input, unsigned long n, unsigned long base);
    size_t decode_utf8(const unsigned char* input, unsigned long n, unsigned long base);
    // UTF-8 on the decomposition-table road, no bytes pending: characters
    // straight from the bytes, as decode_utf8 and normalize_fast make them,
    // as far as that reading goes; the rest of the block the general way.
    unsigned long convert_utf8_by_table(const unsigned char* input, unsigned long n, character* out,
                                        offset_room& offsets, unsigned long room, unsigned long base);
    // Single-byte encodings: each byte straight to its characters, where
    // what a character becomes does not depend on its neighbours (the
    // decomposition table, or a decomposition mode of ICU). Null otherwise.
    struct byte_forms;
    const byte_forms* forms_of_bytes();
    // Units of the Japanese tables that stand for a JIS character's
    // Windows look-alike become the JIS character (input: the joined bytes
    // whose first lies at document offset base).
    void correct_jis_units(char16_t* units, const unsigned int* offsets, size_t count, const unsigned char* input,
                           unsigned long n, unsigned long base) const;
    [[noreturn]] void conversion_error();

    // Units of s_units (with s_unit_offsets) normalised into out.
    unsigned long normalize_units(character* out, offset_room& offsets, unsigned long room);
    unsigned long normalize_fast(character* out, offset_room& offsets, unsigned long room);
    unsigned long normalize_icu(character* out, offset_room& offsets, unsigned long room);

    char_ptr s_name;
    char_ptr s_given_name;  // the name before a byte-order mark refined it
    bool s_cjk = false;                // always compatibility-composed
    const void* s_jis = nullptr;       // the JIS corrections of the name, if any
    unsigned long s_min_char_size = 1;
    int32_t s_status = 0;
    icu_bridge::converter s_converter;
    unsigned long s_consumed = 0;
    int32_t s_mode = icu_bridge::mode_nfd;
    bool s_whole_buffer = false;
    std::vector<unsigned char> s_pending;  // start of a character cut by the last call
    std::vector<unsigned char> s_joined;   // pending bytes followed by a call's input
    bool s_icu_normalization = true;
    // The units of the last call and the document offset of each; the
    // arrays only grow, s_unit_count says how much is in use.
    std::vector<char16_t> s_units;
    std::vector<int32_t> s_icu_offsets;
    std::vector<unsigned int> s_unit_offsets;
    size_t s_unit_count = 0;
    int32_t s_chunk_length = -1;
    std::u16string s_scratch;
    // The unit of every byte of a single-byte encoding (null for the others),
    // and what every byte becomes in the road and mode last used.
    std::unique_ptr<char16_t[]> s_byte_units;
    bool s_utf8 = false;
    std::unique_ptr<byte_forms> s_byte_forms;
    // What single characters became in the mode (key: the code point and the
    // mode; all ones when empty), by code point modulo the table's size.
    struct single_normalization {
        static const unsigned widest = 6;
        uint32_t key = 0xFFFFFFFFu;
        uint8_t length = 0;
        char16_t units[widest];
    };
    static const unsigned single_normalizations = 256;
    std::vector<single_normalization> s_single = std::vector<single_normalization>(single_normalizations);
};

class unicode_to_legacy : public unicode_to_x_converter_interface {
public:
    explicit unicode_to_legacy(const char* name);
    unicode_to_legacy(const unicode_to_legacy&) = delete;
    unicode_to_legacy& operator=(const unicode_to_legacy&) = delete;

    // Room for six bytes a character and a byte-order mark; where
    // normalisation lengthens the text, at least ICU's room for its normal
    // form.
    unsigned long byte_string_size(const text& t) override;
    unsigned long convert_unicode_string(const text& t, unsigned char* out, bool first,
                                         bool second) override;
    void set_normalization_mode(const char* mode) override;
    ~unicode_to_legacy() override;

    int32_t normalization_mode() const { return s_mode; }

    // For each code point below U+0080, whether a text made only of such
    // marked code points converts to their own values, one byte each: the
    // converter writes the code point alone as that very byte, and the mode
    // has it in its form alone with a boundary before it. Null when no code
    // point is marked or the converter is not open. The table stays where it
    // is until the transcoder goes; a change of mode changes its marks.
    const bool* ascii_as_is();

    // As byte_string_size and convert_unicode_string into a buffer of that
    // size, looking at the text once where it can: `out` grows to the room
    // the text needs (never shrinks); answers the byte count.
    unsigned long convert_into(const text& t, std::vector<unsigned char>& out);

private:
    [[noreturn]] void fail(const char* what, int32_t status);
    // Both conversions: `room_for(n)` answers where to write n bytes.
    template <class Room>
    unsigned long convert(const text& t, Room room_for);
    // Text whose characters are all in the mode's form, each alone with a
    // boundary before it, written without ICU where the converter's bytes
    // are known: answers false when ICU must convert, else true with the
    // byte count in `written`.
    bool convert_directly(const text& t, unsigned char* out, unsigned long& written);
    // What the converter writes, found at its first conversion.
    void learn_output();
    // Learned output and the mode's answers, before a text is looked at.
    void prepare();
    // True when every character of the text is in the mode's form alone,
    // with a boundary before it: the text is in the form as it stands.
    bool in_form(const text& t) const;
    // The text's units (values past U+10FFFF as U+FFFD) into s_units.
    void units_of(const text& t);
    // The text's units, normalised into s_normalized; answers ICU's status.
    int32_t normalize_text(const text& t);
    // The room for a text whose normal form is in s_normalized.
    unsigned long room_for_normalized(const text& t) const;

    char_ptr s_name;
    int32_t s_status = 0;
    icu_bridge::converter s_converter;
    int32_t s_mode = icu_bridge::mode_nfc;
    bool s_learned = false;
    bool s_utf_8 = false;
    unsigned long s_max_char_size = 4;  // bytes a UTF-16 unit may become
    // The mode's answers per character, fetched at the first conversion in
    // the mode.
    const unsigned char* s_flags = nullptr;
    // The byte that each code point below U+0100 becomes alone, -1 where it
    // becomes anything else; empty unless the converter converts each code
    // point alone.
    std::vector<int16_t> s_byte_of;
    // ascii_as_is's marks for s_flags (the mode), and whether any is set.
    bool s_as_is[0x80] = {};
    bool s_any_as_is = false;
    // The text's units and their normal form, reused from call to call.
    std::u16string s_units;
    std::u16string s_normalized;
};

}  // namespace velnor

#endif
