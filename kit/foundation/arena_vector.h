/*
 * Provides three arena-backed sequence containers and the small copy, fill and distance helpers
 * they call. vector keeps three pointers into one block. When it must grow, it builds a complete
 * new array before destroying the old elements, so a throwing copy leaves it unchanged. sequence
 * links separately allocated nodes into a ring closed by a sentinel stored in the object, and
 * routes insert, erase, splicing, merging, sorting and swapping through a few static relinking
 * routines; its iterators carry the arena so they can insert on their own. extensible_array tracks
 * a length and a capacity and relies on the suballocator's resize to extend or shrink its block,
 * copying only when the address changes; every container holds its arena by reference, so the
 * arena must outlive it.
 */
#ifndef VELNOR_FOUNDATION_ARENA_VECTOR_H
#define VELNOR_FOUNDATION_ARENA_VECTOR_H

// Sequence containers whose memory comes from a suballocator arena:
//   vector           contiguous growable array;
//   sequence         circular doubly linked list with a sentinel, whose
//                    elements never move (sorting relinks nodes);
//   extensible_array array of plain values that grows in place at the end of
//                    its arena while nothing has been allocated after it.
// None of them gives memory back: abandoned storage, erased elements and
// removed nodes stay in the arena until it dies. Element destructors do run
// when elements are erased, cleared or the container is destroyed.

#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/suballocator.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace velnor {

// ---------------------------------------------------------------------------
// Small generic algorithms shared by the arena containers.

template <class T>
inline const T& velnor_max(const T& a, const T& b) {
    return a < b ? b : a;  // the first when equal
}

// n copies of x into raw storage; on failure the copies made so far are
// destroyed again.
template <class ForwardIterator, class Size, class T>
ForwardIterator velnor_uninitialized_fill_n(ForwardIterator first, Size n, const T& x) {
    // A zero or negative count constructs nothing and returns first unchanged.
    if (n <= 0)
        return first;
    // The unrolled path is taken only when the iterator is a plain pointer to exactly T (ignoring
    // cv) and T is trivially copyable, so no constructor can throw and nothing needs undoing;
    // every other combination falls back to std::uninitialized_fill_n.
    if constexpr (std::is_pointer<ForwardIterator>::value &&
                  std::is_same<typename std::remove_cv<typename std::remove_pointer<ForwardIterator>::type>::type,
                               T>::value &&
                  std::is_trivially_copyable<T>::value) {
        // Plain values four a step, which the compiler stores side by side:
        // resizes fill long runs of offsets, flags and buckets.
        const T value = x;
        T* p = first;
        T* const end = first + n;
        // Example: n = 10 runs this loop twice, covering 8 slots, and the tail loop places the
        // last 2.
        for (; end - p >= 4; p += 4) {
            ::new (static_cast<void*>(p)) T(value);
            ::new (static_cast<void*>(p + 1)) T(value);
            ::new (static_cast<void*>(p + 2)) T(value);
            ::new (static_cast<void*>(p + 3)) T(value);
        }
        for (; p != end; ++p) ::new (static_cast<void*>(p)) T(value);
        // Returns one past the last constructed slot, the same result the standard function gives.
        return end;
    } else {
        return std::uninitialized_fill_n(first, n, x);
    }
}

// Copy-construct [first, last) into raw storage at result; on failure the
// copies made so far are destroyed again.
template <class InputIterator, class ForwardIterator>
ForwardIterator velnor_uninitialized_copy(InputIterator first, InputIterator last,
                                          ForwardIterator result) {
    return std::uninitialized_copy(first, last, result);
}

// The same, constructing through the arena's element construction.
template <class InputIterator, class ForwardIterator>
ForwardIterator velnor_uninitialized_copy(InputIterator first, InputIterator last,
                                          ForwardIterator result, suballocator&) {
    // The arena argument is not used; this overload only forwards to the plain copy, keeping the
    // containers' call sites uniform.
    return velnor_uninitialized_copy(first, last, result);
}

// Assign [first, last) backwards so that it ends at result; safe for moves
// towards the end of one array.
template <class BidirectionalIterator1, class BidirectionalIterator2>
BidirectionalIterator2 velnor_copy_backward(BidirectionalIterator1 first,
                                            BidirectionalIterator1 last,
                                            BidirectionalIterator2 result) {
    // Returns the first destination slot written, which is result moved back by the length of the
    // range.
    while (first != last)
        *--result = *--last;
    return result;
}

// Adds the number of steps from first to last to n.
template <class InputIterator, class Distance>
void velnor_distance(InputIterator first, InputIterator last, Distance& n) {
    // n is not reset, so callers start it at zero, as sequence::size does; the cost is one
    // increment per step.
    for (; first != last; ++first)
        ++n;
}

