/* Writers of the generated files. */
#ifndef CODELOOM_CL_WRITER_H
#define CODELOOM_CL_WRITER_H

#include "scorecode/cl_state.h"

#ifdef __cplusplus
extern "C" {
#endif

int open_c_outfile(const char *fileref);
void prnt_c_preface(void);
void prnt_c_postface(void);
void fmtnameref(const char *name);

#ifdef __cplusplus
}
#endif
#endif
