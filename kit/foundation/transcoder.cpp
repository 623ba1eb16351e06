#include "kit/foundation/transcoder.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/utf8_transcoders.h"

#include <algorithm>
#include <climits>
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

// What each byte of a single-byte encoding becomes, for one normalisation
// road and mode; `usable` is false where some byte becomes more than
// `widest` characters or ICU fails on it (the general path then answers).
struct legacy_to_unicode::byte_forms {
    static const unsigned widest = 4;
    bool icu_normalization;
    int32_t mode;
    bool usable;
    uint8_t length[256];
    uint32_t chars[256][widest];
};

legacy_to_unicode::legacy_to_unicode(const char* name) : s_name(name), s_given_name(name) {
    open_or_refuse(name);
    s_whole_buffer = s_converter.max_char_size() <= 1;
    open_language_choice();
}

// The normalisation the name gives before any language is chosen.
void legacy_to_unicode::open_language_choice() {
    const char* name = s_given_name.ptr();
    s_mode = is_cjk_name(name) ? icu_bridge::mode_nfkc : icu_bridge::mode_nfd;
    s_icu_normalization = !(same(name, "cp_1250") || same(name, "cp_1252"));
    s_chunk_length = -1;
}

legacy_to_unicode::~legacy_to_unicode() = default;

// ICU answers some names with a warning (an ambiguous alias); only a real
// failure means the encoding cannot be read.
void legacy_to_unicode::open_or_refuse(const char* name) {
    s_status = s_converter.open(icu_table(name));
    if (icu_bridge::is_failure(s_status) || !s_converter.is_open()) {
        message m(4096);
        m << "Encoding: \"" << name << "\" is not supported ";
        throw encoding_not_supported(static_cast<char*>(m), name);
    }
    // What the name decides, worked out once rather than at every call.
    s_cjk = is_cjk_name(name);
    s_jis = same(name, "shift_jis") ? shift_jis_corrections : same(name, "euc_jp") ? euc_jp_corrections : nullptr;
    s_min_char_size = static_cast<unsigned long>(s_converter.min_char_size());
    if (s_min_char_size == 0) s_min_char_size = 1;
    std::unique_ptr<char16_t[]> units(new char16_t[256]);
    s_byte_units = s_converter.single_byte_units(units.get()) ? std::move(units) : nullptr;
    s_byte_forms.reset();
    s_utf8 = s_converter.is_utf8();
}

bool legacy_to_unicode::force_compatibility() const { return s_cjk; }

