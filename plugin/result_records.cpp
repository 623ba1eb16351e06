#include "plugin/result_records.h"

#include "plugin/host_tags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace termkit {

namespace {

// malloc that reports failure as the standard exception, which the entry
// points turn into a failure record. Never asks for 0 bytes, so that a
// successful allocation is never mistaken for a failed one.
void* allocate(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// A record with nothing in it yet: no tag, no term, no parent.
void clear(RETURN_INFO& r) {
    r.tag = nullptr;
    r.tag_l = -1;
    r.term = nullptr;
    r.term_l = 0;
    r.pterm = nullptr;
    r.pterm_l = 0;
    r.attr = 0;
    r.offset = 0;
    r.next = nullptr;
}


bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool is_lead_byte(unsigned char b, int family) {
    switch (family) {
    case euc_family:
    case big5_family:
        return b >= 0xA1 && b <= 0xFE;
    case shift_jis_family:
        return b >= 0x81;
    default:
        return false;
    }
}

unsigned read_unit16(const unsigned char* p) {
    unsigned short u;
    std::memcpy(&u, p, sizeof u);
    return u;
}

}  // namespace

unsigned long cut_length(const unsigned char* b, unsigned long size, int family) {
    if (size <= max_term_bytes)
        return size;
    switch (family) {
    case euc_family:
    case shift_jis_family:
    case big5_family: {
        // Lead and trail bytes overlap, so characters are only found by
        // walking from the start.
        unsigned long i = 0;
        while (i < max_term_bytes) {
            const unsigned long width = is_lead_byte(b[i], family) ? 2 : 1;
            if (i + width > max_term_bytes)
                break;
            i += width;
        }
        return i;
    }
    case utf_8_family: {
        unsigned long i = max_term_bytes;
        while (i > 0 && (b[i] & 0xC0) == 0x80)
            --i;
        return i;
    }
    case two_byte_unit_family: {
        const unsigned u = read_unit16(b + max_term_bytes - 2);
        return u >= 0xD800 && u <= 0xDBFF ? max_term_bytes - 2 : max_term_bytes;
    }
    default:
        return max_term_bytes;
    }
}

namespace {

bool in(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// A pair from a byte at or above the family's first lead byte, by the
// family's rules. EUC and Big5 leads stop at 0xFE; any Shift-JIS byte from
// 0x81 leads.
bool valid_pair(unsigned char lead, unsigned char second, int family) {
    switch (family) {
    case euc_family:
        return lead != 0xFF && in(second, 0xA1, 0xFE);
    case shift_jis_family:
        if (lead == 0xEF)
            return !in(second, 0x9F, 0xFC);
        return in(second, 0x40, 0x7E) || in(second, 0x80, 0xFC);
    default:  // big5_family
        return lead != 0xFF && (in(second, 0x40, 0x7E) || in(second, 0xA1, 0xFE));
    }
}

// The byte at i of converted bytes, or of characters that the converter
// writes as their own values below 0x80.
unsigned char byte_at(const unsigned char* b, unsigned long i) { return b[i]; }
unsigned char byte_at(const velnor::character* c, unsigned long i) { return static_cast<unsigned char>(c[i].code()); }

// Double-byte families: single bytes must be printable ASCII, pairs must
// follow the family's rules.
template <class Source>
int copy_double_byte(const Source* b, unsigned long n, char* out, int family) {
    const unsigned char first_lead = family == shift_jis_family ? 0x81 : 0xA1;
    unsigned long i = 0;
    while (i < n) {
        const unsigned char c = byte_at(b, i);
        if (c < first_lead) {
            if (!in(c, 0x20, 0x7E))
                return 0;
            out[i] = static_cast<char>(c);
            i += 1;
            continue;
        }
        if (i + 1 >= n || !valid_pair(c, byte_at(b, i + 1), family))
            return 0;
        out[i] = static_cast<char>(c);
        out[i + 1] = static_cast<char>(byte_at(b, i + 1));
        i += 2;
    }
    return n > 0 ? static_cast<int>(n) : 0;
}

// Single bytes: control bytes become '_' at either end and ' ' inside
// (single-byte family) or '_' everywhere (UTF-8 and the rest).
template <class Source>
int copy_single_byte(const Source* b, unsigned long n, char* out, int family) {
    bool printable = false;
    for (unsigned long i = 0; i < n; ++i) {
        const unsigned char c = byte_at(b, i);
        if (c >= 0x20) {
            printable = true;
            out[i] = static_cast<char>(c);
        } else if (family == single_byte_family && i != 0 && i != n - 1) {
            out[i] = ' ';
        } else {
            out[i] = '_';
        }
    }
    return printable ? static_cast<int>(n) : 0;
}

// Wide families: units in machine order; control units become '_'.
int copy_units(const unsigned char* b, unsigned long n, char* out, unsigned width) {
    bool printable = false;
    n -= n % width;
    for (unsigned long i = 0; i < n; i += width) {
        unsigned long value = 0;
        if (width == 2) {
            value = read_unit16(b + i);
        } else {
            unsigned int u;
            std::memcpy(&u, b + i, sizeof u);
            value = u;
        }
        if (value >= 0x20) {
            printable = true;
            std::memcpy(out + i, b + i, width);
        } else if (width == 2) {
            const unsigned short mended = '_';
            std::memcpy(out + i, &mended, width);
        } else {
            const unsigned int mended = '_';
            std::memcpy(out + i, &mended, width);
        }
    }
    return printable ? static_cast<int>(n) : 0;
}

void append_to(RETURN_INFO*& head, RETURN_INFO*& tail, RETURN_INFO* record) {
    if (tail)
        tail->next = record;
    else
        head = record;
    tail = record;
    while (tail->next)
        tail = tail->next;
}

unsigned long count_of(const velnor::text& t, unsigned long c) {
    unsigned long n = 0;
    const velnor::character* p = t.characters();
    for (const velnor::character* end = p + t.length(); p != end; ++p)
        n += p->code() == c;
    return n;
}

// Frees one record if the caller does not take it.
class record_holder {
public:
    explicit record_holder(RETURN_INFO* r) : s_record(r) {}
    ~record_holder() { free_records(s_record); }
    record_holder(const record_holder&) = delete;
    record_holder& operator=(const record_holder&) = delete;
    RETURN_INFO* get() const { return s_record; }
    RETURN_INFO* release() {
        RETURN_INFO* r = s_record;
        s_record = nullptr;
        return r;
    }

private:
    RETURN_INFO* s_record;
};

}  // namespace

RETURN_INFO* new_record() {
    RETURN_INFO* r = static_cast<RETURN_INFO*>(allocate(sizeof(RETURN_INFO)));
    clear(*r);
    return r;
}

char* nul_terminated_copy(const char* bytes, unsigned long n) {
    char* copy = static_cast<char*>(allocate(n + 1));
    if (n > 0)
        std::memcpy(copy, bytes, n);
    copy[n] = '\0';
    return copy;
}

int getEncoding(const char* enc) {
    if (enc == nullptr)
        return single_byte_family;
    if (same(enc, "euc_cn") || same(enc, "euc_jp") || same(enc, "euc_kr"))
        return euc_family;
    if (same(enc, "shift_jis"))
        return shift_jis_family;
    if (same(enc, "big5"))
        return big5_family;
    if (same(enc, "utf_8"))
        return utf_8_family;
    // Converted text in these encodings is made of wide units that hold
    // zero bytes: the single-byte rules would turn every character into two.
    if (same(enc, "utf_16") || same(enc, "ucs_2"))
        return two_byte_unit_family;
    if (same(enc, "ucs_4"))
        return four_byte_unit_family;
    return single_byte_family;
}

int copyTerm(const unsigned char* bytes, unsigned long size, char* out, int family) {
    const unsigned long n = cut_length(bytes, size, family);
    switch (family) {
    case euc_family:
    case shift_jis_family:
    case big5_family:
        return copy_double_byte(bytes, n, out, family);
    case two_byte_unit_family:
        return copy_units(bytes, n, out, 2);
    case four_byte_unit_family:
        return copy_units(bytes, n, out, 4);
    default:
        return copy_single_byte(bytes, n, out, family);
    }
}

RETURN_INFO* failure_record(const char* message) noexcept {
    RETURN_INFO* r = static_cast<RETURN_INFO*>(std::malloc(sizeof(RETURN_INFO)));
    if (r == nullptr)
        return nullptr;
    clear(*r);
    r->term_l = -1;
    const std::size_t n = std::strlen(message);
    r->tag = static_cast<char*>(std::malloc(n + 1));
    if (r->tag) {
        std::memcpy(r->tag, message, n + 1);
        r->tag_l = static_cast<int>(n);
    }
    return r;
}

void free_records(RETURN_INFO* list) noexcept {
    while (list) {
        RETURN_INFO* next = list->next;
        std::free(list->tag);
        std::free(list->term);
        std::free(list->pterm);
        std::free(list);
        list = next;
    }
}

void free_groups(GROUP_INFO* list) noexcept {
    while (list) {
        GROUP_INFO* next = list->next;
        free_records(list->members);
        std::free(list);
        list = next;
    }
}

void record_list::append(RETURN_INFO* record) { append_to(s_head, s_tail, record); }

void record_list::append(record_list& other) {
    if (other.s_head == nullptr)
        return;
    if (s_tail)
        s_tail->next = other.s_head;
    else
        s_head = other.s_head;
    s_tail = other.s_tail;
    other.s_head = other.s_tail = nullptr;
}

RETURN_INFO* record_list::release() {
    RETURN_INFO* head = s_head;
    s_head = s_tail = nullptr;
    return head;
}

// A group request hands back either a group list or a failure record, and
// the host tells them apart by reading term_l. Each node is therefore as
// large as a record and zero past its own fields, so that the read stays
// inside the node and finds 0, never -1.
static_assert(offsetof(RETURN_INFO, term_l) >= sizeof(GROUP_INFO), "term_l lies past a node's own fields");

GROUP_INFO* group_list::start_group(RETURN_INFO* first_member) {
    GROUP_INFO* node = static_cast<GROUP_INFO*>(std::calloc(1, sizeof(RETURN_INFO)));
    if (node == nullptr) {
        free_records(first_member);
        throw std::bad_alloc();
    }
    node->members = first_member;
    node->next = nullptr;
    if (s_tail)
        s_tail->next = node;
    else
        s_head = node;
    s_tail = node;
    return node;
}

GROUP_INFO* group_list::release() {
    GROUP_INFO* head = s_head;
    s_head = s_tail = nullptr;
    return head;
}

const bool* record_maker::first_ascii_as_is() {
    if (!s_as_is_known) {
        s_as_is_known = true;
        const bool wide = s_family == two_byte_unit_family || s_family == four_byte_unit_family;
        s_as_is = wide ? nullptr : s_converter.ascii_as_is();
        if (s_as_is)
            for (unsigned code = 0x20; code < 0x80; ++code)
                s_plain[code] = s_as_is[code];
        const bool double_byte = s_family == euc_family || s_family == shift_jis_family || s_family == big5_family;
        s_plain_words = s_as_is && !double_byte;
    }
    return s_as_is;
}

namespace {

// The host name of a tag (its characters cut to eight bits) for a record
// whose term is `term`.
std::string renamed(const velnor::text& tag, const char* term, const char* language) {
    struct scratch {
        RETURN_INFO r{};
        ~scratch() { std::free(r.tag); }
    } s;
    const unsigned long n = tag.length();
    const unsigned long room = (n < longest_host_word ? longest_host_word : n) + 1;
    s.r.tag = static_cast<char*>(allocate(room));
    for (unsigned long i = 0; i < n; ++i)
        s.r.tag[i] = static_cast<char>(tag.characters()[i].code() & 0xFF);
    s.r.tag[n] = '\0';
    s.r.tag_l = static_cast<int>(n);
    s.r.term = const_cast<char*>(term);
    s.r.term_l = static_cast<int>(std::strlen(term));
    rename_tag(&s.r, language, room);
    return std::string(s.r.tag, static_cast<std::size_t>(s.r.tag_l));
}

}  // namespace

inline const record_maker::tag_name* record_maker::host_name_of(const velnor::text& tag) {
    const unsigned long n = tag.length();
    if (n == 0 || n > kept_tag_length)
        return nullptr;
    // A short tag of eight-bit characters is its own key, compared at once;
    // tags with wider characters are named anew each time.
    const velnor::character* c = tag.characters();
    std::uint64_t key = 0;
    std::uint32_t bits = 0;
    for (unsigned long i = 0; i < n; ++i) {
        bits |= c[i].code();
        key = key << 8 | c[i].code();
    }
    if (bits > 0xFF)
        return nullptr;
    static_assert(tag_names == 256, "the slot is the top byte of the mixed key");
    tag_name& e = s_tag_names[(key * 0x9E3779B97F4A7C15ull) >> 56];
    if (e.key != key || e.tag_length != n)
        keep_name(tag, key, e);
    return e.kept ? &e : nullptr;
}

void record_maker::keep_name(const velnor::text& tag, std::uint64_t key, tag_name& e) {
    // A capital at the start of the term is all that a name may depend on;
    // a name that does is found anew for every record.
    const std::string name = renamed(tag, "A", s_language);
    e.tag_length = 0;
    e.kept = name == renamed(tag, "a", s_language) && name.size() <= kept_tag_length;
    if (e.kept) {
        std::memset(e.name, 0, sizeof e.name);
        std::memcpy(e.name, name.data(), name.size());
        e.length = static_cast<int>(name.size());
    }
    e.key = key;
    e.tag_length = tag.length();
}

inline int record_maker::converted(const velnor::text& t, char** buffer) {
    ascii_as_is();
    const unsigned long length = t.length();
    const velnor::character* c = t.characters();
    // The common word: printable bytes the converter writes as they are,
    // checked and written into the term's buffer in one pass. Such bytes
    // are all below 0x80, so no cut applies. A word that starts otherwise
    // (as most words of other scripts do) takes no buffer here.
    if (s_plain_words && length > 0 && length <= max_term_bytes && c[0].code() < 0x80 && s_plain[c[0].code()]) {
        char* out = static_cast<char*>(allocate(length));
        *buffer = out;
        out[0] = static_cast<char>(c[0].code());
        unsigned long i = 1;
        for (; i < length; ++i) {
            const std::uint32_t code = c[i].code();
            if (code >= 0x80 || !s_plain[code])
                break;
            out[i] = static_cast<char>(code);
        }
        if (i == length)
            return static_cast<int>(length);
        std::free(out);
        *buffer = nullptr;
    }
    return converted_generally(t, buffer);
}

int record_maker::converted_generally(const velnor::text& t, char** buffer) {
    if (const bool* as_is = ascii_as_is()) {
        // Words of characters the converter writes as their own bytes are
        // checked and copied straight from the text. Such bytes are all
        // below 0x80, so the cut keeps max_term_bytes of them in every
        // family of single bytes or pairs.
        const velnor::character* c = t.characters();
        const unsigned long length = t.length();
        unsigned long i = 0;
        while (i < length && c[i].code() < 0x80 && as_is[c[i].code()])
            ++i;
        if (i == length) {
            const unsigned long n = length < max_term_bytes ? length : max_term_bytes;
            *buffer = static_cast<char*>(allocate(n));
            if (s_family == euc_family || s_family == shift_jis_family || s_family == big5_family)
                return copy_double_byte(c, n, *buffer, s_family);
            return copy_single_byte(c, n, *buffer, s_family);
        }
    }
    // As conversion_to_byte_string converts (no byte-order mark), into a
    // buffer that is not allocated anew for every text.
    const unsigned long size = s_converter.convert_into(t, s_bytes);
    const unsigned long room = size < max_term_bytes ? size : max_term_bytes;
    *buffer = static_cast<char*>(allocate(room));
    return copyTerm(s_bytes.data(), size, *buffer, s_family);
}

RETURN_INFO* record_maker::record_of(const velnor::text& myText, const velnor::text& myTag, int attr,
                                     unsigned long offset, const velnor::text* parent, bool parent_is_word,
                                     bool always_tag) {
    RETURN_INFO* r = static_cast<RETURN_INFO*>(allocate(sizeof(RETURN_INFO)));
    // The buffers are null until allocated, so that the holder can free
    // the record at any point; every other field is written once below.
    r->tag = nullptr;
    r->term = nullptr;
    r->pterm = nullptr;
    r->next = nullptr;
    record_holder held(r);
    const bool host_names = !(s_flags & TERMKIT_KIT_TAGS);
    bool named = false;
    unsigned long tag_room = 0;
    r->tag_l = -1;
    if (always_tag || (s_flags & (TERMKIT_TAGS | TERMKIT_TAGS_2))) {
        const unsigned long n = myTag.length();
        // Room for any host name, so that renaming never reallocates.
        tag_room = (host_names && n < longest_host_word ? longest_host_word : n) + 1;
        r->tag = static_cast<char*>(allocate(tag_room));
        if (const tag_name* kept = host_names ? host_name_of(myTag) : nullptr) {
            // The room holds a whole kept name and its NUL (a name of
            // kept_tag_length characters comes only from a tag as long).
            static_assert(kept_tag_length <= longest_host_word + 1, "a kept name fits the least room");
            std::memcpy(r->tag, kept->name, kept_tag_length);
            r->tag[kept->length] = '\0';
            r->tag_l = kept->length;
            named = true;
        } else {
            const velnor::character* c = myTag.characters();
            for (unsigned long i = 0; i < n; ++i)
                r->tag[i] = static_cast<char>(c[i].code() & 0xFF);
            r->tag[n] = '\0';
            r->tag_l = static_cast<int>(n);
        }
    }
    r->attr = attr;
    r->offset = static_cast<uint32_t>(offset);
    r->term_l = converted(myText, &r->term);
    // A tag whose host name was kept is renamed already.
    if (r->tag_l > 0 && host_names && !named)
        rename_tag(r, s_language, tag_room);
    r->pterm_l = 0;
    if (parent_is_word) {
        // A word that is its own stem (as every unknown word is) converts
        // to the same bytes once more.
        r->pterm = static_cast<char*>(allocate(static_cast<std::size_t>(r->term_l)));
        std::memcpy(r->pterm, r->term, static_cast<std::size_t>(r->term_l));
        r->pterm_l = r->term_l;
    } else if (parent) {
        r->pterm_l = converted(*parent, &r->pterm);
    }
    return held.release();
}

RETURN_INFO* record_maker::addTermToList(const velnor::text& myText, const velnor::text& myTag, int attr,
                                         unsigned long offset, const velnor::text* parent, bool always_tag) {
    return record_of(myText, myTag, attr, offset, parent, parent && *parent == myText, always_tag);
}

void record_maker::processVelnorTerm(const velnor::text& myText, const velnor::text& myTag, int attr,
                                     unsigned long offset, const velnor::text* parent, record_list& out) {
    const velnor::text* stem = parent;
    bool stem_is_word = false;
    bool split = false;
    if (parent == nullptr) {
    } else if ((parent->characters() == myText.characters() && parent->length() == myText.length()) ||
               *parent == myText) {
        // The common case: a word that is its own stem (an unknown word's
        // stem shares its characters). Both hold as many '#', so whichever
        // of the two the rules below pick, the stem reads as the word.
        stem_is_word = true;
    } else if (const unsigned long in_parent = count_of(*parent, '#')) {
        if (in_parent > count_of(myText, '#')) {
            // The stem shows compound parts that the word does not: the
            // word with its whole stem, then each part standing for itself.
            split = true;
        } else if (in_parent > count_of(myText, '=')) {
            stem = &myText;
            stem_is_word = true;
        }
    }
    RETURN_INFO* first = record_of(myText, myTag, attr, offset, stem, stem_is_word, false);
    if (first->term_l < 1) {
        free_records(first);
        return;
    }
    if (split)
        append_with_parts(first, *parent, myTag, attr, offset, out);
    else
        out.append(first);
}

void record_maker::append_with_parts(RETURN_INFO* first, const velnor::text& parent, const velnor::text& myTag,
                                     int attr, unsigned long offset, record_list& out) {
    record_holder held(first);
    record_list parts;
    const velnor::character* c = parent.characters();
    unsigned long start = 0;
    for (unsigned long i = 0; i <= parent.length(); ++i) {
        if (i == parent.length() || c[i].code() == '#') {
            const velnor::text part(c + start, i - start);
            parts.append(addTermToList(part, myTag, attr, offset, &part));
            start = i + 1;
        }
    }
    out.append(held.release());
    out.append(parts);
}

}  // namespace termkit
