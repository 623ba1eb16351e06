#ifndef VELNOR_CJK_MATRIX_TABLE_H
#define VELNOR_CJK_MATRIX_TABLE_H

// The connection matrix (transition costs between grammatical states) and
// the connection table (which state and matrix column each part of speech,
// conjugation and word leads to) of the CJK and Thai analyser.
//
// Matrix file: "rows columns" on the first line, then one line per row of
// cells written "next,cost", "next,costxN" (N equal cells) or "oN" (N cells
// of next 0 and cost 0); each row fills exactly its columns.
//
// Connection-table file: the entry count, then two lines per entry, the
// first skipped, the second "state column" followed by either a word alone
// (a word-only entry, part of speech 255) or "pos type form" and a word or
// '*' for none.
//
// Numbers are decimal, optionally negative. Lines hold at most 8,191
// characters. Every number that indexes something is checked: states and
// columns against the matrix when the table is read, and connection
// indices when they are used.

#include "kit/platform/platform_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnor {

class matrix_table : public cache_element_interface, public serial_numbered {
public:
    struct cell {
        std::int16_t next;  // added to a connection index
        std::int16_t cost;
    };
    struct connection_entry {
        std::int16_t state;   // the matrix row reached
        std::int16_t column;  // the matrix column used on entering; may be negative
        std::uint16_t pos;    // 255 for an entry that names only a word
        std::uint8_t conjugation_type;
        std::uint8_t conjugation_form;
        std::uint16_t index;  // the entry's own index, for full entries
        bool has_word;
        std::string word;
    };
    // What entering a connection-table entry from a state costs and leads to.
    struct transition {
        long cost;   // the matrix cell's cost
        long state;  // the state of the entry at index + next
    };

    static const unsigned long max_line = 8191;

    // resource_load_failure when a file cannot be opened; resource_wrong_syntax
    // naming the file being read when it is malformed.
    matrix_table(const char* matrix_path, const char* table_path);
    ~matrix_table() override;

    matrix_table(const matrix_table&) = delete;
    matrix_table& operator=(const matrix_table&) = delete;

    unsigned long rows() const { return s_rows; }
    unsigned long columns() const { return s_columns; }
    // Cell (row, column); both must lie inside the matrix.
    const cell& at(unsigned long row, unsigned long column) const {
        return s_cells[row * s_columns + column];
    }

    unsigned long size() const { return s_table.size(); }
    const connection_entry& entry(unsigned long index) const { return s_table[index]; }
    // The index of the first entry after entry 0 with a negative column, or
    // the entry count.
    unsigned long undefined_word_bound() const { return s_undefined_bound; }
    unsigned long words() const { return s_words; }

    // The first entry below the undefined-word bound with part of speech
    // `pos` and no word; assertion_failure "No connection entry found for
    // pos <pos>" when there is none.
    unsigned long check_table_for_undef(unsigned long pos) const;
    unsigned long get_connection_index_for_pos(unsigned long pos) const {
        return check_table_for_undef(pos);
    }

    // Entering the entry at `index` from `state`: the cell at the state's
    // row and the entry's column, and the state of the entry that the
    // cell's next leads to. resource_mangled "Connection index <index> does
    // not lead into the connection matrix" (naming the connection-table
    // file) when the index lies outside the table, its column is negative or
    // index + next lies outside the table; likewise for a state outside the
    // matrix.
    transition connect(long state, long index) const;

    const char* matrix_path() const { return s_matrix_path.c_str(); }
    const char* table_path() const { return s_table_path.c_str(); }

private:
    void read_matrix();
    void read_table();
    [[noreturn]] void refuse(const std::string& message, const std::string& path) const;
    [[noreturn]] void refuse_connection(long index) const;

    std::string s_matrix_path;
    std::string s_table_path;
    unsigned long s_rows = 0;
    unsigned long s_columns = 0;
    std::vector<cell> s_cells;
    std::vector<connection_entry> s_table;
    unsigned long s_undefined_bound = 0;
    unsigned long s_words = 0;
};

}  // namespace velnor

#endif
