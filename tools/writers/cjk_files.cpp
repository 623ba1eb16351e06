/*
 * Builds the text and binary files of the CJK analyser that the tests feed it: grammar files of
 * nested classes, run-length connection matrices, connection tables, conjugation files in the
 * language's input encoding, and PAT dictionaries. write_pat lays the entries out back to back in
 * a text file and groups their offsets by key. write_tree then indexes the sorted distinct keys as
 * a binary tree, written in preorder, that splits each range of keys at the first bit where they
 * differ. generated_dictionary makes repeatable random entries, and with_byte and cut_to make
 * damaged copies of files.
 */
#include "tools/writers/cjk_files.h"

#include "kit/cjk/tag_table.h"
#include "kit/foundation/converter.h"
#include "tools/writers/utf8.h"

#include <algorithm>
#include <stdexcept>

namespace cjk_test {

namespace {

// Each class becomes a parenthesised list of its name and its subclasses in the same form, so a
// class A with subclasses B and C gives "(A (B) (C))".
void write_class(const pos_class& c, std::string& out) {
    out += '(';
    out += c.name;
    for (const pos_class& s : c.sub) {
        out += ' ';
        write_class(s, out);
    }
    out += ')';
}

// An atom of a conjugation file, quoted when it holds a character that
// would end a bare word.
std::string atom(const std::string& s) {
    // An empty atom is the bare "*", the same mark connection_file writes for an empty word.
    if (s.empty())
        return "*";
    if (s.find_first_of(" \t\n();\"'\\") == std::string::npos)
        return s;
    // Inside the quotes only '"' and '\\' get a backslash; blanks and parentheses stand as they
    // are, so a(b becomes "a(b".
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

std::vector<velnor::character> decode_utf8(const std::string& s) {
    std::vector<velnor::character> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte alone decides the length: a byte that fits none of the one-, two- or
        // three-byte patterns counts as the lead of four, and a sequence cut off by the end of the
        // string keeps the bits read so far.
        int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        std::uint32_t code = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (; more > 0 && i < s.size(); --more, ++i)
            code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(velnor::character(code));
    }
    return out;
}

// The value becomes two base-245 digits, each plus 11, so both bytes lie in 11..255 and 60024 =
// 245 * 245 - 1 is the largest. For 300: 300 / 245 = 1 gives 12 and 300 % 245 = 55 gives 66.
void code_pair(int value, std::string& out) {
    if (value < 0 || value > 60024)
        throw std::invalid_argument("a PAT code number lies outside 0..60024");
    out += static_cast<char>(value / 245 + 11);
    out += static_cast<char>(value % 245 + 11);
}

// Bits count from the most significant bit of byte 0; bits past the key's end read as 0, as if it
// were padded with zero bytes.
int bit_of(const std::string& key, std::size_t bit) {
    const std::size_t byte = bit / 8;
    if (byte >= key.size())
        return 0;
    return (static_cast<unsigned char>(key[byte]) >> (7 - bit % 8)) & 1;
}

// The first bit at which two different keys differ, bits past an end being 0.
std::size_t first_difference(const std::string& a, const std::string& b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // For "a" (0x61) and "b" (0x62) the bytes differ at i = 0 with x ^ y = 0x03, whose first
        // set bit from the top is bit 6, so 6 is returned. write_pat refuses keys holding NUL, so
        // its distinct keys never reach the throw.
        if (x != y) {
            int bit = 0;
            while (((x ^ y) & (0x80 >> bit)) == 0)
                ++bit;
            return i * 8 + static_cast<std::size_t>(bit);
        }
    }
    throw std::invalid_argument("two PAT keys are equal once padded with zero bits");
}

// Writes the tree of keys[lo, hi) in preorder: a node with its check bit, then the subtree of keys
// with 0 at that bit, then the one with 1; a single key becomes a leaf with the offsets of its
// entries.
void write_tree(const std::vector<std::string>& keys, std::size_t lo, std::size_t hi,
                const std::map<std::string, std::vector<std::uint32_t> >& offsets, std::string& out) {
    if (hi - lo == 1) {
        out += pat_leaf_bytes(offsets.at(keys[lo]));
        return;
    }
    // The keys come sorted from a std::map, and std::string compares bytes as unsigned char with a
    // prefix first, the order of the zero-padded bit strings; so the first and last keys first
    // differ at the highest bit on which any two keys of the range differ.
    const std::size_t bit = first_difference(keys[lo], keys[hi - 1]);
    std::size_t split = lo;
    // The first key has 0 at that bit and the last has 1, so the split lies strictly inside the
    // range, both subtrees are non-empty and the recursion ends.
    while (split < hi && bit_of(keys[split], bit) == 0)
        ++split;
    out += pat_node_bytes(static_cast<int>(bit));
    write_tree(keys, lo, split, offsets, out);
    write_tree(keys, split, hi, offsets, out);
}

}  // namespace

