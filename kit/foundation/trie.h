#ifndef VELNOR_FOUNDATION_TRIE_H
#define VELNOR_FOUNDATION_TRIE_H

// Ternary search tree that numbers the keys put into it 1, 2, 3, ... in the
// order of their first insertion and finds every stored key that is a prefix
// of a given string in one walk. Keys are runs of characters or of bytes;
// symbols compare as unsigned values. Keys are never removed.

#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velnor {

inline unsigned long trie_symbol_value(const character& c) { return c.code(); }
inline unsigned long trie_symbol_value(unsigned char c) { return c; }

template <class T>
class Trie {
public:
    struct Node_t {
        T split;                  // the symbol this node stands for
        std::uint32_t keyNumber;  // number of the key ending here, or 0
        std::int32_t serial;      // creation order within the trie
        Node_t* lo;               // symbols less than split
        Node_t* hi;               // symbols greater than split
        Node_t* eq;               // the symbol after this one in a key
    };

    Trie() : s_serial(0), s_next_number(1), s_root(nullptr) { s_root = alloc_trie(); }

    // A copy of every node, keys keeping their numbers; the copy's next new key
    // gets one more than the largest number it holds.
    Trie(const Trie& other) : s_serial(other.s_serial), s_next_number(1), s_root(nullptr) {
        s_root = alloc_trie();
        try {
            copyTrie(other.s_root);
        } catch (...) {
            prune(s_root);
            throw;
        }
    }

    // The copy is complete before this trie lets go of its own nodes.
    Trie& operator=(const Trie& other) {
        if (this != &other) {
            Trie tmp(other);
            swap(tmp);
        }
        return *this;
    }

    ~Trie() { prune(s_root); }

    void swap(Trie& other) {
        std::swap(s_serial, other.s_serial);
        std::swap(s_next_number, other.s_next_number);
        std::swap(s_root, other.s_root);
    }

    // Registers key[0 .. length) and returns its number: a new number for a
    // new key, the old one for a key put before. A null or empty key gives 0.
    unsigned long put(const T* key, unsigned long length) {
        if (!key || length == 0)
            return 0;
        Node_t* n = s_root;
        unsigned long i = 0;
        unsigned long s = trie_symbol_value(key[0]);
        for (;;) {
            unsigned long split = trie_symbol_value(n->split);
            if (s < split || s > split) {
                Node_t*& child = s < split ? n->lo : n->hi;
                if (child) {
                    n = child;
                    continue;
                }
                Node_t* made = alloc_trie();
                made->split = key[i];
                child = made;
                return branch(made, key, i + 1, length);
            }
            if (i + 1 == length) {
                if (n->keyNumber == 0)
                    n->keyNumber = static_cast<std::uint32_t>(s_next_number++);
                return n->keyNumber;
            }
            if (!n->eq)
                return branch(n, key, i + 1, length);
            n = n->eq;
            ++i;
            s = trie_symbol_value(key[i]);
        }
    }

    // The number of key[0 .. length) if it has been put, else 0.
    unsigned long regNumber(const T* key, unsigned long length) const {
        if (!key || length == 0)
            return 0;
        const Node_t* n = s_root;
        unsigned long i = 0;
        while (n) {
            unsigned long s = trie_symbol_value(key[i]);
            unsigned long split = trie_symbol_value(n->split);
            if (s < split) {
                n = n->lo;
            } else if (s > split) {
                n = n->hi;
            } else {
                unsigned long found = n->keyNumber;
                if (++i == length)
                    return found;
                n = n->eq;
            }
        }
        return 0;
    }

    // Appends to out, shortest first, the pair (prefix length, key number)
    // for every put key that is a prefix of key[0 .. length). out is not
    // cleared.
    void number(const T* key, unsigned long length, resizable_array<unsigned long>& out) const {
        if (!key)
            return;
        const Node_t* n = s_root;
        unsigned long i = 0;
        while (n && i < length) {
            unsigned long s = trie_symbol_value(key[i]);
            unsigned long split = trie_symbol_value(n->split);
            if (s < split) {
                n = n->lo;
            } else if (s > split) {
                n = n->hi;
            } else {
                ++i;
                if (n->keyNumber != 0) {
                    out.push_back(i);
                    out.push_back(n->keyNumber);
                }
                n = n->eq;
            }
        }
    }

private:
    Node_t* alloc_trie() {
        Node_t* n = new Node_t[1]();
        n->serial = s_serial++;
        return n;
    }

    // Hangs key[from .. length) below n as a chain of eq nodes; the last node
    // of the key receives the next number.
    unsigned long branch(Node_t* n, const T* key, unsigned long from, unsigned long length) {
        for (unsigned long i = from; i < length; ++i) {
            Node_t* made = alloc_trie();
            made->split = key[i];
            n->eq = made;
            n = made;
        }
        n->keyNumber = static_cast<std::uint32_t>(s_next_number++);
        return n->keyNumber;
    }

    // Copies the source's nodes below this trie's root with an explicit stack:
    // sorted key sets make chains as long as the keys, too deep to recurse.
    // Every node is linked as soon as it is made, so a failure part-way
    // leaves a tree that prune() can release.
    void copyTrie(const Node_t* source_root) {
        std::uint32_t largest = 0;
        copy_fields(s_root, source_root, largest);
        std::vector<std::pair<const Node_t*, Node_t*> > work;
        work.push_back(std::make_pair(source_root, s_root));
        while (!work.empty()) {
            const Node_t* from = work.back().first;
            Node_t* to = work.back().second;
            work.pop_back();
            const Node_t* const source_children[3] = {from->lo, from->hi, from->eq};
            Node_t** const target_children[3] = {&to->lo, &to->hi, &to->eq};
            for (int c = 0; c < 3; ++c) {
                if (!source_children[c])
                    continue;
                Node_t* made = new Node_t[1]();
                *target_children[c] = made;
                copy_fields(made, source_children[c], largest);
                work.push_back(std::make_pair(source_children[c], made));
            }
        }
        s_next_number = static_cast<unsigned long>(largest) + 1;
    }

    static void copy_fields(Node_t* to, const Node_t* from, std::uint32_t& largest) {
        to->split = from->split;
        to->keyNumber = from->keyNumber;
        to->serial = from->serial;
        if (from->keyNumber > largest)
            largest = from->keyNumber;
    }

    // Releases a subtree without recursion or extra memory: a lo or eq child
    // is rotated up to become the top, with the old top as its hi child;
    // a top without lo and eq children is released and its hi child follows.
    // Each rotation puts one more node on the hi chain below the top, so the
    // work is linear in the number of nodes.
    static void prune(Node_t* n) noexcept {
        while (n) {
            if (n->lo) {
                Node_t* c = n->lo;
                n->lo = c->hi;
                c->hi = n;
                n = c;
            } else if (n->eq) {
                Node_t* c = n->eq;
                n->eq = c->hi;
                c->hi = n;
                n = c;
            } else {
                Node_t* next = n->hi;
                delete[] n;
                n = next;
            }
        }
    }

    std::int32_t s_serial;
    unsigned long s_next_number;
    Node_t* s_root;
};

}  // namespace velnor

#endif
