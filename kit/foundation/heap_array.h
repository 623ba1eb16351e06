/*
 * Provides owning containers. resizable_array and resizable_string share heap_storage, which keeps
 * elements contiguous in raw memory and grows by copying them into a larger block. array is a
 * fixed-size block made with new[], and list is a node-based doubly linked list whose sort and
 * merge only relink nodes. Elements of the contiguous containers are copied in, never moved, so T
 * needs copy construction and assignment. Out-of-range element access goes through VELNOR_CHECK,
 * while insert and erase with a position outside the elements do nothing.
 */
#ifndef VELNOR_FOUNDATION_HEAP_ARRAY_H
#define VELNOR_FOUNDATION_HEAP_ARRAY_H

// Containers that own heap memory and release it element by element, for
// data that outlives a single analysis. Storage is raw memory from the
// global array allocation; elements are copy-constructed into it and
// destroyed explicitly.

#include "kit/foundation/internal_assertion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace velnor {

namespace heap_detail {

// Rejects counts whose byte size would overflow unsigned long, throwing bad_alloc instead of
// requesting a wrapped, too-small block.
template <class T>
T* allocate_raw(unsigned long n) {
    if (n > static_cast<unsigned long>(-1) / sizeof(T))
        throw std::bad_alloc();
    // Raw bytes only; no T is constructed here.
    return static_cast<T*>(::operator new[](n * sizeof(T)));
}

template <class T>
void release_raw(T* p) noexcept {
    ::operator delete[](static_cast<void*>(p));
}

// Destroys in order from first to last; the storage itself is left for release_raw.
template <class T>
void destroy_range(T* first, T* last) noexcept {
    for (; first != last; ++first)
        first->~T();
}

// The storage and growth rules shared by the array and the string. Four
// pointers: first element, one past the last, one past the storage, and
// the storage itself (null when there is none).
template <class T>
class heap_storage {
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef unsigned long size_type;

    // The empty state: all four pointers are null, so size and capacity read 0.
    heap_storage() noexcept : s_first(nullptr), s_last(nullptr), s_end(nullptr), s_buf(nullptr) {}

    // If a copy throws, uninitialized_fill_n has already destroyed what it built, and the raw
    // block is freed here before rethrowing.
    heap_storage(size_type n, const T& value) : heap_storage() {
        if (n > 0) {
            T* buf = allocate_raw<T>(n);
            try {
                std::uninitialized_fill_n(buf, n, value);
            } catch (...) {
                release_raw(buf);
                throw;
            }
            adopt(buf, n, n);
        }
    }

    // An empty source leaves this with no storage; otherwise the new capacity equals the source's
    // size, not its capacity.
    heap_storage(const heap_storage& other) : heap_storage() {
        size_type n = other.size();
        if (n > 0)
            adopt(copy_to_new(other.s_first, other.s_last, n), n, n);
    }

    ~heap_storage() { release(); }

    // The new storage, when one is needed, is fully built before the old
    // one is released, so a failed allocation leaves this object intact.
    heap_storage& operator=(const heap_storage& other) {
        // Without this guard, clear() would destroy the very elements about to be copied.
        if (this == &other)
            return *this;
        size_type n = other.size();
        if (n > capacity()) {
            T* buf = copy_to_new(other.s_first, other.s_last, n);
            release();
            adopt(buf, n, n);
        } else {
            // Reuses the block: old elements are destroyed first, then new ones are built in
            // place. If a copy throws here, uninitialized_copy undoes its own work and this is
            // left empty.
            clear();
            if (n > 0) {
                std::uninitialized_copy(other.s_first, other.s_last, s_first);
                s_last = s_first + n;
            }
        }
        return *this;
    }

    iterator begin() noexcept { return s_first; }
    iterator end() noexcept { return s_last; }
    const_iterator begin() const noexcept { return s_first; }
    const_iterator end() const noexcept { return s_last; }
    size_type size() const noexcept { return s_buf ? static_cast<size_type>(s_last - s_first) : 0; }
    size_type capacity() const noexcept { return s_buf ? static_cast<size_type>(s_end - s_buf) : 0; }
    bool empty() const noexcept { return size() == 0; }

