/* Runtime support every procedure module carries: I/O start-up, the ordered
 * tree walk, pool wrappers and the blank-padded string routines. */
#include <limits.h>
#include <stdarg.h>
#include <string.h>

#include "scorecode/cl_state.h"

void *cl_hostalloc(size_t size, int flags)
{
    /* Allocation goes through the memory manager kept in the CL_GCB_MEMMGR slot of the global
       block; flags are passed on unchanged. */
    cl_memmgr *mm = (cl_memmgr *)cl_gcb()[CL_GCB_MEMMGR];
    return mm->alloc(mm, size, flags);
}

void cl_hostfree(void *block)
{
    cl_memmgr *mm = (cl_memmgr *)cl_gcb()[CL_GCB_MEMMGR];
    if (block)
        mm->free(mm, block);
}

/* task->io is set even when the allocation failed, so it may be NULL; the line handles are stored
   only in a block that exists. The function returns 0 on every path. */
int xinit(void)
{
    cl_task *task = cl_current_task();
    cl_ioblock *io = (cl_ioblock *)cl_hostalloc(CL_IOBLOCK_SIZE, 12294);
    if (io)
        memset(io, 0, CL_IOBLOCK_SIZE);
    task->io = io;

    xpopen(task->printenv);
    (void)xpoutl();
    void *prn = xpprnl();
    void *log = xplogl();
    void *msg = xpmsgl();
    if (io) {
        io->prnline = prn;
        io->logline = log;
        io->msgline = msg;
    }
    xpselec(0, -2);

    int len = 0;
    const char *debug = xoptcgt("DEBUG", &len);
    /* A missing, empty or all-blank DEBUG option, or no I/O block, leaves tracing off. */
    if (!io || !debug || len <= 0 || vzatl(' ', debug, len))
        return 0;
    char local[201];
    char *work = local;
    /* Up to 200 bytes are upper-cased in the local buffer; a longer option gets a heap buffer, and
       if that fails, tracing stays off. */
    if (len > 200) {
        work = (char *)cl_hostalloc((size_t)len + 1, 8192);
        if (!work)
            return 0;
    }
    wztxxlt(CL_XLATE_UPPER, debug, work, len);
    /* The words may appear anywhere in the option, in any case: "syn,x" becomes "SYN,X" and turns
       on syntrace only. */
    if (wzstndx(work, len, "SYN", 3) >= 0)
        io->syntrace = 1;
    if (wzstndx(work, len, "SEM", 3) >= 0)
        io->semtrace = 1;
    if (work != local)
        cl_hostfree(work);
    return 0;
}

/* ---- ordered tree walk ---------------------------------------------------- */

#define WALK_STACK 961
/* State of one in-order walk: a copy of the tree head to restore and an explicit stack of nodes
   still to visit. */
typedef struct walk_block {
    cl_tree saved;    /* the head as it was before the walk */
    int64_t depth;    /* entries in use */
    void *stack[WALK_STACK];
} walk_block;
/* The pool gets and frees the block with sizeof *wb, so its size is fixed by this check. */
_Static_assert(sizeof(walk_block) == 7720, "tree-walk block is 7,720 bytes");

static void *node_left(void *node) { return ((cl_tree_links *)node)->left; }
static void *node_right(void *node) { return ((cl_tree_links *)node)->right; }

/* Ends the walk: the head gets back its marker and walk word, the block goes. */
static void walk_end(cl_tree *tree)
{
    walk_block *wb = (walk_block *)tree->walk;
    tree->marker = wb->saved.marker;
    tree->walk = wb->saved.walk;
    vmfree_handler((cl_pool *)cl_gcb()[CL_GCB_WALKPOOL], wb, sizeof *wb, 8196);
}

/* Pushes node and its left spine; 0 when the stack would overflow. */
static int push_spine(walk_block *wb, void *node)
{
    /* Each push moves to the left child, so the top of the stack is always the smallest node not
       yet returned. */
    while (node) {
        if (wb->depth >= WALK_STACK)
            return 0;
        wb->stack[wb->depth++] = node;
        node = node_left(node);
    }
    return 1;
}

/* Each call returns the next node in key order. For a root B with children A and C, the calls
   return A, B and C, then NULL. The NULL ends the walk, so the next call starts a new one. The
   tree holds one walk, so two loops over the same tree at once share it. */
