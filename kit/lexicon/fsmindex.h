#ifndef VELNOR_LEXICON_FSMINDEX_H
#define VELNOR_LEXICON_FSMINDEX_H

// One compiled finite-state index, read from a byte stream into two blocks,
// converted to host byte order in place and checked, with the special
// symbols resolved and a two-way map between tag names and symbol codes.
// Read-only once built; the lookups walk its FSM block directly.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/bidirectional_hashtable.h"
#include "kit/lexicon/grouper_tables.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace velnor {

typedef unsigned char start_state_code;
const start_state_code nonexistent_start_state = 255;

bool little_endian();
std::uint16_t bigendian_word(const unsigned char* p);
std::uint32_t bigendian_longword(const unsigned char* p);
void byteswap(unsigned char* p);      // one 16-bit word in place
void byteswaplong(unsigned char* p);  // one 32-bit word in place
void swap_word_array(unsigned char* p, unsigned long n);
void swap_longword_array(unsigned char* p, unsigned long n);

// Host-order reads of words that may sit at any address.
inline std::uint16_t host_word(const unsigned char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t host_longword(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The kinds of choice point of the finite-state lookups.
enum program_counter_type {
    input_epsilon_pc = 0,
    gentable_excepted_pc = 1,
    gentable_unexcepted_pc = 2,
    output_epsilon_pc = 3,
    output_match_pc = 4,
    output_pc = 5,
    output_nonid_pc = 6,
    operand_pc = 7,
    nonid_epsilon_pc = 8
};

struct stack_record {
    unsigned char label;
    unsigned char exception_label;
    std::uint16_t flags;
    program_counter_type pc;
    std::uint32_t input;
    std::uint32_t output;
    std::uint32_t arc;
    std::uint32_t exception;
};

// A 16-bit charset view; 16 bytes of the table block.
struct index_charset_block {
    unsigned char raw[16];
    unsigned char high() const { return raw[1]; }
    unsigned char low() const { return raw[5]; }
    std::uint16_t entry_count() const { return host_word(raw + 6); }
    std::uint16_t code_table_location() const { return host_word(raw + 8); }
    void swap();
};

class fsmindex : public cache_element_interface, public serial_numbered {
public:
    struct index_start_state_block {
        unsigned char raw[36];
        std::uint32_t position() const { return host_longword(raw + 8); }
        unsigned char diacritic_limit() const { return raw[21]; }
        unsigned char instr() const { return raw[32]; }
        std::uint16_t initial_flags() const { return host_word(raw + 34); }
        void swap();
    };

    struct index_mode_block {
        unsigned char raw[10];
        std::uint16_t name_id() const { return host_word(raw); }
        std::uint16_t symbol_table_location() const { return host_word(raw + 4); }
        std::uint16_t symbol_count() const { return host_word(raw + 6); }
        std::uint16_t code_table_location() const { return host_word(raw + 8); }
        void swap();
    };

    fsmindex(memory_allocator_interface& allocator, byte_stream_interface& stream, const char* identification,
             character open_tag, character close_tag);
    ~fsmindex() override;
    fsmindex(const fsmindex&) = delete;
    fsmindex& operator=(const fsmindex&) = delete;

    // --- Index file (reader) ---
    const unsigned char* loc_to_pointer(std::uint16_t location) const;
    const unsigned char* stringid_to_pointer(std::uint16_t id) const;
    const unsigned char* dict_code_to_ns_table() const { return s_dict_table; }
    const unsigned char* mode_table() const;
    const unsigned char* start_state_function_table() const;
    const index_mode_block& mode_block(unsigned long i) const;
    const unsigned char* mode_block_symbol_table(const index_mode_block& block) const;
    const unsigned char* mode_block_symbol_to_kembcode_table(const index_mode_block& block) const;
    bool word_wide_alphatables() const { return (s_header[34] & 2) != 0; }

    bool start_state_code_valid(start_state_code code) const;
    const index_start_state_block& start_state(start_state_code code) const;
    const index_start_state_block& start_state_block(unsigned long index) const;
    void assume_aligned(unsigned long value, unsigned long alignment) const;

    const index_mode_block& find_mode_block(const char* name) const;
    unsigned long mode_block_symbol_count(const char* name) const;
    unsigned long number_of_tags_in_sigma() const;
    unsigned long find_index_symbol(const text& symbol, const index_mode_block& block) const;
    std::uint32_t find_symbol_code(const text& symbol, const index_mode_block& block) const;
    unsigned char find_diacritic_dictcode(const char* name) const;

    bool symbol_immune(unsigned char code) const;
    bool symbol_immune_code_table(unsigned char code) const;
    bool symbol_immune_mode_table(const char* name, unsigned char code) const;

    // Special codes (1 when the symbol is absent).
    unsigned char tagsep_code() const { return s_tagsep; }
    unsigned char eos_code() const { return s_eos; }
    unsigned char tb_code() const { return s_tb; }
    unsigned char type_code() const { return s_type; }
    unsigned char left_code() const { return s_left; }
    unsigned char right_code() const { return s_right; }
    unsigned char left_not_code() const { return s_left_not; }
    unsigned char right_not_code() const { return s_right_not; }
    unsigned char end_code() const { return s_end; }
    unsigned char othersymbol_code() const { return s_othersymbol; }
    unsigned long othersymbol_fillers() const { return s_othersymbol_fillers; }
    character open_tag() const { return s_open_tag; }
    character close_tag() const { return s_close_tag; }
    const char* identification() const { return s_identification.ptr(); }

    // Header values.
    unsigned char esc_code() const { return s_header[23]; }
    unsigned char j1() const { return s_header[24]; }
    unsigned char j2() const { return s_header[25]; }
    unsigned char ja() const { return s_header[26]; }
    unsigned char l0() const { return s_header[27]; }
    unsigned char tablelabel_code() const { return s_header[35]; }
    unsigned char eps_code() const { return s_header[52]; }
    unsigned char nid_code() const { return s_header[86]; }
    unsigned char pointer_width() const { return s_header[58]; }
    unsigned char coding_flags() const { return s_header[51]; }
    bool code_first() const { return (s_header[51] & 0x80) != 0; }
    bool wide_format() const { return s_header[5] == 1; }
    const unsigned char* header() const { return s_header; }
    const bidirectional_hashtable& tag_map() const { return s_tags; }

    // A strict machine with tags (searched by fsm_lookup).
    bool strict_with_tags() const {
        return s_type == 1 && nid_code() == 1 && eps_code() == 1 && s_tagsep != 1;
    }

    // --- Symbol coding ---
    unsigned long string_to_codes(const text& word, unsigned char* buffer, unsigned long length, bool add_eos,
                                  bool add_tagsep) const;
    unsigned long tag_string_to_codes(const text& tags, unsigned char* buffer, unsigned long length, bool,
                                      bool) const;
    void tagcode_to_string(unsigned char code, unsigned long count, extensible_array<character>& out) const;
    text convert_tagcode(unsigned char code, unsigned long count, suballocator& arena) const;
    text codes_to_string(const unsigned char* codes, suballocator& arena) const;
    void reverse_tagcode_string(const unsigned char* codes, unsigned char* out, unsigned long length) const;
    static start_state_code name_to_code(const char* name);

    // --- Lookup ---
    sequence<text>::iterator fsm_lookup(const unsigned char* codes, const index_start_state_block& start,
                                        stack_record* stack, unsigned long records, suballocator& arena,
                                        sequence<text>::iterator position) const;

    // Transducer lookups: every second-side (forward) or first-side (inverse)
    // sequence paired with the word, decoded into the arena and inserted
    // before the position in the order found.
    sequence<text>::iterator fst_lookup_forward(const unsigned char* codes, unsigned char* output,
                                                unsigned long output_length, const index_start_state_block& start,
                                                stack_record* stack, unsigned long records, suballocator& arena,
                                                sequence<text>::iterator position, bool first_only) const;
    sequence<text>::iterator fst_lookup_inverse(const unsigned char* codes, unsigned char* output,
                                                unsigned long output_length, const index_start_state_block& start,
                                                stack_record* stack, unsigned long records, suballocator& arena,
                                                sequence<text>::iterator position, bool first_only) const;

    // Grouper lookup over a coded tag string (its length counts the NUL):
    // the groups found, in the order found, before the position.
    sequence<group_struct>::iterator grouper_fsm_lookup(const unsigned char* codes, unsigned long length,
                                                        const index_start_state_block& start, stack_record* stack,
                                                        unsigned long records, suballocator& arena,
                                                        sequence<group_struct>::iterator position,
                                                        group_type_table& types,
                                                        loc_to_type_list_map& locations) const;
    // Tag indices of the coded positions start and end: the non-ESC codes
    // from position 1 up to each.
    void create_group(const text& name, std::uint64_t start, std::uint64_t end, const unsigned char* codes,
                      std::uint64_t& first, std::uint64_t& last) const;

    // Tracing to the standard error stream.
    bool dfc(unsigned char byte, bool after_instr, const index_start_state_block& start) const;
    void dcs(const unsigned char* codes, unsigned long length, const index_start_state_block& start) const;
    void print_fsm_path(std::uint32_t position, unsigned long n, const index_start_state_block& start) const;
    void display_path(std::uint32_t position, const index_start_state_block& start) const;
    static void report_backtrack_pc(program_counter_type kind);

    // --- The arc walker shared by the lookups. Every position is checked
    // against the FSM block; a damaged block raises resource_mangled. ---
    std::uint32_t fsm_length() const { return s_fsm_length; }
    unsigned char fsm_byte(std::uint64_t position) const {
        if (position >= s_fsm_length)
            mangled("the walk left the FSM block");
        return s_fsm[position];
    }
    bool is_jump(unsigned char byte) const { return byte != 0 && byte < l0(); }
    bool is_label(unsigned char byte) const { return byte >= l0(); }
    // Bytes taken by the jump (or 0) byte b, its operand bytes included.
    unsigned long jump_length(unsigned char byte) const {
        return byte < j2() ? 1 : byte < ja() ? 2 : pointer_width();
    }
    // Target of the jump at the position.
    std::uint32_t jump_target(std::uint32_t position) const;
    // The same without raising: null and the target, or what is damaged.
    const char* read_jump(std::uint64_t position, std::uint32_t& target) const;
    // jump_target for the jump byte b standing at the position. Nearly every
    // jump of a large machine is a full one, its target in its own bytes:
    // read here; the others, and any damage, are left to jump_target.
    std::uint32_t jump_from(std::uint32_t position, unsigned char b) const {
        if (b >= ja() && !wide_format() && position + std::uint64_t(pointer_width()) <= s_fsm_length) {
            const std::uint32_t target = (std::uint32_t(b - ja()) << 16) |
                                         (std::uint32_t(s_fsm[position + 1]) << 8) | s_fsm[position + 2];
            if (target < s_fsm_length)
                return target;
        }
        return jump_target(position);
    }
    // The position itself, or the target when a jump stands there.
    std::uint32_t follow(std::uint32_t position) const {
        const unsigned char b = fsm_byte(position);
        return is_jump(b) ? jump_from(position, b) : position;
    }
    // Moves `at` onto the label there, following a jump; false at an empty
    // list (a 0 byte).
    bool label_at(std::uint32_t& at) const {
        unsigned char b = fsm_byte(at);
        if (b == 0)
            return false;
        if (is_jump(b)) {
            at = jump_from(at, b);
            b = fsm_byte(at);
            if (b == 0)
                return false;
            if (!is_label(b))
                mangled("a jump leads to a jump");
        }
        return true;
    }
    // From the label of an arc, the position of its next sibling, after
    // skipping the arc's destination and following a jump there: as noted
    // when the index was loaded, or else counted.
    std::uint32_t next_sibling(std::uint32_t label) const {
        std::uint32_t target;
        unsigned char byte;
        return noted_sibling(label, target, byte) ? target : counted_sibling(label);
    }
    // The same, with the byte that stands there (a label, or the 0 that
    // ends the list), read once when the sibling was noted.
    std::uint32_t next_sibling(std::uint32_t label, unsigned char& byte) const {
        std::uint32_t target;
        if (noted_sibling(label, target, byte))
            return target;
        target = counted_sibling(label);
        byte = fsm_byte(target);
        return target;
    }
    // What the load-time walk noted for the label: its next sibling and the
    // byte there; false when it noted nothing.
    bool noted_sibling(std::uint32_t label, std::uint32_t& target, unsigned char& byte) const {
        if (label >= s_fsm_length || s_sibling_blocks.empty())
            return false;
        const std::uint64_t* notes = s_sibling_notes.data() + s_sibling_blocks[label >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (label & 63);
        if (!(notes[0] & bit))
            return false;
        const std::uint64_t note = notes[1 + ones(notes[0] & (bit - 1))];
        target = static_cast<std::uint32_t>(note);
        byte = static_cast<unsigned char>(note >> 32);
        return true;
    }
    std::uint32_t counted_sibling(std::uint32_t label) const;
    // The number of bits set.
    static std::uint32_t ones(std::uint64_t x) {
        x = x - ((x >> 1) & 0x5555555555555555ull);
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<std::uint32_t>((x * 0x0101010101010101ull) >> 56);
    }
    // The first entry of the dense table behind the TABLELABEL arc at label.
    std::uint32_t dense_table(std::uint32_t label) const;
    // How far the dense table whose first entry is at `first` reaches: its
    // number of entries (the last one is the first without bit 1) and the
    // largest code difference from its first entry that it answers.
    struct dense_table_bounds {
        std::uint32_t entries;
        unsigned char top;
    };
    dense_table_bounds table_bounds(std::uint32_t first) const;
    // Finds the entry for code ch in the dense table whose first entry is
    // at first; false when the table has none.
    bool dense_entry(std::uint32_t first, unsigned char ch, std::uint32_t& entry) const;
    // From the label at a state's first arc (or any later one), the arc for
    // code ch: explicit arcs in ascending order, then a dense table behind
    // a TABLELABEL arc. False when the state has none. The one arc search of
    // every walk (acceptor, transducers, groupers).
    bool find_arc(std::uint32_t label, unsigned char ch, std::uint32_t& arc) const {
        // A wide state answers from its arc table; the walk answers for
        // every other state and for what the table leaves to it.
        if (const std::uint32_t* table = arc_table(label)) {
            const std::uint32_t entry = table[ch >> 2];
            if ((ch & 3) == 0 && entry != ask_the_walk) {
                if (entry == 0)
                    return false;
                arc = entry - 1;
                return true;
            }
        }
        return walk_to_arc(label, ch, arc);
    }
    // find_arc without the arc tables: the explicit arcs walked one by one.
    // Inline: it runs once for every character of every word looked up.
    bool walk_to_arc(std::uint32_t label, unsigned char ch, std::uint32_t& arc) const;
    // The arc table made for the label position, or null (fsm_arc_tables.cpp).
    const std::uint32_t* arc_table(std::uint32_t label) const {
        if (label >= s_fsm_length || s_arc_table_marks.empty() ||
            !(s_arc_table_marks[label >> 6] >> (label & 63) & 1))
            return nullptr;
        return marked_arc_table(label);
    }
    // How many arc tables were made when the index was loaded.
    unsigned long arc_table_count() const { return s_arc_tables.size() / arc_table_entries; }
    // The flag operand of the label b (behind an INSTR) on the flag
    // register: feature f takes value v, 0 meaning unset. It holds unless
    // it names another value than the one the feature has; applied, v 0
    // clears the feature and another v sets it when it is unset.
    static unsigned operand_feature(unsigned char b, unsigned char l0) { return ((b & 0xFCu) - l0) / 16; }
    static unsigned operand_value(unsigned char b, unsigned char l0) { return (((b & 0xFCu) - l0) / 4) % 4; }
    static bool operand_holds(unsigned char b, unsigned char l0, std::uint32_t reg) {
        const unsigned f = operand_feature(b, l0), v = operand_value(b, l0);
        const unsigned u = (reg >> (2 * f)) & 3;
        return v == 0 || u == 0 || u == v;
    }
    static std::uint32_t operand_applied(unsigned char b, unsigned char l0, std::uint32_t reg) {
        const unsigned f = operand_feature(b, l0), v = operand_value(b, l0);
        if (v == 0)
            reg &= ~(3u << (2 * f));
        else if (((reg >> (2 * f)) & 3) == 0)
            reg |= v << (2 * f);
        return reg & 0xFFFF;
    }
    // Arcs of a state carry distinct 6-bit codes, so a longer run of
    // siblings (or of operand alternatives) can only come from a jump
    // looping back.
    static constexpr unsigned long most_siblings = 256;

    [[noreturn]] void mangled(const char* what) const;

    // Tag and code-string decoding: an unknown tag code raises
    // unknown_code, or the file failure when the machine led to it.
    void append_tag(unsigned char code, unsigned long count, extensible_array<character>& out,
                    bool from_machine) const;
    text decode_tag(unsigned char code, unsigned long count, suballocator& arena, bool from_machine) const;
    text decode_codes(const unsigned char* codes, suballocator& arena, bool from_machine) const;

private:
    void read_index(byte_stream_interface& stream);
    void read_block(byte_stream_interface& stream, unsigned char* into, unsigned long length,
                    const char* short_message);
    void convert_header();
    void convert_table_block();
    // The start-state function table lies in the table block, and each of
    // its entries names a start-state block or none.
    void check_function_table() const;
    void check_header();
    const unsigned char* checked_location(std::uint32_t location, std::uint64_t bytes, const char* what) const;
    void check_string_id(std::uint16_t id) const;
    void resolve_special_codes();
    void build_tag_map();
    // Walks the machine from every start state once, after loading, and
    // notes what the lookups would otherwise work out again and again.
    void survey_machine();
    // Makes the arc tables of the widest states, after the survey.
    void make_arc_tables();
    const std::uint32_t* marked_arc_table(std::uint32_t label) const;
    dense_table_bounds measure_table(std::uint32_t first) const;
    bool bounds_matter(std::uint32_t first) const;
    bool name_equals(std::uint16_t id, const char* name) const;

    memory_allocator_interface& s_allocator;
    unsigned char s_header[92];
    unsigned char* s_table;
    unsigned long s_table_length;
    unsigned char* s_fsm;
    std::uint32_t s_fsm_length;
    const unsigned char* s_start_vector;
    const unsigned char* s_pointer_table_1;
    const unsigned char* s_pointer_table_2;
    const unsigned char* s_table_a;
    const unsigned char* s_table_b;
    const unsigned char* s_dict_table;
    unsigned char s_tagsep, s_eos, s_tb, s_type, s_left, s_right, s_left_not, s_right_not, s_end, s_othersymbol;
    unsigned long s_othersymbol_fillers;
    const unsigned char* s_charsets;
    const unsigned char* s_string_space;
    bidirectional_hashtable s_tags;
    character s_open_tag;
    character s_close_tag;
    char_ptr s_identification;
    // What the load-time walk noted. Next siblings, by runs of 64 label
    // positions: where the run's notes start; there, a bit for every label
    // of the run that has a noted sibling, then for each of them in order
    // the sibling's position and (bits 32-39) the byte standing there, so
    // that one read answers for a sibling. Dense tables: open-addressed by
    // their first entry.
    std::vector<std::uint32_t> s_sibling_blocks;
    std::vector<std::uint64_t> s_sibling_notes;
    struct noted_table {
        std::uint32_t first;
        dense_table_bounds bounds;
    };
    static const std::uint32_t no_table = 0xFFFFFFFFu;
    std::vector<noted_table> s_tables;
    // Arc tables: for a label position that begins a long run of explicit
    // arcs (a wide state), what find_arc answers from there for each of the
    // 64 codes, worked out by the walk when the index is loaded: 0 no arc,
    // ask_the_walk when the walk met damage (it reports it again then), else
    // the arc's position plus one. Marked by position, open-addressed by it.
    static const unsigned long arc_table_entries = 64;
    static const std::uint32_t ask_the_walk = 0xFFFFFFFFu;
    std::vector<std::uint32_t> s_arc_tables;
    std::vector<std::uint64_t> s_arc_table_marks;
    std::vector<std::uint64_t> s_arc_table_slots;  // position + 1 (low half), table number (high half)
    std::vector<std::uint64_t> s_table_marks;
    bool s_bounded_tables = false;
    // The code table of each charset block, located once.
    std::vector<const unsigned char*> s_charset_codes;
    // The same codes as one read per character: the charset blocks' tables
    // spread into pages of 256 entries (0: no code), and for each block the
    // first entry of its page (blocks without codes share an empty page).
    // Built once when the index is loaded.
    std::vector<std::uint32_t> s_code_page;
    std::vector<std::uint16_t> s_page_codes;
    // No character code and no closing code is a 0 byte: a coded word then
    // needs no search for one unless it holds a tag.
    bool s_coding_zero_free = false;
    void build_code_pages();
    // Reading aid, released after construction: which table-block bytes
    // have been converted already.
    unsigned char* s_converted;
    unsigned long s_dict_count;
    unsigned long s_string_space_length;
};

inline bool fsmindex::walk_to_arc(std::uint32_t m, unsigned char ch, std::uint32_t& arc) const {
    const unsigned char TABLE = tablelabel_code();
    bool have_table = false;
    std::uint32_t table = 0;
    unsigned long walked = 0;
    unsigned char b = fsm_byte(m);
    for (;;) {
        if (!is_label(b))
            mangled("a jump leads to a jump");
        const unsigned char K = b & 0xFC;
        if (K == ch) {
            arc = m;
            return true;
        }
        if (K == TABLE) {
            table = m;
            if (!(b & 2))
                break;
            have_table = true;
        } else if ((have_table && K > ch) || !(b & 2)) {
            if (!have_table)
                return false;
            break;
        }
        if (++walked > most_siblings)
            mangled("the arcs of a state loop");
        // The 0 of an empty list may stand where a further arc would begin:
        // the arcs end there, and a table passed on the way still answers.
        m = next_sibling(m, b);
        if (b == 0) {
            if (!have_table)
                return false;
            break;
        }
    }
    return dense_entry(dense_table(table), ch, arc);
}

}  // namespace velnor

#endif
