/*
 * Loads PATRICIA tries from a catalog file and searches them over keys kept as zero-terminated
 * strings in a shared pool. load_patricia rebuilds the nodes in the arena from a pre-order stream,
 * making each leaf an upward link to a node that holds a key's pool offset in value and further
 * pool offsets in its chain. The lookups descend by testing one text bit per node, most
 * significant first, and report chain strings of matching keys: the result-vector search collects
 * keys that are prefixes of the text, search_exact only a full match, and the value search prefix
 * keys ending at byte boundaries.
 */
#include "entities/resources/patricia.h"

#include "entities/resources/name_catalog_file.h"

#include <cstring>

const char* const patricia_trie::no_match = "***NO_MATCH****_VELNOR_";

const unsigned char* patricia_trie::string_at(std::uint32_t offset) const noexcept {
    // Offsets past the pool return the sentinel string rather than a pointer outside the pool.
    if (offset >= m_pool_size)
        return reinterpret_cast<const unsigned char*>(no_match);
    return m_pool + offset;
}

namespace {

// Nodes are raw arena memory with no constructor run, so every field is set here; they live as
// long as the arena.
pat_node* new_node(velnor::suballocator& arena, std::int16_t bit) {
    pat_node* n = static_cast<pat_node*>(arena.allocate(sizeof(pat_node)));
    n->bit = bit;
    n->value = pat_node::no_value;
    n->chain = nullptr;
    n->chain_length = 0;
    n->child[0] = n->child[1] = nullptr;
    return n;
}

// A subtree still to be read: where it hangs and whom its leaves link to.
struct pending_subtree {
    pat_node* parent;
    int side;
    pat_node* target;
};

}  // namespace

patricia_trie patricia_loader::load_patricia(velnor::suballocator& arena, catalog_file& file,
                                             const unsigned char* pool, std::uint32_t pool_size,
                                             std::vector<std::uint32_t>* keys) {
    // The head, bit -1, starts as a self-loop; the stream fills its bit-1 side while its bit-0
    // side keeps pointing at itself.
    pat_node* head = new_node(arena, -1);
    head->child[0] = head->child[1] = head;
    // An explicit stack stands in for recursion over the pre-order stream.
    std::vector<pending_subtree> pending;
    pending.push_back({head, 1, head});
    std::vector<std::uint32_t> values;
    while (!pending.empty()) {
        const pending_subtree p = pending.back();
        pending.pop_back();
        const unsigned char b0 = file.read_byte();
        // A byte below 0x80 begins an internal node: a 15-bit big-endian number that is the bit
        // plus one, so 00 09 gives bit 8. Bits must rise strictly going down, else the file is
        // reported corrupted.
        if (b0 < 0x80) {
            const int bit = ((b0 << 8) | file.read_byte()) - 1;
            if (bit <= p.parent->bit)
                file.corrupted();
            pat_node* node = new_node(arena, static_cast<std::int16_t>(bit));
            p.parent->child[p.side] = node;
            // Pushed in this order so the bit-0 side pops first. The bit-1 side keeps the parent's
            // upward target; on the bit-0 side, the one leaf reached by always taking bit 1 links
            // back to this node, which thus receives a key.
            pending.push_back({node, 1, p.target});
            pending.push_back({node, 0, node});  // the bit-0 side comes first in the stream
            continue;
        }
        // A leaf: the upward link to the target, with the target's values.
        values.clear();
        // Each value is 30 bits, the tag's low six bits then three bytes: tag C0 with 00 00 2A
        // gives 42. 0x3FFFFFFF marks no value, tag bit 0x40 marks the last value, and each further
        // tag must have its high bit set.
        unsigned char tag = b0;
        for (;;) {
            unsigned char b[3];
            file.read(b, 3);
            const std::uint32_t v = (static_cast<std::uint32_t>(tag & 0x3F) << 24) |
                                    (static_cast<std::uint32_t>(b[0]) << 16) |
                                    (static_cast<std::uint32_t>(b[1]) << 8) | b[2];
            values.push_back(v == 0x3FFFFFFFu ? pat_node::no_value : v);
            if (tag & 0x40)
                break;
            tag = file.read_byte();
            if (!(tag & 0x80))
                file.corrupted();
        }
        p.parent->child[p.side] = p.target;
        // The first value is the target's key offset; the rest form its chain, which the searches
        // report. The chain is copied into the arena because values is reused for the next leaf.
        p.target->value = values[0];
        if (values.size() > 1) {
            const std::size_t n = values.size() - 1;
            std::uint32_t* chain = static_cast<std::uint32_t*>(arena.allocate(n * sizeof(std::uint32_t)));
            std::memcpy(chain, values.data() + 1, n * sizeof(std::uint32_t));
            p.target->chain = chain;
            p.target->chain_length = static_cast<std::uint32_t>(n);
        }
        // One key offset per leaf, in stream order.
        if (keys)
            keys->push_back(values[0]);
    }
    return patricia_trie(head, pool, pool_size);
}

int patricia_lookup::bit_of(const unsigned char* text, unsigned long length, int bit) noexcept {
    // Bits count from the top bit of byte 0, and bits past the text read as 0, so a shorter key
    // lies on the bit-0 side. Example: bit 10 is byte 1 shifted right by 5.
    if (bit < 0)
        return 1;  // the head always leads to its bit-1 child
    const unsigned long byte = static_cast<unsigned long>(bit) / 8;
    if (byte >= length)
        return 0;
    return (text[byte] >> (7 - bit % 8)) & 1;
}