    T& front() {
        VELNOR_CHECK(0 < size(), "velnor-array");
        return *s_first;
    }
    const T& front() const {
        VELNOR_CHECK(0 < size(), "velnor-array");
        return *s_first;
    }
    T& back() {
        VELNOR_CHECK(0 < size(), "velnor-array");
        return *(s_last - 1);
    }
    const T& back() const {
        VELNOR_CHECK(0 < size(), "velnor-array");
        return *(s_last - 1);
    }

    // Only grows: a request of 0, or one not above the capacity, does nothing. Elements are copied
    // into a block of exactly n, then the old ones are destroyed and freed.
    void reserve(size_type n) {
        if (n == 0 || capacity() >= n)
            return;
        size_type count = size();
        T* buf = copy_to_new(s_first, s_last, n);
        release();
        adopt(buf, count, n);
    }

    // Inserts n copies of x before position; a position outside the
    // elements is ignored.
    void insert(iterator position, size_type n, const T& x) {
        if (n == 0 || position < s_first || position > s_last)
            return;
        T value(x);  // x may live inside this storage, which can move
        // Kept as an offset because reserve may move the elements, leaving position pointing into
        // freed storage.
        size_type offset = static_cast<size_type>(position - s_first);
        // Reserves exactly size()+n, so repeated inserts grow the block by n each time.
        reserve(size() + n);
        position = s_first + offset;
        size_type after = static_cast<size_type>(s_last - position);
        // Fewer elements follow position than are inserted. Example: [a,b,c], 3 copies of v at
        // offset 2: c is copied to slot 5, v fills raw slots 3 and 4, then slot 2 is assigned,
        // giving [a,b,v,v,v,c].
        if (after < n) {
            std::uninitialized_copy(position, s_last, position + n);
            try {
                std::uninitialized_fill(s_last, position + n, value);
            } catch (...) {
                // uninitialized_fill has already destroyed its own partial work; this destroys the
                // moved tail copies, so s_last still ends the intact originals.
                destroy_range(position + n, s_last + n);
                throw;
            }
            s_last += n;
            std::fill(position, position + after, value);
        } else {
            // Example: [a,b,c], 2 copies of v at offset 1: b and c are copied into slots 3 and 4,
            // nothing needs shifting, and slots 1 and 2 become v, giving [a,v,v,b,c].
            std::uninitialized_copy(s_last - n, s_last, s_last);
            T* old_last = s_last;
            s_last += n;
            std::copy_backward(position, old_last - n, old_last);
            std::fill(position, position + n, value);
        }
    }

    // Returns the new element, recomputed from the offset because the block may have moved; for a
    // position outside the elements, nothing is inserted and position comes back unchanged.
    iterator insert(iterator position, const T& x) {
        size_type offset = static_cast<size_type>(position - s_first);
        bool inside = position >= s_first && position <= s_last;
        insert(position, 1, x);
        return inside ? s_first + offset : position;
    }

    iterator erase(iterator first, iterator last) {
        // An empty, reversed or out-of-range span is ignored. Example: erasing [1,3) of
        // [a,b,c,d,e] copies d and e down to give [a,d,e], then destroys the two left at the end.
        if (first < last && last <= s_last && first >= s_first) {
            T* new_last = std::copy(last, s_last, first);
            destroy_range(new_last, s_last);
            s_last = new_last;
        }
        // first now addresses the element that followed the span, or the end.
        return first;
    }

    // Growing appends copies of x through insert; shrinking erases the tail. Storage never
    // shrinks.
    void resize(size_type n, const T& x = T()) {
        if (n < size())
            erase(s_first + n, s_last);
        else
            insert(s_last, n - size(), x);
    }

    // Keeps the block and its capacity; only the elements go.
    void clear() noexcept {
        destroy_range(s_first, s_last);
        s_last = s_first;
    }

