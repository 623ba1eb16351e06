/*
 * Memory-maps a dictionary text and rebuilds, from a separate index file, a bit-test trie over
 * keys in that text whose leaves are links back up the tree, then turns matches into morphs.
 * pat_open maps the text, reads the tree with pat_load_anode through a buffered byte reader,
 * checks each referenced entry with check_entry while recording its key length, and finally caches
 * the first byte's walk in index_first_bytes. Nodes and extra-entry cells come from the s_sub
 * suballocator and point into the mapped text, so they stay valid as long as the pat_index does.
 * pat_lexicon searches the tree for every key that prefixes a text, decodes each entry's trailing
 * code bytes, and expands conjugating entries into one morph per matching form ending.
 */
#include "kit/cjk/pat_index.h"

#include "kit/cjk/cha_files.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/foundation/failure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velnor {

namespace {

// Size of the read buffer that next_byte refills with one read call.
const unsigned long block_size = 1024;
// Offset of a node that holds no entry.
const std::int64_t no_entry = -1;
// A leaf group whose 30 offset bits are all ones carries no entry and is skipped.
const std::uint32_t no_offset = 0x3FFFFFFF;

// Closes the index file on every path.
struct descriptor {
    int fd;
    ~descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Two code bytes, each at least 11 by check_entry, read as a base-245 number: bytes 12 and 20 give
// 1 * 245 + 9 = 254.
unsigned long code_pair(const unsigned char* b) {
    return static_cast<unsigned long>(b[0] - 11) * 245 + static_cast<unsigned long>(b[1] - 11);
}

}  // namespace

pat_index::pat_index(const char* text_path, const char* index_path)
    : s_text_path(text_path ? text_path : ""), s_index_path(index_path ? index_path : ""),
      s_sub(8192, 2.0f), s_handle{nullptr, nullptr, 0} {
    // The destructor does not run when a constructor throws, so a failure after mapping unmaps
    // here before rethrowing.
    try {
        s_handle = pat_open(text_path ? s_text_path.c_str() : nullptr,
                            index_path ? s_index_path.c_str() : nullptr);
    } catch (...) {
        cha_munmap_file(s_mapping, s_handle.text_size);
        throw;
    }
}

pat_index::~pat_index() { cha_munmap_file(s_mapping, s_handle.text_size); }

// key_length stays no_key and offset no_entry until attach gives the node an entry.
pat_node* pat_index::new_node(std::int16_t check_bit) {
    pat_node* n = static_cast<pat_node*>(s_sub.allocate(sizeof(pat_node)));
    n->offset = no_entry;
    n->more = nullptr;
    n->check_bit = check_bit;
    n->key_length = pat_node::no_key;
    n->zero_child = nullptr;
    n->one_child = nullptr;
    return n;
}

_pat_h pat_index::pat_open(const char* text_path, const char* index_path) {
    s_handle.text_size = cha_mmap_file(text_path ? text_path : "", &s_mapping);
    s_handle.text = static_cast<const char*>(s_mapping);
    // The root tests bit -1 and starts with both children pointing at itself, which is the empty
    // tree: a walk from root->one_child meets the root and stops at once, since -1 <= -1.
    s_handle.root = new_node(-1);
    s_handle.root->zero_child = s_handle.root;
    s_handle.root->one_child = s_handle.root;
    // One slot per text byte, filled only at offsets that check_entry accepts; get_mrph_data reads
    // key lengths back by offset.
    s_key_lengths.assign(static_cast<std::size_t>(s_handle.text_size), 0);
    // Without an index path the tree stays empty and only the first-byte table is built.
    if (!index_path) {
        index_first_bytes();
        return s_handle;
    }
    // descriptor closes the file on return and on every throw below.
    descriptor index{::open(index_path, O_RDONLY)};
    if (index.fd < 0) {
        message m(4096);
        m << "Could not open file \"" << index_path << "\"";
        throw resource_absent(m, index_path);
    }
    // Reader state for next_byte: position -1 forces a read on the first call, and pushback -1
    // means no byte is held back.
    s_buffer.assign(block_size, 0);
    s_buffer_fill = 0;
    s_position = -1;
    s_bytes_read = 0;
    s_pushback = -1;
    // The whole tree hangs from root->one_child; root->zero_child keeps pointing at the root.
    s_handle.root->one_child = pat_load_anode(s_handle.root, index.fd, s_handle.text_size);
    // The buffer is needed only while loading.
    s_buffer.clear();
    s_buffer.shrink_to_fit();
    // Runs after loading because it stores node pointers from the finished tree.
    index_first_bytes();
    return s_handle;
}

void pat_index::index_first_bytes() {
    // The search's walk over the nodes that test a bit of the first byte
    // (the root tests bit -1, which is 1 for any text of a byte or more).
    for (int b = 0; b < 256; ++b) {
        const pat_node* x = s_handle.root->one_child;
        bool ended = false;
        // Check bits 0 to 7 test the first byte, most significant bit first: for b = 0x80 and a
        // node testing bit 0, (0x80 >> 7) & 1 is 1, so the walk takes the one child.
        while (x->check_bit < 8) {
            const int c = x->check_bit;
            const int bit = c < 0 ? 1 : (b >> (7 - c)) & 1;
            const pat_node* next = bit ? x->one_child : x->zero_child;
            x = next;
            // Check bits strictly increase downward (pat_load_anode refuses anything else), so a
            // child whose check bit is at most its parent's is a link back up and ends the walk.
            if (next->check_bit <= c) {
                ended = true;
                break;
            }
        }
        s_first_steps[b] = first_step{x, ended};
    }
}

// Returns the next index byte as 0 to 255, or -1 at end of file; s_bytes_read counts bytes handed
// out so errors can name their position.
int pat_index::next_byte(int fd) {
    if (s_pushback >= 0) {
        const int b = s_pushback;
        s_pushback = -1;
        ++s_bytes_read;
        return b;
    }
    // A read of 0 bytes leaves the buffer empty, so a later call reads again and also gets -1.
    if (s_position < 0 || s_position >= s_buffer_fill) {
        ssize_t n;
        do {
            n = ::read(fd, s_buffer.data(), block_size);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            message m(4096);
            m << "Could not read file \"" << s_index_path.c_str() << "\"";
            throw resource_load_failure(m, s_index_path.c_str());
        }
        s_buffer_fill = static_cast<long>(n);
        s_position = 0;
        if (n == 0)
            return -1;
    }
    ++s_bytes_read;
    return s_buffer[static_cast<std::size_t>(s_position++)];
}

// Throws resource_mangled for an entry that get_mrph_data could not read inside the text; on
// success records the key length at its offset.
void pat_index::check_entry(std::int64_t offset) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(s_handle.text);
    const std::int64_t size = s_handle.text_size;
    auto refuse = [&]() {
        message m(4096);
        m << "Dictionary entry at offset " << static_cast<unsigned long>(offset) << " is malformed";
        throw resource_mangled(m, s_text_path.c_str());
    };
    if (offset < 0 || offset >= size)
        refuse();
    // The key and the four strings after it end inside the text.
    std::int64_t at = offset;
    std::int64_t key_length = 0;
    for (int field = 0; field < 5; ++field) {
        // When at equals size the search length is 0 and memchr finds nothing, so an entry running
        // to the end of the text is refused.
        const void* nul = std::memchr(text + at, 0, static_cast<std::size_t>(size - at));
        if (!nul)
            refuse();
        const std::int64_t end = static_cast<const unsigned char*>(nul) - text;
        if (field == 0)
            key_length = end - at;
        at = end + 1;
        if (at > size)
            refuse();
    }
    if (key_length == 0 || key_length > static_cast<std::int64_t>(max_key_bytes))
        refuse();
    // Eight code bytes must follow the fifth string, each at least 11, so the subtractions of 11
    // in get_mrph_data and code_pair never wrap.
    if (size - at < 8)
        refuse();
    for (int i = 0; i < 8; ++i)
        if (text[at + i] < 11)
            refuse();
    s_key_lengths[static_cast<std::size_t>(offset)] = static_cast<std::uint16_t>(key_length);
}

