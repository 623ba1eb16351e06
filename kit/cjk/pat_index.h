#ifndef VELNOR_CJK_PAT_INDEX_H
#define VELNOR_CJK_PAT_INDEX_H

// The main dictionary of the CJK and Thai analyser: a dictionary text file
// of entries and a PAT index file, a Patricia tree over the entries' keys.
//
// An entry is, in order: its key (UTF-8, NUL-terminated), two strings that
// the analyser skips, the base form (NUL-terminated; a stem that the
// dictionary supplies when not empty), one more skipped string, and eight
// code bytes b1..b8, each from 11 to 255 (a base-245 digit plus 11):
// part of speech (b1,b2), conjugation type b3, conjugation form b4,
// weight (b5,b6) and connection index (b7,b8).
//
// The index file is the preorder encoding of the tree below the root.
// An internal node is two bytes b0 b1 with bit 7 of b0 clear, check bit
// ((b0 << 8) | b1) - 1, followed by its zero-subtree and its one-subtree.
// A leaf is one or more four-byte groups with bit 7 of the first byte set;
// bit 6 marks the last group; the other 30 bits are a text offset
// (0x3FFFFFFF for none). A leaf's offsets go to its owner node: the node
// whose zero-subtree it is, or, for a one-subtree, the owner handed down to
// that node (the root at the top), and its pointer leads back to the owner.
//
// Everything the search relies on is checked when the files are loaded.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/lexicon/morph.h"
#include "kit/platform/platform_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnor {

class conjugation_table;

struct pat_node;

// A further entry of a node, after the first.
struct pat_entry_cell {
    pat_entry_cell* next;
    std::int64_t offset;
};

struct pat_node {
    std::int64_t offset;  // the first entry's text offset, -1 for none
    pat_entry_cell* more;
    std::int16_t check_bit;
    // The key length of the entries, kept here so that the search need not
    // look it up at every node; no_key when there is no entry.
    std::uint16_t key_length;
    static const std::uint16_t no_key = 0xFFFF;
    pat_node* zero_child;
    pat_node* one_child;
};

struct _pat_h {
    pat_node* root;
    const char* text;
    long text_size;
};

class pat_index : public cache_element_interface {
public:
    static const unsigned long max_key_bytes = 4095;

    // Maps the text file and loads the index. resource_load_failure "Could
    // not open file \"<path>\"" / "Could not map file \"<path>\"" for the
    // text; resource_absent "Could not open file \"<path>\"" for the index;
    // resource_mangled naming the index for "PAT index ends early at byte
    // N" and "PAT index is malformed at byte N" (a check bit not above its
    // parent's, a leaf whose entries differ in their keys), naming the text for "Dictionary entry at offset N is
    // malformed" (past the text, a code byte below 11, a key empty or over
    // 4095 bytes). A null index path loads no tree.
    pat_index(const char* text_path, const char* index_path);
    ~pat_index() override;

    pat_index(const pat_index&) = delete;
    pat_index& operator=(const pat_index&) = delete;

    const _pat_h& handle() const { return s_handle; }
    // Where the search stands once the first byte of a text of at least one
    // byte has been taken: no key is empty, so no entry is met before, and
    // every text starting with that byte takes the same nodes.
    struct first_step {
        const pat_node* node;
        bool ended;  // the walk reached a leaf; `node` is its owner
    };
    const first_step& after_first_byte(unsigned char b) const { return s_first_steps[b]; }
    // The length of the key at a text offset that the index references.
    unsigned long key_length(std::int64_t offset) const {
        return s_key_lengths[static_cast<std::size_t>(offset)];
    }
    const char* text_path() const { return s_text_path.c_str(); }
    const char* index_path() const { return s_index_path.c_str(); }
    // Nodes, entry cells and key lengths: what the index holds besides the
    // mapped text.
    unsigned long bytes_held() const;

private:
    _pat_h pat_open(const char* text_path, const char* index_path);
    // Loads the tree below `owner` from the descriptor without recursion and
    // returns what the owner's one-child pointer must hold.
    pat_node* pat_load_anode(pat_node* owner, int fd, long text_size);
    // The next byte of the index file, -1 at its end.
    int next_byte(int fd);
    void unread_byte(int b) { s_pushback = b; }
    void attach(pat_node* owner, std::int64_t offset, unsigned long at);
    void check_entry(std::int64_t offset);
    pat_node* new_node(std::int16_t check_bit);
    void index_first_bytes();

    std::string s_text_path;
    std::string s_index_path;
    suballocator s_sub;
    _pat_h s_handle;
    std::vector<std::uint16_t> s_key_lengths;
    first_step s_first_steps[256];
    // The index file is read in blocks of 1024 bytes.
    std::vector<unsigned char> s_buffer;
    long s_buffer_fill = 0;
    long s_position = -1;
    unsigned long s_bytes_read = 0;
    int s_pushback = -1;
    void* s_mapping = nullptr;
};

// The value of bit `position` of key[0, length): 0 past the key's end, 1 at
// a negative position, else the bit counted from the most significant bit
// of the first byte.
int pat_bits(const unsigned char* key, long position, long length);

// 0 when the n bytes are equal.
int pat_memcmp(const unsigned char* a, const unsigned char* b, long n);

// The search over one index, with the conjugation table that expands the
// entries' forms. It keeps the entries of its last search, so one object
// serves one search at a time.
class pat_lexicon {
public:
    pat_lexicon(const pat_index& index, const conjugation_table& conjugations);

    // Every entry whose key is a prefix of text[0, length): shorter keys
    // first, the entries of one key in file order. The entries (pointers
    // into the mapped text) go to `results`, which is cleared first;
    // returns the last node visited.
    const pat_node* pat_search(const unsigned char* text, unsigned long length,
                               std::vector<const char*>& results) const;
    // Every entry whose key equals the NUL-terminated key.
    const pat_node* pat_search_exact(const char* key, std::vector<const char*>& results) const;

    // Searches at text[0, length) and turns the entries found into morphs
    // appended to `morphs`; returns how many.
    unsigned long lookup(const unsigned char* text, unsigned long length, vector<morph*>& morphs,
                         suballocator& arena);
    // The morphs of the entries of the last search.
    unsigned long convert_mrphs(const unsigned char* text, unsigned long length,
                                vector<morph*>& morphs, suballocator& arena) const;
    morph* make_morph(suballocator& arena) const;
    morph* get_mrph_data(const char* entry, const unsigned char* text, morph* m) const;
    // Expands a stem entry into the forms whose ending follows the key in
    // the text; resource_mangled from the conjugation table for a type it
    // does not hold.
    unsigned long update_morph_list(morph* m, vector<morph*>& morphs, const unsigned char* text,
                                    unsigned long length, suballocator& arena) const;

    const pat_index& index() const { return s_index; }

private:
    void append_entries(const pat_node* node, std::vector<const char*>& results) const;

    const pat_index& s_index;
    const conjugation_table& s_conjugations;
    std::vector<const char*> s_results;
};

}  // namespace velnor

#endif