    // Exchanges blocks without copying any element.
    void swap(heap_storage& other) noexcept {
        std::swap(s_first, other.s_first);
        std::swap(s_last, other.s_last);
        std::swap(s_end, other.s_end);
        std::swap(s_buf, other.s_buf);
    }

protected:
    // Elements go into the front of a block of capacity slots, and the rest stays raw. If a copy
    // throws, the block is freed before rethrowing.
    static T* copy_to_new(const T* first, const T* last, size_type capacity) {
        T* buf = allocate_raw<T>(capacity);
        try {
            std::uninitialized_copy(first, last, buf);
        } catch (...) {
            release_raw(buf);
            throw;
        }
        return buf;
    }

    // Overwrites the pointers without releasing anything, so callers release first or start from
    // the empty state.
    void adopt(T* buf, size_type count, size_type capacity) noexcept {
        s_buf = buf;
        s_first = buf;
        s_last = buf + count;
        s_end = buf + capacity;
    }

    // A second call finds s_buf null and only resets the pointers.
    void release() noexcept {
        if (s_buf) {
            destroy_range(s_first, s_last);
            release_raw(s_buf);
        }
        s_first = s_last = s_end = s_buf = nullptr;
    }

    // In every path here s_first equals s_buf, and s_buf <= s_first <= s_last <= s_end holds.
    T* s_first;
    T* s_last;
    T* s_end;
    T* s_buf;
};

}  // namespace heap_detail

// A growable array; push_back doubles the capacity (1, 2, 4, ...), insert
// reserves exactly what it needs.
template <class T>
class resizable_array : public heap_detail::heap_storage<T> {
    typedef heap_detail::heap_storage<T> base;

public:
    typedef typename base::size_type size_type;
    typedef typename base::iterator iterator;

    resizable_array() noexcept {}
    explicit resizable_array(size_type n, const T& value = T()) : base(n, value) {}
    resizable_array(const resizable_array& other) : base(other) {}
    resizable_array& operator=(const resizable_array& other) {
        base::operator=(other);
        return *this;
    }

    T& operator[](size_type i) {
        VELNOR_CHECK(i < size(), "velnor-array");
        return this->s_first[i];
    }
    const T& operator[](size_type i) const {
        VELNOR_CHECK(i < size(), "velnor-array");
        return this->s_first[i];
    }

    using base::erase;
    using base::insert;
    using base::size;

    // x is copied first because it may be an element of this array, which reserve frees. With no
    // storage, reserve(0) does nothing and insert then reserves exactly 1, which starts the 1, 2,
    // 4 sequence.
    void push_back(const T& x) {
        if (this->s_last == this->s_end) {
            T value(x);
            this->reserve(2 * this->capacity());
            this->insert(this->s_last, 1, value);
        } else {
            ::new (static_cast<void*>(this->s_last)) T(x);
            ++this->s_last;
        }
    }

    // Appends n elements copied from first (which must not lie in this
    // array); the capacity at least doubles when it grows.
    void append(const T* first, size_type n) {
        if (n == 0)
            return;
        // Example: size 3, capacity 4, n 5 gives want = max(8, 8) = 8; size 3, capacity 3, n 1
        // gives want 6.
        if (static_cast<size_type>(this->s_end - this->s_last) < n || !this->s_buf) {
            size_type want = 2 * this->capacity();
            if (want < size() + n)
                want = size() + n;
            this->reserve(want);
        }
        // Trivially copyable elements are copied as bytes; others are copy-constructed.
        if (std::is_trivially_copyable<T>::value)
            std::memcpy(static_cast<void*>(this->s_last), first, n * sizeof(T));
        else
            std::uninitialized_copy(first, first + n, this->s_last);
        this->s_last += n;
    }

    // A position outside the elements is returned unchanged.
    iterator erase(iterator position) {
        if (position >= this->s_first && position < this->s_last)
            return base::erase(position, position + 1);
        return position;
    }

    void swap(resizable_array& other) noexcept { base::swap(other); }
};

// A growable string of characters, bytes or code points with no terminator
// of its own; push_back starts at 16 and doubles.
template <class T>
class resizable_string : public heap_detail::heap_storage<T> {
    typedef heap_detail::heap_storage<T> base;

public:
    typedef typename base::size_type size_type;
    typedef typename base::iterator iterator;

