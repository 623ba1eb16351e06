#include "kit/intake/langid_encoding_detector.h"

#include "kit/foundation/unicode_utilities.h"

#include <cstring>

namespace velnor {

namespace {

bool in_range(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// White space that may follow a lead byte in the Chinese double-byte
// encodings.
bool is_trail_white_space(unsigned char b) {
    return in_range(b, 0x09, 0x0D) || b == 0x20 || b == 0x85 || b == 0xA0;
}

bool is_one_byte_name(const char* name) {
    static const char* const names[] = {"cp_1252",    "ascii",      "cp_1250",    "cp_1251", "cp_1253",
                                        "cp_1256",    "iso_8859_5", "iso_8859_6", "iso_8859_9", "koi8_r"};
    for (const char* n : names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

bool is_ascii_group_name(const char* name) {
    return std::strcmp(name, "cp_1252") == 0 || std::strcmp(name, "cp_1250") == 0;
}

// The Chinese double-byte rule shared by Big5, EUC-CN and EUC-KR: a byte
// below 0x7F stands alone; any other byte must be a lead accepted by
// lead_ok followed by a trail accepted by trail_ok. A lead in the last byte
// is a character cut by the end of the block and is not judged.
template <class LeadOk, class TrailOk>
bool double_byte_valid(const unsigned char* bytes, unsigned long length, LeadOk lead_ok, TrailOk trail_ok) {
    bool evidence = false;
    unsigned long i = 0;
    while (i + 1 < length) {
        unsigned char b = bytes[i];
        if (b < 0x7F) {
            ++i;
            continue;
        }
        if (!lead_ok(b) || !trail_ok(bytes[i + 1]))
            return false;
        evidence = true;
        i += 2;
    }
    return evidence;
}

}  // namespace

// ---------------------------------------------------------------------------
// encoding_verifier

encoding_verifier::encoding_verifier() {}

encoding_verifier::~encoding_verifier() {}

const char* encoding_verifier::encoding_name() const { return "default"; }

bool encoding_verifier::is_best_candidate() const { return false; }

bool encoding_verifier::is_valid(const unsigned char*, unsigned long) const { return true; }

void encoding_verifier::add_encoding(const char* name) {
    if (!name)
        return;
    list<char_ptr>::iterator at = s_encodings.begin();
    for (; at != s_encodings.end(); ++at) {
        int order = std::strcmp(at->ptr(), name);
        if (order == 0)
            return;
        if (order > 0)
            break;
    }
    s_encodings.insert(at, char_ptr(name));
}

void encoding_verifier::clear_encodings() { s_encodings.clear(); }

const char* ascii_encoding_verifier::encoding_name() const { return "ascii"; }

bool ascii_encoding_verifier::is_best_candidate() const { return true; }

bool ascii_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    for (unsigned long i = 0; i < length; ++i)
        if (bytes[i] < 1 || bytes[i] > 126)
            return false;
    return true;
}

const char* one_byte_encoding_verifier::encoding_name() const { return "one_byte"; }

bool one_byte_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    for (unsigned long i = 0; i < length; ++i)
        if (bytes[i] == 0)
            return false;
    return true;
}

const char* shift_jis_encoding_verifier::encoding_name() const { return "shift_jis"; }

// Half-width katakana take the single bytes 0xA1..0xDF; the double-byte
// leads are 0x81..0x9F and 0xE0..0xFC with a trail in 0x40..0xFC.
bool shift_jis_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    bool evidence = false;
    unsigned long i = 0;
    while (i + 1 < length) {
        unsigned char b = bytes[i];
        if (b < 0x7F) {
            ++i;
        } else if (in_range(b, 0xA1, 0xDF)) {
            evidence = true;
            ++i;
        } else if ((in_range(b, 0x81, 0x9F) || in_range(b, 0xE0, 0xFC)) && in_range(bytes[i + 1], 0x40, 0xFC)) {
            evidence = true;
            i += 2;
        } else {
            return false;
        }
    }
    return evidence;
}

const char* euc_jp_encoding_verifier::encoding_name() const { return "euc_jp"; }

// Two-byte characters 0xA1..0xFE twice, half-width katakana 0x8E then
// 0xA1..0xDF, and three-byte characters 0x8F then 0xA1..0xFE twice. A
// character that the end of the block cuts is not judged, so a final
// two-byte character counts like in the other double-byte families.
bool euc_jp_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    bool evidence = false;
    unsigned long i = 0;
    while (i + 1 < length) {
        unsigned char b = bytes[i];
        unsigned char next = bytes[i + 1];
        if (b < 0x7F) {
            ++i;
        } else if (in_range(b, 0xA1, 0xFE) && in_range(next, 0xA1, 0xFE)) {
            evidence = true;
            i += 2;
        } else if (b == 0x8E && in_range(next, 0xA1, 0xDF)) {
            evidence = true;
            i += 2;
        } else if (b == 0x8F && in_range(next, 0xA1, 0xFE)) {
            if (i + 2 >= length)
                break;  // the third byte lies beyond the block
            if (!in_range(bytes[i + 2], 0xA1, 0xFE))
                return false;
            evidence = true;
            i += 3;
        } else {
            return false;
        }
    }
    return evidence;
}

