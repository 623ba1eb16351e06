/*
 * Loads a finite-state index from a stream, in a fixed order. It reads the 92-byte header and puts
 * its words in host order, then checks its byte ranges. It reads the table block and puts each of
 * its structures in host order once, using a mark array that lives only during construction. It
 * then reads the FSM block and checks that every position kept in the table block lies inside it.
 * It resolves the special diacritic codes, builds the tag map and code pages, and surveys the
 * machine. The accessors and the jump and dense-table readers then read these blocks, raising
 * resource_mangled through mangled when a location or jump cannot be followed.
 */
#include "kit/lexicon/fsmindex.h"

#include "kit/foundation/failure.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/index_text.h"

#include <algorithm>
#include <new>
#include <vector>

namespace velnor {

namespace {

// FSM blocks up to this length are read straight into their allocation.
const std::uint32_t trusted_block_length = 16u << 20;

}  // namespace

// ---------------------------------------------------------------------------
// Byte order

bool little_endian() {
    // The lowest-addressed byte of the 16-bit value 1 is 1 only on a little-endian host, which is
    // the only case in which file words need swapping.
    const std::uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// p[0] is always the high byte, so bytes 0x12 0x34 give 0x1234 on any host.
std::uint16_t bigendian_word(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t bigendian_longword(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Swapping is its own inverse: swapping a word twice restores file order, which is why the
// converter below records what it has already swapped.
void byteswap(unsigned char* p) { std::swap(p[0], p[1]); }

void byteswaplong(unsigned char* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// n counts words, so 2*n bytes are touched; swap_longword_array touches 4*n.
void swap_word_array(unsigned char* p, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i)
        byteswap(p + 2 * i);
}

void swap_longword_array(unsigned char* p, unsigned long n) {
    for (unsigned long i = 0; i < n; ++i)
        byteswaplong(p + 4 * i);
}

// These offsets in the 16-byte charset block are the same four words that convert_table_block
// converts.
void index_charset_block::swap() {
    byteswap(raw + 6);
    byteswap(raw + 8);
    byteswap(raw + 10);
    byteswap(raw + 14);
}

// These are the same eight words and two longwords at 8 and 24 that convert_table_block converts
// in each 36-byte start-state block.
void fsmindex::index_start_state_block::swap() {
    for (int at : {2, 4, 12, 14, 16, 22, 30, 34})
        byteswap(raw + at);
    byteswaplong(raw + 8);
    byteswaplong(raw + 24);
}

void fsmindex::index_mode_block::swap() { swap_word_array(raw, 5); }

// ---------------------------------------------------------------------------
// Construction

fsmindex::fsmindex(memory_allocator_interface& allocator, byte_stream_interface& stream, const char* identification,
                   character open_tag, character close_tag)
    : s_allocator(allocator),
      s_table(nullptr),
      s_table_length(0),
      s_fsm(nullptr),
      s_fsm_length(0),
      s_start_vector(nullptr),
      s_pointer_table_1(nullptr),
      s_pointer_table_2(nullptr),
      s_table_a(nullptr),
      s_table_b(nullptr),
      s_dict_table(nullptr),
      s_tagsep(1),
      s_eos(1),
      s_tb(1),
      s_type(1),
      s_left(1),
      s_right(1),
      s_left_not(1),
      s_right_not(1),
      s_end(1),
      s_othersymbol(0),
      s_othersymbol_fillers(0),
      s_charsets(nullptr),
      s_string_space(nullptr),
      s_tags(allocator),
      s_open_tag(open_tag),
      s_close_tag(close_tag),
      s_identification(identification ? identification : ""),
      s_converted(nullptr),
      s_dict_count(0),
      s_string_space_length(0) {
    std::memset(s_header, 0, sizeof s_header);
    try {
        read_index(stream);
        // The conversion marks matter only while the table block is put in host order. They are
        // freed as soon as the index is read, and nulled so that the handler below does not free
        // them again.
        delete[] s_converted;
        s_converted = nullptr;
        // find_diacritic_dictcode yields 1 for a missing name, so s_type == 1 means *TYPE* is
        // absent and s_tagsep != 1 means *TAGSEP* is present. Such an index is refused unless that
        // code passes all three symbol_immune tests.
        if (s_type == 1 && nid_code() == 1 && eps_code() == 1 && s_tagsep != 1 && !symbol_immune(s_tagsep))
            throw resource_mangled(
                "indexes made from strict FSMs with tags are used with a special lookup algorithm which requires "
                "*TAGSEP* to be made immune.  Please use the -tagsep-immune option with Kolvarize when building "
                "this index.",
                s_identification.ptr());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so whatever
        // read_index allocated is released here before rethrowing. delete[] on a null pointer does
        // nothing.
        delete[] s_converted;
        if (s_table)
            s_allocator.deallocate(s_table);
        if (s_fsm)
            s_allocator.deallocate(s_fsm);
        throw;
    }
}

// Releases the two blocks that read_index took from the allocator.
fsmindex::~fsmindex() {
    s_allocator.deallocate(s_table);
    s_allocator.deallocate(s_fsm);
}

// Always throws. It builds a message naming the index and the damage in a 4096-byte buffer and
// raises resource_mangled, so callers treat it as never returning.
void fsmindex::mangled(const char* what) const {
    message m(4096);
    m << "Damaged finite-state index \"" << s_identification.ptr() << "\": " << what;
    throw resource_mangled(static_cast<char*>(m), s_identification.ptr());
}

void fsmindex::read_block(byte_stream_interface& stream, unsigned char* into, unsigned long length,
                          const char* short_message) {
    unsigned long got = 0;
    // A stream may hand out less than asked before its end.
    while (got < length) {
        // A read that returns 0 is taken as the end of the stream; any shorter positive count just
        // loops for the rest.
        unsigned long n = stream.read(into + got, length - got);
        if (n == 0)
            throw resource_mangled(short_message, s_identification.ptr());
        got += n;
    }
}

// File words are big-endian, so nothing changes on a big-endian host. Byte 5 lies outside both the
// first word and the first longword, so it can be tested before either is swapped.
void fsmindex::convert_header() {
    if (!little_endian())
        return;
    if (s_header[5] == 1)
        byteswaplong(s_header);
    else
        byteswap(s_header);
    for (int at : {8, 36, 64, 68})
        byteswaplong(s_header + at);
    for (int at : {12, 14, 16, 18, 20, 28, 30, 32, 40, 42, 44, 48, 56, 60, 62, 72, 74, 76, 78, 80, 84, 88, 90})
        byteswap(s_header + at);
}

// The order j1 <= j2 <= ja <= l0 is what makes read_jump's one-byte, two-byte and direct jump
// ranges disjoint, with label bytes from l0 upward.
void fsmindex::check_header() {
    unsigned char P = pointer_width();
    if (P != 3 && P != 4)
        mangled("the pointer width is neither 3 nor 4");
    if ((P == 4) != wide_format())
        mangled("the pointer width does not match the wide-format flag");
    if (!(0 < j1() && j1() <= j2() && j2() <= ja() && ja() <= l0()))
        mangled("the jump and label byte ranges are out of order");
    // Codes are label bytes with their two flag bits cleared: the first
    // label value must itself be such a code, or flag operands would lie
    // below it.
    if (l0() % 4 != 0)
        mangled("the first label byte value is not a multiple of 4");
}

// The base comes from header byte 7 or 3, chosen by header byte 5. The end is computed in 64 bits,
// so a large count cannot wrap. Example: base 16, block length 100, location 110 and 8 bytes give
// 94 + 8 = 102 > 100, so the index is rejected.
const unsigned char* fsmindex::checked_location(std::uint32_t location, std::uint64_t bytes,
                                                const char* what) const {
    std::uint32_t base = s_header[5] == 1 ? s_header[7] : s_header[3];
    if (location < base || std::uint64_t(location - base) + bytes > s_table_length)
        mangled(what);
    return s_table + (location - base);
}

// With 0 bytes only the start is checked, so a location equal to the block's end is accepted.
const unsigned char* fsmindex::loc_to_pointer(std::uint16_t location) const {
    return checked_location(location, 0, "a location lies outside the table block");
}

// The id is not checked here; check_string_id checked every id held by the mode blocks when the
// index was loaded.
const unsigned char* fsmindex::stringid_to_pointer(std::uint16_t id) const { return s_string_space + 2 * id; }

// A string is a count word n followed by n words, starting at byte 2*id. Example: id 5 starts at
// byte 10, and with n = 3 it needs 10 + 2 + 6 = 18 bytes of string space.
void fsmindex::check_string_id(std::uint16_t id) const {
    std::uint64_t at = 2ull * id;
    if (at + 2 > s_string_space_length)
        mangled("a string id lies outside the string space");
    std::uint64_t n = host_word(s_string_space + at);
    if (at + 2 + 2 * n > s_string_space_length)
        mangled("a string runs past the end of the string space");
}

namespace {

// Converts table-block words to host order at most once each: structures
// reached twice (two start states sharing a block, two charset blocks
// sharing a code table) are left as converted, and words of structures that
// overlap unevenly mark the file as damaged.
struct converter {
    // Start of the table block; offsets into marks are taken from it.
    unsigned char* table;
    // One byte per table byte. 0 means untouched, a width marks the first byte of a converted
    // word, and 1 marks each of its other bytes.
    unsigned char* marks;
    bool swap;

    // 0: converted now or before; 1: uneven overlap.
    int word(unsigned char* p, unsigned width) {
        // Converting the same word again (same start, same width) returns 0 without swapping. Any
        // other meeting with converted bytes returns 1. Example: a longword at offset 8 marks
        // 4,1,1,1, so a word at 10 finds marks[10] = 1, which is not 2, and is reported.
        unsigned long off = static_cast<unsigned long>(p - table);
        bool fresh = true, same = marks[off] == width;
        for (unsigned i = 0; i < width; ++i) {
            if (marks[off + i] != 0)
                fresh = false;
            if (i > 0 && marks[off + i] != 1)
                same = false;
        }
        if (!fresh)
            return same ? 0 : 1;
        // Marks are set on every host, so overlap is detected even where nothing is swapped.
        if (swap) {
            if (width == 2)
                byteswap(p);
            else
                byteswaplong(p);
        }
        marks[off] = static_cast<unsigned char>(width);
        for (unsigned i = 1; i < width; ++i)
            marks[off + i] = 1;
        return 0;
    }
};

}  // namespace

// The location is checked twice: first for one byte, to read the count ftable[0], then for count +
// 1 bytes. An entry of 255 names no start state; any other entry must be below s_header[47], the
// number of start-state blocks.
void fsmindex::check_function_table() const {
    const unsigned char* ftable = checked_location(host_word(s_header + 62), 1,
                                                   "the start-state function table lies outside the table block");
    checked_location(host_word(s_header + 62), 1ull + ftable[0],
                     "the start-state function table lies outside the table block");
    for (unsigned c = 1; c <= ftable[0]; ++c)
        if (ftable[c] != 255 && ftable[c] >= s_header[47])
            mangled("a start-state index lies beyond the start-state blocks");
}

void fsmindex::convert_table_block() {
    // s_converted must already hold one zeroed byte per table byte.
    converter cv{s_table, s_converted, little_endian()};
    auto conv = [&](const unsigned char* p, unsigned width) {
        if (cv.word(const_cast<unsigned char*>(p), width))
            mangled("two structures of the table block overlap");
    };
    auto conv_array = [&](const unsigned char* p, unsigned long n, unsigned width) {
        for (unsigned long i = 0; i < n; ++i)
            conv(p + width * i, width);
    };

    // Start-state vector and blocks.
    unsigned long blocks = s_header[47];
    // The vector is converted before its words are read, because the block locations are taken
    // from it in host order.
    s_start_vector = checked_location(host_word(s_header + 42), 2ull * blocks,
                                      "the start-state vector lies outside the table block");
    conv_array(s_start_vector, blocks, 2);
    for (unsigned long i = 0; i < blocks; ++i) {
        std::uint16_t loc = host_word(s_start_vector + 2 * i);
        // A block location that is not a multiple of 4 stops the load.
        assume_aligned(loc, 4);
        const unsigned char* b = checked_location(loc, 36, "a start-state block lies outside the table block");
        for (int at : {2, 4, 12, 14, 16, 22, 30, 34})
            conv(b + at, 2);
        conv(b + 8, 4);
        conv(b + 24, 4);
    }
    // This is checked again at the end of read_index, because converting later structures can
    // rewrite bytes of the function table.
    check_function_table();

    // Dictionary-code table: count word just before the location.
    std::uint16_t dict = host_word(s_header + 56);
    // Locations below 2 are refused so that dict - 2 cannot wrap below zero.
    if (dict < 2)
        mangled("the dictionary-code table lies outside the table block");
    const unsigned char* dict_count = checked_location(dict - 2u, 2, "the dictionary-code table lies outside the table block");
    conv(dict_count, 2);
    s_dict_count = host_word(dict_count);
    s_dict_table = checked_location(dict, 2ull * s_dict_count, "the dictionary-code table lies outside the table block");
    conv_array(s_dict_table, s_dict_count, 2);

    // String space: its length word is read in file order first.
    std::uint16_t space = host_word(s_header + 90);
    s_string_space = checked_location(space, 2, "the string space lies outside the table block");
    {
        unsigned long off = static_cast<unsigned long>(s_string_space - s_table);
        // If the length word was already converted with another structure, its start is marked 2
        // and it is read in host order. Otherwise it is still big-endian in file order.
        s_string_space_length = s_converted[off] == 2 ? host_word(s_string_space) : bigendian_word(s_string_space);
    }
    // The length counts bytes and includes its own word, so values below 2 cannot hold it.
    // length/2 words are converted below, starting with the length word itself.
    if (s_string_space_length < 2)
        mangled("the string space is shorter than its length word");
    checked_location(space, s_string_space_length, "the string space runs past the table block");
    conv_array(s_string_space, s_string_space_length / 2, 2);

    // Mode table and mode blocks.
    std::uint16_t modes = host_word(s_header + 30);
    // As with the dictionary table, the count word sits just before the location, so the location
    // must be at least 2.
    if (modes < 2)
        mangled("the mode table lies outside the table block");
    const unsigned char* mode_count = checked_location(modes - 2u, 2, "the mode table lies outside the table block");
    conv(mode_count, 2);
    unsigned long m = host_word(mode_count);
    const unsigned char* table = checked_location(modes, 2ull * m, "the mode table lies outside the table block");
    conv_array(table, m, 2);
    for (unsigned long i = 0; i < m; ++i) {
        const unsigned char* block =
            checked_location(host_word(table + 2 * i), 10, "a mode block lies outside the table block");
        conv_array(block, 5, 2);
        const index_mode_block& mb = *reinterpret_cast<const index_mode_block*>(block);
        check_string_id(mb.name_id());
        unsigned long k = mb.symbol_count();
        const unsigned char* symbols = checked_location(mb.symbol_table_location(), 2ull * k,
                                                        "a mode block's symbol table lies outside the table block");
        const unsigned char* codes = checked_location(mb.code_table_location(), 2ull * k,
                                                      "a mode block's code table lies outside the table block");
        conv_array(symbols, k, 2);
        conv_array(codes, k, 2);
        // Each symbol is a string id. Checking it here lets stringid_to_pointer skip the check on
        // later lookups.
        for (unsigned long s = 0; s < k; ++s)
            check_string_id(host_word(symbols + 2 * s));
    }

    // Charset blocks.
    unsigned long charsets = s_header[82];
    s_charsets = checked_location(host_word(s_header + 20), 16ull * charsets,
                                  "the charset blocks lie outside the table block");
    for (unsigned long k = 0; k < charsets; ++k) {
        const unsigned char* cb = s_charsets + 16 * k;
        for (int at : {6, 8, 10, 14})
            conv(cb + at, 2);
        const index_charset_block& block = *reinterpret_cast<const index_charset_block*>(cb);
        const unsigned char* codes = checked_location(block.code_table_location(), 2ull * block.entry_count(),
                                                      "a charset code table lies outside the table block");
        // high - low + 1 characters are covered; low 32 and high 126 cover 95, so the table needs
        // at least 95 entries. high < low passes as covering nothing.
        if (block.high() >= block.low() && block.high() - block.low() + 1u > block.entry_count())
            mangled("a charset block covers more characters than its code table holds");
        // Code tables are put in host order only when they hold words; otherwise they are left as
        // they are.
        if (word_wide_alphatables())
            conv_array(codes, block.entry_count(), 2);
    }

    // Pointer tables: 32-bit words in wide files only.
    unsigned char P = pointer_width();
    // Table 1 has s_header[59] entries and table 2 has the count in the word at 60, each entry
    // pointer_width bytes long. 3-byte entries are never swapped; they are always read as a high
    // byte and a big-endian word.
    s_pointer_table_1 = checked_location(host_word(s_header + 12), std::uint64_t(P) * s_header[59],
                                         "pointer table 1 lies outside the table block");
    s_pointer_table_2 = checked_location(host_word(s_header + 14), std::uint64_t(P) * host_word(s_header + 60),
                                         "pointer table 2 lies outside the table block");
    // Only when header byte 5 is 1 are the entries converted, as 4-byte words.
    if (s_header[5] == 1) {
        conv_array(s_pointer_table_1, s_header[59], 4);
        conv_array(s_pointer_table_2, host_word(s_header + 60), 4);
    }
    if (s_header[34] & 1) {
        // Bit 0 of header byte 34 says whether tables A and B are present. Only their start
        // locations are checked.
        s_table_a = checked_location(host_word(s_header + 72), 0, "optional table A lies outside the table block");
        s_table_b = checked_location(host_word(s_header + 74), 0, "optional table B lies outside the table block");
    }
}

void fsmindex::read_index(byte_stream_interface& stream) {
    // The stream must stand at the header: the header, the table block and the FSM block are read
    // back to back.
    read_block(stream, s_header, 92, "Reached end-of-stream trying to read in the 92-byte index header");
    convert_header();
    if (s_header[4] != 1) {
        message m(4096);
        m << "The file type byte (" << s_header[4] << ") is not correct";
        throw resource_mangled(static_cast<char*>(m), s_identification.ptr());
    }
    check_header();

    // The same base checked_location uses. The header word at 18 holds the table block's end
    // location, so end - base is the block's length.
    std::uint32_t base = s_header[5] == 1 ? s_header[7] : s_header[3];
    std::uint32_t end = host_word(s_header + 18);
    if (end < base)
        mangled("the table block ends before its base location");
    s_table_length = end - base;
    s_table = static_cast<unsigned char*>(s_allocator.allocate(s_table_length));
    read_block(stream, s_table, s_table_length, "Reached end-of-stream reading index table block");
    // Zero-initialised marks, with at least one byte even for an empty table block.
    s_converted = new unsigned char[s_table_length ? s_table_length : 1]();
    convert_table_block();

    s_fsm_length = host_longword(s_header + 68);
    // Blocks up to 16 MiB (16 << 20 bytes) are read straight into their allocation.
    if (s_fsm_length <= trusted_block_length) {
        s_fsm = static_cast<unsigned char*>(s_allocator.allocate(s_fsm_length));
        read_block(stream, s_fsm, s_fsm_length, "Reached end-of-stream reading FSM block");
    } else {
        // A damaged length field can ask for up to 4 GB: the bytes are
        // gathered first, so that a short file costs only what it holds.
        std::vector<unsigned char> gathered;
        // Each read asks for at most 16 MiB, and gathered shrinks back to what arrived. A stream
        // claiming 4 GB but holding 10 bytes therefore grows it by 16 MiB once before the end of
        // the stream raises the error.
        while (gathered.size() < s_fsm_length) {
            std::size_t at = gathered.size();
            std::size_t want = std::min<std::size_t>(trusted_block_length, s_fsm_length - at);
            gathered.resize(at + want);
            unsigned long n = stream.read(gathered.data() + at, want);
            gathered.resize(at + n);
            if (n == 0)
                throw resource_mangled("Reached end-of-stream reading FSM block", s_identification.ptr());
        }
        // The allocator is asked for the full length only after every byte has arrived.
        s_fsm = static_cast<unsigned char*>(s_allocator.allocate(s_fsm_length));
        std::memcpy(s_fsm, gathered.data(), s_fsm_length);
    }

    // Positions kept in the table block must lie in the FSM block.
    auto check_position = [&](std::uint32_t p) {
        if (p >= s_fsm_length)
            mangled("a position lies outside the FSM block");
    };
    // The longword at offset 8 of each start-state block is a position in the FSM block. The block
    // locations were checked in convert_table_block, so the empty message is never shown.
    for (unsigned long i = 0; i < s_header[47]; ++i)
        check_position(host_longword(checked_location(host_word(s_start_vector + 2 * i), 36, "") + 8));
    // A 3-byte entry is a high byte followed by a big-endian word: 01 02 03 gives 0x010203.
    for (unsigned long i = 0; i < s_header[59]; ++i)
        check_position(pointer_width() == 3 ? (std::uint32_t(s_pointer_table_1[3 * i]) << 16 |
                                               bigendian_word(s_pointer_table_1 + 3 * i + 1))
                                            : host_longword(s_pointer_table_1 + 4 * i));
    for (unsigned long i = 0; i < host_word(s_header + 60); ++i)
        check_position(pointer_width() == 3 ? (std::uint32_t(s_pointer_table_2[3 * i]) << 16 |
                                               bigendian_word(s_pointer_table_2 + 3 * i + 1))
                                            : host_longword(s_pointer_table_2 + 4 * i));

    // Both steps look up names through the mode blocks and string ids checked above.
    resolve_special_codes();
    build_tag_map();
    // The blocks again as they finally stand: putting a later table in host
    // order can have changed a block that was checked before it.
    s_charset_codes.resize(s_header[82]);
    // Each charset code-table pointer is kept only after the block passes the same checks on its
    // final bytes.
    for (unsigned long k = 0; k < s_header[82]; ++k) {
        const index_charset_block& block = *reinterpret_cast<const index_charset_block*>(s_charsets + 16 * k);
        if (block.high() >= block.low() && block.high() - block.low() + 1u > block.entry_count())
            mangled("a charset block covers more characters than its code table holds");
        s_charset_codes[k] = checked_location(block.code_table_location(), 2ull * block.entry_count(),
                                              "a charset code table lies outside the table block");
    }
    // survey_machine walks from the start states the function table names, through pointer tables
    // and start-state blocks that must already be in host order and checked.
    build_code_pages();
    check_function_table();
    survey_machine();
    make_arc_tables();

    // With a *TYPE* code present, OTHERSYMBOL's tag code gives the label code (high byte, flag
    // bits cleared) and the fillers (low 10 bits). Example: 0x4D07 gives label 0x4C and fillers
    // 0x107. Without the tag, start state 12 is required and supplies the label.
    if (s_type != 1) {
        text_allocation other("OTHERSYMBOL");
        const bidirectional_hashtable::entry& e = s_tags.find_symbol(other.get_text());
        if (e.used) {
            s_othersymbol = static_cast<unsigned char>((e.code >> 8) & 0xFC);
            s_othersymbol_fillers = e.code & 0x3FF;
        } else {
            s_othersymbol = start_state(12).diacritic_limit();
            s_othersymbol_fillers = s_header[54] + 1ul;
        }
    }
}

// A missing name yields 1, the same value the constructor gives these fields. Because a real code
// is masked with 0xFC, 1 never equals one. EOS falls back on TB's code.
void fsmindex::resolve_special_codes() {
    s_tagsep = find_diacritic_dictcode("*TAGSEP*");
    s_eos = find_diacritic_dictcode("EOS");
    s_tb = find_diacritic_dictcode("TB");
    s_type = find_diacritic_dictcode("*TYPE*");
    s_left = find_diacritic_dictcode("*LEFT*");
    s_right = find_diacritic_dictcode("*RIGHT*");
    s_left_not = find_diacritic_dictcode("*LEFT-NOT*");
    s_right_not = find_diacritic_dictcode("*RIGHT-NOT*");
    s_end = find_diacritic_dictcode("*END*");
    if (s_eos == 1)
        s_eos = s_tb;
}

// The map is sized at ten slots per tag. Each TAGMODE symbol's code word is inserted under its
// name, pairing the symbol table and the code table by index.
void fsmindex::build_tag_map() {
    unsigned long k = number_of_tags_in_sigma();
    s_tags.initialize(10 * k);
    const index_mode_block& block = find_mode_block("TAGMODE");
    const unsigned char* names = mode_block_symbol_table(block);
    const unsigned char* codes = mode_block_symbol_to_kembcode_table(block);
    for (unsigned long i = 0; i < k; ++i) {
        index_text name(s_allocator, stringid_to_pointer(host_word(names + 2 * i)));
        s_tags.insert(host_word(codes + 2 * i), name.get_text());
    }
}

// ---------------------------------------------------------------------------
// Accessors

const unsigned char* fsmindex::mode_table() const { return loc_to_pointer(host_word(s_header + 30)); }

const unsigned char* fsmindex::start_state_function_table() const {
    return loc_to_pointer(host_word(s_header + 62));
}

const fsmindex::index_mode_block& fsmindex::mode_block(unsigned long i) const {
    const unsigned char* table = mode_table();
    // The mode count is the word just before the mode table, as convert_table_block read it.
    VELNOR_CHECK(i < host_word(table - 2), "fsmread");
    return *reinterpret_cast<const index_mode_block*>(loc_to_pointer(host_word(table + 2 * i)));
}

const unsigned char* fsmindex::mode_block_symbol_table(const index_mode_block& block) const {
    return loc_to_pointer(block.symbol_table_location());
}

const unsigned char* fsmindex::mode_block_symbol_to_kembcode_table(const index_mode_block& block) const {
    return loc_to_pointer(block.code_table_location());
}

bool fsmindex::start_state_code_valid(start_state_code code) const {
    const unsigned char* table = start_state_function_table();
    return code < table[0] + 1u && table[code] != 255;
}

const fsmindex::index_start_state_block& fsmindex::start_state(start_state_code code) const {
    // The function table is the file's: a function it lacks is a fault of
    // the file, reported as such.
    if (!start_state_code_valid(code)) {
        message m(4096);
        m << "The index has no start state for start-state code " << static_cast<unsigned int>(code);
        throw resource_mangled(static_cast<char*>(m), s_identification.ptr());
    }
    return start_state_block(start_state_function_table()[code]);
}

const fsmindex::index_start_state_block& fsmindex::start_state_block(unsigned long index) const {
    unsigned long i = index % 256;
    if (i >= s_header[47])
        mangled("a start-state index lies beyond the start-state blocks");
    std::uint16_t loc = host_word(s_start_vector + 2 * i);
    assume_aligned(loc, 4);
    return *reinterpret_cast<const index_start_state_block*>(
        checked_location(loc, 36, "a start-state block lies outside the table block"));
}

void fsmindex::assume_aligned(unsigned long value, unsigned long alignment) const {
    if (value % alignment != 0)
        throw resource_mangled(
            "fsmindex start state block data are not aligned in memory.  This seems to be a bug in the Interlisp "
            "compressor; please use kolv to compress this FSM, instead of the Interlisp version.",
            s_identification.ptr());
}

// Compares 16-bit string characters with the bytes of name. The strings match only if name ends
// exactly after n characters: a stored "TAG" fails against "TAGMODE" because name[3] is 'M'.
bool fsmindex::name_equals(std::uint16_t id, const char* name) const {
    const unsigned char* s = stringid_to_pointer(id);
    unsigned long n = host_word(s);
    unsigned long i = 0;
    for (; i < n; ++i) {
        if (name[i] == 0 || host_word(s + 2 + 2 * i) != static_cast<unsigned char>(name[i]))
            return false;
    }
    return name[i] == 0;
}

const fsmindex::index_mode_block& fsmindex::find_mode_block(const char* name) const {
    const unsigned char* table = mode_table();
    unsigned long m = host_word(table - 2);
    for (unsigned long i = 0; i < m; ++i) {
        const index_mode_block& block = mode_block(i);
        if (name_equals(block.name_id(), name))
            return block;
    }
    message msg(4096);
    msg << "Failed to find mode block \"" << name << "\" in the index";
    throw resource_mangled(static_cast<char*>(msg), s_identification.ptr());
}

unsigned long fsmindex::mode_block_symbol_count(const char* name) const {
    return find_mode_block(name).symbol_count();
}

unsigned long fsmindex::number_of_tags_in_sigma() const { return mode_block_symbol_count("TAGMODE"); }

// Returns the symbol's index in the mode's symbol table, or all ones when absent. The lengths are
// compared before any characters.
unsigned long fsmindex::find_index_symbol(const text& symbol, const index_mode_block& block) const {
    const unsigned char* names = mode_block_symbol_table(block);
    for (unsigned long i = 0; i < block.symbol_count(); ++i) {
        const unsigned char* s = stringid_to_pointer(host_word(names + 2 * i));
        unsigned long n = host_word(s);
        if (n != symbol.length())
            continue;
        unsigned long k = 0;
        while (k < n && symbol.characters()[k].code() == host_word(s + 2 + 2 * k))
            ++k;
        if (k == n)
            return i;
    }
    return static_cast<unsigned long>(-1);
}

std::uint32_t fsmindex::find_symbol_code(const text& symbol, const index_mode_block& block) const {
    unsigned long i = find_index_symbol(symbol, block);
    if (i == static_cast<unsigned long>(-1))
        return 0xFFFFFFFFu;
    return host_word(mode_block_symbol_to_kembcode_table(block) + 2 * i);
}

// A code word's high byte with its two flag bits cleared is the label code; a missing name gives
// 1.
unsigned char fsmindex::find_diacritic_dictcode(const char* name) const {
    const index_mode_block& block = find_mode_block("*DIACRITICS*");
    text_allocation t(name);
    std::uint32_t code = find_symbol_code(t.get_text(), block);
    if (code == 0xFFFFFFFFu)
        return 1;
    return static_cast<unsigned char>((code >> 8) & 0xFC);
}

// A code is immune only if it passes the dictionary table and both mode tables.
bool fsmindex::symbol_immune(unsigned char code) const {
    return symbol_immune_code_table(code) && symbol_immune_mode_table("TAGMODE", code) &&
           symbol_immune_mode_table("*DIACRITICS*", code);
}

// Codes below l0 and a zero width W count as immune. Otherwise column (code - l0)/4 is scanned in
// every row from 1 on. Example: l0 64, code 72 and W 10 check entries 12, 22, 32 and so on while
// below s_dict_count; only 0 and 0xFFFE are allowed.
bool fsmindex::symbol_immune_code_table(unsigned char code) const {
    unsigned long W = s_header[46];
    if (code < l0() || W == 0)
        return true;
    unsigned long column = (code - l0()) / 4;
    for (unsigned long r = 1; r * W + column < s_dict_count; ++r) {
        std::uint16_t ch = host_word(s_dict_table + 2 * (r * W + column));
        if (ch != 0 && ch != 0xFFFE)
            return false;
    }
    return true;
}

bool fsmindex::symbol_immune_mode_table(const char* name, unsigned char code) const {
    const index_mode_block& block = find_mode_block(name);
    const unsigned char* codes = mode_block_symbol_to_kembcode_table(block);
    for (unsigned long i = 0; i < block.symbol_count(); ++i) {
        std::uint16_t c = host_word(codes + 2 * i);
        // A symbol whose whole high byte equals code and whose low 10 bits are not zero breaks
        // immunity.
        if ((c >> 8) == code && (c & 0x3FF) != 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The arc walker

std::uint32_t fsmindex::jump_target(std::uint32_t position) const {
    std::uint32_t target;
    // Unlike survey_machine, which uses read_jump directly and skips what it cannot follow, a
    // lookup stops the load with the damage message.
    const char* damage = read_jump(position, target);
    if (damage)
        mangled(damage);
    return target;
}

// Returns null and sets to on success; otherwise returns the damage and leaves to unchanged.
// Example, narrow form: b = ja + 2 followed by 0x01 0x02 gives 2*65536 + 0x0102 = 131330. A
// two-byte jump b = j2 + 1 with next byte 5 takes entry 261 of table 2.
const char* fsmindex::read_jump(std::uint64_t position, std::uint32_t& to) const {
    if (position >= s_fsm_length)
        return "the walk left the FSM block";
    unsigned char b = s_fsm[position];
    if (b < j1() || b >= l0())
        return "a jump byte is not a jump";
    // The whole jump must lie in the block before its operand bytes at[1..3] are read.
    if (position + jump_length(b) > s_fsm_length)
        return "the walk left the FSM block";
    const unsigned char* at = s_fsm + position;
    std::uint64_t target;
    if (b < j2()) {
        unsigned long i = b - j1();
        if (i >= s_header[59])
            return "a one-byte jump lies beyond pointer table 1";
        target = pointer_width() == 3
                     ? (std::uint32_t(s_pointer_table_1[3 * i]) << 16 | bigendian_word(s_pointer_table_1 + 3 * i + 1))
                     : host_longword(s_pointer_table_1 + 4 * i);
    } else if (b < ja()) {
        unsigned long i = (b - j2()) * 256ul + at[1];
        if (i >= host_word(s_header + 60))
            return "a two-byte jump lies beyond pointer table 2";
        target = pointer_width() == 3
                     ? (std::uint32_t(s_pointer_table_2[3 * i]) << 16 | bigendian_word(s_pointer_table_2 + 3 * i + 1))
                     : host_longword(s_pointer_table_2 + 4 * i);
    } else if (wide_format()) {
        target = std::uint64_t(b - ja()) * 16777216u + (std::uint32_t(at[1]) << 16) + (std::uint32_t(at[2]) << 8) +
                 at[3];
    } else {
        target = std::uint64_t(b - ja()) * 65536u + (std::uint32_t(at[1]) << 8) + at[2];
    }
    if (target >= s_fsm_length)
        return "a jump leads outside the FSM block";
    to = static_cast<std::uint32_t>(target);
    return nullptr;
}

// A label's destination begins at the byte after it, followed through any jump there.
std::uint32_t fsmindex::dense_table(std::uint32_t label) const { return follow(label + 1); }

bool fsmindex::dense_entry(std::uint32_t first, unsigned char ch, std::uint32_t& entry) const {
    unsigned char b = fsm_byte(first);
    if (!is_label(b))
        mangled("a dense table does not start with a label");
    // d is the distance in codes from the table's first label. Example: first code 0x40 and ch
    // 0x4C give d 12. Without an offset index that is entry 3, at first + 3*stride.
    int d = int(ch) - int(b & 0xFC);
    if (d < 0)
        return false;
    std::uint64_t e = first;
    if (d > 0) {
        // A code beyond the table's last entry has no arc: the bytes after
        // the table belong to other states.
        const dense_table_bounds bounds = table_bounds(first);
        if (d > bounds.top)
            return false;
        const std::uint32_t stride = pointer_width() + 1u;
        // With flag 0x40, the byte just before the table bounds d: codes past it have no entry.
        if (coding_flags() & 0x40) {
            if (first < 1)
                mangled("a dense table's range byte lies before the FSM block");
            if (fsm_byte(first - 1) < d)
                return false;
        }
        std::uint64_t k;
        // With flag 0x20, the offset for d sits d/4 + 1 bytes before the table; d 12 reads first -
        // 4. Zero means no entry, and any other value must be a whole number of entries.
        if (coding_flags() & 0x20) {
            std::uint32_t back = d / 4 + 1;
            if (first < back)
                mangled("a dense table's offset index lies before the FSM block");
            unsigned char off = fsm_byte(first - back);
            if (off == 0 || off % stride != 0)
                return false;
            k = off / stride;
        } else {
            k = std::uint64_t(d / 4);
        }
        if (k >= bounds.entries)
            return false;
        e = std::uint64_t(first) + k * stride;
    }
    unsigned char eb = fsm_byte(e);
    // The byte found must be a label of exactly the requested code, or the table has no arc for
    // ch.
    if (!is_label(eb) || (eb & 0xFC) != ch)
        return false;
    entry = static_cast<std::uint32_t>(e);
    return true;
}

}  // namespace velnor
