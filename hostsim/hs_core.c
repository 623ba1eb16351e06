/* The control block, the service vectors and the run/exit machinery. */
#include <dlfcn.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"

/* Vector numbers run from 0 to 255; each vector has HS_SLOTS slots. */
#define HS_VECTORS 256

static cl_word gcb[CL_GCB_WORDS];
static cl_word *anchor;
/* For each vector three parallel arrays of HS_SLOTS entries, created together by ensure_vector and
   freed by drop_tables. */
static cl_hostfn *vectors[HS_VECTORS];
static long *last_ids[HS_VECTORS];
static long *counts[HS_VECTORS];
/* One byte per vector; hs_init sets every byte to 0xff, and the control block points here. */
static unsigned char vecflags[HS_VECTORS];
static long mismatches;
static cl_task task;
/* Only their addresses are used, as distinct non-null handles for the task, the process block and
   the toolkit. */
static int outenv_obj, printenv_obj, pidb_obj, toolkit_obj;

/* The innermost run waiting for the exit service (runs may nest). */
static jmp_buf *exit_jump;
/* Set by hs_xexit just before the longjmp and read by hs_run on the jump path. */
static int exit_status;

typedef struct hs_module {
    char name[8];
    cl_callback entry;
    struct hs_module *next;
} hs_module;
static hs_module *modules;

/* If any of the three allocations fails the process aborts, so callers never see a vector that is
   only partly built. */
static void ensure_vector(int vector)
{
    if (!vectors[vector]) {
        vectors[vector] = (cl_hostfn *)calloc(HS_SLOTS, sizeof(cl_hostfn));
        last_ids[vector] = (long *)calloc(HS_SLOTS, sizeof(long));
        counts[vector] = (long *)calloc(HS_SLOTS, sizeof(long));
        if (!vectors[vector] || !last_ids[vector] || !counts[vector]) {
            fprintf(stderr, "hostsim: out of memory\n");
            abort();
        }
    }
}

/* A vector or slot out of range aborts; a NULL fn empties the slot. */
void hs_set_service(int vector, int slot, cl_hostfn fn)
{
    if (vector < 0 || vector >= HS_VECTORS || slot < 0 || slot >= HS_SLOTS)
        abort();
    ensure_vector(vector);
    vectors[vector][slot] = fn;
}

cl_hostfn hs_service(int vector, int slot)
{
    if (vector < 0 || vector >= HS_VECTORS || slot < 0 || slot >= HS_SLOTS || !vectors[vector])
        return NULL;
    return vectors[vector][slot];
}

/* A mismatching identifier is counted but still recorded. Creating the vector here lets a routine
   installed without hs_set_service record its calls. */
void hs_enter(long id, int vector, int slot)
{
    if (id != CL_CALLID(vector, slot))
        mismatches++;
    ensure_vector(vector);
    last_ids[vector][slot] = id;
    counts[vector][slot]++;
}

/* Returns 0 for an out-of-range position or a vector that was never created. */
long hs_last_callid(int vector, int slot)
{
    if (vector < 0 || vector >= HS_VECTORS || slot < 0 || slot >= HS_SLOTS || !last_ids[vector])
        return 0;
    return last_ids[vector][slot];
}

long hs_call_count(int vector, int slot)
{
    if (vector < 0 || vector >= HS_VECTORS || slot < 0 || slot >= HS_SLOTS || !counts[vector])
        return 0;
    return counts[vector][slot];
}

long hs_callid_mismatches(void) { return mismatches; }
unsigned char *hs_vector_flags(void) { return vecflags; }

cl_word **hs_anchor(void) { return &anchor; }
cl_word *hs_gcb(void) { return gcb; }
cl_task *hs_task(void) { return &task; }
void *hs_pidb(void) { return &pidb_obj; }

/* ---- services of this part ---- */

static _Noreturn void hs_xexit(long id, int rc)
{
    hs_enter(id, 30, 4);
    if (!exit_jump) {
        fprintf(stderr, "hostsim: exit service called outside a run (status %d)\n", rc);
        abort();
    }
    exit_status = rc;
    /* Jumps to the setjmp of the innermost hs_run, abandoning the frames of fn and everything it
       called. */
    longjmp(*exit_jump, 1);
}

static int hs_xebug(long id, const char *msg, va_list ap)
{
    hs_enter(id, 197, 6);
    char text[512];
    /* hs_vformat returns the full length, which can exceed the room, so the terminator position is
       clipped to the buffer. */
    int n = hs_vformat(text, (int)sizeof text - 1, msg, (int)strlen(msg), ap);
    text[n < (int)sizeof text - 1 ? n : (int)sizeof text - 1] = '\0';
    hs_bug_add(text);
    return 0;
}

static int hs_vir2g(long id, cl_callback cb, void *hostarea, void *env, void *pidb, int flags)
{
    hs_enter(id, 0, 76);
    (void)cb, (void)hostarea, (void)env, (void)pidb, (void)flags;
    return 0;
}

/* Finds a registered module by its 8-byte blank-padded name; the handle it returns is the
   hs_module record itself, which hs_viidb2g reads the entry from. */
