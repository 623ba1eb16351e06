#ifndef VELNOR_TESTS_SUPPORT_CJK_CJK_FILES_H
#define VELNOR_TESTS_SUPPORT_CJK_CJK_FILES_H

// Writers of the CJK and Thai analyser's resource files, from readable
// descriptions, for tests and benchmarks:
//
//   grammar_file        the part-of-speech grammar ("grammar")
//   matrix_file         the connection matrix ("matrix"); runs of equal cells
//                       are written "next,costxN", runs of (0,0) "oN"
//   connection_file     the connection table ("matrix-table")
//   conjugation_file    the conjugation types ("cforms"), in the language's
//                       encoding (EUC-JP for Japanese, Big5, EUC-CN, else UTF-8)
//   write_pat           a PAT dictionary: its text file ("pat") and its index
//                       ("index")
//
// Every text given to a writer is UTF-8. The damage helpers make broken
// copies of any file.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cjk_test {

// ---- grammar ----

// A class and its sub-classes; the name is written as it stands, so "Nn%"
// and "Case/C" carry their marks.
struct pos_class {
    std::string name;
    std::vector<pos_class> sub;
};

// One top-level expression per class, e.g. (Noun (Nn+G) (Nn+Kata%)).
std::string grammar_file(const std::vector<pos_class>& classes);

// ---- connection matrix ----

struct matrix_cell {
    int next;
    int cost;
    bool operator==(const matrix_cell& o) const { return next == o.next && cost == o.cost; }
};

// `cells` holds rows * columns cells, row by row.
std::string matrix_file(unsigned rows, unsigned columns, const std::vector<matrix_cell>& cells);

// A matrix whose every cell is (next, cost).
std::string flat_matrix_file(unsigned rows, unsigned columns, matrix_cell cell);

// ---- connection table ----

struct connection_entry {
    int state = 0;
    int column = 0;
    bool word_only = false;  // "state column word"
    int pos = 0;
    int type = 0;
    int form = 0;
    std::string word;  // empty: '*' (no word) for a full entry
};

connection_entry full_entry(int state, int column, int pos, int type = 0, int form = 0,
                            const std::string& word = "");
connection_entry word_entry(int state, int column, const std::string& word);

std::string connection_file(const std::vector<connection_entry>& entries);

// ---- conjugation table ----

struct conjugation_form {
    std::string name;
    std::string ending;  // "" is written "*"
    // Written only when set; a missing reading stands for the ending.
    std::string reading;
    std::string pronunciation;
    bool has_reading = false;
    bool has_pronunciation = false;
};

struct conjugation_type {
    std::string name;
    std::vector<conjugation_form> forms;
};

// The file in the encoding of `language`'s CJK files.
std::string conjugation_file(const std::vector<conjugation_type>& types, const char* language);

// UTF-8 text in the encoding of `language`'s CJK files.
std::string in_language_encoding(const std::string& utf8, const char* language);

// ---- PAT dictionary ----

struct pat_entry {
    std::string key;
    int pos = 0;
    int type = 0;
    int form = 0;
    int weight = 0;
    int connection = 0;
    std::string base;  // the base form, "" for none
};

struct pat_files {
    std::string text;
    std::string index;
    // Each entry's offset in the text, in the order given.
    std::vector<std::uint32_t> offsets;
};

// Entries go into the text in the order given. The tree splits the distinct
// keys at their first differing bit (bits past a key's end are 0), zero
// side first, and holds one leaf per key with its entries in order.
pat_files write_pat(const std::vector<pat_entry>& entries);

// One dictionary entry as the text file holds it.
std::string pat_entry_bytes(const pat_entry& entry);

// The index bytes of an internal node testing `check_bit`, and of a leaf
// over `offsets` (0x3FFFFFFF for "no entry").
std::string pat_node_bytes(int check_bit);
std::string pat_leaf_bytes(const std::vector<std::uint32_t>& offsets);

// `count` distinct keys of one to four characters drawn from a fixed seed
// out of `stock` consecutive code points from `first` (by default 3,000
// ideographs from U+4E00, three UTF-8 bytes each), with parts of speech and
// connection rows from 1 below `tags` and weights from 100 to 999; for
// benchmarks and load tests.
std::vector<pat_entry> generated_dictionary(std::size_t count, int tags, unsigned seed = 1,
                                            std::uint32_t first = 0x4E00, unsigned stock = 3000);

// The UTF-8 bytes of one code point.
std::string utf8_of(std::uint32_t code);

// ---- damage ----

std::string with_byte(std::string bytes, std::size_t at, unsigned char value);
std::string cut_to(const std::string& bytes, std::size_t length);

}  // namespace cjk_test

#endif
