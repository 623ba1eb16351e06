#ifndef VELNOR_FOUNDATION_ARENA_HASH_H
#define VELNOR_FOUNDATION_ARENA_HASH_H

// Chained hash table on a suballocator arena, with a unique-key map and a
// repeated-key map over it. Bucket counts step through a fixed list of 28
// primes; the table grows before an insertion would make the element count
// exceed the bucket count. Iteration runs bucket by bucket from index 0 and
// along each chain from its head, and new nodes go to the head of their
// chain, so the order is a function of the hash, the bucket count and the
// order of insertion. Callers rely on that order; keep it.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/pair.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <functional>
#include <new>

namespace velnor {

enum { __stl_num_primes = 28 };

extern const unsigned long __stl_prime_list[__stl_num_primes];

// The first prime of the list not less than n; the last prime when n
// exceeds them all.
unsigned long __stl_next_prime(unsigned long n);

template <class Value>
struct __hashtable_node {
    __hashtable_node* next;
    Value val;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class hashtable;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
struct __hashtable_iterator {
    typedef hashtable<Value, Key, HashFcn, ExtractKey, EqualKey> table_type;
    typedef __hashtable_node<Value> node;

    __hashtable_iterator() : cur(nullptr), ht(nullptr) {}
    __hashtable_iterator(node* n, table_type* tab) : cur(n), ht(tab) {}

    Value& operator*() const { return cur->val; }
    Value* operator->() const { return &cur->val; }
    __hashtable_iterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_after_bucket(ht->bkt_num(old->val));
        return *this;
    }
    __hashtable_iterator operator++(int) {
        __hashtable_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const __hashtable_iterator& o) const { return cur == o.cur; }
    bool operator!=(const __hashtable_iterator& o) const { return cur != o.cur; }

    node* cur;
    table_type* ht;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
struct __hashtable_const_iterator {
    typedef hashtable<Value, Key, HashFcn, ExtractKey, EqualKey> table_type;
    typedef __hashtable_node<Value> node;

    __hashtable_const_iterator() : cur(nullptr), ht(nullptr) {}
    __hashtable_const_iterator(const node* n, const table_type* tab) : cur(n), ht(tab) {}
    __hashtable_const_iterator(
        const __hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey>& it)
        : cur(it.cur), ht(it.ht) {}

    const Value& operator*() const { return cur->val; }
    const Value* operator->() const { return &cur->val; }
    __hashtable_const_iterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_after_bucket(ht->bkt_num(old->val));
        return *this;
    }
    __hashtable_const_iterator operator++(int) {
        __hashtable_const_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const __hashtable_const_iterator& o) const { return cur == o.cur; }
    bool operator!=(const __hashtable_const_iterator& o) const { return cur != o.cur; }

