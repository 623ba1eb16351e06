#ifndef VELNOR_FOUNDATION_CHAINED_HASHTABLE_H
#define VELNOR_FOUNDATION_CHAINED_HASHTABLE_H

// The chained hash table under both the arena tables (arena_hash.h) and the
// heap tables (heap_hash.h), written once over where its nodes and bucket
// array live (the node store). Bucket counts step through a fixed list of 28
// primes; the table grows before an insertion would make the element count
// exceed the bucket count. Iteration runs bucket by bucket from index 0 and
// along each chain from its head, and new nodes go to the head of their
// chain, so the order is a function of the hash, the bucket count and the
// order of insertion. Callers rely on that order; keep it.
//
// A node store, a template over the element type, provides
//   buckets_type        the bucket array of node pointers;
//   empty_buckets()     an array of no buckets;
//   make_buckets(n)     an array of n null buckets;
//   new_node(value)     a node with next null and a copy of the value;
//   delete_node(node)   destroys the node's value, and releases the node
//                       where the store gives memory back.
// The table keeps its store between its functors and its buckets.

#include "kit/foundation/pair.h"

#include <utility>

namespace velnor {

enum { __stl_num_primes = 28 };

extern const unsigned long __stl_prime_list[__stl_num_primes];

// The first prime of the list not less than n; the last prime when n
// exceeds them all.
unsigned long __stl_next_prime(unsigned long n);

template <class Value>
struct chained_hashtable_node {
    chained_hashtable_node* next;
    Value val;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey,
          template <class> class NodeStore>
class chained_hashtable;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey,
          template <class> class NodeStore>
struct chained_hashtable_iterator {
    typedef chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore> table_type;
    typedef chained_hashtable_node<Value> node;

    chained_hashtable_iterator() : cur(nullptr), ht(nullptr) {}
    chained_hashtable_iterator(node* n, table_type* tab) : cur(n), ht(tab) {}

    Value& operator*() const { return cur->val; }
    Value* operator->() const { return &cur->val; }
    chained_hashtable_iterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_from(ht->bkt_num(old->val) + 1);
        return *this;
    }
    chained_hashtable_iterator operator++(int) {
        chained_hashtable_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const chained_hashtable_iterator& o) const { return cur == o.cur; }
    bool operator!=(const chained_hashtable_iterator& o) const { return cur != o.cur; }

    node* cur;
    table_type* ht;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey,
          template <class> class NodeStore>
struct chained_hashtable_const_iterator {
    typedef chained_hashtable<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore> table_type;
    typedef chained_hashtable_node<Value> node;

    chained_hashtable_const_iterator() : cur(nullptr), ht(nullptr) {}
    chained_hashtable_const_iterator(const node* n, const table_type* tab) : cur(n), ht(tab) {}
    chained_hashtable_const_iterator(
        const chained_hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore>& it)
        : cur(it.cur), ht(it.ht) {}

    const Value& operator*() const { return cur->val; }
    const Value* operator->() const { return &cur->val; }
    chained_hashtable_const_iterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_from(ht->bkt_num(old->val) + 1);
        return *this;
    }
    chained_hashtable_const_iterator operator++(int) {
        chained_hashtable_const_iterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const chained_hashtable_const_iterator& o) const { return cur == o.cur; }
    bool operator!=(const chained_hashtable_const_iterator& o) const { return cur != o.cur; }

    const node* cur;
    const table_type* ht;
};

// The operations every table has are public; the ones only some tables
// offer are protected, and each table type names those it offers.
template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey,
          template <class> class NodeStore>
class chained_hashtable {
public:
    typedef Key key_type;
    typedef Value value_type;
    typedef unsigned long size_type;
    typedef chained_hashtable_node<Value> node;
    typedef NodeStore<Value> store_type;
    typedef chained_hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore>
        iterator;
    typedef chained_hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore>
        const_iterator;

    friend struct chained_hashtable_iterator<Value, Key, HashFcn, ExtractKey, EqualKey, NodeStore>;
    friend struct chained_hashtable_const_iterator<Value, Key, HashFcn, ExtractKey, EqualKey,
                                                   NodeStore>;

    size_type size() const { return num_elements; }
    bool empty() const { return num_elements == 0; }
    size_type bucket_count() const { return buckets.size(); }

    iterator begin() { return iterator(first_from(0), this); }
    const_iterator begin() const { return const_iterator(first_from(0), this); }
    iterator end() { return iterator(nullptr, this); }
    const_iterator end() const { return const_iterator(nullptr, this); }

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
        typename store_type::buckets_type tmp = store.make_buckets(n);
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

    iterator find(const Key& key) { return iterator(find_node(key), this); }
    const_iterator find(const Key& key) const { return const_iterator(find_node(key), this); }

    // Destroys every element; the bucket count stays.
    void clear() {
        for (size_type i = 0; i < buckets.size(); ++i) {
            node* cur = buckets[i];
            while (cur) {
                node* next = cur->next;
                store.delete_node(cur);
                cur = next;
            }
            buckets[i] = nullptr;
        }
        num_elements = 0;
    }

protected:
    chained_hashtable(size_type n, const HashFcn& hf, const EqualKey& eql, const store_type& ns)
        : hash(hf), equals(eql), get_key(), store(ns), buckets(store.empty_buckets()),
          num_elements(0) {
        initialize_buckets(n);
    }

