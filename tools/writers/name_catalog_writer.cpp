/*
 * Builds a name catalog file in memory from a catalog_description, and parses a line-based source
 * text into such a description. write_name_catalog interns categories and types and appends names,
 * variants and packed entries to one NUL-separated pool. It gathers canonical names and plain
 * variants into two crit-bit tries, puts wildcard variants into a filtered pattern section and
 * fills two 65536-byte code point maps. The sections are laid out after an 88-byte header of 22
 * big-endian words holding their offsets, four of which layout_of reads back. Refusals throw
 * std::invalid_argument, or catalog_source_error when a source line is known.
 */
#include "tools/writers/name_catalog_writer.h"

#include "entities/resources/catalog_escapes.h"
#include "kit/foundation/converter.h"
#include "kit/foundation/unicode_utilities.h"
#include "tools/writers/utf8.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace velnor_test {

namespace {

[[noreturn]] void refuse(const std::string& why) { throw std::invalid_argument("name catalog writer: " + why); }

// A refusal of one source line, when the entry came from a source.
[[noreturn]] void refuse_at(int line, const std::string& why) {
    // A positive number yields catalog_source_error carrying that line; parse_catalog_source
    // numbers lines from 1, so any other value takes the plain refusal.
    if (line > 0)
        throw catalog_source_error(line, why);
    refuse(why);
}

// Big-endian, unlike the tagger writer: 88 is written as 00 00 00 58.
void put_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

std::uint32_t get_u32(const std::string& s, std::size_t at) {
    // s.at throws std::out_of_range when fewer than four bytes remain after at.
    const auto b = [&s, at](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + k))); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

std::string encode(const std::u32string& s) { return writers::utf8(s); }

// A variant as the system reads text: decomposed by the kit's UTF-8
// converter (e and U+0301 for U+00E9), upper-cased for a case-insensitive
// catalog.
std::string search_form(const std::string& utf8, bool upper_case) {
    std::u32string s;
    // Empty input skips the converter and gives an empty result.
    if (!utf8.empty()) {
        velnor::x_to_unicode_converter converter("utf_8");
        // unicode_string_size sizes the buffer from the byte count; only the n characters the
        // conversion reports are kept.
        std::vector<velnor::character> characters(converter.unicode_string_size(utf8.size()));
        const unsigned long n = converter.convert_byte_string(reinterpret_cast<const unsigned char*>(utf8.data()),
                                                              utf8.size(), characters.data(), true);
        for (unsigned long k = 0; k < n; ++k)
            s += static_cast<char32_t>(characters[k].code());
    }
    if (upper_case)
        for (char32_t& c : s)
            c = velnor::unicode_utilities::to_upper_case(c);
    return encode(s);
}

using catalog_escapes::without_escapes;

bool is_pattern(const std::string& variant) { return catalog_escapes::has_wildcard(variant); }

// A map key: a hexadecimal code point or a range a-b; false when it is none.
bool key_range(const std::string& key, std::uint64_t& first, std::uint64_t& last) {
    auto hex = [](const std::string& part, std::uint64_t& v) {
        v = 0;
        // Digits are upper-case only and at most eight, so "41-5a" fails, as does an empty side
        // such as in "-0041".
        if (part.empty() || part.size() > 8)
            return false;
        for (char c : part) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return false;
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return true;
    };
    const std::size_t dash = key.find('-');
    if (!hex(key.substr(0, dash), first))
        return false;
    last = first;
    // "0041-005A" gives 0x41..0x5A and a single "0041" gives first == last; a reversed range
    // passes here and is refused by parse_catalog_source.
    return dash == std::string::npos || hex(key.substr(dash + 1), last);
}

void mark(std::vector<unsigned char>& map, const std::string& key) {
    std::uint64_t first = 0, last = 0;
    if (!key_range(key, first, last))
        refuse("bad map key " + key);
    // Code points above 0xFFFF are skipped because the maps hold only 65536 entries; a reversed
    // range marks nothing.
    for (std::uint64_t c = first; c <= last && c <= 0xFFFF; ++c)
        map[c] = 1;
}

