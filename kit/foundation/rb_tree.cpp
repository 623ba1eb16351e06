/*
 * Rotations and the insertion fix-up for the red-black tree, working on base nodes only, so one
 * copy serves every value type. The root is passed by reference to the header's parent slot, so a
 * rotation at the top also updates the header. Rebalance recolours and rotates upward from a new
 * node until its parent is black.
 */
#include "kit/foundation/rb_tree.h"

namespace velnor {

// x must have a right child y; y takes x's place, and y's old left subtree becomes x's right
// subtree, which keeps the in-order sequence unchanged.
void __rb_tree_rotate_left(__rb_tree_node_base* x, __rb_tree_node_base*& root) {
    __rb_tree_node_base* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    // The root's parent is the header, whose left and right are the leftmost and rightmost links,
    // so the root case is tested first, before either of those links could be overwritten.
    if (x == root)
        root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void __rb_tree_rotate_right(__rb_tree_node_base* x, __rb_tree_node_base*& root) {
    __rb_tree_node_base* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

void __rb_tree_rebalance(__rb_tree_node_base* x, __rb_tree_node_base*& root) {
    x->color = __rb_tree_red;
    // A red parent is never the root, which is kept black, so the grandparent xpp exists.
    while (x != root && x->parent->color == __rb_tree_red) {
        __rb_tree_node_base* xpp = x->parent->parent;
        if (x->parent == xpp->left) {
            __rb_tree_node_base* uncle = xpp->right;
            // Red uncle: recolour and continue from the grandparent, two levels up.
            if (uncle && uncle->color == __rb_tree_red) {
                x->parent->color = __rb_tree_black;
                uncle->color = __rb_tree_black;
                xpp->color = __rb_tree_red;
                x = xpp;
            } else {
                // Black or missing uncle: an inner child is first rotated to the outer position,
                // then one rotation at the grandparent puts a black node on top and ends the loop.
                if (x == x->parent->right) {
                    x = x->parent;
                    __rb_tree_rotate_left(x, root);
                }
                x->parent->color = __rb_tree_black;
                x->parent->parent->color = __rb_tree_red;
                __rb_tree_rotate_right(x->parent->parent, root);
            }
        } else {
            __rb_tree_node_base* uncle = xpp->left;
            if (uncle && uncle->color == __rb_tree_red) {
                x->parent->color = __rb_tree_black;
                uncle->color = __rb_tree_black;
                xpp->color = __rb_tree_red;
                x = xpp;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    __rb_tree_rotate_right(x, root);
                }
                x->parent->color = __rb_tree_black;
                x->parent->parent->color = __rb_tree_red;
                __rb_tree_rotate_left(x->parent->parent, root);
            }
        }
    }
    // Recolouring can leave the root red; making it black keeps every path's black count equal.
    root->color = __rb_tree_black;
}

}  // namespace velnor