std::string grammar_file(const std::vector<pos_class>& classes) {
    std::string out;
    for (const pos_class& c : classes) {
        write_class(c, out);
        out += '\n';
    }
    return out;
}

// After the "rows columns" line comes one line per row in row-major order, runs of equal
// neighbouring cells merged: a zero cell run as "oN", any other as "next,cost" with "xN" when
// longer than one. Cells (0,0), (0,0), (3,5), (3,5) give "o2 3,5x2".
std::string matrix_file(unsigned rows, unsigned columns, const std::vector<matrix_cell>& cells) {
    if (cells.size() != static_cast<std::size_t>(rows) * columns)
        throw std::invalid_argument("a matrix needs rows * columns cells");
    std::string out = std::to_string(rows) + " " + std::to_string(columns) + "\n";
    for (unsigned r = 0; r < rows; ++r) {
        std::string line;
        for (unsigned c = 0; c < columns;) {
            const matrix_cell cell = cells[r * columns + c];
            unsigned run = 1;
            while (c + run < columns && cells[r * columns + c + run] == cell)
                ++run;
            if (!line.empty())
                line += ' ';
            if (cell.next == 0 && cell.cost == 0)
                line += "o" + std::to_string(run);
            else if (run == 1)
                line += std::to_string(cell.next) + "," + std::to_string(cell.cost);
            else
                line += std::to_string(cell.next) + "," + std::to_string(cell.cost) + "x" + std::to_string(run);
            c += run;
        }
        out += line + "\n";
    }
    return out;
}

std::string flat_matrix_file(unsigned rows, unsigned columns, matrix_cell cell) {
    return matrix_file(rows, columns, std::vector<matrix_cell>(static_cast<std::size_t>(rows) * columns, cell));
}

connection_entry full_entry(int state, int column, int pos, int type, int form, const std::string& word) {
    connection_entry e;
    e.state = state;
    e.column = column;
    e.pos = pos;
    e.type = type;
    e.form = form;
    e.word = word;
    return e;
}

// Only state, column and word are set; connection_file writes just the word after state and column
// for such an entry.
connection_entry word_entry(int state, int column, const std::string& word) {
    connection_entry e;
    e.state = state;
    e.column = column;
    e.word_only = true;
    e.word = word;
    return e;
}

// The entry count comes first, and each entry follows a "; entry i" line; a full entry's empty
// word is written "*".
std::string connection_file(const std::vector<connection_entry>& entries) {
    std::string out = std::to_string(entries.size()) + "\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const connection_entry& e = entries[i];
        out += "; entry " + std::to_string(i) + "\n";
        out += std::to_string(e.state) + " " + std::to_string(e.column) + " ";
        if (e.word_only)
            out += e.word;
        else
            out += std::to_string(e.pos) + " " + std::to_string(e.type) + " " + std::to_string(e.form) + " " +
                   (e.word.empty() ? std::string("*") : e.word);
        out += "\n";
    }
    return out;
}

