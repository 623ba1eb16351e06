#include "kit/foundation/transcoder.h"

#include "kit/foundation/failure.h"

#include <cstring>

namespace velnor {

namespace {

bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_code_point(std::u16string& units, uint32_t cp) {
    if (cp > 0xFFFF) {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(cp));
    }
}

// The code point starting at units[i]; `length` gets its number of units.
uint32_t code_point_at(const std::u16string& units, size_t i, size_t& length) {
    uint32_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
        length = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
    }
    length = 1;
    return u;
}

// Writes characters and their offsets without ever passing the caller's room.
class character_sink {
public:
    character_sink(character* out, unsigned int* offsets, unsigned long room)
        : s_out(out), s_offsets(offsets), s_room(room) {}

    void put(uint32_t cp, unsigned long offset) {
        if (s_count >= s_room) throw encoding_conversion_failure("Incorrect input data.");
        s_out[s_count] = character(cp);
        if (s_offsets) s_offsets[s_count] = static_cast<unsigned int>(offset);
        ++s_count;
    }

    void put_units(const std::u16string& units, unsigned long offset) {
        for (size_t i = 0; i < units.size();) {
            size_t len = 0;
            uint32_t cp = code_point_at(units, i, len);
            put(cp, offset);
            i += len;
        }
    }

    unsigned long count() const { return s_count; }

private:
    character* s_out;
    unsigned int* s_offsets;
    unsigned long s_room;
    unsigned long s_count = 0;
};

bool is_cjk_name(const char* name) {
    return same(name, "shift_jis") || same(name, "euc_jp") || same(name, "euc_cn") ||
           same(name, "gb_18030") || same(name, "big-5") || same(name, "big5");
}

const char* const table_languages[] = {
    "german",  "french",     "bokmal",     "czech",    "danish",   "dutch",   "english",
    "finnish", "hungarian",  "italian",    "nynorsk",  "polish",   "portuguese",
    "romanian", "spanish",   "swedish",    "russian",  "turkish",  "greek"};

// The ICU table that reads what documents in each kit encoding hold: the
// EUC-KR and GB 2312 documents of today carry the codes their Windows
// supersets added (the euro and registered signs in EUC-KR, GBK
// characters under gb2312 labels), and Big5 documents the Hong Kong
// additions, which the tables of the plain names lack (U+FFFD or private
// use). Every other name goes to ICU as it is.
const char* icu_table(const char* name) {
    if (same(name, "euc_kr")) return "windows-949-2000";
    if (same(name, "euc_cn")) return "windows-936-2000";
    if (same(name, "big5")) return "ibm-5471_P100-2006";
    return name;
}

// The Japanese tables read a few JIS X 0208 characters as their Windows
// look-alikes; the document meant the JIS character (the wave dash, the
// double vertical line, the minus sign), which compatibility
// normalisation would otherwise fold into ASCII.
struct jis_correction {
    unsigned char first;
    unsigned char second;
    char16_t read_as;
    char16_t meant;
};
const jis_correction shift_jis_corrections[] = {
    {0x81, 0x60, 0xFF5E, 0x301C}, {0x81, 0x61, 0x2225, 0x2016}, {0x81, 0x7C, 0xFF0D, 0x2212}};
const jis_correction euc_jp_corrections[] = {
    {0xA1, 0xC1, 0xFF5E, 0x301C}, {0xA1, 0xC2, 0x2225, 0x2016}, {0xA1, 0xDD, 0xFF0D, 0x2212}};

}  // namespace

// legacy_to_unicode

legacy_to_unicode::legacy_to_unicode(const char* name) : s_name(name), s_given_name(name) {
    open_or_refuse(name);
    s_whole_buffer = s_converter.max_char_size() <= 1;
    s_mode = is_cjk_name(name) ? icu_bridge::mode_nfkc : icu_bridge::mode_nfd;
    s_icu_normalization = !(same(name, "cp_1250") || same(name, "cp_1252"));
}

legacy_to_unicode::~legacy_to_unicode() = default;

// ICU answers some names with a warning (an ambiguous alias); only a real
// failure means the encoding cannot be read.
void legacy_to_unicode::open_or_refuse(const char* name) {
    s_probe.close();
    s_status = s_converter.open(icu_table(name));
    if (icu_bridge::is_failure(s_status) || !s_converter.is_open()) {
        message m(4096);
        m << "Encoding: \"" << name << "\" is not supported ";
        throw encoding_not_supported(static_cast<char*>(m), name);
    }
}