    resizable_string() noexcept {}
    resizable_string(size_type n, const T& value) : base(n, value) {}
    resizable_string(const resizable_string& other) : base(other) {}
    resizable_string& operator=(const resizable_string& other) {
        base::operator=(other);
        return *this;
    }

    using base::erase;
    using base::insert;
    using base::size;

    // No terminator is kept: ptr() gives size() elements, and it is null before the first
    // insertion.
    T* ptr() noexcept { return this->s_first; }
    const T* ptr() const noexcept { return this->s_first; }

    T& operator[](size_type i) {
        VELNOR_CHECK(i < size(), "velnor-array");
        return this->s_first[i];
    }
    const T& operator[](size_type i) const {
        VELNOR_CHECK(i < size(), "velnor-array");
        return this->s_first[i];
    }

    // The copy is taken before any reserve because x may be an element of this string; after the
    // reserve, insert finds room and does not grow again.
    void push_back(const T& x) {
        T value(x);
        if (!this->s_buf)
            this->reserve(16);
        else if (this->s_last == this->s_end)
            this->reserve(2 * this->capacity());
        this->insert(this->s_last, 1, value);
    }

    // Unlike resizable_array::erase, a position at or past the end fails VELNOR_CHECK instead of
    // being ignored.
    iterator erase(iterator here) {
        T* ptr_end = this->s_last;
        VELNOR_CHECK(here < ptr_end, "velnor-array");
        return base::erase(here, here + 1);
    }

    // Stops at the first NUL, which is not stored; s must not be null. Each char goes through
    // push_back, so growth follows its rule.
    resizable_string& operator+=(const char* s) {
        for (; *s; ++s)
            push_back(static_cast<T>(*s));
        return *this;
    }

    void swap(resizable_string& other) noexcept { base::swap(other); }

    // Element operations on raw storage.
    static void construct(T* p, const T& value) { ::new (static_cast<void*>(p)) T(value); }
    static void destroy(T* first, T* last) noexcept { heap_detail::destroy_range(first, last); }
    static T* copy(const T* first, const T* last, T* destination) {
        return std::copy(first, last, destination);
    }
    static void fill(T* first, T* last, const T& value) { std::fill(first, last, value); }
};

// A fixed-size heap array; elements are value-initialised.
template <class T>
class array {
public:
    typedef unsigned long size_type;

    // The trailing () value-initialises, so numbers start at 0 and pointers at null; n of 0 still
    // allocates a block.
    explicit array(size_type n) : s_size(n), s_data(new T[n]()) {}
    array(const array& other) : s_size(other.s_size), s_data(new T[other.s_size]()) {
        // Only T's assignment can throw here. The new block is freed then, because the destructor
        // does not run for a half-built object.
        try {
            std::copy(other.s_data, other.s_data + s_size, s_data);
        } catch (...) {
            delete[] s_data;
            throw;
        }
    }
    // Copy then swap: if copying throws, this keeps its old contents; the old block is freed when
    // copy goes out of scope.
    array& operator=(const array& other) {
        if (this != &other) {
            array copy(other);
            std::swap(s_size, copy.s_size);
            std::swap(s_data, copy.s_data);
        }
        return *this;
    }
    ~array() { delete[] s_data; }

    T& operator[](size_type i) {
        VELNOR_CHECK(i < s_size, "velnor-array");
        return s_data[i];
    }
    const T& operator[](size_type i) const {
        VELNOR_CHECK(i < s_size, "velnor-array");
        return s_data[i];
    }
    T* ptr() noexcept { return s_data; }
    const T* ptr() const noexcept { return s_data; }
    size_type size() const noexcept { return s_size; }

private:
    size_type s_size;
    T* s_data;
};

// data points at a separately allocated element; it is null only in a list's sentinel.
template <class T>
struct list_node {
    list_node* next;
    list_node* prev;
    T* data;
};

template <class T>
class list;

// Ref and Ptr select the mutable or const form; s_node is public so list can reach the node.
template <class T, class Ref, class Ptr>
class list_iterator {
public:
    typedef list_node<T> node;

