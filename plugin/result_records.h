#ifndef TERMKIT_PLUGIN_RESULT_RECORDS_H
#define TERMKIT_PLUGIN_RESULT_RECORDS_H

// The malloc'ed records handed to the host: failure records, lists that
// free themselves unless handed over, and the conversion of one analysed
// word into records in the output encoding.

#include "kit/foundation/converter.h"
#include "kit/foundation/text.h"
#include "plugin/termkit.h"

#include <cstdint>
#include <vector>

namespace termkit {

// Longest term or parent term handed to the host, in bytes.
const unsigned long max_term_bytes = 256;

// Byte families of the output encoding, which decide how converted bytes
// are checked and where a long term may be cut. The two wide families hold
// text in units of two or four bytes.
enum encoding_family {
    single_byte_family = 0,
    euc_family = 1,
    shift_jis_family = 2,
    big5_family = 3,
    utf_8_family = 4,
    two_byte_unit_family = 5,
    four_byte_unit_family = 6
};

// The family of an encoding name, compared exactly; unlisted names are
// single-byte.
int getEncoding(const char* enc);

// How many of `size` bytes a term keeps: all up to max_term_bytes, else as
// many as fit without splitting a character of the family (a pair stays
// whole, a UTF-8 sequence or a surrogate pair is left out entirely).
unsigned long cut_length(const unsigned char* bytes, unsigned long size, int family);

// Copies at most max_term_bytes of `bytes` into `out`, cut so that no
// character of the family is split, checking and mending them by the
// family's rules. Returns the number of bytes kept; 0 when the text is not
// acceptable (empty, only control bytes, or a byte sequence the family
// does not allow). `out` needs room for min(size, max_term_bytes).
int copyTerm(const unsigned char* bytes, unsigned long size, char* out, int family);

// A malloc'ed record with no tag (tag_l -1), no term and no parent; raises
// std::bad_alloc when memory runs out.
RETURN_INFO* new_record();

// A malloc'ed copy of n bytes followed by a NUL; raises std::bad_alloc.
char* nul_terminated_copy(const char* bytes, unsigned long n);

// A single record carrying the message (NULL if even that cannot be
// allocated). Never throws.
RETURN_INFO* failure_record(const char* message) noexcept;

// Frees a record list (as freeList does).
void free_records(RETURN_INFO* list) noexcept;
void free_groups(GROUP_INFO* list) noexcept;

// A list of records under construction; frees what it holds unless
// released.
class record_list {
public:
    record_list() = default;
    ~record_list() { free_records(s_head); }
    record_list(const record_list&) = delete;
    record_list& operator=(const record_list&) = delete;

    RETURN_INFO* head() const { return s_head; }
    RETURN_INFO* tail() const { return s_tail; }
    bool empty() const { return s_head == nullptr; }
    // Appends one record (taking it over) or a whole list (emptying it).
    void append(RETURN_INFO* record);
    void append(record_list& other);
    // The list, now the caller's.
    RETURN_INFO* release();

private:
    RETURN_INFO* s_head = nullptr;
    RETURN_INFO* s_tail = nullptr;
};

// A list of groups under construction, freed unless released.
class group_list {
public:
    group_list() = default;
    ~group_list() { free_groups(s_head); }
    group_list(const group_list&) = delete;
    group_list& operator=(const group_list&) = delete;

    GROUP_INFO* head() const { return s_head; }
    // A new node at the end, holding the member.
    GROUP_INFO* start_group(RETURN_INFO* first_member);
    GROUP_INFO* release();

private:
    GROUP_INFO* s_head = nullptr;
    GROUP_INFO* s_tail = nullptr;
};

// Builds the records of analysed words for one request: each word and its
// parent are converted to the output encoding and checked by its family.
class record_maker {
public:
    record_maker(velnor::unicode_to_x_converter& converter, int family, int flags, const char* language)
        : s_converter(converter), s_family(family), s_flags(flags), s_language(language) {}

    // The records of one tagged word, appended to `out`: one record, or,
    // when the parent splits at '#' into more parts than the word has, the
    // word with the whole parent followed by one record per part. Nothing is
    // appended when the first record's term is not acceptable.
    void processVelnorTerm(const velnor::text& myText, const velnor::text& myTag, int attr,
                           unsigned long offset, const velnor::text* parent, record_list& out);

    // One record with tag, term, attribute and offset (and the parent when
    // given); its term_l is 0 when the converted term is not acceptable.
    // Tags are filled only when the flags ask for them, unless
    // `always_tag`; they are mapped to the host's names unless the flags
    // keep the kit's.
    RETURN_INFO* addTermToList(const velnor::text& myText, const velnor::text& myTag, int attr,
                               unsigned long offset, const velnor::text* parent, bool always_tag = false);

private:
    // addTermToList, told whether the parent holds the same characters as
    // the word (the caller may know it already).
    RETURN_INFO* record_of(const velnor::text& myText, const velnor::text& myTag, int attr, unsigned long offset,
                           const velnor::text* parent, bool parent_is_word, bool always_tag);
    // Appends the word's record (taking it over), then one record per part
    // of its stem.
    void append_with_parts(RETURN_INFO* first, const velnor::text& parent, const velnor::text& myTag, int attr,
                           unsigned long offset, record_list& out);
    // Converts and checks a text into a new buffer; returns its length.
    int converted(const velnor::text& t, char** buffer);
    // converted() for a text that is not a plain ASCII word.
    int converted_generally(const velnor::text& t, char** buffer);
    // The converter's marks of code points copied as they are (null: none,
    // or an encoding of wide units), asked for at the first conversion.
    const bool* ascii_as_is() { return s_as_is_known ? s_as_is : first_ascii_as_is(); }
    const bool* first_ascii_as_is();

    // The host name of a short tag, found once and kept, where it does not
    // depend on the record's term; null otherwise.
    static const unsigned long kept_tag_length = 8;
    struct tag_name {
        std::uint64_t key = 0;         // the tag's characters, a byte each
        unsigned long tag_length = 0;  // 0: no tag kept here
        bool kept = false;             // false: the name depends on the term
        int length = 0;
        char name[kept_tag_length + 1] = {};
    };
    const tag_name* host_name_of(const velnor::text& tag);
    // Finds the name of a tag that is not kept yet and keeps it in `e`.
    void keep_name(const velnor::text& tag, std::uint64_t key, tag_name& e);
    // Enough slots for a tag set of a hundred or so tags to settle: a tag
    // that keeps losing its slot to another is named anew each time.
    static const unsigned tag_names = 256;
    tag_name s_tag_names[tag_names];

    velnor::unicode_to_x_converter& s_converter;
    const bool* s_as_is = nullptr;
    bool s_as_is_known = false;
    // The code points below 0x80 written as their own printable byte: the
    // marks of s_as_is without the control characters.
    bool s_plain[0x80] = {};
    // Plain ASCII words are copied as they are: s_as_is is known and the
    // family is not one of pairs.
    bool s_plain_words = false;
    // The converted bytes of one text, reused from record to record.
    std::vector<unsigned char> s_bytes;
    int s_family;
    int s_flags;
    const char* s_language;
};

}  // namespace termkit

#endif
