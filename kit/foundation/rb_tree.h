#ifndef VELNOR_FOUNDATION_RB_TREE_H
#define VELNOR_FOUNDATION_RB_TREE_H

// Red-black tree on a suballocator arena, with an ordered set over it. The
// header node is red; its parent is the root and its left and right are the
// leftmost and rightmost nodes (the header itself when the tree is empty).
// Elements are never removed one by one; clear() destroys them all.

#include "kit/foundation/pair.h"
#include "kit/foundation/suballocator.h"

#include <functional>
#include <new>

namespace velnor {

typedef unsigned char __rb_tree_color_type;
const __rb_tree_color_type __rb_tree_red = 0;
const __rb_tree_color_type __rb_tree_black = 1;

struct __rb_tree_node_base {
    __rb_tree_color_type color;
    __rb_tree_node_base* parent;
    __rb_tree_node_base* left;
    __rb_tree_node_base* right;

    static __rb_tree_node_base* minimum(__rb_tree_node_base* x) {
        while (x->left)
            x = x->left;
        return x;
    }
    static __rb_tree_node_base* maximum(__rb_tree_node_base* x) {
        while (x->right)
            x = x->right;
        return x;
    }
};

template <class Value>
struct __rb_tree_node : public __rb_tree_node_base {
    Value value_field;
};

struct __rb_tree_base_iterator {
    __rb_tree_node_base* node;

    // The leftmost node of the right subtree, or up while coming from a
    // right child.
    void increment() {
        if (node->right) {
            node = node->right;
            while (node->left)
                node = node->left;
        } else {
            __rb_tree_node_base* y = node->parent;
            while (node == y->right) {
                node = y;
                y = y->parent;
            }
            // Stepping past the rightmost node of a one-node tree lands on
            // the header, whose right is that node.
            if (node->right != y)
                node = y;
        }
    }

    // From the header (red, its parent's parent is itself) to the rightmost
    // node; otherwise the rightmost node of the left subtree, or up while
    // coming from a left child.
    void decrement() {
        if (node->color == __rb_tree_red && node->parent->parent == node) {
            node = node->right;
        } else if (node->left) {
            __rb_tree_node_base* y = node->left;
            while (y->right)
                y = y->right;
            node = y;
        } else {
            __rb_tree_node_base* y = node->parent;
            while (node == y->left) {
                node = y;
                y = y->parent;
            }
            node = y;
        }
    }
};

template <class Value, class Ref, class Ptr>
struct __rb_tree_iterator : public __rb_tree_base_iterator {
    typedef __rb_tree_iterator<Value, Value&, Value*> iterator;
    typedef __rb_tree_iterator<Value, const Value&, const Value*> const_iterator;
    typedef __rb_tree_node<Value>* link_type;

    __rb_tree_iterator() { node = nullptr; }
    explicit __rb_tree_iterator(__rb_tree_node_base* x) { node = x; }
    __rb_tree_iterator(const iterator& it) { node = it.node; }

    Ref operator*() const { return static_cast<link_type>(node)->value_field; }
    Ptr operator->() const { return &static_cast<link_type>(node)->value_field; }
    __rb_tree_iterator& operator++() {
        increment();
        return *this;
    }
    __rb_tree_iterator operator++(int) {
        __rb_tree_iterator t = *this;
        increment();
        return t;
    }
    __rb_tree_iterator& operator--() {
        decrement();
        return *this;
    }
    __rb_tree_iterator operator--(int) {
        __rb_tree_iterator t = *this;
        decrement();
        return t;
    }
    bool operator==(const __rb_tree_base_iterator& o) const { return node == o.node; }
    bool operator!=(const __rb_tree_base_iterator& o) const { return node != o.node; }
};

void __rb_tree_rotate_left(__rb_tree_node_base* x, __rb_tree_node_base*& root);
void __rb_tree_rotate_right(__rb_tree_node_base* x, __rb_tree_node_base*& root);
// The standard insertion fix-up for the new red node x.
void __rb_tree_rebalance(__rb_tree_node_base* x, __rb_tree_node_base*& root);

template <class Key, class Value, class KeyOfValue, class Compare>
class rb_tree {
public:
    typedef Key key_type;
    typedef Value value_type;
    typedef unsigned long size_type;
    typedef __rb_tree_node_base* base_ptr;
    typedef __rb_tree_node<Value>* link_type;
    typedef __rb_tree_iterator<Value, Value&, Value*> iterator;
    typedef __rb_tree_iterator<Value, const Value&, const Value*> const_iterator;

    rb_tree(const Compare& comp, suballocator& arena)
        : s_sub(arena), node_count(0), header(nullptr), key_compare(comp) {
        init();
    }

    rb_tree(const rb_tree&) = delete;
    rb_tree& operator=(const rb_tree&) = delete;

    // The header stays in the arena.
    ~rb_tree() { clear(); }

    iterator begin() { return iterator(leftmost()); }
    const_iterator begin() const { return const_iterator(leftmost()); }
    iterator end() { return iterator(header); }
    const_iterator end() const { return const_iterator(header); }
    bool empty() const { return node_count == 0; }
    size_type size() const { return node_count; }
    Compare key_comp() const { return key_compare; }

