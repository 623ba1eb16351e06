#ifndef VELNOR_FOUNDATION_HEAP_HASH_H
#define VELNOR_FOUNDATION_HEAP_HASH_H

// Chained hash table that owns its nodes on the global allocation, the heap
// counterpart of the arena table: the same 28 bucket counts, the same growth
// rule and the same chain order (new nodes at the head of their bucket).

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/pair.h"
#include "kit/foundation/text.h"

#include <functional>
#include <new>

namespace velnor {

template <class Value>
struct HashTableNode {
    HashTableNode* next;
    Value val;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class HashTable;

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
struct HashTableIterator {
    typedef HashTable<Value, Key, HashFcn, ExtractKey, EqualKey> table_type;
    typedef HashTableNode<Value> node;

    HashTableIterator() : cur(nullptr), ht(nullptr) {}
    HashTableIterator(node* n, table_type* tab) : cur(n), ht(tab) {}

    Value& operator*() const { return cur->val; }
    Value* operator->() const { return &cur->val; }
    HashTableIterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_from(ht->bkt_num(old->val) + 1);
        return *this;
    }
    HashTableIterator operator++(int) {
        HashTableIterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const HashTableIterator& o) const { return cur == o.cur; }
    bool operator!=(const HashTableIterator& o) const { return cur != o.cur; }

    node* cur;
    table_type* ht;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
struct HashTableConstIterator {
    typedef HashTable<Value, Key, HashFcn, ExtractKey, EqualKey> table_type;
    typedef HashTableNode<Value> node;

    HashTableConstIterator() : cur(nullptr), ht(nullptr) {}
    HashTableConstIterator(const node* n, const table_type* tab) : cur(n), ht(tab) {}
    HashTableConstIterator(const HashTableIterator<Value, Key, HashFcn, ExtractKey, EqualKey>& it)
        : cur(it.cur), ht(it.ht) {}

    const Value& operator*() const { return cur->val; }
    const Value* operator->() const { return &cur->val; }
    HashTableConstIterator& operator++() {
        const node* old = cur;
        cur = cur->next;
        if (!cur)
            cur = ht->first_from(ht->bkt_num(old->val) + 1);
        return *this;
    }
    HashTableConstIterator operator++(int) {
        HashTableConstIterator t = *this;
        ++*this;
        return t;
    }
    bool operator==(const HashTableConstIterator& o) const { return cur == o.cur; }
    bool operator!=(const HashTableConstIterator& o) const { return cur != o.cur; }

    const node* cur;
    const table_type* ht;
};

template <class Value, class Key, class HashFcn, class ExtractKey, class EqualKey>
class HashTable {
public:
    typedef Key key_type;
    typedef Value value_type;
    typedef unsigned long size_type;
    typedef HashTableNode<Value> node;
    typedef HashTableIterator<Value, Key, HashFcn, ExtractKey, EqualKey> iterator;
    typedef HashTableConstIterator<Value, Key, HashFcn, ExtractKey, EqualKey> const_iterator;

    friend struct HashTableIterator<Value, Key, HashFcn, ExtractKey, EqualKey>;
    friend struct HashTableConstIterator<Value, Key, HashFcn, ExtractKey, EqualKey>;

    explicit HashTable(size_type n = 100, const HashFcn& hf = HashFcn(),
                       const EqualKey& eql = EqualKey())
        : hash(hf), equals(eql), get_key(), buckets(), num_elements(0) {
        initializeBuckets(n);
    }

    // Same bucket count, every chain copied in its order.
    HashTable(const HashTable& other)
        : hash(other.hash), equals(other.equals), get_key(other.get_key),
          buckets(other.buckets.size(), static_cast<node*>(nullptr)), num_elements(0) {
        try {
            for (size_type i = 0; i < other.buckets.size(); ++i) {
                node** tail = &buckets[i];
                for (const node* cur = other.buckets[i]; cur; cur = cur->next) {
                    *tail = new_node(cur->val);
                    tail = &(*tail)->next;
                    ++num_elements;
                }
            }
        } catch (...) {
            clear();
            throw;
        }
    }

    // The copy is complete before this table lets go of its own nodes, so a
    // failed allocation leaves it as it was and nothing is released twice.
    HashTable& operator=(const HashTable& other) {
        if (this != &other) {
            HashTable tmp(other);
            swap(tmp);
        }
        return *this;
    }

    ~HashTable() { clear(); }