const char* euc_cn_encoding_verifier::encoding_name() const { return "euc_cn"; }

bool euc_cn_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    return double_byte_valid(
        bytes, length, [](unsigned char b) { return in_range(b, 0xA1, 0xFE); },
        [](unsigned char b) { return in_range(b, 0xA1, 0xFE) || is_trail_white_space(b); });
}

const char* big5_encoding_verifier::encoding_name() const { return "big5"; }

bool big5_encoding_verifier::is_valid(const unsigned char* bytes, unsigned long length) const {
    return double_byte_valid(
        bytes, length, [](unsigned char b) { return in_range(b, 0xA1, 0xFE); },
        [](unsigned char b) {
            return in_range(b, 0x40, 0x7E) || in_range(b, 0xA1, 0xFE) || is_trail_white_space(b);
        });
}

default_encoding_verifier::default_encoding_verifier(const char* name) : s_name(name) {}

const char* default_encoding_verifier::encoding_name() const { return s_name.ptr(); }

// ---------------------------------------------------------------------------
// encoding_detector

encoding_detector::encoding_detector(const resizable_array<char_ptr>& encodings) {
    for (int f = 0; f < family_count; ++f)
        s_by_family[f] = nullptr;
    try {
        for (unsigned long i = 0; i < encodings.size(); ++i)
            place(encodings[i].ptr());
        rebuild_order();
    } catch (...) {
        for (int f = 0; f < family_count; ++f)
            delete s_by_family[f];
        throw;
    }
}

encoding_detector::~encoding_detector() {
    for (int f = 0; f < family_count; ++f)
        delete s_by_family[f];
}

encoding_verifier& encoding_detector::verifier_for(family f) {
    if (!s_by_family[f]) {
        encoding_verifier* made = nullptr;
        switch (f) {
        case ascii_family: made = new ascii_encoding_verifier; break;
        case one_byte_family: made = new one_byte_encoding_verifier; break;
        case shift_jis_family: made = new shift_jis_encoding_verifier; break;
        case euc_jp_family: made = new euc_jp_encoding_verifier; break;
        case euc_cn_family: made = new euc_cn_encoding_verifier; break;
        case big5_family: made = new big5_encoding_verifier; break;
        case ucs2_family: made = new default_encoding_verifier("ucs2"); break;
        case ucs4_family: made = new default_encoding_verifier("ucs4"); break;
        case euc_kr_family: made = new euc_cn_encoding_verifier; break;
        default: made = new default_encoding_verifier("default"); break;
        }
        s_by_family[f] = made;
    }
    return *s_by_family[f];
}

// Puts a name into the verifiers that stand for it, creating them.
void encoding_detector::place(const char* name) {
    if (is_ascii_group_name(name))
        verifier_for(ascii_family).add_encoding(name);
    if (is_one_byte_name(name)) {
        verifier_for(one_byte_family).add_encoding(name);
        return;
    }
    if (is_ascii_group_name(name))
        return;
    static const struct {
        const char* name;
        family f;
    } named[] = {{"shift_jis", shift_jis_family}, {"euc_jp", euc_jp_family}, {"euc_cn", euc_cn_family},
                 {"big5", big5_family},           {"ucs2", ucs2_family},     {"ucs4", ucs4_family},
                 {"euc_kr", euc_kr_family}};
    for (const auto& n : named) {
        if (std::strcmp(n.name, name) == 0) {
            verifier_for(n.f).add_encoding(name);
            return;
        }
    }
    verifier_for(default_family).add_encoding(name);
}

void encoding_detector::rebuild_order() {
    list<encoding_verifier*> ordered;
    for (int f = 0; f < family_count; ++f)
        if (s_by_family[f])
            ordered.push_back(s_by_family[f]);
    s_verifiers.swap(ordered);
}

