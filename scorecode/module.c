/* Module entry: the control blocks the host reads and mcn_main. */
#include "scorecode/cl_module.h"

#include <stddef.h>

#ifndef CODELOOM_PRODID
/* This is the default product id placed in pcn_CODELOOM when the build does not define
   CODELOOM_PRODID. */
#define CODELOOM_PRODID 1
#endif

cl_word **v_global_gcb_anchor;
void *v_global_pidb_anchor;
void *Exported_TKHandle;

const WIPGMCON pcn_CODELOOM = {
    .stacksize = -65536,
    .isa = 1024,
    .osa = 1024,
    .name = {'c', 'o', 'd', 'e', 'l', 'o', 'o', 'm'},
    .flags = 0,
    .ep = codeloom,
    .imgtype = 3,
    .support = 9683,
    .prodid = CODELOOM_PRODID,
    .brgstacksize = 15,
};

/* The list of program control blocks is ended by a NULL entry. */
const WIPGMCON *const mcn_pcns[2] = {&pcn_CODELOOM, NULL};

const VIMODCON vi_mcn = {
    .tag = "QEL_Image_Information=",
    .modconmagic = 0xb0bdebedu,
    .compat_flags = 8,
    .portver = "9.01",
    .portverl = "9.01.01M3P030508",
    .builddate = "Mar 11 2008",
    .pgmcons = mcn_pcns,
    .notice = "codeloom score-code translator procedure module",
    .releasenum = "001",
};

void himodcn(void) {}

/* Stores both host anchors in the globals and calls himodcn. It then copies the word at slot
   CL_GCB_TKHANDLE of the block the anchor points to into Exported_TKHandle, and returns the
   module's control block. */
const VIMODCON *mcn_main(cl_word **gcbanchor, void *pidb)
{
    v_global_gcb_anchor = gcbanchor;
    v_global_pidb_anchor = pidb;
    himodcn();
    Exported_TKHandle = (*gcbanchor)[CL_GCB_TKHANDLE];
    return &vi_mcn;
}