// The first entry fixes the node's key; later ones go to the end of the more chain, so
// append_entries reports them in index-file order. at only positions the error message.
void pat_index::attach(pat_node* owner, std::int64_t offset, unsigned long at) {
    if (owner->offset == no_entry) {
        owner->offset = offset;
        owner->key_length = s_key_lengths[static_cast<std::size_t>(offset)];
        return;
    }
    // The search compares only the first entry's key with the text: the
    // others must have the same key.
    const std::size_t length = s_key_lengths[static_cast<std::size_t>(offset)];
    if (length != s_key_lengths[static_cast<std::size_t>(owner->offset)] ||
        std::memcmp(s_handle.text + offset, s_handle.text + owner->offset, length) != 0) {
        message m(4096);
        m << "PAT index is malformed at byte " << at;
        throw resource_mangled(m, s_index_path.c_str());
    }
    pat_entry_cell* cell = static_cast<pat_entry_cell*>(s_sub.allocate(sizeof(pat_entry_cell)));
    cell->next = nullptr;
    cell->offset = offset;
    pat_entry_cell** end = &owner->more;
    while (*end)
        end = &(*end)->next;
    *end = cell;
}

// Reads a subtree in preorder with an explicit stack rather than recursion, so a deep index does
// not deepen the call stack. Each node owns the leaves of its zero subtree, while its one subtree
// inherits the current owner; a leaf's slot becomes a link to its owner, which holds the leaf's
// entries and, being the root or an ancestor, has a check bit no greater than the leaf's parent,
// so walks stop there.
pat_node* pat_index::pat_load_anode(pat_node* owner, int fd, long) {
    // Subtrees still to be read, the next one last: where the subtree's
    // node goes, the owner of its leaves and the check bit of its parent.
    struct subtree {
        pat_node** slot;
        pat_node* owner;
        int parent_check;
    };
    pat_node* result = owner;
    std::vector<subtree> pending;
    // The first subtree's parent check is the root's -1, so the top node may test bit 0 or any
    // later bit.
    pending.push_back(subtree{&result, owner, owner->check_bit});
    bool first = true;
    auto ends_early = [&]() {
        message m(4096);
        m << "PAT index ends early at byte " << s_bytes_read;
        throw resource_mangled(m, s_index_path.c_str());
    };
    while (!pending.empty()) {
        const subtree t = pending.back();
        pending.pop_back();
        const unsigned long at = s_bytes_read;
        int b = next_byte(fd);
        if (b < 0) {
            if (first)
                break;  // an empty file holds no tree
            ends_early();
        }
        first = false;
        // A set high bit starts a leaf of four-byte groups, each with a 30-bit big-endian offset
        // in the low six bits of its first byte and the three bytes after; bit 0x40 marks the last
        // group, so C0 00 01 02 is a last group with offset 258.
        if (b & 0x80) {
            for (;;) {
                unsigned char group[4] = {static_cast<unsigned char>(b), 0, 0, 0};
                for (int i = 1; i < 4; ++i) {
                    const int c = next_byte(fd);
                    if (c < 0)
                        ends_early();
                    group[i] = static_cast<unsigned char>(c);
                }
                const std::uint32_t offset = (static_cast<std::uint32_t>(group[0] & 0x3F) << 24) |
                                             (static_cast<std::uint32_t>(group[1]) << 16) |
                                             (static_cast<std::uint32_t>(group[2]) << 8) | group[3];
                if (offset != no_offset) {
                    check_entry(offset);
                    // s_bytes_read - 4 is the byte where this group began.
                    attach(t.owner, offset, s_bytes_read - 4);
                }
                if (group[0] & 0x40)
                    break;
                b = next_byte(fd);
                if (b < 0)
                    ends_early();
                if (!(b & 0x80)) {
                    // A leaf without its last group: what follows is read as
                    // the next node.
                    --s_bytes_read;
                    unread_byte(b);
                    break;
                }
            }
            *t.slot = t.owner;
            continue;
        }
        const int b1 = next_byte(fd);
        if (b1 < 0)
            ends_early();
        // A node is two big-endian bytes holding its check bit plus one, so 00 05 gives bit 4; it
        // must exceed the parent's, which keeps check bits increasing downward and lets walks
        // detect back links.
        const int check = ((b << 8) | b1) - 1;
        if (check <= t.parent_check) {
            message m(4096);
            m << "PAT index is malformed at byte " << at;
            throw resource_mangled(m, s_index_path.c_str());
        }
        pat_node* n = new_node(static_cast<std::int16_t>(check));
        *t.slot = n;
        // Pushed before the zero side, so the zero subtree, popped next, is the one read next from
        // the file.
        pending.push_back(subtree{&n->one_child, t.owner, check});
        pending.push_back(subtree{&n->zero_child, n, check});
    }
    return result;
}