void encoding_detector::detect(const unsigned char* bytes, unsigned long length,
                               resizable_array<char_ptr>& candidates) const {
    for (list<encoding_verifier*>::const_iterator v = s_verifiers.begin(); v != s_verifiers.end(); ++v) {
        const encoding_verifier& verifier = **v;
        if (!verifier.is_valid(bytes, length))
            continue;
        const list<char_ptr>& names = verifier.encodings();
        for (list<char_ptr>::const_iterator n = names.begin(); n != names.end(); ++n)
            candidates.push_back(*n);
        if (verifier.is_best_candidate())
            return;
    }
}

void encoding_detector::add_encoding(const char* name) {
    if (!name)
        return;
    bool ascii_group = is_ascii_group_name(name);
    bool one_byte_group = is_one_byte_name(name);
    bool added = false;
    for (list<encoding_verifier*>::iterator v = s_verifiers.begin(); v != s_verifiers.end(); ++v) {
        encoding_verifier& verifier = **v;
        const char* family_name = verifier.encoding_name();
        if (std::strcmp(family_name, name) == 0 || (ascii_group && std::strcmp(family_name, "ascii") == 0) ||
            (one_byte_group && std::strcmp(family_name, "one_byte") == 0)) {
            verifier.add_encoding(name);
            added = true;
        } else if (!added && std::strcmp(family_name, "default") == 0) {
            verifier.add_encoding(name);
            added = true;
        }
    }
    // A name that no existing verifier takes would otherwise be lost: it
    // gets the verifier it would have had at construction.
    if (!added) {
        place(name);
        rebuild_order();
    }
}

void encoding_detector::clear_all_encodings() {
    for (list<encoding_verifier*>::iterator v = s_verifiers.begin(); v != s_verifiers.end(); ++v)
        (*v)->clear_encodings();
}

// ---------------------------------------------------------------------------
// charset_finder

charset_finder::charset_finder()
    : s_content("content"), s_content_length(7), s_charset("charset"), s_charset_length(7) {}

charset_finder::~charset_finder() {}

bool charset_finder::matches(unsigned long at, const char* word, unsigned long word_length) const {
    if (at + word_length > s_lowered.size())
        return false;
    for (unsigned long k = 0; k < word_length; ++k)
        if (s_lowered[at + k] != static_cast<unsigned char>(word[k]))
            return false;
    return true;
}

char_ptr charset_finder::find_charset(const unsigned char* bytes, unsigned long length) {
    s_lowered.clear();
    s_lowered.reserve(length);
    for (unsigned long i = 0; i < length; ++i) {
        unsigned char b = bytes[i];
        if (unicode_utilities::is_upper_case(b)) {
            unsigned int lower = unicode_utilities::to_lower_case(b);
            if (lower < 0x100)
                b = static_cast<unsigned char>(lower);
        }
        s_lowered.push_back(b);
    }
    // The first "content" opens the search for "charset=" inside its value;
    // a "charset" that stands as an attribute of its own (<meta
    // charset=...>, after white space) names the encoding too. The first
    // one met decides.
    bool after_content = false;
    for (unsigned long j = 0; j + s_charset_length < length; ++j) {
        if (!after_content && j + s_content_length <= length && matches(j, s_content.ptr(), s_content_length))
            after_content = true;
        if (!matches(j, s_charset.ptr(), s_charset_length))
            continue;
        const bool attribute = j > 0 && unicode_utilities::is_white_space(s_lowered[j - 1]);
        if (!after_content && !attribute)
            continue;
        unsigned long k = j + s_charset_length;
        while (k < length && unicode_utilities::is_white_space(s_lowered[k]))
            ++k;
        if (k >= length || s_lowered[k] != '=')
            continue;
        ++k;
        while (k < length && unicode_utilities::is_white_space(s_lowered[k]))
            ++k;
        // The attribute's own value may be quoted; inside a content value a
        // quote right after '=' ends the value there.
        if (attribute && !after_content && k < length && (s_lowered[k] == '\'' || s_lowered[k] == '"'))
            ++k;
        s_value.clear();
        // A '>' ends the value too: an unquoted value runs up to the end of
        // its element, and no charset name holds one.
        while (k < length && !unicode_utilities::is_white_space(s_lowered[k]) && s_lowered[k] != '\'' &&
               s_lowered[k] != '"' && s_lowered[k] != '>')
            s_value.push_back(static_cast<char>(s_lowered[k++]));
        s_value.push_back('\0');
        return char_ptr(&s_value[0]);
    }
    return char_ptr("");
}

}  // namespace velnor