unsigned long legacy_to_unicode::unicode_string_size(unsigned long byte_count) {
    return (byte_count + s_pending.size()) * 4 / s_min_char_size;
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
    // The language is the document's: the next one chooses again, as it
    // would with a fresh transcoder (a generator is reused for documents in
    // other languages).
    open_language_choice();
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
    // The table serves these languages whatever the encoding, so that a
    // text gives the same characters from every encoding it is written in.
    for (const char* l : table_languages) {
        if (same(language, l)) {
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
                                                     unsigned int* offsets, bool) {
    offset_room room{offsets, 0, nullptr};
    return convert(bytes, byte_count, out, room);
}

unsigned long legacy_to_unicode::convert_block(const unsigned char* bytes, unsigned long byte_count,
                                               character* out, offset_growth& offsets) {
    offset_room room{nullptr, 0, &offsets};
    room.at = offsets.reserve(0, room.room);
    return convert(bytes, byte_count, out, room);
}

unsigned long legacy_to_unicode::convert(const unsigned char* bytes, unsigned long byte_count, character* out,
                                         offset_room& offsets) {
    if (byte_count == 0) return 0;
    honour_byte_order_mark(bytes, byte_count);
    if (force_compatibility()) s_mode = icu_bridge::mode_nfkc;
    if (!offsets.at && !offsets.growth) s_whole_buffer = true;
    if (offsets.growth) return convert_joined(bytes, byte_count, out, offsets);
    return s_whole_buffer ? convert_byte_string_buffer(bytes, byte_count, out, offsets.at, true)
                          : convert_byte_string_chars(bytes, byte_count, out, offsets.at, true);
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
                                                character* out, offset_room& offsets) {
    if (byte_count == 0) return 0;
    unsigned long room = unicode_string_size(byte_count);
    // Without a growth the caller's offsets have the room its characters have.
    if (!offsets.growth) offsets.room = offsets.at ? room : ULONG_MAX;
    unsigned long base = s_consumed - s_pending.size();
    unsigned long n = byte_count;
    if (s_pending.empty()) {
        if (const byte_forms* forms = forms_of_bytes()) {
            // At most `widest` characters a byte: within the room.
            unsigned long k = 0;
            unsigned int* at = offsets.at;
            for (unsigned long i = 0; i < n; ++i) {
                const unsigned b = bytes[i];
                const unsigned length = forms->length[b];
                const unsigned int offset = static_cast<unsigned int>(base + i);
                if (at && k + byte_forms::widest > offsets.room) {
                    if (!offsets.hold(k + byte_forms::widest))
                        throw encoding_conversion_failure("Incorrect input data.");
                    at = offsets.at;
                }
                for (unsigned j = 0; j < length; ++j) {
                    out[k + j] = character(forms->chars[b][j]);
                    if (at) at[k + j] = offset;
                }
                k += length;
            }
            s_consumed += byte_count;
            return k;
        }
    }
    if (s_utf8 && !s_icu_normalization && s_pending.empty()) {
        const unsigned long k = convert_utf8_by_table(bytes, n, out, offsets, room, base);
        s_consumed += byte_count;
        return k;
    }
    const unsigned char* input = join_pending(bytes, n);
    to_units(input, n, base);
    s_consumed += byte_count;
    return normalize_units(out, offsets, room);
}

const legacy_to_unicode::byte_forms* legacy_to_unicode::forms_of_bytes() {
    if (!s_byte_units) return nullptr;
    // Composition joins a character with its neighbours.
    if (s_icu_normalization && s_mode != icu_bridge::mode_nfd && s_mode != icu_bridge::mode_nfkd) return nullptr;
    byte_forms* forms = s_byte_forms.get();
    if (forms && forms->icu_normalization == s_icu_normalization && forms->mode == s_mode)
        return forms->usable ? forms : nullptr;
    if (!forms) {
        s_byte_forms.reset(new byte_forms());
        forms = s_byte_forms.get();
    }
    forms->icu_normalization = s_icu_normalization;
    forms->mode = s_mode;
    forms->usable = true;
    // Each byte's unit goes through the very normalisation that a block's
    // units go through, alone.
    if (s_units.size() < 8) {
        s_units.resize(8);
        s_icu_offsets.resize(8);
        s_unit_offsets.resize(8);
    }
    const unsigned long room = 32;
    character out[room];
    unsigned int written[room];
    offset_room offsets{written, room, nullptr};
    for (unsigned b = 0; b < 256; ++b) {
        s_units[0] = s_byte_units[b];
        s_unit_offsets[0] = 0;
        s_unit_count = 1;
        unsigned long n = 0;
        try {
            n = normalize_units(out, offsets, room);
        } catch (const encoding_conversion_failure&) {
            n = room;
        }
        if (n > byte_forms::widest) {
            forms->usable = false;
            n = 0;
        }
        forms->length[b] = static_cast<uint8_t>(n);
        for (unsigned long j = 0; j < n; ++j) forms->chars[b][j] = out[j].code();
    }
    s_unit_count = 0;
    return forms->usable ? forms : nullptr;
}

unsigned long legacy_to_unicode::convert_byte_string_buffer(const unsigned char* bytes,
                                                            unsigned long byte_count,
                                                            character* out, unsigned int* offsets,
                                                            bool) {
    offset_room room{offsets, 0, nullptr};
    return convert_joined(bytes, byte_count, out, room);
}

unsigned long legacy_to_unicode::convert_byte_string_chars(const unsigned char* bytes,
                                                           unsigned long byte_count,
                                                           character* out, unsigned int* offsets,
                                                           bool) {
    offset_room room{offsets, 0, nullptr};
    return convert_joined(bytes, byte_count, out, room);
}

[[noreturn]] void legacy_to_unicode::conversion_error() {
    message m(4096);
    m << "An internal error occurred while converting" << " a buffer from \"" << s_name.ptr()
      << "\" to Unicode \n";
    throw encoding_conversion_failure(static_cast<char*>(m), character(0), s_name.ptr());
}

// One ICU call per pass with the source offset of every unit, in passes
// until every byte is taken; a character cut at the end is taken back out
// of ICU into the pending store.
void legacy_to_unicode::to_units(const unsigned char* input, unsigned long n, unsigned long base) {
    s_unit_count = 0;
    const char* source = reinterpret_cast<const char*>(input);
    const char* limit = source + n;
    if (s_units.size() < n + 8) {
        s_units.resize(n + 8);
        s_icu_offsets.resize(n + 8);
        s_unit_offsets.resize(n + 8);
    }
    if (s_byte_units) {
        // One byte, one unit, whatever came before it.
        for (unsigned long i = 0; i < n; ++i) {
            s_units[i] = s_byte_units[input[i]];
            s_unit_offsets[i] = static_cast<unsigned int>(base + i);
        }
        s_unit_count = n;
        return;
    }
    if (s_utf8) {
        // Well-formed UTF-8 has one reading: decoded here, up to the first
        // sequence that is ill-formed or cut by the end, which ICU reads
        // with the rest, its substitutions and its cut-character store.
        const size_t taken = decode_utf8(input, n, base);
        source += taken;
        if (source >= limit) return;
    }
    for (;;) {
        char16_t* target = s_units.data() + s_unit_count;
        char16_t* target_start = target;
        const char* pass_start = source;
        int32_t status = s_converter.to_unicode(target, s_units.data() + s_units.size(), source, limit,
                                                s_icu_offsets.data(), false);
        const size_t produced = static_cast<size_t>(target - target_start);
        const unsigned long pass_base =
            base + static_cast<unsigned long>(pass_start - reinterpret_cast<const char*>(input));
        unsigned int* offsets = s_unit_offsets.data() + s_unit_count;
        for (size_t i = 0; i < produced; ++i)
            offsets[i] = static_cast<unsigned int>(
                s_icu_offsets[i] >= 0 ? pass_base + static_cast<unsigned long>(s_icu_offsets[i]) : pass_base);
        if (s_jis) correct_jis_units(s_units.data() + s_unit_count, offsets, produced, input, n, base);
        s_unit_count += produced;
        if (status == icu_bridge::status_buffer_overflow) {
            const size_t grow = s_units.size() + static_cast<size_t>(limit - source) + 64;
            s_units.resize(grow);
            s_icu_offsets.resize(grow);
            s_unit_offsets.resize(grow);
            continue;
        }
        if (icu_bridge::is_failure(status)) conversion_error();
        if (source >= limit) break;
    }
    unsigned long held = static_cast<unsigned long>(s_converter.pending_input());
    if (held > 0 && held <= n) {
        s_pending.assign(input + n - held, input + n);
        s_converter.reset_to_unicode();
    }
}

namespace {

// The well-formed sequence of two to four bytes at input[i] (of n): its
// length and code point; 0 when the bytes there are ill-formed or cut by
// the end.
inline unsigned utf8_sequence(const unsigned char* input, size_t i, size_t n, uint32_t& cp) {
    const unsigned char b = input[i];
    // Three bytes led by E1 to EC, EE or EF (kana, ideographs, most of the
    // BMP) take any continuation bytes: read in one step. The others, and a
    // sequence that is not well formed, the general way.
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && n - i >= 3) {
        const unsigned b1 = input[i + 1];
        const unsigned b2 = input[i + 2];
        if (((b1 ^ 0x80u) | (b2 ^ 0x80u)) < 0x40u) {
            cp = static_cast<uint32_t>(b & 0x0F) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
            return 3;
        }
    }
    unsigned char low, high;
    const unsigned length = static_cast<unsigned>(utf8_sequence_length(b, low, high));
    if (length == 0 || i + length > n) return 0;
    const unsigned b1 = input[i + 1];
    if (b1 < low || b1 > high) return 0;
    uint32_t value = b1 & 0x3F;
    for (unsigned j = 2; j < length; ++j) {
        const unsigned c = input[i + j];
        if (c < 0x80 || c > 0xBF) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    cp = value | static_cast<uint32_t>(b & (0x7F >> length)) << (6 * (length - 1));
    return length;
}

}  // namespace

// Units and offsets of the well-formed prefix of `input` (s_units has room
// for a unit a byte); answers the bytes taken.
size_t legacy_to_unicode::decode_utf8(const unsigned char* input, unsigned long n, unsigned long base) {
    char16_t* units = s_units.data();
    unsigned int* offsets = s_unit_offsets.data();
    size_t k = 0;
    size_t i = 0;
    while (i < n) {
        const unsigned b = input[i];
        if (b < 0x80) {
            units[k] = static_cast<char16_t>(b);
            offsets[k++] = static_cast<unsigned int>(base + i);
            ++i;
            continue;
        }
        uint32_t cp;
        const unsigned length = utf8_sequence(input, i, n, cp);
        if (length == 0) break;
        const unsigned int offset = static_cast<unsigned int>(base + i);
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            units[k] = static_cast<char16_t>(0xD800 + (cp >> 10));
            offsets[k++] = offset;
            units[k] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            offsets[k++] = offset;
        } else {
            units[k] = static_cast<char16_t>(cp);
            offsets[k++] = offset;
        }
        i += length;
    }
    s_unit_count = k;
    return i;
}

void legacy_to_unicode::correct_jis_units(char16_t* units, const unsigned int* offsets, size_t count,
                                          const unsigned char* input, unsigned long n, unsigned long base) const {
    const jis_correction* corrections = static_cast<const jis_correction*>(s_jis);
    for (size_t i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (u != 0xFF5E && u != 0x2225 && u != 0xFF0D) continue;
        if (offsets[i] < base) continue;
        const unsigned long at = offsets[i] - base;
        if (at + 1 >= n) continue;
        for (size_t k = 0; k < 3; ++k) {
            const jis_correction& c = corrections[k];
            if (u == c.read_as && input[at] == c.first && input[at + 1] == c.second) units[i] = c.meant;
        }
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

namespace {

// euro_decomposition of every unit of its range, worked out once: the
// per-character path reads it instead of asking ICU again and again.
struct euro_table {
    static const unsigned widest = 4;
    struct entry {
        uint8_t length;  // 0: longer than `widest`, asked for each time
        char16_t units[widest];
    };
    entry entries[euro_decomposed_last - euro_decomposed_first + 1];
    // Every unit below this one stays as it is.
    uint32_t unchanged_below;

    euro_table() : unchanged_below(euro_decomposed_last + 1) {
        std::u16string out;
        for (unsigned u = euro_decomposed_first; u <= euro_decomposed_last; ++u) {
            entry& e = entries[u - euro_decomposed_first];
            const unsigned long n = legacy_to_unicode::euro_decomposition(static_cast<uint16_t>(u), out);
            e.length = n <= widest ? static_cast<uint8_t>(n) : 0;
            for (unsigned long k = 0; k < n && k < widest; ++k) e.units[k] = out[k];
            if (!(n == 1 && out[0] == u) && unchanged_below > u) unchanged_below = u;
        }
    }
};

const euro_table& the_euro_table() {
    static const euro_table table;
    return table;
}

}  // namespace

// Writes characters and their offsets, never past the caller's room.
namespace {

template <class Room>
class fast_sink {
public:
    fast_sink(character* out, Room& offsets, unsigned long room) : s_out(out), s_offsets(offsets), s_room(room) {}

    void put(uint32_t cp, unsigned int offset) {
        if (s_count >= s_room) throw encoding_conversion_failure("Incorrect input data.");
        s_out[s_count] = character(cp);
        if (s_offsets.at) {
            if (!s_offsets.hold(s_count + 1)) throw encoding_conversion_failure("Incorrect input data.");
            s_offsets.at[s_count] = offset;
        }
        ++s_count;
    }
    // Units, surrogate pairs joined, all with one offset.
    void put_units(const char16_t* units, size_t n, unsigned int offset) {
        for (size_t i = 0; i < n;) {
            uint32_t u = units[i];
            size_t len = 1;
            if (is_high_surrogate(u) && i + 1 < n && is_low_surrogate(units[i + 1])) {
                u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
                len = 2;
            }
            put(u, offset);
            i += len;
        }
    }
    unsigned long count() const { return s_count; }
    // Characters written past the sink by its owner.
    void skip_to(unsigned long count) { s_count = count; }

private:
    character* s_out;
    Room& s_offsets;
    unsigned long s_room;
    unsigned long s_count = 0;
};

// The code point at units[i] and its number of units.
inline uint32_t unit_code_point(const char16_t* units, size_t size, size_t i, size_t& length) {
    uint32_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < size && is_low_surrogate(units[i + 1])) {
        length = 2;
        return 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
    }
    length = 1;
    return u;
}

}  // namespace

unsigned long legacy_to_unicode::normalize_units(character* out, offset_room& offsets, unsigned long room) {
    return s_icu_normalization ? normalize_icu(out, offsets, room)
                               : normalize_fast(out, offsets, room);
}

unsigned long legacy_to_unicode::normalize_fast(character* out, offset_room& room_of_offsets, unsigned long room) {
    const euro_table& table = the_euro_table();
    const uint32_t unchanged = table.unchanged_below;
    const char16_t* units = s_units.data();
    const unsigned int* unit_offsets = s_unit_offsets.data();
    const size_t size = s_unit_count;
    // Below `fast_end` any one unit's characters fit the room (and the
    // offsets'): the loop writes them without asking; the sink asks near the
    // end, and wholly when the room is smaller than one unit's widest.
    unsigned int* offsets = room_of_offsets.at;
    auto fast_end_of = [&]() -> unsigned long {
        const unsigned long r = std::min(room, room_of_offsets.room);
        return r >= euro_table::widest ? r - euro_table::widest + 1 : 0;
    };
    unsigned long fast_end = fast_end_of();
    unsigned long k = 0;
    size_t i = 0;
    while (i < size) {
        const char16_t u = units[i];
        if (k < fast_end) {
            if (u < unchanged) {
                out[k] = character(u);
                if (offsets) offsets[k] = unit_offsets[i];
                ++k;
                ++i;
                continue;
            }
            if (u >= euro_decomposed_first && u <= euro_decomposed_last) {
                const euro_table::entry& e = table.entries[u - euro_decomposed_first];
                if (e.length > 0) {
                    for (unsigned j = 0; j < e.length; ++j) {
                        out[k + j] = character(e.units[j]);
                        if (offsets) offsets[k + j] = unit_offsets[i];
                    }
                    k += e.length;
                    ++i;
                    continue;
                }
            }
        }
        fast_sink<offset_room> sink(out, room_of_offsets, room);
        sink.skip_to(k);
        size_t len;
        const uint32_t cp = unit_code_point(units, size, i, len);
        const unsigned int offset = unit_offsets[i];
        if (cp < euro_decomposed_first || cp > euro_decomposed_last) {
            sink.put(cp, offset);
        } else {
            const euro_table::entry& e = table.entries[cp - euro_decomposed_first];
            if (e.length > 0) {
                sink.put_units(e.units, e.length, offset);
            } else {
                euro_decomposition(static_cast<uint16_t>(cp), s_scratch);
                sink.put_units(s_scratch.data(), s_scratch.size(), offset);
            }
        }
        k = sink.count();
        i += len;
        // The sink may have found the offsets more room elsewhere.
        offsets = room_of_offsets.at;
        fast_end = fast_end_of();
    }
    return k;
}

namespace {

// The room of a caller's offsets seen from `by` entries on.
class shifted_growth : public offset_growth {
public:
    shifted_growth(offset_growth* inner, unsigned long by) : s_inner(inner), s_by(by) {}
    virtual ~shifted_growth() = default;
    unsigned int* reserve(unsigned long count, unsigned long& room) override {
        unsigned long whole = 0;
        unsigned int* at = s_inner->reserve(count + s_by, whole);
        room = whole > s_by ? whole - s_by : 0;
        return at + s_by;
    }

private:
    offset_growth* s_inner;
    unsigned long s_by;
};

// Eights of bytes below 0x80 (a block's at most) as characters with their
// offsets, counted from `first`: a loop the compiler widens several bytes
// at a time in.
void widen_ascii(const unsigned char* __restrict in, unsigned long eights, character* __restrict out,
                 unsigned int* __restrict at, unsigned int first) {
    const unsigned int count = static_cast<unsigned int>(8 * eights);
    for (unsigned int q = 0; q < count; ++q) {
        out[q] = character(in[q]);
        at[q] = first + q;
    }
}

}  // namespace

unsigned long legacy_to_unicode::convert_utf8_by_table(const unsigned char* input, unsigned long n,
                                                       character* out, offset_room& offsets,
                                                       unsigned long room, unsigned long base) {
    const euro_table& table = the_euro_table();
    const uint32_t unchanged = table.unchanged_below;
    const unsigned ascii_end = unchanged < 0x80 ? unchanged : 0x80;
    const unsigned long widest = euro_table::widest;
    unsigned int* at = offsets.at;
    unsigned long k = 0;
    unsigned long i = 0;
    while (i < n) {
        // Room for one character's widest form, or the general way, which
        // fails where the whole block's conversion would.
        if (k + widest > room) break;
        if (at && k + widest > offsets.room) {
            if (!offsets.hold(k + widest)) break;
            at = offsets.at;
        }
        // A run of bytes that stay as they are: one character each.
        const unsigned long space = std::min(room, at ? offsets.room : room) - k;
        const unsigned long stop = i + std::min(space, n - i);
        unsigned long j = i;
        if (at && ascii_end == 0x80) {
            // Eight bytes at a time while none has its high bit set: the
            // run is measured first, then converted in one go.
            unsigned long e = j;
            for (; e + 8 <= stop; e += 8) {
                uint64_t eight;
                std::memcpy(&eight, input + e, 8);
                if (eight & 0x8080808080808080ull) break;
            }
            widen_ascii(input + j, (e - j) / 8, out + k, at + k, static_cast<unsigned int>(base + j));
            k += e - j;
            j = e;
        }
        if (at) {
            for (; j < stop && input[j] < ascii_end; ++j, ++k) {
                out[k] = character(input[j]);
                at[k] = static_cast<unsigned int>(base + j);
            }
        } else {
            for (; j < stop && input[j] < ascii_end; ++j, ++k) out[k] = character(input[j]);
        }
        if (j > i) {
            i = j;
            continue;
        }
        // One character, read as decode_utf8 reads it.
        uint32_t cp = input[i];
        unsigned length = 1;
        if (cp >= 0x80) {
            length = utf8_sequence(input, i, n, cp);
            if (length == 0) break;
        }
        // What normalize_fast makes of it.
        const unsigned int offset = static_cast<unsigned int>(base + i);
        if (cp >= unchanged && cp >= euro_decomposed_first && cp <= euro_decomposed_last) {
            const euro_table::entry& e = table.entries[cp - euro_decomposed_first];
            if (e.length == 0) break;
            for (unsigned q = 0; q < e.length; ++q) {
                out[k + q] = character(e.units[q]);
                if (at) at[k + q] = offset;
            }
            k += e.length;
        } else {
            out[k] = character(cp);
            if (at) at[k] = offset;
            ++k;
        }
        i += length;
    }
    if (i == n) return k;

    // The rest, from a character this reading does not take, as the whole
    // block would have gone from there, written after what is done.
    shifted_growth shifted(offsets.growth, k);
    offset_room rest{offsets.at ? offsets.at + k : nullptr, offsets.at ? offsets.room - k : offsets.room,
                     offsets.growth ? &shifted : nullptr};
    to_units(input + i, n - i, base + i);
    const unsigned long more = normalize_units(out + k, rest, room - k);
    if (offsets.at) {
        offsets.at = rest.at - k;
        offsets.room = rest.room + k;
    }
    return k + more;
}

unsigned long legacy_to_unicode::normalize_icu(character* out, offset_room& offsets, unsigned long room) {
    if (s_chunk_length == -1) s_chunk_length = 5;
    fast_sink<offset_room> sink(out, offsets, room);
    const char16_t* units = s_units.data();
    const size_t size = s_unit_count;
    const void* normalizer = icu_bridge::normalizer(s_mode);
    const unsigned char* flags = icu_bridge::bmp_flags(s_mode);
    // The mode's answers for a code point: from the table below U+10000.
    auto has = [&](uint32_t cp, unsigned char flag) -> bool {
        if (cp < 0x10000) return (flags[cp] & flag) != 0;
        if (flag == icu_bridge::boundary_flag) return icu_bridge::boundary_before(normalizer, static_cast<int32_t>(cp));
        return false;  // asked of ICU by the caller
    };
    // A stretch copied as it stands, each character with its own offset.
    auto copy = [&](size_t from, size_t to) {
        for (size_t i = from; i < to;) {
            size_t len;
            const uint32_t cp = unit_code_point(units, size, i, len);
            sink.put(cp, s_unit_offsets[i]);
            i += len;
        }
    };
    // Whatever a stretch becomes takes the offset of its first unit. A
    // stretch of one character depends on that character alone: what it
    // became is kept, so that a character met again costs no ICU call.
    auto normalize_range = [&](size_t from, size_t to) {
        size_t len;
        const uint32_t cp = unit_code_point(units, size, from, len);
        single_normalization& kept = s_single[cp % single_normalizations];
        const uint32_t key = cp | (static_cast<uint32_t>(s_mode) << 21);
        if (from + len == to && kept.key == key) {
            sink.put_units(kept.units, kept.length, s_unit_offsets[from]);
            return;
        }
        if (icu_bridge::is_failure(icu_bridge::normalize(normalizer, units + from,
                                                         static_cast<int32_t>(to - from), s_scratch)))
            conversion_error();
        if (from + len == to && s_scratch.size() <= single_normalization::widest) {
            kept.key = key;
            kept.length = static_cast<uint8_t>(s_scratch.size());
            std::copy(s_scratch.begin(), s_scratch.end(), kept.units);
        }
        sink.put_units(s_scratch.data(), s_scratch.size(), s_unit_offsets[from]);
    };
    // A stretch in the mode's form is copied, any other normalised.
    auto settle = [&](size_t from, size_t to) {
        size_t len;
        const uint32_t cp = unit_code_point(units, size, from, len);
        const bool yes = from + len == to && cp < 0x10000
                             ? (flags[cp] & icu_bridge::quick_yes_flag) != 0
                             : icu_bridge::quick_normalized(normalizer, units + from, static_cast<int32_t>(to - from));
        if (yes)
            copy(from, to);
        else
            normalize_range(from, to);
    };

    if (s_mode == icu_bridge::mode_nfc || s_mode == icu_bridge::mode_nfkc) {
        // Composition spans characters: the text is cut before every
        // character the mode has a boundary before, and each piece that is
        // not already in the mode's form is normalised alone. A character
        // followed by a boundary is a piece of its own.
        size_t i = 0;
        const unsigned int* unit_offsets = s_unit_offsets.data();
        while (i < size) {
            // Runs of characters in the mode's form, each followed by a
            // boundary (each a piece of its own), while the room certainly
            // holds them (no surrogates among them).
            unsigned long k = sink.count();
            const size_t run_end = std::min(size, i + (std::min(room, offsets.room) - k));
            unsigned int* at = offsets.at;
            while (i < run_end) {
                const char16_t c = units[i];
                if (!(flags[c] & icu_bridge::quick_yes_flag) || is_high_surrogate(c) || is_low_surrogate(c)) break;
                if (i + 1 < size) {
                    const char16_t n = units[i + 1];
                    if (is_high_surrogate(n) || !(flags[n] & icu_bridge::boundary_flag)) break;
                }
                out[k] = character(c);
                if (at) at[k] = unit_offsets[i];
                ++k;
                ++i;
            }
            sink.skip_to(k);
            if (i >= size) break;
            size_t len;
            const uint32_t cp = unit_code_point(units, size, i, len);
            if (cp < 0x10000 && (flags[cp] & icu_bridge::quick_yes_flag)) {
                size_t next_len;
                if (i + len == size || has(unit_code_point(units, size, i + len, next_len), icu_bridge::boundary_flag)) {
                    sink.put(cp, unit_offsets[i]);
                    i += len;
                    continue;
                }
            }
            size_t end = i + len;
            while (end < size) {
                size_t l;
                if (has(unit_code_point(units, size, end, l), icu_bridge::boundary_flag)) break;
                end += l;
            }
            settle(i, end);
            i = end;
        }
        return sink.count();
    }

    // Decomposition acts on each character alone: a character already in
    // the mode's form is copied, any other is normalised by itself.
    for (size_t i = 0; i < size;) {
        size_t len;
        const uint32_t cp = unit_code_point(units, size, i, len);
        if (cp < 0x10000 && (flags[cp] & icu_bridge::quick_yes_flag))
            sink.put(cp, s_unit_offsets[i]);
        else
            settle(i, i + len);
        i += len;
    }
    return sink.count();
}

// unicode_to_legacy

unicode_to_legacy::unicode_to_legacy(const char* name) : s_name(name) {
    // A name ICU cannot open fails at the first conversion.
    s_status = s_converter.open(name);
}

unicode_to_legacy::~unicode_to_legacy() = default;

void unicode_to_legacy::set_normalization_mode(const char* mode) {
    if (same(mode, "NFKD"))
        s_mode = icu_bridge::mode_nfkd;
    else if (same(mode, "NFD"))
        s_mode = icu_bridge::mode_nfd;
    else if (same(mode, "NFKC"))
        s_mode = icu_bridge::mode_nfkc;
    else if (same(mode, "NFC"))
        s_mode = icu_bridge::mode_nfc;
    s_flags = nullptr;
}

[[noreturn]] void unicode_to_legacy::fail(const char* what, int32_t status) {
    message m(4096);
    m << what << status << ") a buffer from Unicode to \"" << s_name.ptr() << "\" \n";
    throw encoding_conversion_failure(static_cast<char*>(m), character(0), s_name.ptr());
}

namespace {

// True when the code point alone is in the mode's form and the mode has a
// boundary before it: a text made only of such characters is in the form
// as it stands, since nothing in it combines or reorders across a boundary.
// Surrogate values are never: two of them may stand for one character.
bool alone_in_form(uint32_t cp, const unsigned char* flags, const void* normalizer) {
    const unsigned char both = icu_bridge::quick_yes_flag | icu_bridge::boundary_flag;
    if (cp < 0x10000) return (flags[cp] & both) == both && !is_high_surrogate(cp) && !is_low_surrogate(cp);
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                              static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
    return icu_bridge::boundary_before(normalizer, static_cast<int32_t>(cp)) &&
           icu_bridge::quick_normalized(normalizer, pair, 2);
}

// No encoding holds values past the last code point.
uint32_t output_code_point(const character& c) { return c.code() > 0x10FFFF ? 0xFFFD : c.code(); }

// Converted units are kept for the next call up to this many.
const size_t kept_units = 1 << 16;

void keep_small(std::u16string& units) {
    if (units.capacity() > kept_units) std::u16string().swap(units);
}

}  // namespace

void unicode_to_legacy::learn_output() {
    s_learned = true;
    s_max_char_size = static_cast<unsigned long>(s_converter.max_char_size());
    s_utf_8 = s_converter.is_utf8();
    if (s_utf_8 || !s_converter.converts_each_code_point_alone()) return;
    // What ICU writes for each of these code points alone; a text of them
    // is then their bytes one after the other.
    s_byte_of.assign(256, -1);
    for (uint32_t cp = 0; cp < 256; ++cp) {
        const char16_t unit = static_cast<char16_t>(cp);
        char bytes[8];
        int32_t status = 0;
        const int32_t n = s_converter.from_unicode(bytes, sizeof bytes, &unit, 1, status);
        if (!icu_bridge::is_failure(status) && n == 1) s_byte_of[cp] = static_cast<unsigned char>(bytes[0]);
    }
}

bool unicode_to_legacy::convert_directly(const text& t, unsigned char* out, unsigned long& written) {
    if (!s_utf_8 && s_byte_of.empty()) return false;
    const unsigned char both = icu_bridge::quick_yes_flag | icu_bridge::boundary_flag;
    const unsigned char* flags = s_flags;
    const character* c = t.characters();
    const unsigned long n = t.length();
    unsigned long k = 0;
    if (s_utf_8) {
        const void* normalizer = nullptr;
        for (unsigned long i = 0; i < n; ++i) {
            const uint32_t cp = output_code_point(c[i]);
            if (cp < 0x10000) {
                // As alone_in_form and convert_character answer in the BMP.
                if ((flags[cp] & both) != both || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                k += utf8_of_bmp(cp, out + k);
                continue;
            }
            if (!normalizer) normalizer = icu_bridge::normalizer(s_mode);
            if (!alone_in_form(cp, flags, normalizer)) return false;
            k += unicode_to_utf8::convert_character(character(cp), out + k);
        }
    } else {
        const int16_t* byte_of = s_byte_of.data();
        for (unsigned long i = 0; i < n; ++i) {
            const uint32_t cp = c[i].code();
            if (cp >= 0x100 || byte_of[cp] < 0 || (flags[cp] & both) != both) return false;
            out[k++] = static_cast<unsigned char>(byte_of[cp]);
        }
    }
    // As ICU ends what it writes (the room always has a byte more).
    out[k] = 0;
    written = k;
    return true;
}

void unicode_to_legacy::prepare() {
    if (!s_learned) learn_output();
    if (s_flags) return;
    s_flags = icu_bridge::bmp_flags(s_mode);
    // What convert_directly does with these code points, decided once a mode.
    const unsigned char both = icu_bridge::quick_yes_flag | icu_bridge::boundary_flag;
    s_any_as_is = false;
    for (uint32_t cp = 0; cp < 0x80; ++cp) {
        const bool written_as_is = s_utf_8 || (!s_byte_of.empty() && s_byte_of[cp] == static_cast<int16_t>(cp));
        s_as_is[cp] = written_as_is && (s_flags[cp] & both) == both;
        s_any_as_is = s_any_as_is || s_as_is[cp];
    }
}

const bool* unicode_to_legacy::ascii_as_is() {
    if (!s_converter.is_open()) return nullptr;
    prepare();
    return s_any_as_is ? s_as_is : nullptr;
}

bool unicode_to_legacy::in_form(const text& t) const {
    const unsigned char both = icu_bridge::quick_yes_flag | icu_bridge::boundary_flag;
    const unsigned char* flags = s_flags;
    const character* c = t.characters();
    const character* end = c + t.length();
    // Below the surrogates the table answers alone.
    for (; c != end && c->code() < 0xD800; ++c)
        if ((flags[c->code()] & both) != both) return false;
    if (c == end) return true;
    const void* normalizer = icu_bridge::normalizer(s_mode);
    for (; c != end; ++c)
        if (!alone_in_form(output_code_point(*c), flags, normalizer)) return false;
    return true;
}

void unicode_to_legacy::units_of(const text& t) {
    s_units.clear();
    for (unsigned long i = 0; i < t.length(); ++i) append_code_point(s_units, output_code_point(t.characters()[i]));
}

int32_t unicode_to_legacy::normalize_text(const text& t) {
    units_of(t);
    return icu_bridge::normalize(s_mode, s_units.data(), static_cast<int32_t>(s_units.size()), s_normalized);
}

unsigned long unicode_to_legacy::room_for_normalized(const text& t) const {
    const unsigned long usual = 6 * t.length() + 4;
    const unsigned long icu = (s_normalized.size() + 10) * s_max_char_size;
    return usual > icu ? usual : icu;
}

unsigned long unicode_to_legacy::byte_string_size(const text& t) {
    const unsigned long usual = 6 * t.length() + 4;
    if (t.length() == 0 || !s_converter.is_open()) return usual;
    prepare();
    // Only normalisation makes a text longer than it stands; where it
    // fails, so does the conversion.
    if (in_form(t) || icu_bridge::is_failure(normalize_text(t))) return usual;
    return room_for_normalized(t);
}

unsigned long unicode_to_legacy::convert_unicode_string(const text& t, unsigned char* out, bool,
                                                        bool) {
    return convert(t, [out](unsigned long) { return out; });
}

unsigned long unicode_to_legacy::convert_into(const text& t, std::vector<unsigned char>& out) {
    return convert(t, [&out](unsigned long room) {
        if (out.size() < room + 1) out.resize(room + 1);
        return out.data();
    });
}

template <class Room>
unsigned long unicode_to_legacy::convert(const text& t, Room room_for) {
    s_status = 0;
    if (t.length() == 0) return 0;
    if (!s_converter.is_open()) fail("An internal error occurred while converting (", s_status);
    prepare();
    unsigned long written = 0;
    // The room of a text in the mode's form; writing directly takes less.
    unsigned long room = 6 * t.length() + 4;
    unsigned char* out = room_for(room);
    if (convert_directly(t, out, written)) return written;
    // Text already in the mode's form goes to ICU as it is, in the room
    // byte_string_size gave.
    const std::u16string* units = &s_units;
    int32_t status = 0;
    if (in_form(t)) {
        units_of(t);
    } else {
        status = normalize_text(t);
        if (icu_bridge::is_failure(status)) fail("An internal error occurred while normalizing (", status);
        units = &s_normalized;
        room = room_for_normalized(t);
        out = room_for(room);
    }
    int32_t n = s_converter.from_unicode(reinterpret_cast<char*>(out), static_cast<int32_t>(room), units->data(),
                                         static_cast<int32_t>(units->size()), status);
    keep_small(s_units);
    keep_small(s_normalized);
    s_status = status;
    if (icu_bridge::is_failure(status)) fail("An internal error occurred while converting (", status);
    return static_cast<unsigned long>(n);
}

}  // namespace velnor