// ---------------------------------------------------------------------------
// Crit-bit tries

int key_bit(const std::string& key, std::size_t bit) {
    // Bit 0 is the most significant bit of byte 0, so bit 9 reads (key[1] >> 6) & 1; bits past the
    // end read as 0.
    const std::size_t byte = bit / 8;
    if (byte >= key.size())
        return 0;
    return (static_cast<unsigned char>(key[byte]) >> (7 - bit % 8)) & 1;
}

// bytes is the key with its NUL; offset is the pool offset of its text; chain holds the pool
// offsets of its entries, written after offset at its leaf.
struct trie_key {
    std::string bytes;  // with the NUL
    std::uint32_t offset;
    std::vector<std::uint32_t> chain;
};

struct crit_node {
    int bit = -1;            // -1: a leaf
    std::size_t key = 0;     // the leaf's key, or the largest key of the bit-0 side
    std::unique_ptr<crit_node> child[2];
};

// keys[lo, hi) must be sorted and distinct, so every key in the range shares the prefix of the
// smallest and the largest, and their first differing bit is the range's critical bit. For
// example, "A\0" and "B\0" (0x41, 0x42) first differ at bit 6.
std::unique_ptr<crit_node> build(const std::vector<trie_key>& keys, std::size_t lo, std::size_t hi) {
    std::unique_ptr<crit_node> node(new crit_node);
    if (hi - lo == 1) {
        node->key = lo;
        return node;
    }
    const std::string& a = keys[lo].bytes;
    const std::string& b = keys[hi - 1].bytes;
    std::size_t bit = 0;
    // The loop ends because duplicates are refused before building and each key ends with its NUL.
    while (key_bit(a, bit) == key_bit(b, bit))
        ++bit;
    // The index is stored as bit + 1 in two bytes whose top bit must stay clear, since a set top
    // bit marks a leaf value (see put_values).
    if (bit + 1 >= 0x8000)
        refuse("a key too long for the trie's bit indexes");
    std::size_t split = lo;
    // Sorted keys put all bit-0 keys first, so split lands on the first key with a 1.
    while (split < hi && key_bit(keys[split].bytes, bit) == 0)
        ++split;
    node->bit = static_cast<int>(bit);
    node->child[0] = build(keys, lo, split);
    node->child[1] = build(keys, split, hi);
    const crit_node* right = node->child[0].get();
    // The largest bit-0 key is the rightmost leaf of that subtree.
    while (right->bit >= 0)
        right = right->child[1].get();
    node->key = right->key;
    return node;
}

void put_values(std::string& out, const std::vector<std::uint32_t>& values) {
    // Each value takes four bytes: 0x80 marks a value, 0x40 the last of its list, and the low 30
    // bits the offset, so a lone 5 is written C0 00 00 05.
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::uint32_t v = values[k];
        if (v > 0x3FFFFFFF)
            refuse("a pool offset beyond 30 bits");
        const bool last = k + 1 == values.size();
        out += static_cast<char>(0x80 | (last ? 0x40 : 0) | ((v >> 24) & 0x3F));
        out += static_cast<char>(v >> 16);
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v);
    }
}

// Preorder: an inner node, its bit-0 side (whose leaves link to it), its
// bit-1 side; a leaf writes the key of the node it links up to, then its chain.
void emit(std::string& out, const crit_node* node, const std::vector<trie_key>& keys) {
    if (node->bit < 0) {
        // The key's own pool offset comes first, then its entry chain.
        std::vector<std::uint32_t> values(1, keys[node->key].offset);
        values.insert(values.end(), keys[node->key].chain.begin(), keys[node->key].chain.end());
        put_values(out, values);
        return;
    }
    // Written as two bytes big-endian, so bit 6 is stored as 00 07.
    const std::uint32_t stored = static_cast<std::uint32_t>(node->bit + 1);
    out += static_cast<char>(stored >> 8);
    out += static_cast<char>(stored);
    emit(out, node->child[0].get(), keys);
    emit(out, node->child[1].get(), keys);
}