bool legacy_to_unicode::force_compatibility() const { return is_cjk_name(s_name.ptr()); }

unsigned long legacy_to_unicode::unicode_string_size(unsigned long byte_count) {
    unsigned long min = static_cast<unsigned long>(s_converter.min_char_size());
    if (min == 0) min = 1;
    return (byte_count + s_pending.size()) * 4 / min;
}

void legacy_to_unicode::reset() {
    // A byte-order mark refined the name for one document only.
    if (!(s_name == s_given_name)) {
        s_name = s_given_name;
        open_or_refuse(s_name.ptr());
    }
    s_converter.reset_to_unicode();
    s_consumed = 0;
    s_pending.clear();
}

void legacy_to_unicode::set_normalization_mode(const char* mode) {
    if (same(mode, "NFKC"))
        s_mode = icu_bridge::mode_nfkc;
    else if (same(mode, "NFC"))
        s_mode = icu_bridge::mode_nfc;
    else if (same(mode, "NFKD"))
        s_mode = icu_bridge::mode_nfkd;
    else
        s_mode = icu_bridge::mode_nfd;
}

void legacy_to_unicode::set_language(const char* language) {
    if (!language || s_chunk_length != -1) return;
    for (const char* l : table_languages) {
        // The CJK encodings stay with ICU: their text is always NFKC.
        if (same(language, l) && !force_compatibility()) {
            s_icu_normalization = false;
            s_chunk_length = 1;
            return;
        }
    }
    if (same(language, "arabic") || same(language, "hebrew") || same(language, "korean") ||
        same(language, "persian")) {
        s_icu_normalization = true;
        s_chunk_length = 100;
    } else if (same(language, "japanese") || same(language, "simplified-chinese") ||
               same(language, "traditional-chinese")) {
        s_icu_normalization = true;
        s_chunk_length = 100;
        set_normalization_mode("NFKC");
    } else if (same(language, "thai")) {
        s_icu_normalization = true;
        s_chunk_length = 100;
        set_normalization_mode("NFC");
    }
}

unsigned long legacy_to_unicode::convert_byte_string(const unsigned char* bytes,
                                                     unsigned long byte_count, character* out,
                                                     bool flag) {
    return convert_byte_string(bytes, byte_count, out, nullptr, flag);
}

void legacy_to_unicode::honour_byte_order_mark(const unsigned char*& bytes, unsigned long& n) {
    if (s_consumed != 0 || !s_pending.empty()) return;
    const char* name = s_name.ptr();
    const char* refined = nullptr;
    unsigned long mark = 0;
    if (n > 2 && same(name, "utf_8") && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        mark = 3;
    } else if (n > 2 && (same(name, "utf_16") || same(name, "ucs_2"))) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) refined = "UTF16_LittleEndian";
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) refined = "UTF16_BigEndian";
        if (refined) mark = 2;
    } else if (n > 4 && (same(name, "ucs_4") || same(name, "utf_32"))) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0)
            refined = "UTF32_LittleEndian";
        if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF)
            refined = "UTF32_BigEndian";
        if (refined) mark = 4;
    }
    // Without a mark the Unicode forms are big-endian. Naming that order
    // explicitly keeps ICU from looking for a mark of its own later on.
    if (!refined && (same(name, "utf_16") || same(name, "ucs_2"))) refined = "UTF16_BigEndian";
    if (!refined && (same(name, "ucs_4") || same(name, "utf_32"))) refined = "UTF32_BigEndian";
    if (refined) {
        s_name = char_ptr(refined);
        open_or_refuse(refined);
    }
    bytes += mark;
    n -= mark;
    s_consumed = mark;
}

unsigned long legacy_to_unicode::convert_byte_string(const unsigned char* bytes,
                                                     unsigned long byte_count, character* out,
                                                     unsigned int* offsets, bool flag) {
    if (byte_count == 0) return 0;
    honour_byte_order_mark(bytes, byte_count);
    if (force_compatibility()) s_mode = icu_bridge::mode_nfkc;
    if (!offsets) s_whole_buffer = true;
    unsigned long written = s_whole_buffer
                                ? convert_byte_string_buffer(bytes, byte_count, out, offsets, flag)
                                : convert_byte_string_chars(bytes, byte_count, out, offsets, flag);
    return written;
}

unsigned long legacy_to_unicode::flush(character* out, unsigned int* offsets) {
    if (s_pending.empty()) return 0;
    out[0] = character(0xFFFD);
    if (offsets) offsets[0] = static_cast<unsigned int>(s_consumed - s_pending.size());
    s_pending.clear();
    s_converter.reset_to_unicode();
    return 1;
}