    const node* cur;
    const table_type* ht;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class hashtable {
public:
    typedef Key key_type;
    typedef Value value_type;
    typedef HashFcn hasher;
    typedef EqualKey key_equal;
    typedef unsigned long size_type;
    typedef __hashtable_node<Value> node;
    typedef __hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey> iterator;
    typedef __hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey>
        const_iterator;

    friend struct __hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey>;
    friend struct __hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey>;

    hashtable(size_type n, const HashFcn& hf, const EqualKey& eql, suballocator& arena)
        : hash(hf), equals(eql), get_key(), node_allocator(arena), buckets(arena),
          num_elements(0) {
        initialize_buckets(n);
    }

    hashtable(const hashtable&) = delete;
    hashtable& operator=(const hashtable&) = delete;

    ~hashtable() { clear(); }

    size_type size() const { return num_elements; }
    bool empty() const { return num_elements == 0; }
    size_type bucket_count() const { return buckets.size(); }
    suballocator& get_suballocator() const { return node_allocator; }

    iterator begin() { return iterator(first_from(0), this); }
    const_iterator begin() const { return const_iterator(first_from(0), this); }
    iterator end() { return iterator(nullptr, this); }
    const_iterator end() const { return const_iterator(nullptr, this); }

    static size_type next_size(size_type n) { return __stl_next_prime(n); }

    size_type bkt_num_key(const Key& key) const { return bkt_num_key(key, buckets.size()); }
    size_type bkt_num_key(const Key& key, size_type n) const {
        size_type h = hash(key);
        if ((n & (n - 1)) == 0)
            return h & (n - 1);
        return h % n;
    }
    size_type bkt_num(const Value& obj) const { return bkt_num_key(get_key(obj)); }
    size_type bkt_num(const Value& obj, size_type n) const {
        return bkt_num_key(get_key(obj), n);
    }

    // Called with num_elements + 1 before every insertion.
    void resize(size_type num_elements_hint) {
        const size_type old_n = buckets.size();
        if (num_elements_hint <= old_n)
            return;
        const size_type n = next_size(num_elements_hint);
        if (n <= old_n)
            return;
        vector<node*> tmp(n, static_cast<node*>(nullptr), node_allocator);
        for (size_type bucket = 0; bucket < old_n; ++bucket) {
            node* first = buckets[bucket];
            while (first) {
                size_type new_bucket = bkt_num(first->val, n);
                buckets[bucket] = first->next;
                first->next = tmp[new_bucket];
                tmp[new_bucket] = first;
                first = buckets[bucket];
            }
        }
        buckets.swap(tmp);
    }

    pair<iterator, bool> insert_unique_noresize(const Value& obj) {
        const size_type n = bkt_num(obj);
        node* first = buckets[n];
        for (node* cur = first; cur; cur = cur->next)
            if (equals(get_key(cur->val), get_key(obj)))
                return pair<iterator, bool>(iterator(cur, this), false);
        node* tmp = new_node(obj);
        tmp->next = first;
        buckets[n] = tmp;
        ++num_elements;
        return pair<iterator, bool>(iterator(tmp, this), true);
    }

    // Equal keys stay adjacent: a new one goes right after the first equal
    // node of its chain, else to the head of the chain.
    iterator insert_equal_noresize(const Value& obj) {
        const size_type n = bkt_num(obj);
        node* first = buckets[n];
        for (node* cur = first; cur; cur = cur->next) {
            if (equals(get_key(cur->val), get_key(obj))) {
                node* tmp = new_node(obj);
                tmp->next = cur->next;
                cur->next = tmp;
                ++num_elements;
                return iterator(tmp, this);
            }
        }
        node* tmp = new_node(obj);
        tmp->next = first;
        buckets[n] = tmp;
        ++num_elements;
        return iterator(tmp, this);
    }

    pair<iterator, bool> insert_unique(const Value& obj) {
        resize(num_elements + 1);
        return insert_unique_noresize(obj);
    }

    iterator insert_equal(const Value& obj) {
        resize(num_elements + 1);
        return insert_equal_noresize(obj);
    }

    Value& find_or_insert(const Value& obj) {
        resize(num_elements + 1);
        size_type n = bkt_num(obj);
        node* first = buckets[n];
        for (node* cur = first; cur; cur = cur->next)
            if (equals(get_key(cur->val), get_key(obj)))
                return cur->val;
        node* tmp = new_node(obj);
        tmp->next = first;
        buckets[n] = tmp;
        ++num_elements;
        return tmp->val;
    }

    iterator find(const Key& key) { return iterator(find_node(key), this); }
    const_iterator find(const Key& key) const { return const_iterator(find_node(key), this); }

    pair<iterator, iterator> equal_range(const Key& key) {
        node* first;
        node* last;
        find_range(key, first, last);
        return pair<iterator, iterator>(iterator(first, this), iterator(last, this));
    }
    pair<const_iterator, const_iterator> equal_range(const Key& key) const {
        node* first;
        node* last;
        find_range(key, first, last);
        return pair<const_iterator, const_iterator>(const_iterator(first, this),
                                                    const_iterator(last, this));
    }

    // Destroys every element; the bucket count stays.
    void clear() {
        for (size_type i = 0; i < buckets.size(); ++i) {
            node* cur = buckets[i];
            while (cur) {
                node* next = cur->next;
                delete_node(cur);
                cur = next;
            }
            buckets[i] = nullptr;
        }
        num_elements = 0;
    }

private:
    void initialize_buckets(size_type n) {
        const size_type n_buckets = next_size(n);
        buckets.reserve(n_buckets);
        buckets.insert(buckets.end(), n_buckets, static_cast<node*>(nullptr));
        num_elements = 0;
    }

    node* new_node(const Value& obj) {
        node* n = static_cast<node*>(node_allocator.allocate(sizeof(node)));
        n->next = nullptr;
        ::new (static_cast<void*>(&n->val)) Value(obj);
        return n;
    }

    // The node's memory stays in the arena.
    void delete_node(node* n) { n->val.~Value(); }

    node* find_node(const Key& key) const {
        node* first = buckets[bkt_num_key(key)];
        while (first && !equals(get_key(first->val), key))
            first = first->next;
        return first;
    }

    void find_range(const Key& key, node*& first_out, node*& last_out) const {
        const size_type n = bkt_num_key(key);
        for (node* first = buckets[n]; first; first = first->next) {
            if (equals(get_key(first->val), key)) {
                for (node* cur = first->next; cur; cur = cur->next) {
                    if (!equals(get_key(cur->val), key)) {
                        first_out = first;
                        last_out = cur;
                        return;
                    }
                }
                first_out = first;
                last_out = first_from(n + 1);
                return;
            }
        }
        first_out = nullptr;
        last_out = nullptr;
    }

    // The head of the first non-empty bucket from index b on, or null.
    node* first_from(size_type b) const {
        for (; b < buckets.size(); ++b)
            if (buckets[b])
                return buckets[b];
        return nullptr;
    }
    node* first_after_bucket(size_type b) const { return first_from(b + 1); }

    HashFcn hash;
    EqualKey equals;
    ExtractKey get_key;
    suballocator& node_allocator;
    vector<node*> buckets;
    size_type num_elements;
};

// What the unique-key and repeated-key maps share: elements are pairs of a
// constant key and a value, room for 100 elements (193 buckets) from the
// start, iteration and look-ups; each map adds its own insertion rules.
template <class Key, class T, class HashFcn, class EqualKey>
class hash_map_common {
public:
    typedef pair<const Key, T> value_type;
    typedef hashtable<value_type, Key, HashFcn, select1st<value_type>, EqualKey> table_type;
    typedef typename table_type::iterator iterator;
    typedef typename table_type::const_iterator const_iterator;
    typedef Key key_type;
    typedef T data_type;
    typedef T mapped_type;
    typedef unsigned long size_type;

    hash_map_common(const hash_map_common&) = delete;
    hash_map_common& operator=(const hash_map_common&) = delete;

    iterator begin() { return rep.begin(); }
    const_iterator begin() const { return rep.begin(); }
    iterator end() { return rep.end(); }
    const_iterator end() const { return rep.end(); }
    size_type size() const { return rep.size(); }
    bool empty() const { return rep.empty(); }
    size_type bucket_count() const { return rep.bucket_count(); }

    iterator find(const Key& key) { return rep.find(key); }
    const_iterator find(const Key& key) const { return rep.find(key); }
    pair<iterator, iterator> equal_range(const Key& key) { return rep.equal_range(key); }
    void clear() { rep.clear(); }

protected:
    hash_map_common(suballocator& arena, const HashFcn& hf, const EqualKey& eql) : rep(100, hf, eql, arena) {}

    table_type rep;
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