namespace arena_detail {

template <class T>
inline void destroy_range(T* first, T* last) {
    // Destroys in ascending order; an empty range, including two null pointers, does nothing.
    for (; first != last; ++first)
        first->~T();
}

template <class T>
inline T* allocate_elements(suballocator& arena, std::size_t n) {
    // Raw bytes for n elements with nothing constructed; callers placement-new or
    // uninitialized-copy into them before use.
    return static_cast<T*>(arena.allocate(n * sizeof(T)));
}

}  // namespace arena_detail

// ---------------------------------------------------------------------------
// vector

template <class T>
class vector {
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef unsigned long size_type;

    // An empty vector holds three null pointers and no storage, so the first insertion allocates.
    explicit vector(suballocator& arena)
        : data_allocator(arena), start(nullptr), finish(nullptr), end_of_storage(nullptr) {}

    vector(size_type n, const T& value, suballocator& arena)
        : data_allocator(arena), start(nullptr), finish(nullptr), end_of_storage(nullptr) {
        fill_initialize(n, value);
    }

    vector(size_type n, suballocator& arena)
        : data_allocator(arena), start(nullptr), finish(nullptr), end_of_storage(nullptr) {
        // Every element is a copy of one value-initialised T.
        fill_initialize(n, T());
    }

    // The copy shares the source's arena and gets exactly size() slots, so its capacity equals its
    // size; an empty source leaves all three pointers null.
    vector(const vector& other)
        : data_allocator(other.data_allocator), start(nullptr), finish(nullptr),
          end_of_storage(nullptr) {
        size_type n = other.size();
        if (n > 0) {
            T* storage = arena_detail::allocate_elements<T>(data_allocator, n);
            // finish comes from the copy's return value, one past the last constructed element.
            finish = velnor_uninitialized_copy(other.start, other.finish, storage,
                                               data_allocator);
            start = storage;
            end_of_storage = storage + n;
        }
    }

    ~vector() { arena_detail::destroy_range(start, finish); }

    vector& operator=(const vector& other) {
        if (&other == this)
            return *this;
        size_type n = other.size();
        // More elements than fit: the copy is built in fresh storage first, so a throwing copy
        // leaves this vector untouched, and only then are the old elements destroyed.
        if (n > capacity()) {
            T* storage = arena_detail::allocate_elements<T>(data_allocator, n);
            velnor_uninitialized_copy(other.start, other.finish, storage, data_allocator);
            arena_detail::destroy_range(start, finish);
            data_allocator.deallocate(start, capacity() * sizeof(T));
            start = storage;
            end_of_storage = storage + n;
        } else if (size() >= n) {
            // Enough live elements: the first n are assigned over and the surplus is destroyed;
            // for example, size 5 against another of size 3 makes 3 assignments and 2
            // destructions.
            T* i = start;
            for (const T* j = other.start; j != other.finish; ++i, ++j)
                *i = *j;
            arena_detail::destroy_range(i, finish);
        } else {
            // More than size() but within capacity: every live element is assigned over, then the
            // rest is copy-constructed into the raw slots past finish.
            T* i = start;
            const T* j = other.start;
            for (; i != finish; ++i, ++j)
                *i = *j;
            velnor_uninitialized_copy(j, static_cast<const T*>(other.finish), finish,
                                      data_allocator);
        }
        // Each of the three branches leaves exactly n live elements starting at start.
        finish = start + n;
        return *this;
    }

    iterator begin() { return start; }
    const_iterator begin() const { return start; }
    iterator end() { return finish; }
    const_iterator end() const { return finish; }
    // Sizes are pointer differences, so a vector with null pointers reports 0.
    size_type size() const { return static_cast<size_type>(finish - start); }
    size_type capacity() const { return static_cast<size_type>(end_of_storage - start); }
    bool empty() const { return start == finish; }
    // front and back require a non-empty vector; back reads the slot just before finish.
    reference front() { return *start; }
    const_reference front() const { return *start; }
    reference back() { return *(finish - 1); }
    const_reference back() const { return *(finish - 1); }
    reference operator[](size_type n) { return start[n]; }
    const_reference operator[](size_type n) const { return start[n]; }
    suballocator& get_suballocator() const { return data_allocator; }

    // A request within the current capacity does nothing; otherwise the new storage holds exactly
    // n slots, the elements are copied across and the old ones destroyed, and every pointer or
    // iterator into the vector goes stale.
    void reserve(size_type n) {
        if (capacity() >= n)
            return;
        size_type old_size = size();
        T* storage = arena_detail::allocate_elements<T>(data_allocator, n);
        velnor_uninitialized_copy(start, finish, storage, data_allocator);
        arena_detail::destroy_range(start, finish);
        data_allocator.deallocate(start, capacity() * sizeof(T));
        start = storage;
        finish = storage + old_size;
        end_of_storage = storage + n;
    }