// Pending bytes of a cut character come first; answers the joined input.
const unsigned char* legacy_to_unicode::join_pending(const unsigned char* bytes, unsigned long& n) {
    if (s_pending.empty()) return bytes;
    s_joined.assign(s_pending.begin(), s_pending.end());
    s_joined.insert(s_joined.end(), bytes, bytes + n);
    n = s_joined.size();
    s_pending.clear();
    return s_joined.data();
}

unsigned long legacy_to_unicode::convert_joined(const unsigned char* bytes, unsigned long byte_count,
                                                character* out, unsigned int* offsets,
                                                bool blocks_by_character) {
    if (byte_count == 0) return 0;
    unsigned long room = unicode_string_size(byte_count);
    unsigned long base = s_consumed - s_pending.size();
    unsigned long n = byte_count;
    const unsigned char* input = join_pending(bytes, n);
    // Full blocks of the input buffer go character by character, the last,
    // shorter block in bulk.
    bool by_character = blocks_by_character &&
                        (n >= 4096 || ((s_consumed == 0 || s_consumed == 2 || s_consumed == 3 ||
                                        s_consumed == 4) &&
                                       n == 4096 - s_consumed));
    if (by_character)
        chars_to_units(input, n, base);
    else
        bulk_to_units(input, n, base);
    correct_jis_units(input, n, base);
    s_consumed += byte_count;
    return normalize_units(out, offsets, room);
}

unsigned long legacy_to_unicode::convert_byte_string_buffer(const unsigned char* bytes,
                                                            unsigned long byte_count,
                                                            character* out, unsigned int* offsets,
                                                            bool) {
    return convert_joined(bytes, byte_count, out, offsets, false);
}

unsigned long legacy_to_unicode::convert_byte_string_chars(const unsigned char* bytes,
                                                           unsigned long byte_count,
                                                           character* out, unsigned int* offsets,
                                                           bool) {
    return convert_joined(bytes, byte_count, out, offsets, true);
}

[[noreturn]] void legacy_to_unicode::conversion_error() {
    message m(4096);
    m << "An internal error occurred while converting" << " a buffer from \"" << s_name.ptr()
      << "\" to Unicode \n";
    throw encoding_conversion_failure(static_cast<char*>(m), character(0), s_name.ptr());
}

// Converts in passes until every byte is taken; a character cut at the end
// is taken back out of ICU into the pending store.
void legacy_to_unicode::bulk_to_units(const unsigned char* input, unsigned long n,
                                      unsigned long base) {
    s_units.clear();
    s_unit_offsets.clear();
    const char* source = reinterpret_cast<const char*>(input);
    const char* limit = source + n;
    std::vector<int32_t> icu_offsets;
    for (;;) {
        size_t room = static_cast<size_t>(limit - source) + 8;
        size_t old = s_units.size();
        s_units.resize(old + room);
        icu_offsets.assign(room, -1);
        char16_t* target = &s_units[old];
        char16_t* target_start = target;
        const char* pass_start = source;
        int32_t status = s_converter.to_unicode(target, target + room, source, limit,
                                                icu_offsets.data(), false);
        size_t produced = static_cast<size_t>(target - target_start);
        s_units.resize(old + produced);
        unsigned long pass_base = base + static_cast<unsigned long>(pass_start - reinterpret_cast<const char*>(input));
        for (size_t i = 0; i < produced; ++i)
            s_unit_offsets.push_back(icu_offsets[i] >= 0 ? pass_base + static_cast<unsigned long>(icu_offsets[i])
                                                         : pass_base);
        if (status == icu_bridge::status_buffer_overflow) continue;
        if (icu_bridge::is_failure(status)) conversion_error();
        if (source >= limit) break;
    }
    unsigned long held = static_cast<unsigned long>(s_converter.pending_input());
    if (held > 0 && held <= n) {
        s_pending.assign(input + n - held, input + n);
        s_converter.reset_to_unicode();
    }
}

