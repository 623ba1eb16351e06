/*
 * Parses the two text files of a matrix_table into a row-major vector of cells and a vector of
 * connection entries, then answers lookups against them. The constructor reads the matrix first,
 * because reading the table checks each entry's state and column against the row and column counts
 * just read. A private line_reader walks one file line by line and parses decimal numbers at a
 * moving cursor, so each parser keeps an index into the current line and every syntax error names
 * the file being read. After construction the object only reads its vectors: connect and
 * check_table_for_undef index them and throw rather than read outside them.
 */
#include "kit/cjk/matrix_table.h"

#include "kit/cjk/cha_files.h"
#include "kit/foundation/failure.h"

#include <cstdio>
#include <memory>

namespace velnor {

namespace {


// A carriage return counts as a blank, so lines ending in CR LF parse like lines ending in LF:
// next leaves the CR in the line and the parsers skip over it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lines of one file, each at most matrix_table::max_line characters,
// and the numbers in them.
class line_reader {
public:
    // The path is kept only so that errors can name the file.
    line_reader(const std::string& path)
        : s_path(path), s_file(cha_fopen(path.c_str(), "r")) {}

    const std::string& path() const { return s_path; }

    // The next line without its line feed; false at the end of the file.
    bool next(std::string& line) {
        // A last line without a line feed is still returned; false comes only when end of file is
        // met before the first character of a line, so a trailing line feed does not yield an
        // extra empty line.
        line.clear();
        int c = std::getc(s_file.get());
        if (c == EOF)
            return false;
        while (c != EOF && c != '\n') {
            // The check comes before each push, so a line of exactly max_line characters passes
            // and one more character refuses it.
            if (line.size() == matrix_table::max_line)
                refuse("Line longer than 8191 characters");
            line.push_back(static_cast<char>(c));
            c = std::getc(s_file.get());
        }
        return true;
    }

    // The next line; "Illegal format" when there is none.
    void expect(std::string& line) {
        if (!next(line))
            refuse("Illegal format");
    }

    [[noreturn]] void refuse(const std::string& message) const {
        throw resource_wrong_syntax(message.c_str(), s_path.c_str());
    }

    // A decimal number at `at` after blanks, optionally negative when
    // `signed_number`; "value should be between 0 and 9" when no digit
    // follows. Values beyond what any field holds are cut to a bound that
    // the range checks refuse.
    long number(const std::string& line, std::size_t& at, bool signed_number) const {
        skip_blanks(line, at);
        bool negative = false;
        if (signed_number && at < line.size() && line[at] == '-') {
            negative = true;
            ++at;
        }
        // A lone '-' with no digit after it also refuses here.
        if (at >= line.size() || !is_digit(line[at]))
            refuse("value should be between 0 and 9");
        long value = 0;
        // Digits are consumed to the end even past the cap, so "123456789012" yields 123456789,
        // which no int16 bound accepts, and the cursor still ends after the last digit; the value
        // never exceeds 999,999,999.
        for (; at < line.size() && is_digit(line[at]); ++at)
            if (value < 100000000L)
                value = value * 10 + (line[at] - '0');
        return negative ? -value : value;
    }

    static void skip_blanks(const std::string& line, std::size_t& at) {
        while (at < line.size() && is_blank(line[at]))
            ++at;
    }

