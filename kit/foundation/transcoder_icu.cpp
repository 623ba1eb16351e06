#include "kit/foundation/transcoder_icu.h"

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/utypes.h>

namespace velnor {
namespace icu_bridge {

namespace {

UConverter* handle_of(void* h) { return static_cast<UConverter*>(h); }

const UNormalizer2* normalizer_for(int32_t mode) {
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

}  // namespace

converter::~converter() { close(); }

int32_t converter::open(const char* name) {
    close();
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        if (c) ucnv_close(c);
        return status;
    }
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
    return U_FAILURE(status) || n < 0 ? 0 : n;
}

int32_t converter::from_unicode(char* out, int32_t capacity, const char16_t* in, int32_t length,
                                int32_t& status) {
    UErrorCode s = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(handle_of(s_handle), out, capacity, in, length, &s);
    status = s;
    return n;
}

int32_t normalize(int32_t mode, const char16_t* in, int32_t length, std::u16string& out) {
    const UNormalizer2* n = normalizer_for(mode);
    if (!n) return U_MISSING_RESOURCE_ERROR;
    // The worst single expansion is 18 units (U+FDFA); a first guess that
    // covers ordinary text, then exactly what ICU asks for.
    out.resize(static_cast<size_t>(length) * 3 + 16);
    UErrorCode status = U_ZERO_ERROR;
    int32_t got = unorm2_normalize(n, in, length, &out[0], static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(got));
        status = U_ZERO_ERROR;
        got = unorm2_normalize(n, in, length, &out[0], static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) {
        out.clear();
        return status;
    }
    out.resize(static_cast<size_t>(got));
    return U_ZERO_ERROR;
}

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