// The prefix search finds a key k inside a longer text only at a node of
// the text's path that holds k and whose bit index lies in the byte after k.
void check_prefixes(const crit_node* root, const std::vector<trie_key>& keys) {
    // Only proper prefixes are tried (n < text.size()), and the walk follows the longer text
    // without its NUL.
    std::set<std::string> plain;
    for (const trie_key& k : keys)
        plain.insert(k.bytes.substr(0, k.bytes.size() - 1));
    for (const trie_key& longer : keys) {
        const std::string text = longer.bytes.substr(0, longer.bytes.size() - 1);
        for (std::size_t n = 0; n < text.size(); ++n) {
            const std::string prefix = text.substr(0, n);
            if (!plain.count(prefix))
                continue;
            bool found = false;
            for (const crit_node* node = root; node->bit >= 0; node = node->child[key_bit(text, static_cast<std::size_t>(node->bit))].get())
                if (node->bit != 0 && static_cast<std::size_t>(node->bit) / 8 == n &&
                    keys[node->key].bytes == prefix + '\0')
                    found = true;
            if (!found)
                refuse("the key \"" + prefix + "\" prefixes \"" + text + "\" but is not on its path");
        }
    }
}

std::string write_trie(std::vector<trie_key> keys, bool prefixes_matter) {
    std::string out;
    // An empty trie is one terminal value holding 0x3FFFFFFF.
    if (keys.empty()) {
        put_values(out, {0x3FFFFFFF});
        return out;
    }
    // std::string compares chars as unsigned, so this order agrees with key_bit, as build's split
    // needs.
    std::sort(keys.begin(), keys.end(), [](const trie_key& a, const trie_key& b) { return a.bytes < b.bytes; });
    // Duplicates are refused here, which also keeps build's bit search from running past both
    // keys.
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (keys[k].bytes == keys[k - 1].bytes)
            refuse("a key twice in one trie");
    std::unique_ptr<crit_node> root = build(keys, 0, keys.size());
    if (prefixes_matter)
        check_prefixes(root.get(), keys);
    emit(out, root.get(), keys);
    return out;
}

// ---------------------------------------------------------------------------
// Wildcard patterns

struct literal_byte {
    std::size_t offset;  // in the stored pattern (the backslash of an escape)
    unsigned char byte;
};

// The maximal runs of literal bytes: no unescaped '*' or '?', no blank.
std::vector<std::vector<literal_byte>> literal_runs(const std::string& pattern) {
    std::vector<std::vector<literal_byte>> runs(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A backslash escapes the next byte; a backslash at the very end is taken as a literal
        // itself.
        const bool escaped = pattern[i] == '\\' && i + 1 < pattern.size();
        const unsigned char b = static_cast<unsigned char>(escaped ? pattern[i + 1] : pattern[i]);
        // An escaped blank still ends a run, while an escaped '*' or '?' is literal, so "ab*c\*d
        // e" gives the runs "ab", "c*d" and "e".
        if (b == ' ' || (!escaped && (b == '*' || b == '?'))) {
            // Starting a new run only when the current one is non-empty avoids empty runs between
            // adjacent separators; a trailing empty one is dropped below.
            if (!runs.back().empty())
                runs.emplace_back();
        } else {
            runs.back().push_back({i, b});
        }
        if (escaped)
            ++i;
    }
    if (runs.back().empty())
        runs.pop_back();
    return runs;
}

// One filter probe per pattern: the pattern's index, the stored offset of the probe's first byte,
// its bucket hash and a two-byte check value.
struct piece {
    std::uint32_t pattern;
    std::uint32_t offset;
    std::uint32_t hash;
    std::uint32_t check;
};

