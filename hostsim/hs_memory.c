/* Memory manager and memory pools, with failure injection and counts of the
 * blocks still allocated. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"

/* A header placed before every block handed out: next and prev link it into its owner's circular
   list, owner is the memory manager or pool it came from, and magic lets header() recognise it. */
typedef struct block {
    struct block *next, *prev;
    size_t size;
    void *owner;
    long magic;
} block;
#define BLOCK_MAGIC 0x5ca1ab1eL

/* base comes first, so a cl_pool pointer from this file converts back to hs_pool; live counts
   blocks taken and not yet returned. */
typedef struct hs_pool {
    cl_pool base;
    block head; /* circular list of the pool's blocks */
    long live;
    long blocksize, extent;
    int flags;
    struct hs_pool *next;
} hs_pool;

typedef struct hs_mm {
    cl_memmgr base;
    block head;
    long live;
} hs_mm;

static hs_mm mm;
static hs_pool *pools;
static hs_pool *walkpool;
static long pools_alive;
/* Counts frees of pointers this owner did not hand out, pool frees with the wrong size, and
   deletions of unknown pools. */
static long bad_frees;
static long fail_after = -1;
static size_t fail_size;
static long alloc_calls;
static int last_flags;

void *hs_raw_alloc(size_t size)
{
    /* Zeroed and never refused or counted; a size of 0 still gets one byte, and running out of
       memory ends the process. */
    void *p = calloc(1, size ? size : 1);
    if (!p) {
        fprintf(stderr, "hostsim: out of memory\n");
        abort();
    }
    return p;
}
void hs_raw_free(void *p) { free(p); }
char *hs_strdup(const char *s)
{
    size_t n = strlen(s);
    char *d = (char *)hs_raw_alloc(n + 1);
    memcpy(d, s, n + 1);
    return d;
}

void hs_fail_allocs_after(long n) { fail_after = n; }
void hs_fail_allocs_from_size(size_t size) { fail_size = size; }

/* Whether the next allocation is refused. */
static int refuse(size_t size)
{
    /* Every request counts, refused or not. */
    alloc_calls++;
    /* The size limit is checked first and does not use up the countdown. */
    if (fail_size && size >= fail_size)
        return 1;
    if (fail_after < 0)
        return 0;
    if (fail_after == 0)
        return 1;
    /* After hs_fail_allocs_after(2) the first two requests pass (2 to 1, 1 to 0) and every later
       one is refused until the countdown is set again; -1 turns it off. */
    fail_after--;
    return 0;
}

static void list_init(block *head) { head->next = head->prev = head; }

static void *take(block *head, size_t size, void *owner)
{
    /* The caller's memory follows the header, so b + 1 is handed out and (block *)p - 1 finds the
       header again. */
    block *b = (block *)malloc(sizeof(block) + (size ? size : 1));
    if (!b)
        return NULL;
    b->size = size;
    b->owner = owner;
    b->magic = BLOCK_MAGIC;
    b->next = head->next;
    b->prev = head;
    head->next->prev = b;
    head->next = b;
    /* Fresh host memory is not zeroed; make that visible to careless callers. */
    memset(b + 1, 0xa5, size);
    return b + 1;
}

static block *header(void *p, void *owner)
{
    block *b = (block *)p - 1;
    /* A block from another owner fails here too, so a pool block freed through the memory manager
       counts as a bad free and is kept. */
    if (b->magic != BLOCK_MAGIC || b->owner != owner)
        return NULL;
    return b;
}

static void give(block *b)
{
    b->prev->next = b->next;
    b->next->prev = b->prev;
    b->magic = 0;
    free(b);
}

static void drain(block *head)
{
    while (head->next != head)
        give(head->next);
}

/* ---- memory manager ---- */

static void *mm_alloc(cl_memmgr *self, size_t size, int flags)
{
    last_flags = flags;
    if (refuse(size))
        return NULL;
    void *p = take(&((hs_mm *)self)->head, size, self);
    if (p)
        ((hs_mm *)self)->live++;
    return p;
}