// Counts the suballocator's bytes and the key-length table, not the mapped text.
unsigned long pat_index::bytes_held() const {
    return s_sub.get_bytes_allocated() + s_key_lengths.size() * sizeof(std::uint16_t);
}

// The end test comes first, and -1 / 8 is 0, so the root's bit -1 reads as 1 for a key of one byte
// or more and 0 for an empty key; bits past a key's end read as 0.
int pat_bits(const unsigned char* key, long position, long length) {
    if (position / 8 >= length)
        return 0;
    if (position < 0)
        return 1;
    return (key[position / 8] >> (7 - position % 8)) & 1;
}

// Callers test only for zero, so the two-byte shortcut returns 1 rather than an ordered sign.
int pat_memcmp(const unsigned char* a, const unsigned char* b, long n) {
    if (n <= 0)
        return 0;
    if (n == 2)
        return a[0] == b[0] && a[1] == b[1] ? 0 : 1;
    return std::memcmp(a, b, static_cast<std::size_t>(n));
}

// ---- pat_lexicon ----

pat_lexicon::pat_lexicon(const pat_index& index, const conjugation_table& conjugations)
    : s_index(index), s_conjugations(conjugations) {}

// The node's own entry first, then its more chain in load order.
void pat_lexicon::append_entries(const pat_node* node, std::vector<const char*>& results) const {
    const char* text = s_index.handle().text;
    results.push_back(text + node->offset);
    for (const pat_entry_cell* c = node->more; c; c = c->next)
        results.push_back(text + c->offset);
}

