// The connection matrix and the connection table.

#include "kit/cjk/matrix_table.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cjk_test::connection_entry;
using cjk_test::connection_file;
using cjk_test::full_entry;
using cjk_test::word_entry;
using velnor::matrix_table;

// Reads every column of one row as (next, cost) pairs so a whole row compares in one expectation.
std::vector<std::pair<int, int>> row_of(const matrix_table& m, unsigned long row) {
    std::vector<std::pair<int, int>> out;
    for (unsigned long c = 0; c < m.columns(); ++c)
        out.emplace_back(m.at(row, c).next, m.at(row, c).cost);
    return out;
}

struct MatrixTable : ::testing::Test {
    velnor_test::resource_tree tree;
    std::string matrix_path;
    std::string table_path;

    // Both files keep fixed names, so each call overwrites the previous pair and a test can load
    // several matrices in turn.
    void write(const std::string& matrix, const std::string& table) {
        matrix_path = tree.write("thai-std.matrix", matrix);
        table_path = tree.write("thai-std.matrix-table", table);
    }

    // The message of the failure, checked to name `file`.
    std::string failure_of(const std::string& matrix, const std::string& table, const std::string& file) {
        write(matrix, table);
        try {
            matrix_table m(matrix_path.c_str(), table_path.c_str());
        } catch (const velnor::resource_wrong_syntax& e) {
            // The file argument picks which path the failure must name, pinning each fault to the
            // matrix file or the table file.
            EXPECT_EQ(e.resource_name(), file == "matrix" ? matrix_path : table_path) << e.what();
            return e.what();
        }
        return "(read)";
    }
};

// A table of a single entry with state, column and pos 0, for tests where only the matrix matters.
const std::string one_entry = connection_file({full_entry(0, 0, 0)});

TEST_F(MatrixTable, RowsAreWrittenInRuns) {
    // The first line gives rows then columns. A row is a list of runs: "next,cost" is one cell,
    // "oN" is N cells of (0,0), and "next,costxN" is that cell N times, with blanks allowed around
    // the comma. Row 0 is 1 + 3 + 1 cells and row 1 is 4 + 1.
    write("2 5\n1,2 o3 -1,7\n 3 , 10x4   0,5\n", one_entry);
    matrix_table m(matrix_path.c_str(), table_path.c_str());
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.columns(), 5u);
    EXPECT_EQ(row_of(m, 0), (std::vector<std::pair<int, int>>{{1, 2}, {0, 0}, {0, 0}, {0, 0}, {-1, 7}}));
    EXPECT_EQ(row_of(m, 1), (std::vector<std::pair<int, int>>{{3, 10}, {3, 10}, {3, 10}, {3, 10}, {0, 5}}));

    // Seven columns, filled as 4 repeated cells, then 2 zero cells, then one plain cell.
    write("1 7\n3,10x4 o2 0,5\n", one_entry);
    matrix_table seven(matrix_path.c_str(), table_path.c_str());
    EXPECT_EQ(row_of(seven, 0),
              (std::vector<std::pair<int, int>>{{3, 10}, {3, 10}, {3, 10}, {3, 10}, {0, 0}, {0, 0}, {0, 5}}));
}

TEST_F(MatrixTable, TheTableHoldsFullAndWordOnlyEntries) {
    write(cjk_test::flat_matrix_file(6, 4, {0, 1}),
          connection_file({full_entry(0, 0, 0), full_entry(1, 2, 7, 3, 1, "\xE3\x81\x82"), full_entry(2, 3, 7),
                           word_entry(5, -1, "word"), full_entry(4, -2, 9)}));
    matrix_table m(matrix_path.c_str(), table_path.c_str());
    ASSERT_EQ(m.size(), 5u);
    // full_entry's arguments come back as state, column, pos, conjugation type and form, and index
    // is the entry's own position.
    EXPECT_EQ(m.entry(1).state, 1);
    EXPECT_EQ(m.entry(1).column, 2);
    EXPECT_EQ(m.entry(1).pos, 7);
    EXPECT_EQ(m.entry(1).conjugation_type, 3);
    EXPECT_EQ(m.entry(1).conjugation_form, 1);
    EXPECT_EQ(m.entry(1).index, 1);
    EXPECT_EQ(m.entry(1).word, "\xE3\x81\x82");
    // An entry written without a word has has_word false.
    EXPECT_FALSE(m.entry(2).has_word);
    // A word-only entry reads back with pos 255 even though none was written, and it keeps its
    // negative column.
    EXPECT_EQ(m.entry(3).pos, 255);
    EXPECT_EQ(m.entry(3).state, 5);
    EXPECT_EQ(m.entry(3).column, -1);
    EXPECT_EQ(m.entry(3).word, "word");
    // The word-only entry is the first with a negative column.
    EXPECT_EQ(m.undefined_word_bound(), 3u);
    EXPECT_EQ(m.words(), 1u);
    // The generic row of a part of speech names no word and lies below the bound.
    EXPECT_EQ(m.check_table_for_undef(7), 2u);
    EXPECT_EQ(m.get_connection_index_for_pos(0), 0u);
    // Pos 9 appears only in entry 4, which lies at or past the bound. The lookup throws
    // assertion_failure instead of returning an index.
    try {
        m.check_table_for_undef(9);
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "No connection entry found for pos 9");
    }

    // With no negative column anywhere, the bound is the table's size, 2.
    write("1 1\n0,1\n", connection_file({full_entry(0, 0, 0), full_entry(0, 0, 4)}));
    matrix_table no_bound(matrix_path.c_str(), table_path.c_str());
    EXPECT_EQ(no_bound.undefined_word_bound(), 2u);
}