    list_iterator() noexcept : s_node(nullptr) {}
    explicit list_iterator(node* n) noexcept : s_node(n) {}
    // A const iterator is made from a plain one.
    list_iterator(const list_iterator<T, T&, T*>& other) noexcept : s_node(other.s_node) {}
    list_iterator& operator=(const list_iterator& other) noexcept = default;

    // Dereferencing end() reads the sentinel's null data, so callers must stop before it.
    Ref operator*() const noexcept { return *s_node->data; }
    Ptr operator->() const noexcept { return s_node->data; }
    // Stepping wraps around the circle: incrementing end() gives begin().
    list_iterator& operator++() noexcept {
        s_node = s_node->next;
        return *this;
    }
    list_iterator operator++(int) noexcept {
        list_iterator old(*this);
        s_node = s_node->next;
        return old;
    }
    list_iterator& operator--() noexcept {
        s_node = s_node->prev;
        return *this;
    }
    list_iterator operator--(int) noexcept {
        list_iterator old(*this);
        s_node = s_node->prev;
        return old;
    }
    bool operator==(const list_iterator& other) const noexcept { return s_node == other.s_node; }
    bool operator!=(const list_iterator& other) const noexcept { return s_node != other.s_node; }

    node* s_node;
};

// A circular doubly linked list with a sentinel; every node and every
// element is a separate heap object.
template <class T>
class list {
public:
    typedef list_node<T> node;
    typedef list_iterator<T, T&, T*> iterator;
    typedef list_iterator<T, const T&, const T*> const_iterator;
    typedef unsigned long size_type;

    list() : s_node(new_sentinel()) {}
    list(const list& other) : s_node(new_sentinel()) {
        try {
            // If an element copy throws, the nodes already made are freed along with the sentinel
            // before rethrowing.
            insert(end(), other.begin(), other.end());
        } catch (...) {
            clear();
            delete s_node;
            throw;
        }
    }
    ~list() {
        clear();
        delete s_node;
    }

    // Reuses existing nodes: elements are assigned pairwise, then the surplus is erased or the
    // rest appended. Example: 5 here and 3 in other assigns three and erases two.
    list& operator=(const list& other) {
        if (this == &other)
            return *this;
        iterator a = begin();
        const_iterator b = other.begin();
        for (; a != end() && b != other.end(); ++a, ++b)
            *a = *b;
        if (b == other.end())
            erase(a, end());
        else
            insert(end(), b, other.end());
        return *this;
    }

    iterator begin() noexcept { return iterator(s_node->next); }
    iterator end() noexcept { return iterator(s_node); }
    const_iterator begin() const noexcept { return const_iterator(iterator(s_node->next)); }
    const_iterator end() const noexcept { return const_iterator(iterator(s_node)); }
    bool empty() const noexcept { return s_node->next == s_node; }
    // Counts by walking the nodes, so the cost grows with the length.
    size_type size() const noexcept {
        size_type n = 0;
        for (node* p = s_node->next; p != s_node; p = p->next)
            ++n;
        return n;
    }
    T& front() {
        VELNOR_CHECK(!empty(), "velnor-list");
        return *s_node->next->data;
    }
    T& back() {
        VELNOR_CHECK(!empty(), "velnor-list");
        return *s_node->prev->data;
    }

    // Links the new node before position, so inserting before end() appends; iterators to other
    // nodes stay valid.
    iterator insert(iterator position, const T& x) {
        node* n = create_node(x);
        node* at = position.s_node;
        n->next = at;
        n->prev = at->prev;
        at->prev->next = n;
        at->prev = n;
        return iterator(n);
    }

    // Each element goes before the same position, so their order is kept.
    template <class InputIterator>
    void insert(iterator position, InputIterator first, InputIterator last) {
        for (; first != last; ++first)
            insert(position, *first);
    }

    void push_back(const T& x) { insert(end(), x); }
    void push_front(const T& x) { insert(begin(), x); }

    void pop_back() {
        VELNOR_CHECK(!empty(), "velnor-list");
        erase(iterator(s_node->prev));
    }

    iterator erase(iterator position) {
        node* n = position.s_node;
        if (n == s_node)
            return position;  // the sentinel is never erased
        // The next node is saved first because n is freed below.
        node* following = n->next;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        delete n->data;
        delete n;
        return iterator(following);
    }