void legacy_to_unicode::correct_jis_units(const unsigned char* input, unsigned long n, unsigned long base) {
    const jis_correction* corrections = nullptr;
    if (same(s_name.ptr(), "shift_jis"))
        corrections = shift_jis_corrections;
    else if (same(s_name.ptr(), "euc_jp"))
        corrections = euc_jp_corrections;
    else
        return;
    for (size_t i = 0; i < s_units.size(); ++i) {
        const char16_t u = s_units[i];
        if (u != 0xFF5E && u != 0x2225 && u != 0xFF0D) continue;
        if (s_unit_offsets[i] < base) continue;
        const unsigned long at = s_unit_offsets[i] - base;
        if (at + 1 >= n) continue;
        for (size_t k = 0; k < 3; ++k) {
            const jis_correction& c = corrections[k];
            if (u == c.read_as && input[at] == c.first && input[at + 1] == c.second) s_units[i] = c.meant;
        }
    }
}

// Is the character that starts at `start` and reaches `limit` cut short?
bool legacy_to_unicode::truncated_at_end(const char* start, const char* limit) {
    if (!s_probe.is_open() && icu_bridge::is_failure(s_probe.open(icu_table(s_name.ptr())))) return false;
    s_probe.reset_to_unicode();
    std::u16string units(static_cast<size_t>(limit - start) + 8, u'\0');
    char16_t* target = &units[0];
    char16_t* target_start = target;
    const char* source = start;
    s_probe.to_unicode(target, target + units.size(), source, limit, nullptr, false);
    bool cut = target == target_start && s_probe.pending_input() > 0;
    s_probe.reset_to_unicode();
    return cut;
}

void legacy_to_unicode::chars_to_units(const unsigned char* input, unsigned long n,
                                       unsigned long base) {
    s_units.clear();
    s_unit_offsets.clear();
    const char* begin = reinterpret_cast<const char*>(input);
    const char* source = begin;
    const char* limit = begin + n;
    while (source < limit) {
        const char* start = source;
        int32_t cp = 0;
        int32_t status = s_converter.next_char(source, limit, cp);
        if (icu_bridge::is_failure(status) || source == start) conversion_error();
        if (source == limit && truncated_at_end(start, limit)) {
            s_pending.assign(start, limit);
            break;
        }
        // Warnings keep the character: nothing of the input is dropped.
        unsigned long offset = base + static_cast<unsigned long>(start - begin);
        append_code_point(s_units, static_cast<uint32_t>(cp));
        s_unit_offsets.resize(s_units.size(), offset);
    }
}

unsigned long legacy_to_unicode::euro_decomposition(uint16_t unit, std::u16string& out) {
    out.clear();
    const uint16_t* entry = euro_decomposed_characters[unit - euro_decomposed_first];
    if (entry[0] == 0 && entry[1] == 0) {
        char16_t u = unit;
        if (icu_bridge::is_failure(icu_bridge::normalize(icu_bridge::mode_nfd, &u, 1, out)) ||
            out.empty())
            out.assign(1, u);
        return out.size();
    }
    out.push_back(static_cast<char16_t>(entry[0]));
    if (entry[1]) out.push_back(static_cast<char16_t>(entry[1]));
    return out.size();
}

unsigned long legacy_to_unicode::normalize_units(character* out, unsigned int* offsets,
                                                 unsigned long room) {
    return s_icu_normalization ? normalize_icu(out, offsets, room)
                               : normalize_fast(out, offsets, room);
}

unsigned long legacy_to_unicode::normalize_fast(character* out, unsigned int* offsets,
                                                unsigned long room) {
    character_sink sink(out, offsets, room);
    for (size_t i = 0; i < s_units.size();) {
        size_t len = 0;
        uint32_t cp = code_point_at(s_units, i, len);
        unsigned long offset = s_unit_offsets[i];
        if (cp >= euro_decomposed_first && cp <= euro_decomposed_last) {
            euro_decomposition(static_cast<uint16_t>(cp), s_scratch);
            sink.put_units(s_scratch, offset);
        } else {
            sink.put(cp, offset);
        }
        i += len;
    }
    return sink.count();
}