    // A free slot takes a direct construction; a full vector goes through insert_aux, which
    // doubles the storage.
    void push_back(const T& x) {
        if (finish != end_of_storage) {
            ::new (static_cast<void*>(finish)) T(x);
            ++finish;
        } else {
            insert_aux(finish, x);
        }
    }

    iterator insert(iterator position, const T& x) {
        // The offset is saved because insert_aux may move the storage; the returned iterator is
        // rebuilt from the new start.
        size_type n = static_cast<size_type>(position - start);
        // Appending with room left needs no shifting; every other case, including a full vector,
        // goes through insert_aux.
        if (finish != end_of_storage && position == finish) {
            ::new (static_cast<void*>(finish)) T(x);
            ++finish;
        } else {
            insert_aux(position, x);
        }
        return start + n;
    }

    void insert(iterator position, size_type n, const T& x) {
        if (n == 0)
            return;
        // Enough spare slots for all n: the elements shift in place; otherwise a larger array is
        // built.
        if (static_cast<size_type>(end_of_storage - finish) >= n) {
            // x may name an element of this vector that the shifting overwrites, so a copy is
            // taken first.
            T x_copy = x;
            size_type elems_after = static_cast<size_type>(finish - position);
            T* old_finish = finish;
            // Example: size 5, capacity 10, inserting 2 at index 1 gives elems_after 4. Elements 3
            // and 4 are copy-constructed into raw slots 5 and 6, elements 1 and 2 are assigned
            // into slots 3 and 4, and x is assigned into slots 1 and 2.
            if (elems_after > n) {
                velnor_uninitialized_copy(finish - n, finish, finish, data_allocator);
                finish += n;
                velnor_copy_backward(position, old_finish - n, old_finish);
                for (T* p = position; p != position + n; ++p)
                    *p = x_copy;
            } else {
                // Few elements after position: n - elems_after copies of x are constructed past
                // finish, the displaced elements are constructed after them, and x is assigned
                // over their old slots. Example: elems_after 1 and n 3 put x into two raw slots,
                // the one moved element after them, and x into its old slot.
                velnor_uninitialized_fill_n(finish, n - elems_after, x_copy);
                finish += n - elems_after;
                velnor_uninitialized_copy(position, old_finish, finish, data_allocator);
                finish += elems_after;
                for (T* p = position; p != old_finish; ++p)
                    *p = x_copy;
            }
        } else {
            size_type old_size = size();
            // The new capacity exceeds the old size by at least the old size and at least n: size
            // 4 with n 2 gives 8, with n 10 gives 14.
            size_type len = old_size + velnor_max(old_size, n);
            T* storage = arena_detail::allocate_elements<T>(data_allocator, len);
            T* new_finish = storage;
            // If any copy throws, only the new storage is unwound and the vector keeps its old
            // contents.
            try {
                new_finish = velnor_uninitialized_copy(start, position, storage, data_allocator);
                new_finish = velnor_uninitialized_fill_n(new_finish, n, x);
                new_finish = velnor_uninitialized_copy(position, finish, new_finish,
                                                       data_allocator);
            } catch (...) {
                arena_detail::destroy_range(storage, new_finish);
                throw;
            }
            // The old elements are destroyed only once the new array is complete.
            arena_detail::destroy_range(start, finish);
            data_allocator.deallocate(start, capacity() * sizeof(T));
            start = storage;
            finish = new_finish;
            end_of_storage = storage + len;
        }
    }

    // One element at position; grows to twice the size when full.
    void insert_aux(iterator position, const T& x) {
        // In place: the last element is copy-constructed into the first raw slot, then the rest of
        // the tail shifts one place right by assignment.
        if (finish != end_of_storage) {
            ::new (static_cast<void*>(finish)) T(*(finish - 1));
            ++finish;
            // Copied before copy_backward overwrites elements that x may refer to.
            T x_copy = x;
            // Shifts [position, old last element) one slot right; the old last slot is overwritten
            // only after its value was copied into the new slot.
            velnor_copy_backward(position, finish - 2, finish - 1);
            *position = x_copy;
        } else {
            size_type old_size = size();
            // Growth doubles the size and starts at 1 for an empty vector: 0 becomes 1, 1 becomes
            // 2, 4 becomes 8.
            size_type len = old_size != 0 ? 2 * old_size : 1;
            T* storage = arena_detail::allocate_elements<T>(data_allocator, len);
            T* new_finish = storage;
            try {
                // The elements before position, then x, then the rest are constructed into the new
                // array, leaving the old one intact until all have succeeded.
                new_finish = velnor_uninitialized_copy(start, position, storage, data_allocator);
                ::new (static_cast<void*>(new_finish)) T(x);
                ++new_finish;
                new_finish = velnor_uninitialized_copy(position, finish, new_finish,
                                                       data_allocator);
            } catch (...) {
                arena_detail::destroy_range(storage, new_finish);
                throw;
            }
            arena_detail::destroy_range(start, finish);
            data_allocator.deallocate(start, capacity() * sizeof(T));
            start = storage;
            finish = new_finish;
            end_of_storage = storage + len;
        }
    }

