/* The host's Java translator module "tovpdtj": how the procedure enters it.
 * The module is loaded by name (wiloadv) and its entry found (viidb2g). The
 * entry is called with 2 and a block of two addresses: a two-word result
 * area and a 32-bit status. With the status left 0, the second word of the
 * result area points to the module's routine table, whose second routine
 * translates the queued score code. */
#ifndef CODELOOM_CL_TOVPDTJ_H
#define CODELOOM_CL_TOVPDTJ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CL_TOVPDTJ_NAME "tovpdtj "
#define CL_TOVPDTJ_OPEN 2

typedef void (*cl_tovpdtj_entry)(int op, void **block);
/* package text, its length, the procedure's host area (plus 4); 0 on success. */
typedef int (*cl_tovpdtj_translate)(const char *package, int length, void *hostarea);
typedef void (*cl_tovpdtj_routine)(void);

/* The callback the procedure registers (vir2g) for the translator: queues
 * LENGTH statements of the character variables on `track`; returns their count. */
typedef int (*cl_prepend_fn)(void *track);
int prepend_length_stmts(void *track);

#ifdef __cplusplus
}
#endif
#endif