    pair<iterator, bool> insert_unique(const Value& v) {
        base_ptr y = header;
        base_ptr x = root();
        bool comp = true;
        while (x) {
            y = x;
            comp = key_compare(KeyOfValue()(v), key(x));
            x = comp ? left(x) : right(x);
        }
        iterator j(y);
        if (comp) {
            if (j == begin())
                return pair<iterator, bool>(__insert(x, y, v), true);
            --j;
        }
        if (key_compare(key(j.node), KeyOfValue()(v)))
            return pair<iterator, bool>(__insert(x, y, v), true);
        return pair<iterator, bool>(j, false);
    }

    iterator find(const Key& k) { return iterator(find_node(k)); }
    const_iterator find(const Key& k) const { return const_iterator(find_node(k)); }

    void clear() {
        if (node_count != 0) {
            __erase(root());
            leftmost() = header;
            root() = nullptr;
            rightmost() = header;
            node_count = 0;
        }
    }

protected:
    base_ptr& root() const { return header->parent; }
    base_ptr& leftmost() const { return header->left; }
    base_ptr& rightmost() const { return header->right; }
    static base_ptr& left(base_ptr x) { return x->left; }
    static base_ptr& right(base_ptr x) { return x->right; }
    static base_ptr& parent(base_ptr x) { return x->parent; }
    static __rb_tree_color_type& color(base_ptr x) { return x->color; }
    static const Value& value(base_ptr x) { return static_cast<link_type>(x)->value_field; }
    static const Key& key(base_ptr x) { return KeyOfValue()(value(x)); }

private:
    void init() {
        header = static_cast<base_ptr>(s_sub.allocate(sizeof(__rb_tree_node_base)));
        color(header) = __rb_tree_red;
        root() = nullptr;
        leftmost() = header;
        rightmost() = header;
    }

    link_type create_node(const Value& v) {
        link_type n = static_cast<link_type>(s_sub.allocate(sizeof(__rb_tree_node<Value>)));
        ::new (static_cast<void*>(&n->value_field)) Value(v);
        return n;
    }

    iterator __insert(base_ptr x, base_ptr y, const Value& v) {
        link_type z = create_node(v);
        if (y == header || x != nullptr || key_compare(KeyOfValue()(v), key(y))) {
            left(y) = z;  // also sets leftmost when y is the header
            if (y == header) {
                root() = z;
                rightmost() = z;
            } else if (y == leftmost()) {
                leftmost() = z;
            }
        } else {
            right(y) = z;
            if (y == rightmost())
                rightmost() = z;
        }
        parent(z) = y;
        left(z) = nullptr;
        right(z) = nullptr;
        __rb_tree_rebalance(z, header->parent);
        ++node_count;
        return iterator(z);
    }

    // Right subtree by recursion, left spine by iteration: the depth is the
    // tree's height, which balancing keeps logarithmic.
    void __erase(base_ptr x) {
        while (x) {
            __erase(right(x));
            base_ptr y = left(x);
            static_cast<link_type>(x)->value_field.~Value();
            x = y;
        }
    }

    // Lower bound, then a check that the found key is not greater.
    base_ptr find_node(const Key& k) const {
        base_ptr y = header;
        base_ptr x = root();
        while (x) {
            if (!key_compare(key(x), k)) {
                y = x;
                x = left(x);
            } else {
                x = right(x);
            }
        }
        if (y == header || key_compare(k, key(y)))
            return header;
        return y;
    }

    suballocator& s_sub;
    size_type node_count;
    base_ptr header;
    Compare key_compare;
};

// Ordered set of keys over the tree; iteration is ascending.
template <class Key, class Compare = std::less<Key> >
class set {
public:
    typedef rb_tree<Key, Key, identity<Key>, Compare> rep_type;
    typedef Key key_type;
    typedef Key value_type;
    typedef Compare key_compare;
    typedef unsigned long size_type;
    typedef typename rep_type::const_iterator iterator;
    typedef typename rep_type::const_iterator const_iterator;

    explicit set(suballocator& arena) : s_sub(arena), t(Compare(), arena) {}
    set(const Compare& comp, suballocator& arena) : s_sub(arena), t(comp, arena) {}

    set(const set&) = delete;
    set& operator=(const set&) = delete;

    iterator begin() const { return t.begin(); }
    iterator end() const { return t.end(); }
    bool empty() const { return t.empty(); }
    size_type size() const { return t.size(); }

    // An equal key keeps the existing element and gives false.
    pair<iterator, bool> insert(const Key& x) {
        pair<typename rep_type::iterator, bool> p = t.insert_unique(x);
        return pair<iterator, bool>(iterator(p.first), p.second);
    }
    pair<iterator, bool> insert_unique(const Key& x) { return insert(x); }

    iterator find(const Key& x) const { return t.find(x); }
    void clear() { t.clear(); }
    suballocator& get_suballocator() const { return s_sub; }

private:
    suballocator& s_sub;
    rep_type t;
};

}  // namespace velnor

#endif