    // position must name an element, not end().
    iterator erase(iterator position) { return erase(position, position + 1); }

    // Later elements are assigned down over the erased range, the surplus tail is destroyed and
    // the capacity stays. Example: size 5, erase [1, 3) assigns elements 3 and 4 into slots 1 and
    // 2 and destroys slots 3 and 4; the returned first now holds the old element 3.
    iterator erase(iterator first, iterator last) {
        T* i = first;
        for (T* j = last; j != finish; ++i, ++j)
            *i = *j;
        arena_detail::destroy_range(i, finish);
        finish = i;
        return first;
    }

    // Growing appends n - size() copies of x through insert, which may reallocate; shrinking
    // erases the tail and keeps the capacity; n equal to size() inserts nothing.
    void resize(size_type n, const T& x) {
        if (n < size())
            erase(start + n, finish);
        else
            insert(finish, n - size(), x);
    }
    void resize(size_type n) { resize(n, T()); }

    // Unlike erase(begin(), end()), drops the storage too.
    void clear() {
        erase(start, finish);
        // Capacity becomes 0, so the next insertion allocates a new block.
        start = finish = end_of_storage = nullptr;
    }

    // Each vector keeps its own arena.
    void swap(vector& other) {
        // Only the three pointers are exchanged and no element is copied; because the arenas stay
        // put, each vector's later reallocations use its own arena even for storage that came from
        // the other.
        T* t = start;
        start = other.start;
        other.start = t;
        t = finish;
        finish = other.finish;
        other.finish = t;
        t = end_of_storage;
        end_of_storage = other.end_of_storage;
        other.end_of_storage = t;
    }

private:
    // n == 0 leaves the vector without storage; otherwise size and capacity are both exactly n.
    void fill_initialize(size_type n, const T& value) {
        if (n == 0)
            return;
        T* storage = arena_detail::allocate_elements<T>(data_allocator, n);
        velnor_uninitialized_fill_n(storage, n, value);
        start = storage;
        finish = end_of_storage = storage + n;
    }

    // Held by reference, so the arena must outlive the vector.
    suballocator& data_allocator;
    // Invariant: start <= finish <= end_of_storage; [start, finish) holds constructed elements and
    // [finish, end_of_storage) is raw.
    T* start;
    T* finish;
    T* end_of_storage;
};