    void swap(HashTable& other) {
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

    size_type size() const { return num_elements; }
    bool empty() const { return num_elements == 0; }
    size_type bucket_count() const { return buckets.size(); }

    iterator begin() { return iterator(first_from(0), this); }
    const_iterator begin() const { return const_iterator(first_from(0), this); }
    iterator end() { return iterator(nullptr, this); }
    const_iterator end() const { return const_iterator(nullptr, this); }

    size_type bktNumKey(const Key& key) const { return bktNumKey(key, buckets.size()); }
    size_type bktNumKey(const Key& key, size_type n) const {
        size_type h = hash(key);
        if ((n & (n - 1)) == 0)
            return h & (n - 1);
        return h % n;
    }
    size_type bkt_num(const Value& obj) const { return bktNumKey(get_key(obj)); }
    size_type bkt_num(const Value& obj, size_type n) const { return bktNumKey(get_key(obj), n); }

    void resize(size_type num_elements_hint) {
        const size_type old_n = buckets.size();
        if (num_elements_hint <= old_n)
            return;
        const size_type n = __stl_next_prime(num_elements_hint);
        if (n <= old_n)
            return;
        resizable_array<node*> tmp(n, static_cast<node*>(nullptr));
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

    pair<iterator, bool> insertUniqueNoresize(const Value& obj) {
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

    pair<iterator, bool> insertUnique(const Value& obj) {
        resize(num_elements + 1);
        return insertUniqueNoresize(obj);
    }

    iterator find(const Key& key) { return iterator(find_node(key), this); }
    const_iterator find(const Key& key) const { return const_iterator(find_node(key), this); }

    // Removes every node with an equal key; the nodes after the chain's head
    // are examined first, the head last.
    size_type erase(const Key& key) {
        const size_type n = bktNumKey(key);
        node* first = buckets[n];
        size_type erased = 0;
        if (first) {
            node* cur = first;
            node* next = cur->next;
            while (next) {
                if (equals(get_key(next->val), key)) {
                    cur->next = next->next;
                    delete_node(next);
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
                delete_node(first);
                ++erased;
                --num_elements;
            }
        }
        return erased;
    }

    // Releases every node; the bucket count stays.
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
    void initializeBuckets(size_type n) {
        const size_type n_buckets = __stl_next_prime(n);
        buckets.reserve(n_buckets);
        buckets.insert(buckets.end(), n_buckets, static_cast<node*>(nullptr));
        num_elements = 0;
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

    node* find_node(const Key& key) const {
        node* first = buckets[bktNumKey(key)];
        while (first && !equals(get_key(first->val), key))
            first = first->next;
        return first;
    }

    node* first_from(size_type b) const {
        for (; b < buckets.size(); ++b)
            if (buckets[b])
                return buckets[b];
        return nullptr;
    }

    HashFcn hash;
    EqualKey equals;
    ExtractKey get_key;
    resizable_array<node*> buckets;
    size_type num_elements;
};

// Unique keys over the heap table; elements are pairs of a constant key and
// a value.
template <class Key, class T, class HashFcn = hash<Key>, class EqualKey = std::equal_to<Key> >
class HashMap {
public:
    typedef pair<const Key, T> value_type;
    typedef HashTable<value_type, Key, HashFcn, select1st<value_type>, EqualKey> table_type;
    typedef typename table_type::iterator iterator;
    typedef typename table_type::const_iterator const_iterator;
    typedef Key key_type;
    typedef T mapped_type;
    typedef unsigned long size_type;

    // Room for 100 elements: 193 buckets.
    HashMap() : rep(100) {}
    explicit HashMap(size_type n) : rep(n) {}

    iterator begin() { return rep.begin(); }
    const_iterator begin() const { return rep.begin(); }
    iterator end() { return rep.end(); }
    const_iterator end() const { return rep.end(); }
    size_type size() const { return rep.size(); }
    bool empty() const { return rep.empty(); }
    size_type bucket_count() const { return rep.bucket_count(); }

    // An equal key keeps the existing entry.
    pair<iterator, bool> insert(const value_type& obj) { return rep.insertUnique(obj); }
    iterator find(const Key& key) { return rep.find(key); }
    const_iterator find(const Key& key) const { return rep.find(key); }
    size_type erase(const Key& key) { return rep.erase(key); }
    void clear() { rep.clear(); }

private:
    table_type rep;
};

}  // namespace velnor

#endif