void patricia_lookup::append_chain(const pat_node* node, std::vector<const unsigned char*>& values) const {
    for (std::uint32_t k = 0; k < node->chain_length; ++k)
        values.push_back(m_trie.string_at(node->chain[k]));
}

void patricia_lookup::search(const unsigned char* text, unsigned long length, unsigned long start,
                             std::vector<lookup_result>& results) const {
    const pat_node* head = m_trie.head();
    if (head == nullptr)
        return;
    // Each chain entry becomes one result spanning start to start + key length; start only shifts
    // the reported positions, and comparisons begin at text[0].
    auto report = [&](const pat_node* node, const unsigned char* key, unsigned long key_length) {
        for (std::uint32_t k = 0; k < node->chain_length; ++k)
            results.push_back({m_trie.string_at(node->chain[k]), key, start, start + key_length});
    };
    // p counts the text bytes already checked against a key on this path, so each later comparison
    // starts there.
    unsigned long p = 0;
    const pat_node* last_candidate = nullptr;
    const pat_node* x = head->child[1];
    int b = head->bit;
    while (x->bit > b) {
        b = x->bit;
        if (x->value != pat_node::no_value) {
            const unsigned char* key = m_trie.string_at(x->value);
            const unsigned long key_length = std::strlen(reinterpret_cast<const char*>(key));
            const unsigned long bytes = static_cast<unsigned long>(b) / 8;
            // A node whose key ends exactly at its own bit's byte and is shorter than the text is
            // a key the text extends. A mismatch there ends the whole search with no final check;
            // a key as long as the text is left to the leaf check.
            if (b != 0 && bytes == key_length && key_length < length) {
                if (std::memcmp(text + p, key + p, bytes - p) != 0)
                    return;
                report(x, key, key_length);
                p = bytes;
                last_candidate = x;
            }
        }
        x = x->child[bit_of(text, length, b)];
    }
    // The leaf is skipped when it links back to the key just reported or carries no value.
    if ((x == last_candidate && x != head) || x->value == pat_node::no_value)
        return;
    const unsigned char* key = m_trie.string_at(x->value);
    const unsigned long key_length = std::strlen(reinterpret_cast<const char*>(key));
    // The leaf key must fit in the text and match from p on; p equals the text length only for an
    // empty text, which reports nothing.
    if (key_length > length || p == length || p > key_length ||
        std::memcmp(text + p, key + p, key_length - p) != 0)
        return;
    report(x, key, key_length);
}

const pat_node* patricia_lookup::search_exact(const unsigned char* text, unsigned long length,
                                              std::vector<const unsigned char*>& values) const {
    const pat_node* head = m_trie.head();
    if (head == nullptr)
        return nullptr;
    // A plain descent with no checks on the way; the one comparison at the end decides. The
    // reached node is returned even without a match, with values untouched.
    const pat_node* x = head->child[1];
    int b = head->bit;
    while (x->bit > b) {
        b = x->bit;
        x = x->child[bit_of(text, length, b)];
    }
    if (x->value == pat_node::no_value)
        return x;
    const unsigned char* key = m_trie.string_at(x->value);
    if (std::strlen(reinterpret_cast<const char*>(key)) == length && std::memcmp(key, text, length) == 0)
        append_chain(x, values);
    return x;
}

const pat_node* patricia_lookup::search(const unsigned char* text, unsigned long length,
                                        std::vector<const unsigned char*>& values) const {
    const pat_node* head = m_trie.head();
    if (head == nullptr)
        return nullptr;
    // Whether bytes p to end - 1 of text equal those of the node's key.
    auto key_matches = [&](const pat_node* node, unsigned long p, unsigned long end) {
        // A text or key shorter than end fails before any bytes are compared.
        if (node->value == pat_node::no_value || end > length)
            return false;
        const unsigned char* key = m_trie.string_at(node->value);
        if (std::strlen(reinterpret_cast<const char*>(key)) < end)
            return false;
        return std::memcmp(text + p, key + p, end - p) == 0;
    };
    unsigned long p = 0;
    const pat_node* last_child = nullptr;
    const pat_node* x = head->child[1];
    int b = head->bit;
    while (x->bit > b) {
        b = x->bit;
        // At each byte-boundary bit the bit-0 child is taken as the key ending at that byte, since
        // a text ending there reads 0 next. If it fails to match bytes p to b/8 - 1, the current
        // node is returned with no leaf check; otherwise its chain is appended and p advances.
        if (b != 0 && b % 8 == 0) {
            const pat_node* c = x->child[0];
            const unsigned long bytes = static_cast<unsigned long>(b) / 8;
            if (!key_matches(c, p, bytes))
                return x;
            append_chain(c, values);
            p = bytes;
            last_child = c;
        }
        x = x->child[bit_of(text, length, b)];
    }
    // Stops when the leaf is the child just reported, so its chain is not appended twice.
    if (x == last_child && x != head)
        return x;
    // key_matches also needs the key to be no longer than the text, so the leaf adds values only
    // for a key that is a whole prefix of the text.
    if (x->value != pat_node::no_value && p != length) {
        const unsigned long key_length = std::strlen(reinterpret_cast<const char*>(m_trie.string_at(x->value)));
        if (key_length >= p && key_matches(x, p, key_length))
            append_chain(x, values);
    }
    return x;
}