template <class T>
bool operator==(const vector<T>& a, const vector<T>& b) {
    // Sizes must match, then elements are compared with operator== in index order until the first
    // mismatch; capacity and arena play no part.
    if (a.size() != b.size())
        return false;
    for (unsigned long i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

template <class T>
bool operator!=(const vector<T>& a, const vector<T>& b) {
    return !(a == b);
}

// ---------------------------------------------------------------------------
// sequence

template <class T>
struct sequence_node {
    // Within a list, next and prev form a ring through the owning sequence's sentinel; data points
    // to a separately allocated element and is null in sentinels.
    sequence_node* next;
    sequence_node* prev;
    T* data;
};

template <class T>
class sequence;

template <class T>
class sequence_const_iterator {
public:
    typedef T value_type;
    typedef const T& reference;
    typedef const T* pointer;

    sequence_const_iterator() : node(nullptr), c(nullptr) {}
    sequence_const_iterator(sequence_node<T>* n, const sequence<T>* s) : node(n), c(s) {}

    reference operator*() const { return *node->data; }
    pointer operator->() const { return node->data; }
    // Stepping past the last element reaches the sentinel, which is end(); stepping past end()
    // wraps to the first element, because the list is circular.
    sequence_const_iterator& operator++() {
        node = node->next;
        return *this;
    }
    sequence_const_iterator operator++(int) {
        sequence_const_iterator t = *this;
        node = node->next;
        return t;
    }
    sequence_const_iterator& operator--() {
        node = node->prev;
        return *this;
    }
    sequence_const_iterator operator--(int) {
        sequence_const_iterator t = *this;
        node = node->prev;
        return t;
    }
    // Only the node is compared, so iterators of different sequences are equal only if they share
    // a node.
    bool operator==(const sequence_const_iterator& o) const { return node == o.node; }
    bool operator!=(const sequence_const_iterator& o) const { return node != o.node; }

    sequence_node<T>* node;
    const sequence<T>* c;
};

template <class T>
class sequence_iterator {
public:
    typedef T value_type;
    typedef T& reference;
    typedef T* pointer;

    sequence_iterator() : node(nullptr), c(nullptr), allocator(nullptr) {}
    sequence_iterator(sequence_node<T>* n, sequence<T>* s, suballocator* a)
        : node(n), c(s), allocator(a) {}

    reference operator*() const { return *node->data; }
    pointer operator->() const { return node->data; }
    sequence_iterator& operator++() {
        node = node->next;
        return *this;
    }
    sequence_iterator operator++(int) {
        sequence_iterator t = *this;
        node = node->next;
        return t;
    }
    sequence_iterator& operator--() {
        node = node->prev;
        return *this;
    }
    sequence_iterator operator--(int) {
        sequence_iterator t = *this;
        node = node->prev;
        return t;
    }
    bool operator==(const sequence_iterator& o) const { return node == o.node; }
    bool operator!=(const sequence_iterator& o) const { return node != o.node; }
    // The conversion keeps the node and the sequence but drops the arena pointer, which a const
    // iterator never needs.
    operator sequence_const_iterator<T>() const { return sequence_const_iterator<T>(node, c); }

    // Inserts a copy of x before this position using the iterator's own arena;
    // returns an iterator to the new element.
    sequence_iterator insert_before(const T& x) const {
        // create_node and link_before are private statics of sequence, reached through its friend
        // declaration; the arena comes from the iterator, so no sequence object is needed.
        sequence_node<T>* tmp = sequence<T>::create_node(*allocator, x);
        sequence<T>::link_before(node, tmp);
        return sequence_iterator(tmp, c, allocator);
    }

    sequence_node<T>* node;
    sequence<T>* c;
    // Set by sequence::begin, end and insert; null in a default-constructed iterator, so
    // insert_before needs an iterator obtained from a sequence.
    suballocator* allocator;
};

template <class T>
class sequence {
public:
    typedef T value_type;
    typedef sequence_iterator<T> iterator;
    typedef sequence_const_iterator<T> const_iterator;
    typedef unsigned long size_type;
    typedef sequence_node<T> node_type;

    // The sentinel lives in the sequence itself: making a sequence costs no
    // allocation, and a sequence is never moved byte by byte.
    explicit sequence(suballocator& arena) : node(sentinel_of(s_sentinel)), node_allocator(arena) {}

    // Shares the source's arena and copies each element into a new node in order; if a copy
    // throws, the nodes already built are destroyed before rethrowing.
    sequence(const sequence& other) : node(sentinel_of(s_sentinel)), node_allocator(other.node_allocator) {
        try {
            range_initialize(other.begin(), other.end());
        } catch (...) {
            clear();
            throw;
        }
    }

    template <class InputIterator>
    sequence(InputIterator first, InputIterator last, suballocator& arena)
        : node(sentinel_of(s_sentinel)), node_allocator(arena) {
        try {
            range_initialize(first, last);
        } catch (...) {
            clear();
            throw;
        }
    }

    ~sequence() { clear(); }

    // Reuses existing nodes: the common prefix is assigned element by element, then surplus nodes
    // are erased or the rest of other is inserted before end(). Example: 5 elements against 3 give
    // 3 assignments and 2 erasures; 2 against 4 give 2 assignments and 2 insertions.
    sequence& operator=(const sequence& other) {
        if (&other == this)
            return *this;
        iterator first1 = begin();
        iterator last1 = end();
        const_iterator first2 = other.begin();
        const_iterator last2 = other.end();
        for (; first1 != last1 && first2 != last2; ++first1, ++first2)
            *first1 = *first2;
        if (first2 == last2)
            erase(first1, last1);
        else
            insert(last1, first2, last2);
        return *this;
    }

    // begin is the sentinel's successor and end is the sentinel itself, so an empty sequence has
    // begin() == end().
    iterator begin() { return iterator(node->next, this, &node_allocator); }
    const_iterator begin() const { return const_iterator(node->next, this); }
    iterator end() { return iterator(node, this, &node_allocator); }
    const_iterator end() const { return const_iterator(node, this); }
    bool empty() const { return node->next == node; }
    // Walks the list: there is no element count.
    size_type size() const {
        size_type n = 0;
        velnor_distance(begin(), end(), n);
        return n;
    }
    // front and back need a non-empty sequence; otherwise they reach the sentinel, whose data is
    // null.
    T& front() { return *node->next->data; }
    const T& front() const { return *node->next->data; }
    T& back() { return *node->prev->data; }
    const T& back() const { return *node->prev->data; }
    suballocator& get_suballocator() const { return node_allocator; }

    iterator insert(iterator position, const T& x) {
        // No existing node moves, so every other iterator stays valid.
        node_type* tmp = create_node(node_allocator, x);
        link_before(position.node, tmp);
        return iterator(tmp, this, &node_allocator);
    }

    template <class InputIterator>
    void insert(iterator position, InputIterator first, InputIterator last) {
        // Each element goes before the same position, so the inserted range keeps its order.
        for (; first != last; ++first)
            insert(position, *first);
    }

    void push_back(const T& x) { insert(end(), x); }

    // Unlinks the node, destroys its element and returns the successor; position must not be
    // end(), since the sentinel has no element.
    iterator erase(iterator position) {
        node_type* next_node = position.node->next;
        node_type* prev_node = position.node->prev;
        prev_node->next = next_node;
        next_node->prev = prev_node;
        destroy_node(position.node);
        return iterator(next_node, this, &node_allocator);
    }

    // Returns last, which stays valid because only the nodes before it are destroyed.
    iterator erase(iterator first, iterator last) {
        while (first != last)
            first = erase(first);
        return last;
    }

    void clear() {
        // The successor is read before destroy_node runs, then the sentinel is closed on itself.
        node_type* cur = node->next;
        while (cur != node) {
            node_type* tmp = cur;
            cur = cur->next;
            destroy_node(tmp);
        }
        node->next = node;
        node->prev = node;
    }

    // Exchanges the node lists; each sequence keeps its arena and its own
    // end.
    void swap(sequence& other) { swap_lists(node, other.node); }

    // Moves [first, last) before position by relinking; the range may come
    // from another sequence. Nothing is copied or allocated.
    void transfer(iterator position, iterator first, iterator last) {
        // position must not lie inside [first, last); an empty range or position == last changes
        // nothing.
        transfer_nodes(position.node, first.node, last.node);
    }

    // Both sequences sorted by T's operator<; the other's nodes move into this
    // one, equal elements keeping this sequence's first.
    void merge(sequence& other) { merge_nodes(node, other.node); }

    // Stable merge sort over the nodes: elements keep their addresses.
    void sort() {
        // Zero or one element is already sorted.
        if (node->next == node || node->next->next == node)
            return;
        // The carry and the 64 bins are sentinels on the stack; bin i holds
        // 2^i nodes when full, so 64 bins cover any list.
        node_type carry;
        node_type bins[64];
        make_empty(&carry);
        for (int i = 0; i < 64; ++i)
            make_empty(&bins[i]);
        // fill is one past the highest bin used so far.
        int fill = 0;
        while (node->next != node) {
            // Moves the first remaining node into carry: when carry is empty, carry.next is carry
            // itself, so the node lands inside it.
            transfer_nodes(carry.next, node->next, node->next->next);
            int i = 0;
            // Carry is merged into each full bin in turn and carried upward, like binary addition.
            // Example with three elements: the first lands in bin 0, the second merges with bin 0
            // and the pair moves to bin 1, the third lands in bin 0 again.
            while (i < fill && bins[i].next != &bins[i]) {
                // bins[i] holds earlier elements than carry, and merging keeps the target's node
                // first on ties, which makes the sort stable.
                merge_nodes(&bins[i], &carry);
                swap_lists(&carry, &bins[i]);
                ++i;
            }
            swap_lists(&carry, &bins[i]);
            if (i == fill)
                ++fill;
        }
        // Each lower bin, holding later elements, is merged into the next one up, so the whole
        // result gathers in bins[fill - 1].
        for (int i = 1; i < fill; ++i)
            merge_nodes(&bins[i], &bins[i - 1]);
        // Hands the sorted ring to this sequence's sentinel; carry and every bin are left empty
        // before they go out of scope.
        swap_lists(node, &bins[fill - 1]);
    }

    // Unlinks, within [first, last), every node whose element equals the
    // element of the last kept node. Unlinked elements are not destroyed.
    static void unique(iterator first, iterator last) {
        // An empty range has nothing to compare.
        if (first == last)
            return;
        node_type* kept = first.node;
        node_type* cur = kept->next;
        while (cur != last.node) {
            node_type* next_node = cur->next;
            // Only runs are collapsed: 1, 1, 2, 2, 1 becomes 1, 2, 1.
            if (*cur->data == *kept->data) {
                cur->prev->next = next_node;
                next_node->prev = cur->prev;
            } else {
                kept = cur;
            }
            cur = next_node;
        }
    }

    // Selection by minimum over [first, last): exchanges element pointers
    // between nodes, so nodes stay in place and elements keep their addresses.
    // Not stable.
    static void insertion_sort(iterator first, iterator last) {
        // Ranges of zero or one element are left as they are.
        if (first == last || first.node->next == last.node)
            return;
        // Each position takes the smallest remaining element. Example: 3, 1, 2 becomes 1, 3, 2 and
        // then 1, 2, 3; iterators now see other values, though every T stayed at its address.
        for (iterator p = first; p != last; ++p) {
            iterator smallest = get_smallest(p, last);
            T* t = p.node->data;
            p.node->data = smallest.node->data;
            smallest.node->data = t;
        }
    }

    // The first element of [first, last) that no later element is less than.
    static iterator get_smallest(iterator first, iterator last) {
        // Strict < keeps the earliest of equal minima; an empty range returns first, which equals
        // last.
        iterator best = first;
        if (first == last)
            return best;
        for (++first; first != last; ++first)
            if (*first < *best)
                best = first;
        return best;
    }

private:
    // Lets sequence_iterator::insert_before call the private create_node and link_before.
    friend class sequence_iterator<T>;

    // Called from the member initialiser; s_sentinel is declared before node, so it already exists
    // when node is set.
    static node_type* sentinel_of(node_type& s) {
        make_empty(&s);
        return &s;
    }

    static void make_empty(node_type* s) {
        s->next = s;
        s->prev = s;
        s->data = nullptr;
    }

    // The node and its element are separate arena allocations.
    static node_type* create_node(suballocator& arena, const T& x) {
        // Keeping links and element apart is what lets sort relink nodes and insertion_sort
        // exchange data pointers without moving any T.
        node_type* p = static_cast<node_type*>(arena.allocate(sizeof(node_type)));
        T* element = static_cast<T*>(arena.allocate(sizeof(T)));
        ::new (static_cast<void*>(element)) T(x);
        p->next = nullptr;
        p->prev = nullptr;
        p->data = element;
        return p;
    }

    // Splices tmp between position's predecessor and position; with the sentinel as position this
    // appends.
    static void link_before(node_type* position, node_type* tmp) {
        tmp->next = position;
        tmp->prev = position->prev;
        position->prev->next = tmp;
        position->prev = tmp;
    }

    // Only the element's destructor runs; the memory is left to put_node.
    void destroy_node(node_type* p) {
        p->data->~T();
        put_node(p);
    }

    // Node memory stays in the arena.
    void put_node(node_type*) {}

    template <class InputIterator>
    void range_initialize(InputIterator first, InputIterator last) {
        // Each element is appended at end(), so the order follows the input; the constructors
        // catch a throw here and clean up.
        for (; first != last; ++first)
            insert(end(), *first);
    }

    // Moves the nodes [first, last) before position with six pointer writes and no count, even
    // across rings. last->prev still names the range's final node when it is relinked, and tmp
    // saves position's old predecessor before it is overwritten.
    static void transfer_nodes(node_type* position, node_type* first, node_type* last) {
        if (position == last || first == last)
            return;
        last->prev->next = position;
        first->prev->next = last;
        position->prev->next = first;
        node_type* tmp = position->prev;
        position->prev = last->prev;
        last->prev = first->prev;
        first->prev = tmp;
    }

    // Walks both sorted rings once; each node of other that is less than self's current node is
    // moved just before it, and whatever remains of other is appended before self's sentinel.
    // Example: self 1, 3 and other 2, 3 give 1, 2, 3, 3 with self's 3 first.
    static void merge_nodes(node_type* self, node_type* other) {
        node_type* first1 = self->next;
        node_type* first2 = other->next;
        while (first1 != self && first2 != other) {
            if (*first2->data < *first1->data) {
                node_type* next2 = first2->next;
                transfer_nodes(first1, first2, next2);
                first2 = next2;
            } else {
                first1 = first1->next;
            }
        }
        if (first2 != other)
            transfer_nodes(self, first2, other);
    }

    // Exchanges the node lists of two sentinels that stay where they are.
    static void swap_lists(node_type* a, node_type* b) {
        // All four ends are read before any write, because the writes overwrite the sentinels'
        // links; an empty side is recognised by its next pointing at itself and leaves the other
        // sentinel as a fresh empty ring.
        node_type* a_first = a->next;
        node_type* a_last = a->prev;
        node_type* b_first = b->next;
        node_type* b_last = b->prev;
        if (b_first == b) {
            make_empty(a);
        } else {
            a->next = b_first;
            a->prev = b_last;
            b_first->prev = a;
            b_last->next = a;
        }
        if (a_first == a) {
            make_empty(b);
        } else {
            b->next = a_first;
            b->prev = a_last;
            a_first->prev = b;
            a_last->next = b;
        }
    }

    // Every ring and iterator of this sequence points at this member, so its address must stay
    // fixed while nodes are linked.
    node_type s_sentinel;
    node_type* node;
    // Held by reference, so the arena must outlive the sequence and every iterator that inserts
    // through it.
    suballocator& node_allocator;
};

// ---------------------------------------------------------------------------
// extensible_array

template <class T>
class extensible_array {
public:
    // A zero initial size is rejected because append's growth doubles the current size.
    extensible_array(suballocator& arena, unsigned long initial_allocation)
        : s_sub(arena), s_allocation(nullptr), s_allocation_size(0), s_length(0) {
        VELNOR_CHECK(initial_allocation > 0, "velnor-extend");
        s_allocation = static_cast<T*>(s_sub.allocate(initial_allocation * sizeof(T)));
        s_allocation_size = initial_allocation;
    }

    // Copying is disabled, since two objects would then track one allocation.
    extensible_array(const extensible_array&) = delete;
    extensible_array& operator=(const extensible_array&) = delete;

    // Gives the unused tail back when the array is still the arena's most
    // recent allocation.
    ~extensible_array() {
        try {
            // Any exception from rightsize is swallowed so the destructor does not throw; no
            // element destructor is called.
            rightsize();
        } catch (...) {
        }
    }

    void append(const T& x) {
        // Full: the storage doubles, for example from 8 slots to 16, before the store.
        if (s_length == s_allocation_size) {
            T saved = x;  // x may live in the storage that is about to move
            grow_to(2 * s_allocation_size);
            VELNOR_CHECK(s_allocation_size > s_length, "velnor-extend");
            s_allocation[s_length++] = saved;
            return;
        }
        VELNOR_CHECK(s_allocation_size > s_length, "velnor-extend");
        s_allocation[s_length++] = x;
    }

    // Appends n elements copied from first (which must not lie in this
    // array).
    void append(const T* first, unsigned long n) {
        // The new size is twice the current one or exactly what is needed, whichever is more: 8
        // slots holding 6 grow to 16 for n 5, and to 26 for n 20.
        if (s_allocation_size - s_length < n) {
            unsigned long want = 2 * s_allocation_size;
            if (want < s_length + n)
                want = s_length + n;
            grow_to(want);
        }
        // Trivially copyable values go in one memcpy; a zero n skips the call.
        if (std::is_trivially_copyable<T>::value) {
            if (n) std::memcpy(static_cast<void*>(s_allocation + s_length), first, n * sizeof(T));
        } else {
            for (unsigned long i = 0; i < n; ++i)
                s_allocation[s_length + i] = first[i];
        }
        s_length += n;
    }

    // New elements are not initialised.
    void resize(unsigned long n) {
        // Grows to exactly n rather than doubling; shrinking only lowers the length and leaves the
        // storage and the dropped values as they were.
        if (n > s_allocation_size)
            grow_to(n);
        s_length = n;
    }

    // Shrinks the storage to the length and returns it; the caller may keep
    // it as a finished array of length() elements.
    T* rightsize() {
        VELNOR_CHECK(s_length <= s_allocation_size, "velnor-extend");
        // Already exact: nothing to resize. Otherwise the arena is asked to shrink the block, and
        // the check requires the same address, so the returned pointer covers exactly length()
        // elements.
        if (s_length < s_allocation_size) {
            T* new_allocation = static_cast<T*>(s_sub.resize(
                s_allocation, s_allocation_size * sizeof(T), s_length * sizeof(T)));
            s_allocation_size = s_length;
            VELNOR_CHECK(new_allocation == s_allocation, "velnor-extend");
        }
        return s_allocation;
    }

    // Indexes are checked against length(), not allocation_size().
    T& operator[](unsigned long n) {
        VELNOR_CHECK(n < s_length, "velnor-extend");
        return s_allocation[n];
    }
    const T& operator[](unsigned long n) const {
        VELNOR_CHECK(n < s_length, "velnor-extend");
        return s_allocation[n];
    }

    unsigned long length() const { return s_length; }
    unsigned long allocation_size() const { return s_allocation_size; }
    // The pointer covers all allocation_size() slots and changes whenever growth moves the block.
    T* allocation() { return s_allocation; }
    const T* allocation() const { return s_allocation; }

private:
    // Asks the arena to resize the block from the current byte count to n elements' bytes; the
    // code below handles an unchanged, a higher or a lower address.
    void grow_to(unsigned long n) {
        T* p = static_cast<T*>(
            s_sub.resize(s_allocation, s_allocation_size * sizeof(T), n * sizeof(T)));
        // The arena may hand back a place a few bytes further on, overlapping
        // the old one (a stricter alignment), so copy from the back then.
        if (p > s_allocation) {
            for (unsigned long i = s_length; i > 0; --i)
                p[i - 1] = s_allocation[i - 1];
        } else if (p != s_allocation) {
            // A lower address is copied front to back, which stays correct even where the two
            // blocks overlap.
            for (unsigned long i = 0; i < s_length; ++i)
                p[i] = s_allocation[i];
        }
        // The length is kept; only the first s_length values were carried over.
        s_allocation = p;
        s_allocation_size = n;
    }

    suballocator& s_sub;
    // Invariant: s_length <= s_allocation_size, and the first s_length slots hold the stored
    // values.
    T* s_allocation;
    unsigned long s_allocation_size;
    unsigned long s_length;
};

}  // namespace velnor

#endif
