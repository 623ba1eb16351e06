/* Procedure entry. */
#include "scorecode/cl_state.h"

void codeloom(void)
{
    xinit();
    int rc = cl_state_begin();
    if (rc != CL_OK) {
        cl_state_end();
        xexit(rc);
    }
    /* The passes over the score code run here. */
    int status = cl_st()->status;
    cl_state_end();
    xexit(status);
}
