/* Module control block, program control block and the module's globals: what
 * the host reads after loading the module. */
#ifndef CODELOOM_CL_MODULE_H
#define CODELOOM_CL_MODULE_H

#include <stdint.h>

#include "scorecode/cl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WIPGMCON {
    int64_t stacksize;
    int64_t isa;
    int64_t osa;
    char name[8];
    int64_t flags;
    void (*ep)(void);
    int64_t imgtype;
    int64_t support;
    int64_t prodid;
    int64_t brgstacksize;
} WIPGMCON;

typedef struct VIMODCON {
    char tag[24];
    uint64_t modconmagic;
    uint64_t compat_flags;
    char portver[6];
    char portverl[20];
    char builddate[24];
    const WIPGMCON *const *pgmcons;
    const char *notice;
    char releasenum[4];
} VIMODCON;

extern const VIMODCON vi_mcn;
extern const WIPGMCON pcn_CODELOOM;
extern const WIPGMCON *const mcn_pcns[2];

extern cl_word **v_global_gcb_anchor;
extern void *v_global_pidb_anchor;
extern void *Exported_TKHandle;

const VIMODCON *mcn_main(cl_word **gcbanchor, void *pidb);
void himodcn(void);

/* The procedure entry named by the program control block. */
void codeloom(void);

/* The host's global control block, through the anchor. */
static inline cl_word *cl_gcb(void) { return *v_global_gcb_anchor; }
static inline cl_task *cl_current_task(void) { return (cl_task *)cl_gcb()[CL_GCB_TASK]; }

#ifdef __cplusplus
}
#endif
#endif