static void mm_free(cl_memmgr *self, void *p)
{
    if (!p)
        return;
    block *b = header(p, self);
    if (!b) {
        bad_frees++;
        return;
    }
    /* The hook sees the block before give releases it, while its contents are still intact. */
    hs_state_released(p);
    give(b);
    ((hs_mm *)self)->live--;
}

cl_memmgr *hs_memmgr(void) { return &mm.base; }
long hs_memmgr_live(void) { return mm.live; }

/* ---- pools ---- */

static void *pool_alloc(cl_pool *self, size_t size, int flags)
{
    last_flags = flags;
    if (refuse(size))
        return NULL;
    hs_pool *pool = (hs_pool *)self;
    void *p = take(&pool->head, size, pool);
    if (p)
        pool->live++;
    return p;
}

static void pool_free(cl_pool *self, void *p, size_t size, int flags)
{
    (void)flags;
    hs_pool *pool = (hs_pool *)self;
    block *b = p ? header(p, pool) : NULL;
    /* A block found with a different size counts as a bad free but is still released; an unknown
       pointer is only counted. */
    if (!b || b->size != size) {
        bad_frees++;
        if (!b)
            return;
    }
    give(b);
    pool->live--;
}

static hs_pool *pool_new(long blocksize, long extent, int flags)
{
    hs_pool *pool = (hs_pool *)hs_raw_alloc(sizeof *pool);
    pool->base.alloc = pool_alloc;
    pool->base.free = pool_free;
    list_init(&pool->head);
    pool->blocksize = blocksize;
    pool->extent = extent;
    pool->flags = flags;
    pool->next = pools;
    pools = pool;
    pools_alive++;
    return pool;
}

static void pool_delete(hs_pool *pool)
{
    /* Walks by link address so the pool can be unlinked wherever it sits; an unknown pool only
       counts as a bad free. */
    for (hs_pool **pp = &pools; *pp; pp = &(*pp)->next)
        if (*pp == pool) {
            *pp = pool->next;
            /* Blocks still held by the pool are released with it. */
            drain(&pool->head);
            free(pool);
            pools_alive--;
            return;
        }
    bad_frees++;
}

long hs_pool_live(const cl_pool *pool) { return pool ? ((const hs_pool *)pool)->live : 0; }
long hs_pools_alive(void) { return pools_alive - (walkpool ? 1 : 0); }
long hs_alloc_calls(void) { return alloc_calls; }
int hs_last_alloc_flags(void) { return last_flags; }
long hs_bad_frees(void) { return bad_frees; }
cl_pool *hs_walk_pool(void) { return walkpool ? &walkpool->base : NULL; }

static int hs_wmrpc(long id, cl_pool **out, long blocksize, long extent, int flags, void *env)
{
    hs_enter(id, 0, 118);
    (void)env;
    /* Failure injection covers pool creation too, checked against the block size. */
    if (refuse((size_t)blocksize)) {
        *out = NULL;
        return (int)0x80002001u; /* insufficient memory */
    }
    *out = &pool_new(blocksize, extent, flags)->base;
    return 0;
}

static int hs_xmpoold(long id, cl_pool *pool)
{
    hs_enter(id, 30, 35);
    if (pool)
        pool_delete((hs_pool *)pool);
    return 0;
}

void hs_memory_init(void)
{
    mm.base.alloc = mm_alloc;
    mm.base.free = mm_free;
    list_init(&mm.head);
    mm.live = 0;
    pools = NULL;
    pools_alive = 0;
    bad_frees = 0;
    fail_after = -1;
    fail_size = 0;
    alloc_calls = 0;
    last_flags = 0;
    /* Created last, so pools starts with it and pools_alive counts it; hs_pools_alive subtracts it
       again. */
    walkpool = pool_new(8192, 8192, 8196);
}

void hs_memory_install(void)
{
    HS_INSTALL(wmrpc, 0, 118);
    HS_INSTALL(xmpoold, 30, 35);
}

void hs_memory_shutdown(void)
{
    /* next is null only when hs_memory_init has never run, leaving no list to drain. */
    if (mm.head.next)
        drain(&mm.head);
    mm.live = 0;
    /* Deletes every pool, the walk pool included. */
    while (pools)
        pool_delete(pools);
    walkpool = NULL;
    pools_alive = 0;
}
