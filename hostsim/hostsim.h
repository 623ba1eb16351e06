/* hostsim: a stand-in for the host analytics system that loads codeloom.
 *
 * One host per process. hs_init() builds the global control block (service
 * vectors, vector flag bytes, task record, memory manager, tree-walk pool,
 * character tables) and fills every service slot the module uses with a
 * stand-in routine; hs_shutdown() releases everything the host still holds.
 * Every stand-in routine records the call identifier it received
 * (hs_last_callid) and counts identifiers that do not match its slot.
 * hs_set_service() replaces or adds a routine in any slot.
 *
 * Files: hs_core.c (control block, vectors, run and exit, module loading,
 * internal-error reports), hs_memory.c (memory manager, pools), hs_tree.c
 * (balanced trees), hs_format.c (formatter, log, print file, print
 * services), hs_files.c (file references), hs_options.c (system options,
 * macro variables, numbers, encoding names), hs_chars.c (class and
 * translation tables, character cursor, packing), tokenizer.c (tokenizer and
 * source manager), parser_engine.c (table-driven statement parser; both
 * declared in hs_tokenizer.h). A new part adds its file with an
 * install routine that hs_init() calls (hs_internal.h). */
#ifndef HOSTSIM_HOSTSIM_H
#define HOSTSIM_HOSTSIM_H

#include <stdarg.h>
#include <stddef.h>

#include "scorecode/cl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- life of the host ---- */
void hs_init(void);
void hs_shutdown(void);

/* The anchor handed to mcn_main and the control block behind it. */
cl_word **hs_anchor(void);
cl_word *hs_gcb(void);
cl_task *hs_task(void);
void *hs_pidb(void);

/* Starts a module through its entry function; returns its module block. */
typedef const void *(*hs_mcn_main_fn)(cl_word **anchor, void *pidb);
const void *hs_start_module(hs_mcn_main_fn mcn_main);
/* Loads a module from a shared library and starts it; NULL when it fails.
 * *handle receives the dlopen handle (close it with hs_unload_module). */
const void *hs_load_module(const char *path, void **handle);
void hs_unload_module(void *handle);

/* Runs fn(ctx) until it returns or calls the exit service. Returns the exit
 * status, or HS_NO_EXIT when fn returned without exiting. */
#define HS_NO_EXIT (-0x7fff)
int hs_run(void (*fn)(void *ctx), void *ctx);
/* Runs a procedure entry (no arguments) the same way. */
int hs_run_entry(void (*ep)(void));

/* ---- what a procedure run left ---- */
/* The status word of the area the procedure shares with the host: read live
 * while its state block is anchored, else the value the block held when the
 * procedure gave it back; -1 when no procedure has run since hs_init. */
int hs_status_word(void);
/* Statements of the score code (not of the job's PROC step) that the
 * statement parser refused since the procedure started it. Each counts
 * once, although the procedure reads its code twice. */
int hs_syntax_errors(void);

/* ---- service table ---- */
void hs_set_service(int vector, int slot, cl_hostfn fn);
cl_hostfn hs_service(int vector, int slot);
/* Stand-in routines call this first with the identifier they received. */
void hs_enter(long id, int vector, int slot);
long hs_last_callid(int vector, int slot);
long hs_call_count(int vector, int slot);
long hs_callid_mismatches(void);
/* The byte of each vector in control-block word 1 (bridges clear it). */
unsigned char *hs_vector_flags(void);

/* ---- memory ---- */
/* After n more successful allocations (memory manager, pools and pool
 * creation alike), every allocation fails; n < 0 turns failures off. */
void hs_fail_allocs_after(long n);
/* Allocations of at least `size` bytes fail (0 turns it off). */
void hs_fail_allocs_from_size(size_t size);
long hs_memmgr_live(void);          /* blocks of the memory manager */
long hs_pool_live(const cl_pool *pool);
long hs_pools_alive(void);          /* pools created and not deleted */
long hs_bad_frees(void);
long hs_alloc_calls(void);          /* allocation requests, refused ones included */
int hs_last_alloc_flags(void);      /* flags of the last block request */            /* frees of unknown blocks or with a wrong size */
cl_pool *hs_walk_pool(void);

/* ---- trees ---- */
/* Checks order and balance; returns the height, or -1 when broken. */
int hs_tree_check(const cl_tree *tree, int keylen, int keypos);

/* ---- log, print file, internal-error reports ---- */
typedef struct hs_line {
    int severity; /* 1 error, 2 warning, 3 note, 0 plain */
    char *text;
} hs_line;
int hs_log_count(void);
const hs_line *hs_log_line(int i);
int hs_log_contains(const char *fragment);
int hs_print_count(void);
const char *hs_print_line(int i);
int hs_bug_count(void);
const char *hs_bug_line(int i);
void hs_clear_output(void);
/* The formatter behind xpslf, xpslog and xpslprn: writes at most `room`
 * bytes, returns the full length of the text. */
int hs_vformat(char *out, int room, const char *fmt, int fmtlen, va_list ap);

/* ---- file references ---- */
/* Maps a file reference (up to 8 characters) to a path; NULL removes it. */
void hs_fileref_assign(const char *fileref, const char *path);
void hs_fileref_encoding(const char *fileref, int encoding);
/* After n more successful record writes, writes fail; n < 0 turns it off. */
void hs_fail_writes_after(long n);
long hs_files_open(void);
/* Files that could not be opened (each logged with its path and reason). */
long hs_open_failures(void);

/* ---- options and macro variables ---- */
void hs_option_int(const char *name, long value);
void hs_option_char(const char *name, const char *value);
void hs_macro_set(const char *name, const char *value);
long hs_macro_values_live(void);

/* ---- character services ---- */
/* In a double-byte session, bytes 0x81-0xFE lead a two-byte character. */
void hs_set_dbcs(int on);

/* ---- module loading ---- */
void hs_register_module(const char *name8, cl_callback entry);

#ifdef __cplusplus
}
#endif
#endif