struct filter_tables {
    std::vector<std::uint32_t> bound;     // per block hash
    std::vector<std::uint32_t> pattern;   // per bucket entry, from 1
    std::vector<std::uint32_t> check;
    std::vector<std::uint32_t> offset;    // per pattern
};

// Orders the pieces by hash into a bucket list from index 1, leaving slot 0 zero. Each pattern's
// piece offset is kept by pattern index. Entries are counted per hash, so the entries of hash h
// sit at bound[h] + 1 through bound[h + 1].
filter_tables make_filter(std::vector<piece> pieces, std::size_t rows, std::size_t patterns) {
    filter_tables t;
    t.offset.assign(patterns, 0);
    // Each pattern brings exactly one piece per filter, so this fills every slot.
    for (const piece& p : pieces)
        t.offset[p.pattern] = p.offset;
    // stable_sort keeps pattern order inside one hash.
    std::stable_sort(pieces.begin(), pieces.end(), [](const piece& a, const piece& b) { return a.hash < b.hash; });
    t.pattern.assign(pieces.size() + 1, 0);
    t.check.assign(pieces.size() + 1, 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        t.pattern[k + 1] = pieces[k].pattern;
        t.check[k + 1] = pieces[k].check;
    }
    // bound[h]: the number of entries of lower hash.
    t.bound.assign(rows, 0);
    // Hashes are at most rows - 2 (see write_wildcards), so every piece is counted.
    for (const piece& p : pieces)
        if (p.hash + 1 < rows)
            ++t.bound[p.hash + 1];
    for (std::size_t h = 1; h < rows; ++h)
        t.bound[h] += t.bound[h - 1];
    return t;
}

// The pattern with escapes resolved and '*' out, then the blank that ends
// its last token, read one bit at a time (least significant first). State
// j + 1 follows state j on bit j; state 0 is open at every bit, so the
// pattern's first byte can be any byte after the first of the text (a
// query's text begins with a single blank). The accepting state is the
// last; a state after a '*' keeps itself under other bytes, one after a
// blank under blanks. Where a token starts is left to the reader, which
// compares the tokens of what the automaton accepts.
automaton_tables make_automaton(const std::string& pattern, int source_line) {
    std::string a;
    std::vector<std::size_t> star_states;
    // Each star is recorded as the state at the byte boundary where it stood.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            a += pattern[++i];
        } else if (pattern[i] == '*') {
            star_states.push_back(8 * a.size());
        } else if (pattern[i] == '?') {
            refuse_at(source_line, "a pattern with '?' needs automaton tables set by hand");
        } else {
            a += pattern[i];
        }
    }
    a += ' ';
    automaton_tables t;
    t.length = static_cast<std::uint32_t>(a.size());
    const std::size_t states = 8 * a.size();
    // One word beyond states/32 makes room for the accepting state, whose index is states: "ab"
    // plus the blank has 24 bit states, and states 0..24 fit in one word.
    const std::size_t words = states / 32 + 1;
    // Every bit starts set; a cleared bit marks a state open under that input.
    for (auto* m : {&t.at_other, &t.at_blank, &t.for_zero, &t.for_one})
        m->assign(words, 0xFFFFFFFFu);
    auto clear = [](std::vector<std::uint32_t>& m, std::size_t state) { m[state / 32] &= ~(1u << (state % 32)); };
    clear(t.for_zero, 0);
    clear(t.for_one, 0);
    for (std::size_t j = 0; j < states; ++j) {
        // For 'a' (0x61), read from its lowest bit, bits 0 to 7 are 1,0,0,0,0,1,1,0. So states 1,
        // 6 and 7 are cleared in for_one, and states 2 to 5 and 8 in for_zero.
        const int bit = (static_cast<unsigned char>(a[j / 8]) >> (j % 8)) & 1;
        clear(bit ? t.for_one : t.for_zero, j + 1);
    }
    // The final blank is excluded, so only blanks inside the pattern let a state keep itself.
    for (std::size_t k = 0; k + 1 < a.size(); ++k)
        if (a[k] == ' ')
            clear(t.at_blank, 8 * (k + 1));
    for (std::size_t s : star_states)
        clear(t.at_other, s);
    return t;
}