void *ztreord(cl_tree *tree)
{
    if (!tree)
        return NULL;
    walk_block *wb;
    if (tree->marker != CL_TREE_WALKING) {
        if (!tree->root)
            return NULL;
        wb = (walk_block *)vmalcp_handler((cl_pool *)cl_gcb()[CL_GCB_WALKPOOL], sizeof *wb, 8196);
        if (!wb) {
            /* To the caller this looks like an empty tree: the run must
             * learn that the walk never started. */
            cl_task *task = cl_current_task();
            if (task && task->workarea)
                ((cl_state *)task->workarea)->status = CL_NOMEM;
            return NULL;
        }
        wb->saved = *tree;
        wb->depth = 0;
        /* The marker tells later calls that a walk is in progress, and walk points at its block. */
        tree->marker = CL_TREE_WALKING;
        tree->walk = wb;
        if (!push_spine(wb, tree->root)) {
            xebug("ZTREORD: overflow stack");
            walk_end(tree);
            return NULL;
        }
    } else {
        wb = (walk_block *)tree->walk;
    }
    if (wb->depth == 0) {
        walk_end(tree);
        return NULL;
    }
    void *node = wb->stack[--wb->depth];
    if (!push_spine(wb, node_right(node))) {
        xebug("ZTREORD: overflow stack");
        walk_end(tree);
        return NULL;
    }
    return node;
}

void ztreofx(cl_tree *tree)
{
    if (tree && tree->marker == CL_TREE_WALKING && tree->walk)
        walk_end(tree);
}

/* ---- pools ---------------------------------------------------------------- */

void *vmalcp_handler(cl_pool *pool, size_t size, int flags)
{
    if (!pool)
        return NULL;
    return pool->alloc(pool, size, flags | CL_POOL_ALLOC_EXTRA);
}

void vmfree_handler(cl_pool *pool, void *block, size_t size, int flags)
{
    if (pool && block)
        pool->free(pool, block, size, flags);
}

/* ---- small routines ------------------------------------------------------- */

int min(int a, int b) { return a < b ? a : b; }
int max(int a, int b) { return a > b ? a : b; }

/* Returns 1 when all n bytes equal ch; an n of 0 or less also gives 1. */
int vzatl(int ch, const char *text, int n)
{
    for (int i = 0; i < n; i++)
        if (text[i] != (char)ch)
            return 0;
    return 1;
}

/* Copies at most dst_len bytes and blank-pads the rest. A null src or a length of 0 or less gives
   an all-blank field. */
void vzmp(const char *src, int src_len, char *dst, int dst_len)
{
    if (dst_len <= 0)
        return;
    int n = src && src_len > 0 ? min(src_len, dst_len) : 0;
    if (n)
        memmove(dst, src, (size_t)n);
    memset(dst + n, ' ', (size_t)(dst_len - n));
}

/* Writes the decimal digits without padding or terminator and returns their count, e.g. -305 gives
   "-305" and 4. Widening to 64 bits lets INT32_MIN be negated. */
int wzcichr(int32_t value, char *dst)
{
    char digits[16];
    int n = 0;
    int64_t v = value;
    int neg = v < 0;
    if (neg)
        v = -v;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int k = 0;
    if (neg)
        dst[k++] = '-';
    while (n)
        dst[k++] = digits[--n];
    return k;
}

int wzclchr(int64_t value, char *buf, int len)
{
    char digits[24];
    int n = 0;
    /* Work on the magnitude as unsigned so that the most negative value fits. */
    uint64_t v = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        digits[n++] = '-';
    if (len <= 0)
        return CL_RC_OVERFLOW;
    /* The number is right-justified: 42 in a field of 5 gives "   42". A number too long for the
       field fills it with '*': -123 needs 4 bytes, so a field of 3 becomes "***". */
    if (n > len) {
        memset(buf, '*', (size_t)len);
        return CL_RC_OVERFLOW;
    }
    memset(buf, ' ', (size_t)(len - n));
    for (int i = 0; i < n; i++)
        buf[len - 1 - i] = digits[i];
    return 0;
}