    // A number that must fit [low, high].
    long bounded(const std::string& line, std::size_t& at, bool signed_number, long low,
                 long high) const {
        const long value = number(line, at, signed_number);
        if (value < low || value > high) {
            message m(4096);
            m << "Number " << std::to_string(value).c_str() << " is out of range";
            refuse(static_cast<const char*>(m));
        }
        return value;
    }

private:
    std::string s_path;
    cha_file s_file;
};

// Bounds of std::int16_t, the type in which cells and entries store states, columns, next and
// cost.
const long int16_low = -32768;
const long int16_high = 32767;

}  // namespace

// A null path becomes an empty string, which line_reader then opens like any other path.
matrix_table::matrix_table(const char* matrix_path, const char* table_path)
    : s_matrix_path(matrix_path ? matrix_path : ""), s_table_path(table_path ? table_path : "") {
    // read_matrix must run first: read_table checks states and columns against s_rows and
    // s_columns.
    read_matrix();
    read_table();
}

matrix_table::~matrix_table() {}

void matrix_table::refuse(const std::string& message, const std::string& path) const {
    throw resource_wrong_syntax(message.c_str(), path.c_str());
}

void matrix_table::read_matrix() {
    line_reader in(s_matrix_path);
    std::string line;
    in.expect(line);
    std::size_t at = 0;
    // States and columns are 16-bit numbers: larger matrices cannot be
    // reached.
    s_rows = static_cast<unsigned long>(in.bounded(line, at, false, 0, int16_high + 1));
    s_columns = static_cast<unsigned long>(in.bounded(line, at, false, 0, int16_high + 1));
    // Cells are appended row by row, so cell (r, c) lands at r * s_columns + c, the layout at()
    // relies on.
    s_cells.clear();
    for (unsigned long row = 0; row < s_rows; ++row) {
        in.expect(line);
        // filled never exceeds s_columns, so s_columns - filled in fill cannot wrap.
        unsigned long filled = 0;
        auto fill = [&](long count, cell c) {
            // A run longer than the columns left refuses before anything is inserted: with 5
            // columns and 3 filled, a count of 3 refuses.
            if (count < 0 || static_cast<unsigned long>(count) > s_columns - filled) {
                message m(4096);
                m << "Matrix row " << row << " does not fill its " << s_columns << " columns";
                in.refuse(static_cast<const char*>(m));
            }
            s_cells.insert(s_cells.end(), static_cast<unsigned long>(count), c);
            filled += static_cast<unsigned long>(count);
        };
        at = 0;
        for (;;) {
            line_reader::skip_blanks(line, at);
            if (at >= line.size())
                break;
            if (line[at] == 'o') {
                ++at;
                // The count is read with number, so blanks may stand between 'o' and N; a count of
                // zero adds no cell.
                fill(in.number(line, at, false), cell{0, 0});
                continue;
            }
            cell c;
            // Each number stops at the first non-digit, so "3,-4x2" gives next 3 and cost -4, and
            // x2 repeats that cell twice.
            c.next = static_cast<std::int16_t>(in.bounded(line, at, true, int16_low, int16_high));
            line_reader::skip_blanks(line, at);
            if (at >= line.size() || line[at] != ',')
                in.refuse("Illegal format");
            ++at;
            c.cost = static_cast<std::int16_t>(in.bounded(line, at, true, int16_low, int16_high));
            line_reader::skip_blanks(line, at);
            long count = 1;
            if (at < line.size() && line[at] == 'x') {
                ++at;
                count = in.number(line, at, false);
            }
            fill(count, c);
        }
        // A row shorter than its columns refuses here; lines after the last row are never read.
        if (filled != s_columns) {
            message m(4096);
            m << "Matrix row " << row << " does not fill its " << s_columns << " columns";
            in.refuse(static_cast<const char*>(m));
        }
    }
}

void matrix_table::read_table() {
    line_reader in(s_table_path);
    std::string line;
    in.expect(line);
    std::size_t at = 0;
    // The entry count has no range check beyond number's cap; a count larger than the entries
    // present ends in "Illegal format" from expect.
    const long count = in.number(line, at, false);
    s_table.clear();
    s_words = 0;
    s_undefined_bound = 0;
    bool bound_set = false;
    for (long n = 0; n < count; ++n) {
        in.expect(line);  // the first line of an entry says nothing the analyser uses
        in.expect(line);
        at = 0;
        connection_entry e;
        const long state = in.bounded(line, at, true, int16_low, int16_high);
        const long column = in.bounded(line, at, true, int16_low, int16_high);
        // The state must be a real row; a negative column is accepted here (connect refuses it
        // later), but a non-negative column must lie inside the matrix.
        if (state < 0 || static_cast<unsigned long>(state) >= s_rows) {
            message m(4096);
            m << "Connection entry " << std::to_string(n).c_str() << ": state " << std::to_string(state).c_str()
              << " is outside the matrix";
            in.refuse(static_cast<const char*>(m));
        }
        if (column >= 0 && static_cast<unsigned long>(column) >= s_columns) {
            message m(4096);
            m << "Connection entry " << std::to_string(n).c_str() << ": column " << std::to_string(column).c_str()
              << " is outside the matrix";
            in.refuse(static_cast<const char*>(m));
        }
        e.state = static_cast<std::int16_t>(state);
        e.column = static_cast<std::int16_t>(column);
        e.conjugation_type = 0;
        e.conjugation_form = 0;
        e.index = 0;
        line_reader::skip_blanks(line, at);
        // A digit right after the column marks a full entry; anything else, including a '-' or an
        // empty rest, makes a word-only entry.
        if (at < line.size() && is_digit(line[at])) {
            e.pos = static_cast<std::uint16_t>(in.bounded(line, at, false, 0, 65535));
            e.conjugation_type = static_cast<std::uint8_t>(in.bounded(line, at, false, 0, 255));
            e.conjugation_form = static_cast<std::uint8_t>(in.bounded(line, at, false, 0, 255));
            e.index = static_cast<std::uint16_t>(n);
            line_reader::skip_blanks(line, at);
            // The rest of the line, trimmed of trailing blanks, is the word; s_words counts only
            // full entries that name a word, never word-only entries.
            std::string word = line.substr(at);
            while (!word.empty() && is_blank(word.back()))
                word.pop_back();
            e.has_word = !word.empty() && word != "*";
            if (e.has_word) {
                e.word = word;
                ++s_words;
            }
        } else {
            e.pos = 255;
            e.has_word = true;
            e.word = line.substr(at);
            while (!e.word.empty() && is_blank(e.word.back()))
                e.word.pop_back();
        }
        // Entry 0 never sets the bound, even with a negative column; columns -1, 3, 2, -1, 5 give
        // bound 3.
        if (!bound_set && n > 0 && e.column < 0) {
            s_undefined_bound = static_cast<unsigned long>(n);
            bound_set = true;
        }
        s_table.push_back(std::move(e));
    }
    if (!bound_set)
        s_undefined_bound = s_table.size();
}

unsigned long matrix_table::check_table_for_undef(unsigned long pos) const {
    // After read_table the bound is at most the entry count; the min keeps the scan inside the
    // table regardless.
    const unsigned long bound = s_undefined_bound < s_table.size() ? s_undefined_bound : s_table.size();
    // Linear scan where the first match wins, so among duplicates the lowest index is returned.
    for (unsigned long i = 0; i < bound; ++i)
        if (s_table[i].pos == pos && !s_table[i].has_word)
            return i;
    message m(4096);
    m << "No connection entry found for pos " << pos;
    throw assertion_failure(m);
}

void matrix_table::refuse_connection(long index) const {
    message m(4096);
    m << "Connection index " << std::to_string(index).c_str() << " does not lead into the connection matrix";
    throw resource_mangled(m, s_table_path.c_str());
}

matrix_table::transition matrix_table::connect(long state, long index) const {
    if (index < 0 || static_cast<unsigned long>(index) >= s_table.size())
        refuse_connection(index);
    const connection_entry& e = s_table[static_cast<unsigned long>(index)];
    // All checks run before at(), which does no bounds checking of its own.
    if (e.column < 0 || state < 0 || static_cast<unsigned long>(state) >= s_rows)
        refuse_connection(index);
    // Example: state 2 and index 10 whose column is 4; if cell (2, 4) holds next -3 and cost 50,
    // next is 7 and the result is cost 50 with entry 7's state.
    const cell& c = at(static_cast<unsigned long>(state), static_cast<unsigned long>(e.column));
    const long next = index + c.next;
    if (next < 0 || static_cast<unsigned long>(next) >= s_table.size())
        refuse_connection(index);
    return transition{c.cost, s_table[static_cast<unsigned long>(next)].state};
}

}  // namespace velnor
