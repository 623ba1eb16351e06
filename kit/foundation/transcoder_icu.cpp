/*
 * Wraps ICU's C API for the rest of the kit: `converter` owns one UConverter handle, opened by
 * name and closed on reopen or destruction, and free functions normalise text by mode. Each mode's
 * normaliser is fetched once into function-local statics and handed out as an opaque pointer, so
 * loops can pass it to the span, quick-check and boundary helpers without fetching it again.
 * Per-mode tables of flags for every BMP code point are built on first request and kept for the
 * life of the process. Wrappers that take an ICU status start it at zero and report failure as
 * ICU's code, or as a false or zero answer.
 */
#include "kit/foundation/transcoder_icu.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/unorm2.h>
#include <unicode/utypes.h>
#include <unicode/uset.h>

namespace velnor {
namespace icu_bridge {

namespace {

UConverter* handle_of(void* h) { return static_cast<UConverter*>(h); }

// An unknown mode falls back to NFD; a failed fetch gives null, which the helpers below treat as
// having no normaliser.
const UNormalizer2* fetch_normalizer(int32_t mode) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = nullptr;
    switch (mode) {
    case mode_nfkd: n = unorm2_getNFKDInstance(&status); break;
    case mode_nfc: n = unorm2_getNFCInstance(&status); break;
    case mode_nfkc: n = unorm2_getNFKCInstance(&status); break;
    default: n = unorm2_getNFDInstance(&status); break;
    }
    return U_FAILURE(status) ? nullptr : n;
}

// ICU's instances live as long as the process: each is fetched once.
const UNormalizer2* normalizer_for(int32_t mode) {
    // The statics are initialised once, and thread-safely under C++11; the first call fetches all
    // four modes, whichever mode it asks for.
    static const UNormalizer2* const nfd = fetch_normalizer(mode_nfd);
    static const UNormalizer2* const nfkd = fetch_normalizer(mode_nfkd);
    static const UNormalizer2* const nfc = fetch_normalizer(mode_nfc);
    static const UNormalizer2* const nfkc = fetch_normalizer(mode_nfkc);
    switch (mode) {
    case mode_nfkd: return nfkd;
    case mode_nfc: return nfc;
    case mode_nfkc: return nfkc;
    default: return nfd;
    }
}

const UNormalizer2* as_normalizer(const void* n) { return static_cast<const UNormalizer2*>(n); }

}  // namespace

converter::~converter() { close(); }

int32_t converter::open(const char* name) {
    // Closing first means that a failed open leaves the converter closed, with is_open false,
    // rather than still holding the previous encoding.
    close();
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        // A handle that comes back together with a failure is released, so none is left open.
        if (c) ucnv_close(c);
        return status;
    }
    // Warnings have negative codes, so they do not count as failures: the handle is kept and the
    // warning is returned.
    s_handle = c;
    return status;
}

void converter::close() {
    if (s_handle) ucnv_close(handle_of(s_handle));
    s_handle = nullptr;
}

void converter::reset_to_unicode() {
    if (s_handle) ucnv_resetToUnicode(handle_of(s_handle));
}

int32_t converter::min_char_size() const { return ucnv_getMinCharSize(handle_of(s_handle)); }

int32_t converter::max_char_size() const { return ucnv_getMaxCharSize(handle_of(s_handle)); }

int32_t converter::to_unicode(char16_t*& target, char16_t* target_limit, const char*& source,
                              const char* source_limit, int32_t* offsets, bool flush) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU advances `t`; copying it back tells the caller how far the output got.
    UChar* t = target;
    ucnv_toUnicode(handle_of(s_handle), &t, target_limit, &source, source_limit, offsets,
                   flush ? 1 : 0, &status);
    target = t;
    return status;
}

int32_t converter::next_char(const char*& source, const char* source_limit, int32_t& code_point) {
    UErrorCode status = U_ZERO_ERROR;
    code_point = ucnv_getNextUChar(handle_of(s_handle), &source, source_limit, &status);
    return status;
}

int32_t converter::pending_input() const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = ucnv_toUCountPending(handle_of(s_handle), &status);
    // An error or a negative count both read as nothing pending.
    return U_FAILURE(status) || n < 0 ? 0 : n;
}

bool converter::is_utf8() const { return s_handle && ucnv_getType(handle_of(s_handle)) == UCNV_UTF8; }

bool converter::single_byte_units(char16_t units[256]) {
    UConverter* c = handle_of(s_handle);
    // Only encodings whose minimum and maximum character sizes are both 1 qualify.
    if (!c || ucnv_getMinCharSize(c) != 1 || ucnv_getMaxCharSize(c) != 1) return false;
    bool usable = true;
    for (unsigned b = 0; b < 256 && usable; ++b) {
        const char byte = static_cast<char>(b);
        const char* source = &byte;
        UChar out[4];
        UChar* target = out;
        UErrorCode status = U_ZERO_ERROR;
        // Resetting before each byte, and flushing, means each byte is decoded alone, with no
        // state left over from the byte before.
        ucnv_resetToUnicode(c);
        ucnv_toUnicode(c, &target, out + 4, &source, &byte + 1, nullptr, 1, &status);
        // For example, a byte that decodes into two units leaves `target` at out + 2 and makes the
        // table unusable; the loop stops at the first such byte.
        usable = U_SUCCESS(status) && target == out + 1 && source == &byte + 1 && !U16_IS_SURROGATE(out[0]);
        units[b] = out[0];
    }
    // The final reset leaves no state from the probing for the next real conversion.
    ucnv_resetToUnicode(c);
    return usable;
}

