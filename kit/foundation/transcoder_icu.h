#ifndef VELNOR_FOUNDATION_TRANSCODER_ICU_H
#define VELNOR_FOUNDATION_TRANSCODER_ICU_H

// The only door to ICU for the transcoders: character-set conversion and
// normalisation. The header stays free of ICU types so that the rest of the
// kit does not depend on ICU's headers.

#include <cstdint>
#include <string>

namespace velnor {
namespace icu_bridge {

// ICU's status codes that the transcoders tell apart.
constexpr int32_t status_ok = 0;
constexpr int32_t status_buffer_overflow = 15;

inline bool is_failure(int32_t status) { return status > status_ok; }

// Normalisation modes by ICU's numbers.
constexpr int32_t mode_nfd = 2;
constexpr int32_t mode_nfkd = 3;
constexpr int32_t mode_nfc = 4;
constexpr int32_t mode_nfkc = 5;

// One ICU converter, owned.
class converter {
public:
    converter() = default;
    ~converter();
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    // Opens the converter for the name; answers ICU's status. Warnings (such
    // as an ambiguous alias) leave a working converter.
    int32_t open(const char* name);
    void close();
    bool is_open() const { return s_handle != nullptr; }
    void reset_to_unicode();

    int32_t min_char_size() const;
    int32_t max_char_size() const;

    // Bytes to UTF-16, ICU's per-unit source offsets (relative to `source`,
    // -1 for a unit completed from bytes held over from an earlier call).
    // Advances `source` and `target` as ICU does; answers the status.
    int32_t to_unicode(char16_t*& target, char16_t* target_limit, const char*& source,
                       const char* source_limit, int32_t* offsets, bool flush);

    // One character; `source` moves past it. Answers the status.
    int32_t next_char(const char*& source, const char* source_limit, int32_t& code_point);

    // Bytes of an incomplete character that the converter holds.
    int32_t pending_input() const;

    // True for ICU's UTF-8 converter.
    bool is_utf8() const;

    // For an encoding of one byte a character: the one UTF-16 unit that each
    // byte alone becomes (what ICU's substitution writes for bytes the table
    // lacks). False, and `units` unspecified, when a byte gives anything else
    // (no unit, several, a surrogate), or the encoding is not single-byte.
    // Leaves the converter reset.
    bool single_byte_units(char16_t units[256]);

    // UTF-16 to bytes; answers the byte count, `status` ICU's status.
    int32_t from_unicode(char* out, int32_t capacity, const char16_t* in, int32_t length,
                         int32_t& status);

    // For callers that write some of the output themselves (is_utf8 tells
    // the other kind): a converter without shift states whose every code
    // point converts alone, whatever stands around it (no mappings of
    // sequences of code points), so that a text's bytes are its characters'
    // bytes one after the other.
    bool converts_each_code_point_alone() const;

private:
    void* s_handle = nullptr;
};

// Normalises `in` into `out` (replacing its contents); answers ICU's status.
int32_t normalize(int32_t mode, const char16_t* in, int32_t length, std::u16string& out);

// The normaliser of a mode, fetched once; null when ICU has none. The
// functions below take it, so that a loop does not fetch it again.
const void* normalizer(int32_t mode);
int32_t normalize(const void* normalizer, const char16_t* in, int32_t length, std::u16string& out);
// The length of the longest prefix of `in` that certainly is in the form.
int32_t span_normalized(const void* normalizer, const char16_t* in, int32_t length);
bool quick_normalized(const void* normalizer, const char16_t* in, int32_t length);
bool boundary_before(const void* normalizer, int32_t code_point);

// What the mode says of every code point below U+10000, worked out once per
// process: bit 0, the character alone passes the quick check; bit 2, the
// mode has a boundary before it.
enum : unsigned char { quick_yes_flag = 1, boundary_flag = 4 };
const unsigned char* bmp_flags(int32_t mode);

// True when `in` is certainly already in the mode's form.
bool is_normalized_quick(int32_t mode, const char16_t* in, int32_t length);

// True when no character before `code_point` can combine with it or with
// what follows in the mode: a segment of the mode starts there.
bool has_boundary_before(int32_t mode, int32_t code_point);

}  // namespace icu_bridge
}  // namespace velnor

#endif