/* A field of dst_len blank-padded bytes, or for a negative dst_len a field of
 * -dst_len - 1 bytes ended by NUL. */
static int field_size(int dst_len, int *nul)
{
    *nul = dst_len < 0;
    return dst_len < 0 ? -dst_len - 1 : dst_len;
}

/* The arguments are count pairs of piece pointer and int length. A separator goes before each
   piece after the first, even an empty one. Pieces are cut at the field size, and the bytes
   written are returned. With dst_len -6, at most 5 bytes plus a NUL are written. */
int wzstcat(char *dst, int dst_len, int sep, int count, ...)
{
    int nul;
    int cap = field_size(dst_len, &nul);
    int k = 0;
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; i++) {
        const char *piece = va_arg(ap, const char *);
        int plen = va_arg(ap, int);
        if (i > 0 && sep >= 0 && k < cap)
            dst[k++] = (char)sep;
        if (!piece || plen <= 0)
            continue;
        int n = min(plen, cap - k);
        if (n > 0) {
            memmove(dst + k, piece, (size_t)n);
            k += n;
        }
    }
    va_end(ap);
    if (nul)
        dst[k] = '\0';
    else if (k < cap)
        memset(dst + k, ' ', (size_t)(cap - k));
    return k;
}

/* The shorter text is compared as if blank-padded. The result is the 1-based position of the first
   difference, negative when a is lower: "AB" against "AC" gives -2, and "AB" against "AB  " gives
   0. */
int wzstcom(const char *a, int a_len, const char *b, int b_len)
{
    int n = max(a_len, b_len);
    for (int i = 0; i < n; i++) {
        unsigned char ca = i < a_len ? (unsigned char)a[i] : ' ';
        unsigned char cb = i < b_len ? (unsigned char)b[i] : ' ';
        if (ca != cb)
            return ca < cb ? -(i + 1) : i + 1;
    }
    return 0;
}

int wzstlen(const char *text) { return text ? (int)strlen(text) : 0; }

int wzstmov(const char *src, int src_len, char *dst, int dst_len)
{
    int nul;
    int cap = field_size(dst_len, &nul);
    int n = src && src_len > 0 ? min(src_len, cap) : 0;
    if (n)
        memmove(dst, src, (size_t)n);
    if (nul)
        dst[n] = '\0';
    else
        memset(dst + n, ' ', (size_t)(cap - n));
    return n;
}

/* A sub_len below 1 means sub is NUL-terminated. An empty sub matches at 0; otherwise the result
   is the 0-based offset of the first match, or -1. */
int wzstndx(const char *text, int len, const char *sub, int sub_len)
{
    if (!text || len <= 0)
        return -1;
    if (sub_len < 1)
        sub_len = wzstlen(sub);
    if (sub_len == 0)
        return 0;
    for (int i = 0; i + sub_len <= len; i++)
        if (memcmp(text + i, sub, (size_t)sub_len) == 0)
            return i;
    return -1;
}

int wzstpos(const char *text, int len, int ch)
{
    if (!text)
        return -1;
    for (int i = 0; i < len; i++)
        if (text[i] == (char)ch)
            return i;
    return -1;
}

int wzstrip(const char *text, int len)
{
    while (len > 0 && text[len - 1] == ' ')
        len--;
    return len < 0 ? 0 : len;
}

/* A table index out of range returns CL_RC_BADTABLE with dst untouched. In DBCS mode only
   positions for which wzsxoff returns 1 are translated; other bytes are copied as they are. */
int wztxxlt(int table, const char *src, char *dst, int len)
{
    if (table < 0 || table >= CL_XLATE_COUNT)
        return CL_RC_BADTABLE;
    cl_word *gcb = cl_gcb();
    const unsigned char *const *tables = (const unsigned char *const *)gcb[CL_GCB_XLATE];
    const unsigned char *t = tables[table];
    if (!gcb[CL_GCB_DBCS]) {
        for (int i = 0; i < len; i++)
            dst[i] = (char)t[(unsigned char)src[i]];
        return 0;
    }
    cl_charcursor cur = {src, len, 0};
    for (int i = 0; i < len; i++)
        dst[i] = wzsxoff(&cur, i) == 1 ? (char)t[(unsigned char)src[i]] : src[i];
    return 0;
}