// stored is the search form plus a trailing blank; entry_offset is the pool offset of the packed
// number and canonical name; automaton is either set by hand or built.
struct pattern_entry {
    std::string stored;  // the pattern and one extra byte
    std::uint32_t entry_offset;
    automaton_tables automaton;
    int source_line;
};

std::string write_wildcards(const std::vector<pattern_entry>& patterns) {
    std::string out;
    // With no patterns the section is a single zero word.
    if (patterns.empty()) {
        put_u32(out, 0);
        return out;
    }
    const std::size_t count = patterns.size();
    // Beyond 500 patterns the bucket hash spans three bytes, so each pattern then needs a
    // three-byte literal run.
    const bool wide = count > 500;
    std::size_t n = static_cast<std::size_t>(-1);
    std::vector<std::vector<std::vector<literal_byte>>> runs;
    for (const pattern_entry& p : patterns) {
        runs.push_back(literal_runs(p.stored.substr(0, p.stored.size() - 1)));
        std::size_t longest = 0;
        for (const auto& r : runs.back())
            longest = std::max(longest, r.size());
        if (longest < (wide ? 3u : 2u))
            refuse_at(p.source_line, std::string("a pattern without ") + (wide ? "three" : "two") +
                                         " literal bytes in a row, which the filters need");
        // n is the shortest of the patterns' longest runs: "ab*cde" and "xyzw" give 3 and 4, so n
        // is 3.
        n = std::min(n, longest);
    }
    const std::size_t rows = wide ? 25 * 255 + 5 * 255 + 255 + 2 : 5 * 255 + 255 + 2;
    std::vector<piece> first, second;
    for (std::uint32_t a = 0; a < count; ++a) {
        const std::vector<literal_byte>* head = nullptr;
        const std::vector<literal_byte>* tail = nullptr;
        // head is the first run at least n long and tail is the last; the first filter probes
        // head's first bytes, the second tail's last n bytes.
        for (const auto& r : runs[a])
            if (r.size() >= n) {
                if (!head)
                    head = &r;
                tail = &r;
            }
        auto make = [&](const std::vector<literal_byte>& run, std::size_t from) {
            const unsigned char b0 = run[from].byte, b1 = run[from + 1].byte;
            // Narrow hashes reach 5*255+255 = 1530 and wide ones 7905, each two below rows. With
            // 'a' (97) and 'b' (98), the narrow hash and the check are both 583.
            const std::uint32_t hash =
                wide ? 25u * b0 + 5u * b1 + run[from + 2].byte : 5u * b0 + b1;
            return piece{a, static_cast<std::uint32_t>(run[from].offset), hash, 5u * b0 + b1};
        };
        first.push_back(make(*head, 0));
        second.push_back(make(*tail, tail->size() - n));
    }
    const filter_tables f1 = make_filter(first, rows, count);
    const filter_tables f2 = make_filter(second, rows, count);

    put_u32(out, 1);
    put_u32(out, 0);  // the unused set's window and piece length
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(n));
    put_u32(out, static_cast<std::uint32_t>(n));
    put_u32(out, static_cast<std::uint32_t>(n));
    put_u32(out, 0);  // the unused set's strings
    put_u32(out, static_cast<std::uint32_t>(count));
    for (const pattern_entry& p : patterns) {
        // Each stored pattern is written after its length, which counts the trailing blank.
        put_u32(out, static_cast<std::uint32_t>(p.stored.size()));
        out += p.stored;
    }
    put_u32(out, 0);  // further strings
    put_u32(out, static_cast<std::uint32_t>(count));
    for (const pattern_entry& p : patterns)
        put_u32(out, p.entry_offset);
    put_u32(out, static_cast<std::uint32_t>(rows));
    // Each row has six words, and only the fourth and sixth carry the two filters' bounds.
    for (std::size_t h = 0; h < rows; ++h) {
        for (std::uint32_t v : {0u, 0u, 0u, f1.bound[h], 0u, f2.bound[h]})
            put_u32(out, v);
    }
    put_u32(out, 0);  // the unused set's bucket entries
    const std::size_t entries = count + 1;
    put_u32(out, static_cast<std::uint32_t>(entries));
    // Row k holds bucket entry k of both filters next to pattern k's offsets and automaton length.
    // Row 0 has no bucket entry and row count has no pattern, so those fields are zero.
    for (std::size_t k = 0; k < entries; ++k) {
        const bool entry = k >= 1;
        const bool pattern = k < count;
        for (std::uint32_t v : {entry ? f1.pattern[k] : 0u, entry ? f1.check[k] : 0u, pattern ? f1.offset[k] : 0u,
                                entry ? f2.pattern[k] : 0u, entry ? f2.check[k] : 0u, pattern ? f2.offset[k] : 0u,
                                pattern ? patterns[k].automaton.length : 0u})
            put_u32(out, v);
    }
    // Each of the four lists has the same shape: the pattern count, then for each pattern its word
    // count and words.
    for (std::vector<std::uint32_t> automaton_tables::*list :
         {&automaton_tables::at_other, &automaton_tables::at_blank, &automaton_tables::for_zero,
          &automaton_tables::for_one}) {
        put_u32(out, static_cast<std::uint32_t>(count));
        for (const pattern_entry& p : patterns) {
            const std::vector<std::uint32_t>& words = p.automaton.*list;
            put_u32(out, static_cast<std::uint32_t>(words.size()));
            for (std::uint32_t w : words)
                put_u32(out, w);
        }
    }
    return out;
}