    // Same bucket count, every chain copied in its order.
    chained_hashtable(const chained_hashtable& other)
        : hash(other.hash), equals(other.equals), get_key(other.get_key), store(other.store),
          buckets(store.make_buckets(other.buckets.size())), num_elements(0) {
        try {
            for (size_type i = 0; i < other.buckets.size(); ++i) {
                node** tail = &buckets[i];
                for (const node* cur = other.buckets[i]; cur; cur = cur->next) {
                    *tail = store.new_node(cur->val);
                    tail = &(*tail)->next;
                    ++num_elements;
                }
            }
        } catch (...) {
            clear();
            throw;
        }
    }

    chained_hashtable& operator=(const chained_hashtable&) = delete;

    ~chained_hashtable() { clear(); }

    // Functors, buckets and counts change places; the stores stay.
    void swap(chained_hashtable& other) {
        HashFcn h = hash;
        hash = other.hash;
        other.hash = h;
        EqualKey e = equals;
        equals = other.equals;
        other.equals = e;
        buckets.swap(other.buckets);
        size_type n = num_elements;
        num_elements = other.num_elements;
        other.num_elements = n;
    }

    static size_type next_size(size_type n) { return __stl_next_prime(n); }

    size_type bkt_num_key(const Key& key) const { return bkt_num_key(key, buckets.size()); }
    size_type bkt_num_key(const Key& key, size_type n) const {
        size_type h = hash(key);
        if ((n & (n - 1)) == 0)
            return h & (n - 1);
        return h % n;
    }

    pair<iterator, bool> insert_unique_noresize(const Value& obj) {
        const size_type n = bkt_num(obj);
        node* first = buckets[n];
        for (node* cur = first; cur; cur = cur->next)
            if (equals(get_key(cur->val), get_key(obj)))
                return pair<iterator, bool>(iterator(cur, this), false);
        node* tmp = store.new_node(obj);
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
                node* tmp = store.new_node(obj);
                tmp->next = cur->next;
                cur->next = tmp;
                ++num_elements;
                return iterator(tmp, this);
            }
        }
        node* tmp = store.new_node(obj);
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
        node* tmp = store.new_node(obj);
        tmp->next = first;
        buckets[n] = tmp;
        ++num_elements;
        return tmp->val;
    }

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

    // Removes every node with an equal key; the nodes after the chain's head
    // are examined first, the head last.
    size_type erase(const Key& key) {
        const size_type n = bkt_num_key(key);
        node* first = buckets[n];
        size_type erased = 0;
        if (first) {
            node* cur = first;
            node* next = cur->next;
            while (next) {
                if (equals(get_key(next->val), key)) {
                    cur->next = next->next;
                    store.delete_node(next);
                    next = cur->next;
                    ++erased;
                    --num_elements;
                } else {
                    cur = next;
                    next = cur->next;
                }
            }
            if (equals(get_key(first->val), key)) {
                buckets[n] = first->next;
                store.delete_node(first);
                ++erased;
                --num_elements;
            }
        }
        return erased;
    }

    const store_type& node_store() const { return store; }

private:
    void initialize_buckets(size_type n) {
        const size_type n_buckets = next_size(n);
        buckets.reserve(n_buckets);
        buckets.insert(buckets.end(), n_buckets, static_cast<node*>(nullptr));
        num_elements = 0;
    }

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

    HashFcn hash;
    EqualKey equals;
    ExtractKey get_key;
    store_type store;
    typename store_type::buckets_type buckets;
    size_type num_elements;
};

// What every map over a chained table shares: elements are pairs of a
// constant key and a value, keyed by `first`; iteration and look-ups go
// straight to the table. Each map adds its own construction and insertion.
template <class Key, class T, class HashFcn, class EqualKey,
          template <class, class, class, class, class> class Table>
class chained_hash_map {
public:
    typedef pair<const Key, T> value_type;
    typedef Table<value_type, Key, HashFcn, select1st<value_type>, EqualKey> table_type;
    typedef typename table_type::iterator iterator;
    typedef typename table_type::const_iterator const_iterator;
    typedef Key key_type;
    typedef T mapped_type;
    typedef unsigned long size_type;

    iterator begin() { return rep.begin(); }
    const_iterator begin() const { return rep.begin(); }
    iterator end() { return rep.end(); }
    const_iterator end() const { return rep.end(); }
    size_type size() const { return rep.size(); }
    bool empty() const { return rep.empty(); }
    size_type bucket_count() const { return rep.bucket_count(); }

    iterator find(const Key& key) { return rep.find(key); }
    const_iterator find(const Key& key) const { return rep.find(key); }
    void clear() { rep.clear(); }

protected:
    // The arguments of the table's constructor.
    template <class... Args>
    explicit chained_hash_map(Args&&... args) : rep(std::forward<Args>(args)...) {}

    table_type rep;
};

}  // namespace velnor

#endif