TEST_F(MatrixTable, ConnectionIndicesAreCheckedWhereTheyAreUsed) {
    // Entering an entry through row 1, column 0 leads two entries on.
    write("2 2\n0,5 0,6\n2,7 -3,8\n", connection_file({full_entry(0, 0, 0), full_entry(1, 1, 1), full_entry(0, 1, 2),
                                                       word_entry(1, -1, "w"), full_entry(0, 0, 3)}));
    matrix_table m(matrix_path.c_str(), table_path.c_str());
    // connect(state, index) takes the cost from matrix cell (state, column of entry index) and
    // moves index by that cell's next. (0,1) reads cell (0,1) = 0,6 and stays on entry 1, state 1.
    // (1,0) reads cell (1,0) = 2,7 and lands on entry 2, state 0.
    EXPECT_EQ(m.connect(0, 1).cost, 6);
    EXPECT_EQ(m.connect(0, 1).state, 1);
    EXPECT_EQ(m.connect(1, 0).cost, 7);
    EXPECT_EQ(m.connect(1, 0).state, 0);
    struct {
        long state, index;
    } bad[] = {
        {0, 5},   // beyond the table
        {0, -1},  // before it
        {0, 3},   // an entry with a negative column
        {1, 1},   // 1 - 3 lies before the table
        {1, 4},   // 4 + 2 lies beyond it
        {2, 1},   // a state outside the matrix
    };
    // Each bad pair throws resource_mangled naming the table file and quoting the index passed,
    // not the index it leads to.
    for (const auto& b : bad) {
        try {
            m.connect(b.state, b.index);
            ADD_FAILURE() << b.state << " " << b.index;
        } catch (const velnor::resource_mangled& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Connection index " + std::to_string(b.index) + " does not lead into the connection matrix");
            EXPECT_EQ(e.resource_name(), table_path);
        }
    }
}

TEST_F(MatrixTable, RefusesMalformedFiles) {
    // The second line of longest_line is 3 + 8188 = 8191 characters before its newline and is
    // read; the one in long_line is 8193 characters and is refused.
    const std::string long_line = "1 1\n0,1" + std::string(8190, ' ') + "\n";
    const std::string longest_line = "1 1\n0,1" + std::string(8188, ' ') + "\n";
    struct {
        std::string matrix;
        std::string table;
        const char* file;
        std::string message;
    } cases[] = {
        {"2 2\n0,1 0,1\n", one_entry, "matrix", "Illegal format"},
        {"1 2\n0 1 0,1\n", one_entry, "matrix", "Illegal format"},
        {"1 2\n0,1 a\n", one_entry, "matrix", "value should be between 0 and 9"},
        {"x 2\n", one_entry, "matrix", "value should be between 0 and 9"},
        {"1 2\n0,1 0,1x-2\n", one_entry, "matrix", "value should be between 0 and 9"},
        {"1 5\n0,1x4\n", one_entry, "matrix", "Matrix row 0 does not fill its 5 columns"},
        {"2 5\no5\n0,1x4 o2\n", one_entry, "matrix", "Matrix row 1 does not fill its 5 columns"},
        {"1 1\n0,40000\n", one_entry, "matrix", "Number 40000 is out of range"},
        {long_line, one_entry, "matrix", "Line longer than 8191 characters"},
        {longest_line, one_entry, "matrix", "(read)"},
        {"1 1\n0,1\n", "2\n;\n0 0 0 0 0 *\n", "table", "Illegal format"},
        {"1 1\n0,1\n", "1\n;\nx 0 0 0 0 *\n", "table", "value should be between 0 and 9"},
        {"1 1\n0,1\n", "2\n;\n0 0 0 0 0 *\n;\n1 0 0 0 0 *\n", "table",
         "Connection entry 1: state 1 is outside the matrix"},
        {"1 1\n0,1\n", "2\n;\n0 0 0 0 0 *\n;\n0 1 0 0 0 *\n", "table",
         "Connection entry 1: column 1 is outside the matrix"},
        {"1 1\n0,1\n", "1\n;\n0 0 0 256 0 *\n", "table", "Number 256 is out of range"},
        {"1 1\n0,1\n", "1\n;\n0 -5 w\n", "table", "(read)"},
    };
    // Matrix faults: a missing row or a cell without its comma is an illegal format, and a letter
    // or a negative repeat count fails the digit check. A short row names its row and width. Table
    // faults: a count above the entries given, a state or column outside the 1 by 1 matrix, and
    // 256 in the fourth field. A word entry with column -5 still loads.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.matrix, c.table, c.file), c.message) << c.matrix.substr(0, 20) << " | " << c.table;
}

// A file that cannot be read at all, whichever of the two it is, gives resource_load_failure
// rather than a syntax error.
TEST_F(MatrixTable, AMissingFileIsALoadFailure) {
    write("1 1\n0,1\n", one_entry);
    const std::string absent = tree.root() + "/absent";
    EXPECT_THROW(matrix_table(absent.c_str(), table_path.c_str()), velnor::resource_load_failure);
    EXPECT_THROW(matrix_table(matrix_path.c_str(), absent.c_str()), velnor::resource_load_failure);
}

}  // namespace