unsigned long legacy_to_unicode::normalize_icu(character* out, unsigned int* offsets,
                                               unsigned long room) {
    if (s_chunk_length == -1) s_chunk_length = 5;
    character_sink sink(out, offsets, room);
    const char16_t* units = s_units.data();
    size_t size = s_units.size();
    auto copy = [&](size_t from, size_t to) {
        for (size_t i = from; i < to;) {
            size_t len = 0;
            uint32_t cp = code_point_at(s_units, i, len);
            sink.put(cp, s_unit_offsets[i]);
            i += len;
        }
    };
    auto normalize_range = [&](size_t from, size_t to) {
        if (icu_bridge::is_failure(icu_bridge::normalize(s_mode, units + from,
                                                         static_cast<int32_t>(to - from), s_scratch)))
            conversion_error();
        // Whatever a segment becomes takes the offset of its first byte.
        sink.put_units(s_scratch, s_unit_offsets[from]);
    };

    if (s_mode == icu_bridge::mode_nfc || s_mode == icu_bridge::mode_nfkc) {
        if (icu_bridge::is_normalized_quick(s_mode, units, static_cast<int32_t>(size))) {
            copy(0, size);
            return sink.count();
        }
        // Composition spans characters: normalise segment by segment.
        size_t start = 0;
        for (size_t i = 0; i <= size;) {
            size_t len = 1;
            bool boundary = i == size;
            if (!boundary) {
                uint32_t cp = code_point_at(s_units, i, len);
                boundary = i > start && icu_bridge::has_boundary_before(s_mode, static_cast<int32_t>(cp));
            }
            if (boundary && i > start) {
                if (icu_bridge::is_normalized_quick(s_mode, units + start, static_cast<int32_t>(i - start)))
                    copy(start, i);
                else
                    normalize_range(start, i);
                start = i;
            }
            if (i == size) break;
            i += len;
        }
        return sink.count();
    }

    // Decomposition acts on each character alone; chunks already in the
    // mode's form are copied as they are.
    size_t chunk = static_cast<size_t>(s_chunk_length > 0 ? s_chunk_length : 5);
    for (size_t i = 0; i < size;) {
        size_t end = i;
        for (size_t k = 0; k < chunk && end < size; ++k) {
            size_t len = 0;
            code_point_at(s_units, end, len);
            end += len;
        }
        if (icu_bridge::is_normalized_quick(s_mode, units + i, static_cast<int32_t>(end - i))) {
            copy(i, end);
        } else {
            for (size_t j = i; j < end;) {
                size_t len = 0;
                code_point_at(s_units, j, len);
                if (icu_bridge::is_normalized_quick(s_mode, units + j, static_cast<int32_t>(len)))
                    copy(j, j + len);
                else
                    normalize_range(j, j + len);
                j += len;
            }
        }
        i = end;
    }
    return sink.count();
}

// unicode_to_legacy

unicode_to_legacy::unicode_to_legacy(const char* name) : s_name(name) {
    // A name ICU cannot open fails at the first conversion.
    s_status = s_converter.open(name);
}

unicode_to_legacy::~unicode_to_legacy() = default;

unsigned long unicode_to_legacy::byte_string_size(const text& t) { return 6 * t.length() + 4; }

void unicode_to_legacy::set_normalization_mode(const char* mode) {
    if (same(mode, "NFKD"))
        s_mode = icu_bridge::mode_nfkd;
    else if (same(mode, "NFD"))
        s_mode = icu_bridge::mode_nfd;
    else if (same(mode, "NFKC"))
        s_mode = icu_bridge::mode_nfkc;
    else if (same(mode, "NFC"))
        s_mode = icu_bridge::mode_nfc;
}

[[noreturn]] void unicode_to_legacy::fail(const char* what, int32_t status) {
    message m(4096);
    m << what << status << ") a buffer from Unicode to \"" << s_name.ptr() << "\" \n";
    throw encoding_conversion_failure(static_cast<char*>(m), character(0), s_name.ptr());
}

unsigned long unicode_to_legacy::convert_unicode_string(const text& t, unsigned char* out, bool,
                                                        bool) {
    s_status = 0;
    if (t.length() == 0) return 0;
    if (!s_converter.is_open()) fail("An internal error occurred while converting (", s_status);
    std::u16string units;
    units.reserve(t.length());
    for (unsigned long i = 0; i < t.length(); ++i) {
        uint32_t cp = t[i].code();
        // No encoding holds values past the last code point.
        append_code_point(units, cp > 0x10FFFF ? 0xFFFD : cp);
    }
    std::u16string normalized;
    int32_t status = icu_bridge::normalize(s_mode, units.data(), static_cast<int32_t>(units.size()),
                                           normalized);
    if (icu_bridge::is_failure(status)) fail("An internal error occurred while normalizing (", status);
    int32_t written = s_converter.from_unicode(reinterpret_cast<char*>(out),
                                               static_cast<int32_t>(byte_string_size(t)),
                                               normalized.data(),
                                               static_cast<int32_t>(normalized.size()), status);
    s_status = status;
    if (icu_bridge::is_failure(status)) fail("An internal error occurred while converting (", status);
    return static_cast<unsigned long>(written);
}

}  // namespace velnor
