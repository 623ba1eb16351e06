#ifndef ENTITIES_RESOURCES_PATRICIA_H
#define ENTITIES_RESOURCES_PATRICIA_H

// The two Patricia tries of a name catalog: keys are NUL-terminated UTF-8
// strings in the catalog's pool, read as bit strings most significant bit
// first. A child whose bit index is not greater than its parent's is an
// upward link.

#include "kit/foundation/suballocator.h"

#include <cstdint>
#include <vector>

class catalog_file;

struct pat_node {
    std::int16_t bit;           // -1 for the head
    std::uint32_t value;        // pool offset of the key; no_value for none
    const std::uint32_t* chain;  // further values: pool offsets of entry records
    std::uint32_t chain_length;
    pat_node* child[2];

    static constexpr std::uint32_t no_value = 0xFFFFFFFFu;
};

// A trie and the pool its values point into.
class patricia_trie {
public:
    patricia_trie() noexcept : m_head(nullptr), m_pool(nullptr), m_pool_size(0) {}
    patricia_trie(pat_node* head, const unsigned char* pool, std::uint32_t pool_size) noexcept
        : m_head(head), m_pool(pool), m_pool_size(pool_size) {}

    const pat_node* head() const noexcept { return m_head; }
    // The pool string at an offset; an offset at or past the pool's end
    // reads as the fixed text "***NO_MATCH****_VELNOR_".
    const unsigned char* string_at(std::uint32_t offset) const noexcept;
    std::uint32_t pool_size() const noexcept { return m_pool_size; }

    static const char* const no_match;

private:
    pat_node* m_head;
    const unsigned char* m_pool;
    std::uint32_t m_pool_size;
};

class patricia_loader {
public:
    // Reads one trie stream at the file's position into the arena. Leaf
    // values that are first in their leaf are appended to keys when it is
    // given. The stream is read without recursion; bit indexes must rise
    // down the tree, and value records must follow their rules, else the
    // file is refused as corrupted.
    static patricia_trie load_patricia(velnor::suballocator& arena, catalog_file& file, const unsigned char* pool,
                                       std::uint32_t pool_size, std::vector<std::uint32_t>* keys);
};

// One raw hit of the prefix search: an entry record and the key that led
// to it, with the key's byte span in the searched text.
struct lookup_result {
    const unsigned char* record;
    const unsigned char* key;
    unsigned long start;
    unsigned long end;
};

class patricia_lookup {
public:
    explicit patricia_lookup(const patricia_trie& trie) noexcept : m_trie(trie) {}

    // Appends a result for every entry record of every key on the descent
    // path that is a prefix of text (length bytes); start is the text's
    // position in the caller's buffer. The text is compared once: the
    // compared count never moves back.
    void search(const unsigned char* text, unsigned long length, unsigned long start,
                std::vector<lookup_result>& results) const;
    // The entry records of the key equal to text, or none; the node reached.
    const pat_node* search_exact(const unsigned char* text, unsigned long length,
                                 std::vector<const unsigned char*>& values) const;
    // The entry records of the keys met along text's path (the key-path search).
    const pat_node* search(const unsigned char* text, unsigned long length,
                           std::vector<const unsigned char*>& values) const;

private:
    static int bit_of(const unsigned char* text, unsigned long length, int bit) noexcept;
    void append_chain(const pat_node* node, std::vector<const unsigned char*>& values) const;

    const patricia_trie& m_trie;
};

#endif
