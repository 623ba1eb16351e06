#ifndef VELNOR_FOUNDATION_ARENA_HASH_H
#define VELNOR_FOUNDATION_ARENA_HASH_H

// The chained hash table (chained_hashtable.h) on a suballocator arena, with
// a unique-key map and a repeated-key map over it. Elements are never
// removed one by one, and nodes and bucket arrays stay in the arena until it
// dies.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/chained_hashtable.h"
#include "kit/foundation/pair.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <functional>
#include <new>

namespace velnor {

// Nodes and buckets come from the arena and are never given back: releasing
// a node destroys its element only.
template <class Value>
class arena_node_store {
public:
    typedef chained_hashtable_node<Value> node;
    typedef vector<node*> buckets_type;

    explicit arena_node_store(suballocator& arena) : node_allocator(arena) {}

    suballocator& get_suballocator() const { return node_allocator; }

    buckets_type empty_buckets() const { return buckets_type(node_allocator); }
    buckets_type make_buckets(unsigned long n) const {
        return buckets_type(n, static_cast<node*>(nullptr), node_allocator);
    }

    node* new_node(const Value& obj) const {
        node* n = static_cast<node*>(node_allocator.allocate(sizeof(node)));
        n->next = nullptr;
        ::new (static_cast<void*>(&n->val)) Value(obj);
        return n;
    }

    static void delete_node(node* n) { n->val.~Value(); }

private:
    suballocator& node_allocator;
};

template <class Value>
using __hashtable_node = chained_hashtable_node<Value>;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
using __hashtable_iterator =
    chained_hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, arena_node_store>;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
using __hashtable_const_iterator =
    chained_hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, arena_node_store>;

// The arena table: insertion of unique and of repeated keys, find-or-insert
// and ranges of equal keys; no copies and no removal of single elements.
template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class hashtable
    : public chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, arena_node_store> {
    typedef chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, arena_node_store> base;

public:
    typedef HashFcn hasher;
    typedef EqualKey key_equal;
    typedef typename base::size_type size_type;

    hashtable(size_type n, const HashFcn& hf, const EqualKey& eql, suballocator& arena)
        : base(n, hf, eql, arena_node_store<Value>(arena)) {}

    hashtable(const hashtable&) = delete;
    hashtable& operator=(const hashtable&) = delete;

    suballocator& get_suballocator() const { return this->node_store().get_suballocator(); }

    using base::bkt_num_key;
    using base::equal_range;
    using base::find_or_insert;
    using base::insert_equal;
    using base::insert_equal_noresize;
    using base::insert_unique;
    using base::insert_unique_noresize;
    using base::next_size;
};

// What the unique-key and repeated-key maps share: room for 100 elements
// (193 buckets) from the start and ranges of equal keys; each map adds its
// own insertion rules.
template <class Key, class T, class HashFcn, class EqualKey>
class hash_map_common : public chained_hash_map<Key, T, HashFcn, EqualKey, hashtable> {
    typedef chained_hash_map<Key, T, HashFcn, EqualKey, hashtable> base;

public:
    using typename base::iterator;
    typedef T data_type;

    hash_map_common(const hash_map_common&) = delete;
    hash_map_common& operator=(const hash_map_common&) = delete;

    pair<iterator, iterator> equal_range(const Key& key) { return this->rep.equal_range(key); }

protected:
    hash_map_common(suballocator& arena, const HashFcn& hf, const EqualKey& eql)
        : base(100, hf, eql, arena) {}
};

// Unique keys.
template <class Key, class T, class HashFcn = hash<Key>, class EqualKey = std::equal_to<Key> >
class hash_map : public hash_map_common<Key, T, HashFcn, EqualKey> {
    typedef hash_map_common<Key, T, HashFcn, EqualKey> common;

public:
    using typename common::iterator;
    using typename common::value_type;

    explicit hash_map(suballocator& arena) : common(arena, HashFcn(), EqualKey()) {}
    hash_map(suballocator& arena, const HashFcn& hf, const EqualKey& eql) : common(arena, hf, eql) {}

    // An equal key keeps the existing entry.
    pair<iterator, bool> insert(const value_type& obj) { return this->rep.insert_unique(obj); }
    pair<iterator, bool> insert_unique(const value_type& obj) { return this->rep.insert_unique(obj); }
    value_type& find_or_insert(const value_type& obj) { return this->rep.find_or_insert(obj); }

    // A missing key is added with a value-initialised T.
    T& operator[](const Key& key) { return this->rep.find_or_insert(value_type(key, T())).second; }
};

// Repeated keys: equal keys stay adjacent in one chain.
template <class Key, class T, class HashFcn = hash<Key>, class EqualKey = std::equal_to<Key> >
class hash_multimap : public hash_map_common<Key, T, HashFcn, EqualKey> {
    typedef hash_map_common<Key, T, HashFcn, EqualKey> common;

public:
    using typename common::const_iterator;
    using typename common::iterator;
    using typename common::value_type;

    explicit hash_multimap(suballocator& arena) : common(arena, HashFcn(), EqualKey()) {}
    hash_multimap(suballocator& arena, const HashFcn& hf, const EqualKey& eql) : common(arena, hf, eql) {}

    iterator insert(const value_type& obj) { return this->rep.insert_equal(obj); }
    iterator insert_equal(const value_type& obj) { return this->rep.insert_equal(obj); }

    using common::equal_range;
    pair<const_iterator, const_iterator> equal_range(const Key& key) const {
        return this->rep.equal_range(key);
    }
};

}  // namespace velnor

#endif