// Text for a language whose input encoding is named "utf_8" is returned unchanged; otherwise it is
// decoded and converted, into one byte more than the converter's size estimate, keeping only the n
// bytes the conversion reports.
std::string in_language_encoding(const std::string& utf8, const char* language) {
    const char* encoding = velnor::cha_input_encoding(language);
    if (std::string(encoding) == "utf_8")
        return utf8;
    std::vector<velnor::character> chars = decode_utf8(utf8);
    const velnor::text t(chars.data(), chars.size());
    velnor::unicode_to_x_converter out(encoding);
    std::vector<unsigned char> bytes(out.byte_string_size(t) + 1);
    const unsigned long n = out.convert_unicode_string(t, bytes.data(), false, true);
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

// Each type becomes "(NAME (FORM...))", each further form on its own indented line; a form gives
// name and ending, then reading and pronunciation only when it has them. A type T with one form F
// ending in e gives "(T ((F e)))".
std::string conjugation_file(const std::vector<conjugation_type>& types, const char* language) {
    std::string out;
    for (const conjugation_type& t : types) {
        out += "(" + atom(t.name) + " (";
        for (std::size_t i = 0; i < t.forms.size(); ++i) {
            const conjugation_form& f = t.forms[i];
            if (i > 0)
                out += "\n    ";
            out += "(" + atom(f.name) + " " + atom(f.ending);
            if (f.has_reading)
                out += " " + atom(f.reading);
            if (f.has_pronunciation)
                out += " " + atom(f.pronunciation);
            out += ")";
        }
        out += "))\n";
    }
    return in_language_encoding(out, language);
}

// The key and its NUL, two empty strings, the base and its NUL, one empty string, then 8 bytes of
// numbers: part of speech as a code pair, type and form as single bytes plus 11, weight and
// connection as code pairs.
std::string pat_entry_bytes(const pat_entry& e) {
    std::string out = e.key;
    out += '\0';
    out += '\0';  // two strings the analyser skips
    out += '\0';
    out += e.base;
    out += '\0';
    out += '\0';  // one more skipped string
    code_pair(e.pos, out);
    // 244 + 11 = 255, the largest byte value.
    if (e.type < 0 || e.type > 244 || e.form < 0 || e.form > 244)
        throw std::invalid_argument("a PAT conjugation number lies outside 0..244");
    out += static_cast<char>(e.type + 11);
    out += static_cast<char>(e.form + 11);
    code_pair(e.weight, out);
    code_pair(e.connection, out);
    return out;
}

// check_bit + 1 goes into two big-endian bytes with the top bit clear, which tells a node from a
// leaf, whose first byte always has 0x80 set. Keys of at most 4095 bytes keep check_bit + 1 at
// most 32760, within the 15 bits.
std::string pat_node_bytes(int check_bit) {
    const int stored = check_bit + 1;
    std::string out;
    out += static_cast<char>((stored >> 8) & 0x7F);
    out += static_cast<char>(stored & 0xFF);
    return out;
}

// Each offset takes four bytes: 0x80, then 0x40 on the key's last offset, and bits 24..29 of the
// offset, followed by its three low bytes. A single offset 0x012345 gives C0 01 23 45.
std::string pat_leaf_bytes(const std::vector<std::uint32_t>& offsets) {
    std::string out;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::uint32_t o = offsets[i];
        unsigned char c0 = static_cast<unsigned char>(0x80 | ((o >> 24) & 0x3F));
        if (i + 1 == offsets.size())
            c0 |= 0x40;
        out += static_cast<char>(c0);
        out += static_cast<char>((o >> 16) & 0xFF);
        out += static_cast<char>((o >> 8) & 0xFF);
        out += static_cast<char>(o & 0xFF);
    }
    return out;
}

// Entries keep the order given, files.offsets holding each one's start; entries with the same key
// share one leaf, their offsets in entry order. No entries give an empty text and an empty index.
pat_files write_pat(const std::vector<pat_entry>& entries) {
    pat_files files;
    std::map<std::string, std::vector<std::uint32_t> > by_key;
    for (const pat_entry& e : entries) {
        if (e.key.empty() || e.key.size() > 4095 || e.key.find('\0') != std::string::npos)
            throw std::invalid_argument("a PAT key must hold 1 to 4095 non-NUL bytes");
        const std::uint32_t offset = static_cast<std::uint32_t>(files.text.size());
        files.offsets.push_back(offset);
        by_key[e.key].push_back(offset);
        files.text += pat_entry_bytes(e);
    }
    std::vector<std::string> keys;
    for (const auto& k : by_key)
        keys.push_back(k.first);
    if (!keys.empty())
        write_tree(keys, 0, keys.size(), by_key, files.index);
    return files;
}

std::string utf8_of(std::uint32_t c) {
    std::string out;
    writers::append_utf8(out, c);
    return out;
}

// A 64-bit linear congruential generator started from `seed` gives the same dictionary for the
// same arguments. Keys are 1 to 4 characters from the `stock` characters starting at `first`; a
// key made before is skipped, so all keys differ.
std::vector<pat_entry> generated_dictionary(std::size_t count, int tags, unsigned seed, std::uint32_t first,
                                            unsigned stock) {
    std::uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&state](unsigned bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state >> 33) % bound);
    };
    std::vector<pat_entry> out;
    std::map<std::string, bool> seen;
    while (out.size() < count) {
        const unsigned length = 1 + next(4);
        std::string key;
        // A common stock of characters, so that keys share prefixes.
        for (unsigned i = 0; i < length; ++i)
            key += utf8_of(first + next(stock));
        if (!seen.emplace(key, true).second)
            continue;
        pat_entry e;
        e.key = key;
        // The part of speech lies in 1..tags-1, or is 1 when tags is 1 or less: tags = 5 gives
        // next(4) + 1, that is 1..4. The connection repeats it, and the weight lies in 100..999.
        e.pos = 1 + static_cast<int>(next(static_cast<unsigned>(tags > 1 ? tags - 1 : 1)));
        e.connection = e.pos;
        e.weight = 100 + static_cast<int>(next(900));
        out.push_back(e);
    }
    return out;
}

// at() throws std::out_of_range when `at` lies past the end, before anything is returned.
std::string with_byte(std::string bytes, std::size_t at, unsigned char value) {
    bytes.at(at) = static_cast<char>(value);
    return bytes;
}

std::string cut_to(const std::string& bytes, std::size_t length) { return bytes.substr(0, length); }

}  // namespace cjk_test