// Collects every entry whose key is a prefix of the first length bytes of text, in order of key
// length, and returns the node where the walk stopped.
const pat_node* pat_lexicon::pat_search(const unsigned char* text, unsigned long length,
                                        std::vector<const char*>& results) const {
    results.clear();
    const _pat_h& h = s_index.handle();
    const unsigned char* base = reinterpret_cast<const unsigned char*>(h.text);
    const long n = static_cast<long>(length);
    const pat_node* x = h.root->one_child;
    const pat_node* last = nullptr;
    long matched = 0;
    bool walking = true;
    // An empty text skips the cache and walks from the top.
    if (n > 0) {
        // The first byte's part of the walk is kept in the index.
        const pat_index::first_step& step = s_index.after_first_byte(text[0]);
        x = step.node;
        walking = !step.ended;
    }
    while (walking) {
        const int c = x->check_bit;
        const pat_node* z = x->zero_child;
        // Below the root every check bit is a bit position: its byte and bit
        // are taken by shifts (the root, met first only in a tree of one
        // leaf or none, takes the general rule).
        const long l = c >= 0 ? static_cast<long>(static_cast<unsigned>(c) >> 3) : c / 8;
        // A key that ends where this node tests its bit lies on the zero
        // side: it is a prefix of every key below. Keys are compared whole:
        // in a damaged text a key need not share the bytes matched so far.
        if (z->key_length == l && z != last) {
            // A key longer than the text cannot prefix it and is skipped while the walk goes on.
            if (l <= n) {
                if (pat_memcmp(text, base + z->offset, l) != 0)
                    return x;  // no longer key can match either
                append_entries(z, results);
                matched = l;
                last = z;
            }
        }
        // Bits past the end of text read as 0, matching pat_bits.
        const int bit = c < 0 ? pat_bits(text, c, n) : l < n ? (text[l] >> (7 - (c & 7))) & 1 : 0;
        const pat_node* next = bit ? x->one_child : x->zero_child;
        x = next;
        if (next->check_bit <= c)
            break;
    }
    // The leaf reached is reported only if not already reported, if its key fits the text and is
    // no shorter than the last match, and if no earlier key already covered the whole text.
    if (x != last && x->offset != no_entry) {
        const long key_length = static_cast<long>(x->key_length);
        if (key_length <= n && key_length >= matched && matched != n &&
            pat_memcmp(text, base + x->offset, key_length) == 0)
            append_entries(x, results);
    }
    return x;
}

// One walk from the root chooses sides by the key's bits, then a single full string compare at the
// leaf: entries are returned only for an equal key.
const pat_node* pat_lexicon::pat_search_exact(const char* key, std::vector<const char*>& results) const {
    results.clear();
    const _pat_h& h = s_index.handle();
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    const long n = static_cast<long>(std::strlen(key));
    const pat_node* x = h.root;
    for (;;) {
        const pat_node* next = pat_bits(k, x->check_bit, n) ? x->one_child : x->zero_child;
        const bool back = next->check_bit <= x->check_bit;
        x = next;
        if (back)
            break;
    }
    if (x->offset != no_entry && std::strcmp(h.text + x->offset, key) == 0)
        append_entries(x, results);
    return x;
}

