/* Shared inside the stand-in host only. */
#ifndef HOSTSIM_HS_INTERNAL_H
#define HOSTSIM_HS_INTERNAL_H

#include "hostsim/hostsim.h"

#define HS_SLOTS 512

/* Each part of the host fills its slots and sets up or drops its state. */
void hs_memory_init(void);
void hs_memory_shutdown(void);
void hs_memory_install(void);
void hs_tree_install(void);
void hs_format_install(void);
void hs_format_shutdown(void);
void hs_files_install(void);
void hs_files_shutdown(void);
void hs_options_install(void);
void hs_options_shutdown(void);
void hs_chars_init(void);
void hs_chars_install(void);
void hs_source_install(void);
void hs_tokenizer_shutdown(void);

cl_memmgr *hs_memmgr(void);
/* The memory manager reports every block it frees: the procedure's state
 * block leaves its status word behind (hs_status_word). */
void hs_state_released(void *block);
void *hs_raw_alloc(size_t size);   /* host-private memory, not counted */
void hs_raw_free(void *p);
char *hs_strdup(const char *s);
/* Adds a line to the log (severity from a leading marker already taken off). */
void hs_log_add(int severity, const char *text);
void hs_bug_add(const char *text);
/* Compares host names: case-insensitive, trailing blanks ignored. */
int hs_name_eq(const char *a, int alen, const char *b, int blen);

#define HS_INSTALL(name, vector, slot) hs_set_service(vector, slot, (cl_hostfn)hs_##name)

#endif