static int hs_wiloadv(long id, void **module, const char *name8, int flags, int mode, int zero,
                      void *env)
{
    hs_enter(id, 0, 85);
    (void)flags, (void)mode, (void)zero, (void)env;
    for (hs_module *m = modules; m; m = m->next)
        if (hs_name_eq(m->name, 8, name8, 8)) {
            *module = m;
            return 0;
        }
    *module = NULL;
    return (int)0x80001003u; /* module not found */
}

static int hs_viidb2g(long id, void *module, cl_callback *entry)
{
    hs_enter(id, 0, 81);
    if (!module)
        return (int)0x80001003u;
    *entry = ((hs_module *)module)->entry;
    return 0;
}

/* The name is blank-padded or cut to 8 bytes with no terminator. New records go first, so a later
   registration of the same name shadows an earlier one. */
void hs_register_module(const char *name8, cl_callback entry)
{
    hs_module *m = (hs_module *)calloc(1, sizeof *m);
    if (!m)
        abort();
    size_t n = strlen(name8);
    memset(m->name, ' ', 8);
    memcpy(m->name, name8, n > 8 ? 8 : n);
    m->entry = entry;
    m->next = modules;
    modules = m;
}

/* ---- life ---- */

static void drop_tables(void)
{
    for (int v = 0; v < HS_VECTORS; v++) {
        free(vectors[v]);
        free(last_ids[v]);
        free(counts[v]);
        vectors[v] = NULL;
        last_ids[v] = counts[v] = NULL;
    }
    while (modules) {
        hs_module *m = modules;
        modules = m->next;
        free(m);
    }
}

/* Starts with hs_shutdown so a repeated init drops the previous state. The block is zeroed before
   the memory and character parts write their slots, and the services are installed after
   drop_tables has emptied the vectors. */
void hs_init(void)
{
    hs_shutdown();
    memset(gcb, 0, sizeof gcb);
    memset(&task, 0, sizeof task);
    memset(vecflags, 0xff, sizeof vecflags);
    mismatches = 0;
    anchor = gcb;
    task.outenv = &outenv_obj;
    task.printenv = &printenv_obj;
    gcb[CL_GCB_VECTORS] = vectors;
    gcb[CL_GCB_VECFLAGS] = vecflags;
    gcb[CL_GCB_TASK] = &task;
    gcb[CL_GCB_TKHANDLE] = &toolkit_obj;

    hs_memory_init();
    gcb[CL_GCB_MEMMGR] = hs_memmgr();
    gcb[CL_GCB_WALKPOOL] = hs_walk_pool();
    hs_chars_init();

    HS_INSTALL(xexit, 30, 4);
    HS_INSTALL(xebug, 197, 6);
    HS_INSTALL(vir2g, 0, 76);
    HS_INSTALL(wiloadv, 0, 85);
    HS_INSTALL(viidb2g, 0, 81);
    hs_memory_install();
    hs_tree_install();
    hs_format_install();
    hs_files_install();
    hs_options_install();
    hs_chars_install();
    hs_source_install();
}

/* Also runs at the start of every hs_init. It releases the tokenizer, files, output, options and
   memory before the vectors and modules, and leaves the anchor NULL. */
void hs_shutdown(void)
{
    hs_tokenizer_shutdown();
    hs_files_shutdown();
    hs_format_shutdown();
    hs_options_shutdown();
    hs_memory_shutdown();
    drop_tables();
    anchor = NULL;
}

const void *hs_start_module(hs_mcn_main_fn mcn_main) { return mcn_main(&anchor, &pidb_obj); }

/* *handle stays set even when mcn_main is not found, so the caller still passes it to
   hs_unload_module. */
const void *hs_load_module(const char *path, void **handle)
{
    *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!*handle)
        return NULL;
    hs_mcn_main_fn entry = (hs_mcn_main_fn)dlsym(*handle, "mcn_main");
    if (!entry)
        return NULL;
    return hs_start_module(entry);
}

void hs_unload_module(void *handle)
{
    if (handle)
        dlclose(handle);
}

/* The enclosing run's target is saved and restored on both paths, so runs nest and an exit after
   this run returns reaches the enclosing run. A run whose fn returns normally gives HS_NO_EXIT. */
int hs_run(void (*fn)(void *ctx), void *ctx)
{
    jmp_buf here;
    /* volatile so its value is still valid in the branch reached by longjmp. */
    jmp_buf *volatile outer = exit_jump;
    /* volatile: read after longjmp */
    volatile int status = HS_NO_EXIT;
    if (setjmp(here) == 0) {
        exit_jump = &here;
        fn(ctx);
    } else {
        status = exit_status;
    }
    exit_jump = outer;
    return status;
}

/* Standard C does not convert function pointers to void *, so the entry's bytes are copied out of
   ctx. */
static void run_entry(void *ctx)
{
    void (*ep)(void);
    memcpy(&ep, ctx, sizeof ep);
    ep();
}

/* &ep points to this call's parameter, which lives until hs_run returns. */
int hs_run_entry(void (*ep)(void)) { return hs_run(run_entry, &ep); }
