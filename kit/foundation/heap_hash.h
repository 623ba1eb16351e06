#ifndef VELNOR_FOUNDATION_HEAP_HASH_H
#define VELNOR_FOUNDATION_HEAP_HASH_H

// The chained hash table (chained_hashtable.h) owning its nodes on the
// global allocation, the heap counterpart of the arena table: the same 28
// bucket counts, the same growth rule and the same chain order (new nodes at
// the head of their bucket). Tables copy deeply and remove keys.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/chained_hashtable.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/pair.h"
#include "kit/foundation/text.h"

#include <functional>
#include <new>

namespace velnor {

// Nodes come from the global array allocation and go back to it; the bucket
// array checks every index.
template <class Value>
struct heap_node_store {
    typedef chained_hashtable_node<Value> node;
    typedef resizable_array<node*> buckets_type;

    static buckets_type empty_buckets() { return buckets_type(); }
    static buckets_type make_buckets(unsigned long n) {
        return buckets_type(n, static_cast<node*>(nullptr));
    }

    static node* new_node(const Value& obj) {
        char* raw = new char[sizeof(node)];
        node* n = reinterpret_cast<node*>(raw);
        try {
            ::new (static_cast<void*>(&n->val)) Value(obj);
        } catch (...) {
            delete[] raw;
            throw;
        }
        n->next = nullptr;
        return n;
    }

    static void delete_node(node* n) {
        n->val.~Value();
        delete[] reinterpret_cast<char*>(n);
    }
};

template <class Value>
using HashTableNode = chained_hashtable_node<Value>;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
using HashTableIterator =
    chained_hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, heap_node_store>;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
using HashTableConstIterator =
    chained_hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, heap_node_store>;

// The heap table: unique insertion, removal of keys and deep copies.
template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class HashTable
    : public chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, heap_node_store> {
    typedef chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, heap_node_store> base;

public:
    typedef typename base::size_type size_type;
    typedef typename base::iterator iterator;

    explicit HashTable(size_type n = 100, const HashFcn& hf = HashFcn(),
                       const EqualKey& eql = EqualKey())
        : base(n, hf, eql, heap_node_store<Value>()) {}

    // Same bucket count, every chain copied in its order.
    HashTable(const HashTable& other) : base(other) {}

    // The copy is complete before this table lets go of its own nodes, so a
    // failed allocation leaves it as it was and nothing is released twice.
    HashTable& operator=(const HashTable& other) {
        if (this != &other) {
            HashTable tmp(other);
            swap(tmp);
        }
        return *this;
    }

    void swap(HashTable& other) { base::swap(other); }

    size_type bktNumKey(const Key& key) const { return this->bkt_num_key(key); }
    size_type bktNumKey(const Key& key, size_type n) const { return this->bkt_num_key(key, n); }

    pair<iterator, bool> insertUniqueNoresize(const Value& obj) {
        return this->insert_unique_noresize(obj);
    }
    pair<iterator, bool> insertUnique(const Value& obj) { return this->insert_unique(obj); }

    using base::erase;
};

// Unique keys over the heap table; copies are deep.
template <class Key, class T, class HashFcn = hash<Key>, class EqualKey = std::equal_to<Key> >
class HashMap : public chained_hash_map<Key, T, HashFcn, EqualKey, HashTable> {
    typedef chained_hash_map<Key, T, HashFcn, EqualKey, HashTable> base;

public:
    using typename base::iterator;
    using typename base::size_type;
    using typename base::value_type;

    // Room for 100 elements: 193 buckets.
    HashMap() : base(100) {}
    explicit HashMap(size_type n) : base(n) {}

    // An equal key keeps the existing entry.
    pair<iterator, bool> insert(const value_type& obj) { return this->rep.insertUnique(obj); }
    size_type erase(const Key& key) { return this->rep.erase(key); }
};

}  // namespace velnor

#endif