// A linear lookup that appends unseen names; both tables start with an empty name at index 0 (see
// write_name_catalog).
std::uint32_t index_of(std::vector<std::string>& table, const std::string& name) {
    auto found = std::find(table.begin(), table.end(), name);
    if (found != table.end())
        return static_cast<std::uint32_t>(found - table.begin());
    table.push_back(name);
    return static_cast<std::uint32_t>(table.size() - 1);
}

// The length counts the NULs: {"", "X"} gives 00 00 00 03 followed by 00 58 00.
std::string string_table(const std::vector<std::string>& table) {
    std::string block;
    for (const std::string& s : table) {
        block += s;
        block += '\0';
    }
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(block.size()));
    return out + block;
}

}  // namespace

std::string packed_number(bool query_only, std::uint32_t category, std::uint32_t type) {
    if (category >= 0x8000)
        refuse("a category index beyond 15 bits");
    if (type >= 0x4000)
        refuse("a type index beyond 14 bits");
    // Bit 0 is query_only, bits 1..15 the category and bits 16..29 the type, so v stays under
    // 2^30.
    const std::uint32_t v = (query_only ? 1u : 0u) | category << 1 | type << 16;
    std::string out;
    auto tail = [&out, v](int count) {
        for (int k = count - 1; k >= 0; --k)
            out += static_cast<char>(0x80 | ((v >> (6 * k)) & 0x3F));
    };
    // v is then encoded as a 1-to-6-byte UTF-8-style sequence: category 1 and type 1 give v =
    // 0x10002 and the bytes F0 90 80 82.
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        tail(1);
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        tail(2);
    } else if (v < 0x200000) {
        out += static_cast<char>(0xF0 | (v >> 18));
        tail(3);
    } else if (v < 0x4000000) {
        out += static_cast<char>(0xF8 | (v >> 24));
        tail(4);
    } else {
        out += static_cast<char>(0xFC | (v >> 31));
        tail(5);
    }
    return out;
}