    iterator erase(iterator first, iterator last) {
        while (first != last)
            first = erase(first);
        return last;
    }

    // Frees every node and element, then points the sentinel at itself, which is the empty state.
    void clear() noexcept {
        node* p = s_node->next;
        while (p != s_node) {
            node* following = p->next;
            delete p->data;
            delete p;
            p = following;
        }
        s_node->next = s_node->prev = s_node;
    }

    // Only sentinels are exchanged; iterators keep their nodes, which now belong to the other
    // list.
    void swap(list& other) noexcept { std::swap(s_node, other.s_node); }

    // Relinks [first, last) before position.
    void transfer(iterator position, iterator first, iterator last) noexcept {
        // Nothing to do when the span is empty or already sits right before position; position
        // must not lie inside the span. Only links change, so the span may come from another list.
        if (position == last || position == first || first == last)
            return;
        node* pos = position.s_node;
        node* f = first.s_node;
        node* l = last.s_node;
        // Saved now because l->prev is rewritten below.
        node* before_last = l->prev;
        // unlink
        f->prev->next = l;
        l->prev = f->prev;
        // link before position
        f->prev = pos->prev;
        before_last->next = pos;
        pos->prev->next = f;
        pos->prev = before_last;
    }

    // Both lists sorted by <; equal elements keep this list's first.
    void merge(list& other) {
        if (this == &other)
            return;
        iterator first1 = begin();
        iterator first2 = other.begin();
        while (first1 != end() && first2 != other.end()) {
            if (*first2 < *first1) {
                iterator next = first2;
                ++next;
                // One node of other moves in front of first1; other ends empty once the loop and
                // the tail transfer are done.
                transfer(first1, first2, next);
                first2 = next;
            } else {
                ++first1;
            }
        }
        // No element left in other is smaller than this list's last one, so all of them go to the
        // end in one relink.
        if (first2 != other.end())
            transfer(end(), first2, other.end());
    }

    // A stable merge sort that relinks nodes and copies no element.
    void sort() {
        // Zero or one element is already sorted.
        if (s_node->next == s_node || s_node->next->next == s_node)
            return;
        // bins[i] holds either nothing or a sorted run of 2^i nodes; fill counts the bins in use.
        list carry;
        list bins[64];
        int fill = 0;
        while (!empty()) {
            // Moves the first node of this list into carry.
            carry.transfer(carry.begin(), begin(), ++begin());
            int i = 0;
            // Works like binary addition: each full bin merges with carry and empties, and carry
            // moves up. With three nodes, the first lands in bins[0], the second merges with it
            // into bins[1], and the third lands in bins[0].
            while (i < fill && !bins[i].empty()) {
                // bins[i] holds earlier nodes than carry, so merging carry into it keeps ties in
                // their original order.
                bins[i].merge(carry);
                carry.swap(bins[i]);
                ++i;
            }
            carry.swap(bins[i]);
            if (i == fill)
                ++fill;
        }
        // Lower bins hold later nodes, so each is merged into the next higher bin; the highest
        // then holds the whole sorted list.
        for (int i = 1; i < fill; ++i)
            bins[i].merge(bins[i - 1]);
        swap(bins[fill - 1]);
    }

    // Removes each element equal to the one kept before it, so only adjacent duplicates go:
    // [1,1,2,2,2,3,1] becomes [1,2,3,1].
    void unique() {
        iterator first = begin();
        if (first == end())
            return;
        iterator next = first;
        while (++next != end()) {
            if (*first == *next)
                erase(next);
            else
                first = next;
            next = first;
        }
    }

private:
    static node* new_sentinel() {
        node* n = new node;
        n->next = n->prev = n;
        n->data = nullptr;
        return n;
    }

    // If T's copy throws, the bare node is freed before rethrowing.
    static node* create_node(const T& x) {
        node* n = new node;
        try {
            n->data = new T(x);
        } catch (...) {
            delete n;
            throw;
        }
        return n;
    }

    // The sentinel: its next is the first element and its prev the last, and it points at itself
    // when the list is empty.
    node* s_node;
};

}  // namespace velnor

#endif