// s_results is a member reused by each call, so one lookup's entry pointers are replaced by the
// next; returns the number of morphs appended.
unsigned long pat_lexicon::lookup(const unsigned char* text, unsigned long length, vector<morph*>& morphs,
                                  suballocator& arena) {
    pat_search(text, length, s_results);
    return convert_mrphs(text, length, morphs, arena);
}

// Morphs come zeroed from the caller's arena.
morph* pat_lexicon::make_morph(suballocator& arena) const {
    morph* m = static_cast<morph*>(arena.allocate(sizeof(morph)));
    std::memset(m, 0, sizeof(morph));
    return m;
}

// After the key's NUL come two strings, the base form, one more string, then eight code bytes:
// part of speech (two), conjugation type and form (one each), weight (two) and connection (two),
// each byte decoded by subtracting 11.
morph* pat_lexicon::get_mrph_data(const char* entry, const unsigned char*, morph* m) const {
    const std::int64_t offset = entry - s_index.handle().text;
    const unsigned long key_length = s_index.key_length(offset);
    m->is_found = 1;
    m->stem_length = key_length;
    m->length = key_length;
    // Skip the key and the two strings after it to the base form, then the
    // base form and one more string to the code bytes (checked at load).
    const char* p = entry + key_length + 1;
    p += std::strlen(p) + 1;
    p += std::strlen(p) + 1;
    m->base_form = p;
    p += std::strlen(p) + 1;
    p += std::strlen(p) + 1;
    const unsigned char* code = reinterpret_cast<const unsigned char*>(p);
    m->pos = code_pair(code);
    m->conjugation_type = static_cast<std::uint8_t>(code[2] - 11);
    m->conjugation_form = static_cast<std::uint8_t>(code[3] - 11);
    m->weight = static_cast<long>(code_pair(code + 4));
    m->connection = static_cast<std::int32_t>(code_pair(code + 6));
    return m;
}

unsigned long pat_lexicon::update_morph_list(morph* m, vector<morph*>& morphs, const unsigned char* text,
                                             unsigned long length, suballocator& arena) const {
    // A non-conjugating entry passes through unchanged.
    if (m->conjugation_type == 0) {
        morphs.push_back(m);
        return 1;
    }
    // An entry that already names a form is taken whole, with no stem.
    if (m->conjugation_form > 0) {
        m->stem_length = 0;
        morphs.push_back(m);
        return 1;
    }
    const conjugation_table::type& type = s_conjugations.at(m->conjugation_type);
    // Copied before the first match changes m, so later copies start from the decoded entry rather
    // than from the first form's values.
    const morph decoded = *m;
    const unsigned long key_length = decoded.length;
    // The search matched the key inside the text, and the guard keeps this from wrapping in any
    // case.
    const unsigned long left = length >= key_length ? length - key_length : 0;
    std::int32_t connection = decoded.connection;
    unsigned long matches = 0;
    // Forms count from 1 with consecutive connection indices: connection 100 with endings "", "a",
    // "b" on text continuing "a" gives form 1 (connection 100, key length) and form 2 (connection
    // 101, key length plus 1).
    for (unsigned long k = 1; k <= type.forms.size(); ++k, ++connection) {
        const std::string& ending = type.forms[k - 1].ending;
        if (!ending.empty() &&
            (left < ending.size() || std::memcmp(text + key_length, ending.data(), ending.size()) != 0))
            continue;
        morph* target = m;
        // The first match reuses m; each further one gets a fresh morph.
        if (matches > 0) {
            target = make_morph(arena);
            *target = decoded;
        }
        target->conjugation_form = static_cast<std::uint8_t>(k);
        target->length = key_length + ending.size();
        target->connection = connection;
        morphs.push_back(target);
        ++matches;
    }
    // With no matching ending, m is appended nowhere and 0 is returned.
    return matches;
}

// One morph per entry from the last search, expanded through update_morph_list; returns the total
// appended.
unsigned long pat_lexicon::convert_mrphs(const unsigned char* text, unsigned long length,
                                         vector<morph*>& morphs, suballocator& arena) const {
    unsigned long appended = 0;
    for (const char* entry : s_results) {
        morph* m = get_mrph_data(entry, text, make_morph(arena));
        appended += update_morph_list(m, morphs, text, length, arena);
    }
    return appended;
}

}  // namespace velnor