std::string write_name_catalog(const catalog_description& d) {
    // Index 0 of each table is the empty name, so empty category or type fields map to 0.
    std::vector<std::string> categories(1), types(1);
    std::string pool;
    auto add = [&pool](const std::string& bytes) {
        const std::uint32_t offset = static_cast<std::uint32_t>(pool.size());
        pool += bytes;
        pool += '\0';
        return offset;
    };
    std::map<std::string, trie_key> canonical, variant;
    std::vector<pattern_entry> patterns;
    for (const catalog_line& line : d.lines) {
        // packed_number checks this again, but the refusal here carries the source line.
        const std::uint32_t category = index_of(categories, line.category), type = index_of(types, line.type);
        if (category >= 0x8000 || type >= 0x4000)
            refuse_at(line.source_line, category >= 0x8000 ? "more than 32767 categories" : "more than 16383 types");
        const std::string packed = packed_number(line.query_only, category, type);
        trie_key& c = canonical[line.canonical];
        // bytes is empty only for a fresh map entry, as stored keys always end with a NUL; later
        // lines with the same name only extend its chain.
        if (c.bytes.empty()) {
            c.bytes = line.canonical + '\0';
            c.offset = add(line.canonical);
        }
        // The canonical chain holds the variant as given, not its search form.
        c.chain.push_back(add(packed + line.variant));
        const std::string written = search_form(line.variant, !d.case_sensitive);
        // Wildcard variants go only to the pattern section, never into the variant trie.
        if (is_pattern(line.variant)) {
            pattern_entry p;
            p.stored = written + ' ';
            p.entry_offset = add(packed + line.canonical);
            p.source_line = line.source_line;
            // A hand-set automaton takes precedence, and it is the only way to carry a pattern
            // with '?'.
            p.automaton = line.automaton ? *line.automaton : make_automaton(written, line.source_line);
            patterns.push_back(p);
            continue;
        }
        // Plain variants lose their escapes to become trie keys; identical keys share one entry
        // and extend its chain.
        const std::string key = without_escapes(written);
        trie_key& v = variant[key];
        if (v.bytes.empty()) {
            v.bytes = key + '\0';
            v.offset = add(key);
        }
        v.chain.push_back(add(packed + line.canonical));
    }
    std::vector<trie_key> canonical_keys, variant_keys;
    // Map order is already byte order, though write_trie sorts again anyway.
    for (auto& k : canonical)
        canonical_keys.push_back(k.second);
    for (auto& k : variant)
        variant_keys.push_back(k.second);
    const std::string canonical_trie = write_trie(canonical_keys, false);
    // Only the variant trie is checked for prefixes.
    const std::string variant_trie = write_trie(variant_keys, true);

    std::vector<unsigned char> breaks(65536, 0), white(65536, 0);
    for (const std::string& key : d.breaks)
        mark(breaks, key);
    for (const std::string& key : d.white_space)
        mark(white, key);

    const std::string category_block = string_table(categories);
    const std::string type_block = string_table(types);
    const std::string wildcards = write_wildcards(patterns);

    // The 22 header words fill the first 88 bytes, so sections start at 88; unset words stay zero.
    std::uint32_t words[22] = {};
    std::string body;
    std::uint32_t at = 88;
    auto place = [&](const std::string& section) {
        const std::uint32_t offset = at;
        body += section;
        at += static_cast<std::uint32_t>(section.size());
        return offset;
    };
    // Sections land in call order (language, categories, types, pool, tries, maps, wildcards),
    // whatever their word index. The language is written without a terminator, and words[1] marks
    // its end.
    words[0] = place(d.language);
    words[1] = at;
    words[4] = 3;
    words[5] = place(category_block);
    words[6] = d.case_sensitive ? 1 : 0;
    words[7] = place(type_block);
    words[10] = place(pool);
    words[11] = static_cast<std::uint32_t>(pool.size());
    words[8] = place(canonical_trie);
    words[9] = place(variant_trie);
    words[15] = place(std::string(breaks.begin(), breaks.end()));
    words[16] = place(std::string(white.begin(), white.end()));
    words[17] = place(wildcards);
    words[18] = words[19] = 65536;
    std::string out;
    for (std::uint32_t w : words)
        put_u32(out, w);
    return out + body;
}