int32_t converter::from_unicode(char* out, int32_t capacity, const char16_t* in, int32_t length,
                                int32_t& status) {
    UErrorCode s = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(handle_of(s_handle), out, capacity, in, length, &s);
    status = s;
    return n;
}

bool converter::converts_each_code_point_alone() const {
    if (!s_handle) return false;
    UConverter* c = handle_of(s_handle);
    // Only table-driven and simple types are accepted; any other type answers false.
    switch (ucnv_getType(c)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII: break;
    default: return false;  // shift states, byte-order marks, algorithms
    }
    // A mapping of a sequence of code points shows as a string in the set.
    USet* set = uset_openEmpty();
    if (!set) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_getUnicodeSet(c, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &status);
    // ICU counts each string in the set as one more item beyond its ranges, so equal counts mean
    // the set holds no strings, and therefore no mapping of a sequence of code points.
    const bool alone = U_SUCCESS(status) && uset_getItemCount(set) == uset_getRangeCount(set);
    uset_close(set);
    return alone;
}

int32_t normalize(int32_t mode, const char16_t* in, int32_t length, std::u16string& out) {
    return normalize(normalizer_for(mode), in, length, out);
}

const void* normalizer(int32_t mode) { return normalizer_for(mode); }

int32_t span_normalized(const void* normalizer, const char16_t* in, int32_t length) {
    // Without a normaliser, no prefix counts as normalised.
    if (!normalizer) return 0;
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = unorm2_spanQuickCheckYes(as_normalizer(normalizer), in, length, &status);
    return U_FAILURE(status) ? 0 : n;
}

bool quick_normalized(const void* normalizer, const char16_t* in, int32_t length) {
    if (!normalizer) return false;
    UErrorCode status = U_ZERO_ERROR;
    UNormalizationCheckResult r = unorm2_quickCheck(as_normalizer(normalizer), in, length, &status);
    return U_SUCCESS(status) && r == UNORM_YES;
}

bool boundary_before(const void* normalizer, int32_t code_point) {
    // Without a normaliser, every code point counts as a boundary.
    return !normalizer || unorm2_hasBoundaryBefore(as_normalizer(normalizer), code_point);
}

namespace {

// One byte per BMP code point, 64 KiB per mode; surrogate code units are checked as lone units.
struct flag_table {
    unsigned char flags[0x10000];
    explicit flag_table(int32_t mode) {
        const UNormalizer2* n = normalizer_for(mode);
        for (uint32_t c = 0; c < 0x10000; ++c) {
            unsigned char f = 0;
            if (n) {
                const UChar u = static_cast<UChar>(c);
                UErrorCode status = U_ZERO_ERROR;
                if (unorm2_quickCheck(n, &u, 1, &status) == UNORM_YES && U_SUCCESS(status)) f |= quick_yes_flag;
                if (unorm2_hasBoundaryBefore(n, static_cast<UChar32>(c))) f |= boundary_flag;
            } else {
                // Without a normaliser no character ever gets quick_yes_flag, so callers that look
                // for it fall back to ICU.
                f = boundary_flag;
            }
            flags[c] = f;
        }
    }
};

}  // namespace

// Each mode's table is made when the mode is first used.
const unsigned char* bmp_flags(int32_t mode) {
    // Each case's static is built once, on the first request for that mode; unknown modes share
    // the NFD table.
    switch (mode) {
    case mode_nfkd: {
        static const flag_table table(mode_nfkd);
        return table.flags;
    }
    case mode_nfc: {
        static const flag_table table(mode_nfc);
        return table.flags;
    }
    case mode_nfkc: {
        static const flag_table table(mode_nfkc);
        return table.flags;
    }
    default: {
        static const flag_table table(mode_nfd);
        return table.flags;
    }
    }
}

int32_t normalize(const void* normalizer, const char16_t* in, int32_t length, std::u16string& out) {
    const UNormalizer2* n = as_normalizer(normalizer);
    if (!n) return U_MISSING_RESOURCE_ERROR;
    // The worst single expansion is 18 units (U+FDFA); a first guess that
    // covers ordinary text, then exactly what ICU asks for.
    out.resize(static_cast<size_t>(length) * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t got = unorm2_normalize(n, in, length, &out[0], static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow, ICU's return value is the length it needs, so the second pass is sized
        // exactly.
        out.resize(static_cast<size_t>(got));
        status = U_ZERO_ERROR;
        got = unorm2_normalize(n, in, length, &out[0], static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) {
        // On failure `out` is emptied, so it never holds a partial result.
        out.clear();
        return status;
    }
    out.resize(static_cast<size_t>(got));
    return U_ZERO_ERROR;
}

// Answers as quick_normalized does, but looks up the mode's normaliser on each call.
bool is_normalized_quick(int32_t mode, const char16_t* in, int32_t length) {
    const UNormalizer2* n = normalizer_for(mode);
    if (!n) return false;
    UErrorCode status = U_ZERO_ERROR;
    UNormalizationCheckResult r = unorm2_quickCheck(n, in, length, &status);
    return U_SUCCESS(status) && r == UNORM_YES;
}

bool has_boundary_before(int32_t mode, int32_t code_point) {
    const UNormalizer2* n = normalizer_for(mode);
    return !n || unorm2_hasBoundaryBefore(n, code_point);
}

}  // namespace icu_bridge
}  // namespace velnor
