/* Name-keyed balanced binary trees: the host keeps its links at the front of
 * every record (left, right, balance) and compares keys byte by byte. */
#include <string.h>

#include "hostsim/hs_internal.h"

/* Views a record through the cl_tree_links at its front. */
#define L(n) ((cl_tree_links *)(n))

/* Orders by the keylen bytes at keypos, compared as unsigned bytes; records equal there are
   duplicates. */
static int cmp(const void *a, const void *b, int keylen, int keypos)
{
    return memcmp((const char *)a + keypos, (const char *)b + keypos, (size_t)keylen);
}

/* Inserts rec below *slot unless its key is there; *found gets the record
 * holding the key. Returns 1 when the subtree grew taller. */
static int insert(void **slot, void *rec, int keylen, int keypos, void **found)
{
    /* balance is right height minus left height (-1, 0 or 1), as check verifies; a return of 1
       tells the caller its side grew one level. */
    void *n = *slot;
    if (!n) {
        L(rec)->left = L(rec)->right = NULL;
        L(rec)->balance = 0;
        *slot = rec;
        *found = rec;
        return 1;
    }
    /* A duplicate leaves the tree and rec's links untouched and reports the record already holding
       the key. */
    int c = cmp(rec, n, keylen, keypos);
    if (c == 0) {
        *found = n;
        return 0;
    }
    if (c < 0) {
        if (!insert(&L(n)->left, rec, keylen, keypos, found))
            return 0;
        /* Grown on the left: a right-heavy node becomes even, an even one left-heavy and taller,
           and a left-heavy one would reach -2 and is rotated. */
        if (L(n)->balance == 1) {
            L(n)->balance = 0;
            return 0;
        }
        if (L(n)->balance == 0) {
            L(n)->balance = -1;
            return 1;
        }
        void *l = L(n)->left;
        /* Left-left case: one right rotation; otherwise the left child leans right and its right
           child rises above both. */
        if (L(l)->balance == -1) {
            L(n)->left = L(l)->right;
            L(l)->right = n;
            L(n)->balance = L(l)->balance = 0;
            *slot = l;
        } else {
            void *lr = L(l)->right;
            L(l)->right = L(lr)->left;
            L(n)->left = L(lr)->right;
            L(lr)->left = l;
            L(lr)->right = n;
            L(n)->balance = (signed char)(L(lr)->balance == -1 ? 1 : 0);
            L(l)->balance = (signed char)(L(lr)->balance == 1 ? -1 : 0);
            L(lr)->balance = 0;
            *slot = lr;
        }
        /* After either rotation the subtree is as tall as before the insert, so no ancestor
           changes. */
        return 0;
    }
    if (!insert(&L(n)->right, rec, keylen, keypos, found))
        return 0;
    if (L(n)->balance == -1) {
        L(n)->balance = 0;
        return 0;
    }
    if (L(n)->balance == 0) {
        L(n)->balance = 1;
        return 1;
    }
    void *r = L(n)->right;
    /* Mirror of the left case: inserting A, B, C in order leaves A at +2 with B at +1, so B
       rotates up as root with both balances 0. */
    if (L(r)->balance == 1) {
        L(n)->right = L(r)->left;
        L(r)->left = n;
        L(n)->balance = L(r)->balance = 0;
        *slot = r;
    } else {
        void *rl = L(r)->left;
        L(r)->left = L(rl)->right;
        L(n)->right = L(rl)->left;
        L(rl)->right = r;
        L(rl)->left = n;
        L(n)->balance = (signed char)(L(rl)->balance == 1 ? -1 : 0);
        L(r)->balance = (signed char)(L(rl)->balance == -1 ? 1 : 0);
        L(rl)->balance = 0;
        *slot = rl;
    }
    return 0;
}

/* Returns the record holding the key afterwards; a caller spots a duplicate when that is not
   record, and count grows only when record was linked. */
static void *hs_ztrebld(long id, cl_tree *tree, void *record, int keylen, int keypos)
{
    hs_enter(id, 10, 2);
    if (!tree || !record)
        return NULL;
    void *found = NULL;
    insert(&tree->root, record, keylen, keypos, &found);
    if (found == record)
        tree->count++;
    return found;
}

/* record is only a probe: just its keylen bytes at keypos are read. */
static void *hs_ztrefnd(long id, cl_tree *tree, const void *record, int keylen, int keypos)
{
    hs_enter(id, 10, 4);
    void *n = tree ? tree->root : NULL;
    while (n) {
        int c = cmp(record, n, keylen, keypos);
        if (c == 0)
            return n;
        n = c < 0 ? L(n)->left : L(n)->right;
    }
    return NULL;
}

static int check(const void *n, const void *lo, const void *hi, int keylen, int keypos)
{
    if (!n)
        return 0;
    /* lo and hi are exclusive bounds from the ancestors, so keys out of order or equal fail. */
    if ((lo && cmp(n, lo, keylen, keypos) <= 0) || (hi && cmp(n, hi, keylen, keypos) >= 0))
        return -1;
    int hl = check(L(n)->left, lo, n, keylen, keypos);
    int hr = check(L(n)->right, n, hi, keylen, keypos);
    if (hl < 0 || hr < 0 || hr - hl != L(n)->balance)
        return -1;
    /* The subtree height, 0 when empty, or -1 for a misplaced key or a stored balance that differs
       from the heights. */
    return 1 + (hl > hr ? hl : hr);
}

int hs_tree_check(const cl_tree *tree, int keylen, int keypos)
{
    /* tree must not be null; an empty tree gives 0. */
    return check(tree->root, NULL, NULL, keylen, keypos);
}

void hs_tree_install(void)
{
    HS_INSTALL(ztrebld, 10, 2);
    HS_INSTALL(ztrefnd, 10, 4);
}