catalog_layout layout_of(const std::string& catalog) {
    catalog_layout l;
    // Byte offsets 32, 36, 40 and 68 are header words 8, 9, 10 and 17.
    l.pool = get_u32(catalog, 40);
    l.canonical_trie = get_u32(catalog, 32);
    l.variant_trie = get_u32(catalog, 36);
    l.wildcard_section = get_u32(catalog, 68);
    return l;
}

// what() carries the prefix and the line, and the line and reason are also kept separately.
catalog_source_error::catalog_source_error(int line, const std::string& reason)
    : std::invalid_argument("name catalog writer: line " + std::to_string(line) + ": " + reason), s_line(line),
      s_reason(reason) {}

catalog_description parse_catalog_source(const std::string& source) {
    catalog_description d;
    std::istringstream in(source);
    std::string line;
    bool white_given = false, breaks_given = false;
    // Blank and comment lines are counted too, so the numbers match the text.
    for (int number = 1; std::getline(in, line); ++number) {
        // Strips the CR left by CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!writers::valid_utf8(line))
            throw catalog_source_error(number, "malformed UTF-8");
        if (line.find('|') != std::string::npos) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            // "a|b|c|d" gives four fields; a trailing bar adds an empty fifth field, which fails
            // the yes/no check.
            for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
                fields.push_back(line.substr(start, bar - start));
            fields.push_back(line.substr(start));
            if (fields.size() < 4 || fields.size() > 5)
                throw catalog_source_error(number, "an entry is CANONICAL|VARIANT|CATEGORY|TYPE[|QUERY-ONLY]");
            if (fields[0].empty() || fields[1].empty())
                throw catalog_source_error(number, "an entry without its canonical name or its variant");
            if (fields.size() == 5 && fields[4] != "yes" && fields[4] != "no")
                throw catalog_source_error(number, "query-only is yes or no, not \"" + fields[4] + "\"");
            catalog_line entry;
            entry.canonical = fields[0];
            entry.variant = fields[1];
            entry.category = fields[2];
            entry.type = fields[3];
            // A missing fifth field means the entry is not query-only; empty category or type
            // fields are accepted.
            entry.query_only = fields.size() == 5 && fields[4] == "yes";
            entry.source_line = number;
            d.lines.push_back(entry);
            continue;
        }
        std::istringstream words(line);
        std::string keyword, value;
        // Values are split on blanks, so a language value cannot contain one; a line of only
        // blanks reads an empty keyword and is refused as unknown.
        words >> keyword;
        std::vector<std::string> values;
        while (words >> value)
            values.push_back(value);
        if (keyword == "language" || keyword == "case-sensitive") {
            if (values.size() != 1)
                throw catalog_source_error(number, "\"" + keyword + "\" takes one value");
            if (keyword == "language") {
                d.language = values[0];
            } else {
                if (values[0] != "yes" && values[0] != "no")
                    throw catalog_source_error(number, "case-sensitive is yes or no, not \"" + values[0] + "\"");
                d.case_sensitive = values[0] == "yes";
            }
        } else if (keyword == "white" || keyword == "break") {
            std::vector<std::string>& keys = keyword == "white" ? d.white_space : d.breaks;
            bool& given = keyword == "white" ? white_given : breaks_given;
            // The first white or break line replaces whatever the description held, and later ones
            // add to it.
            if (!given)
                keys.clear();
            given = true;
            for (const std::string& key : values) {
                std::uint64_t first = 0, last = 0;
                if (!key_range(key, first, last) || first > last)
                    throw catalog_source_error(number, "\"" + key + "\" is no code point (hexadecimal) or range a-b");
                keys.push_back(key);
            }
        } else {
            throw catalog_source_error(number, "unknown line \"" + keyword + "\"");
        }
    }
    return d;
}

}  // namespace velnor_test
