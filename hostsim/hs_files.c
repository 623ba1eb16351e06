/* File references: each reference maps to a path; records are lines. */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"

/* name holds up to 8 characters plus a terminator; path is an owned copy or NULL; ensure_ref gives
   new references encoding 20. */
typedef struct fileref {
    char name[9];
    char *path;
    int encoding;
    struct fileref *next;
} fileref;

/* base comes first, so the cl_file pointer handed to the module can be cast back to hs_file. */
typedef struct hs_file {
    cl_file base;
    FILE *fp;
    /* The record read last; kept when it did not fit the caller's buffer. */
    char *rec;
    /* reclen is the record's length and reccap the size of rec; a nonzero kept makes the next
       file_read hand over the same record. */
    size_t reclen, reccap;
    int kept;
} hs_file;

static fileref *refs;
/* -1 turns failures off; a count of 0 fails every write. */
static long fail_writes = -1;
static long open_files;
static long open_failures;

static fileref *find_ref(const char *name8)
{
    /* The stored name's own length is compared against the caller's 8-byte field, so padding is
       left to hs_name_eq. */
    for (fileref *r = refs; r; r = r->next)
        if (hs_name_eq(r->name, (int)strlen(r->name), name8, 8))
            return r;
    return NULL;
}

static fileref *ensure_ref(const char *name)
{
    fileref *r = find_ref(name);
    if (r)
        return r;
    r = (fileref *)hs_raw_alloc(sizeof *r);
    size_t n = strlen(name);
    memcpy(r->name, name, n > 8 ? 8 : n);
    r->encoding = 20;
    r->next = refs;
    refs = r;
    return r;
}

void hs_fileref_assign(const char *name, const char *path)
{
    fileref *r = ensure_ref(name);
    /* The old path is freed first; a NULL path leaves the reference registered but unassigned,
       which hs_xxrexsl and hs_xxropen report as not assigned. */
    free(r->path);
    r->path = path ? hs_strdup(path) : NULL;
}

void hs_fileref_encoding(const char *name, int encoding) { ensure_ref(name)->encoding = encoding; }
void hs_fail_writes_after(long n) { fail_writes = n; }
long hs_files_open(void) { return open_files; }
long hs_open_failures(void) { return open_failures; }

/* Reads the next line, whatever its length, into f->rec. 0, or -1 at the end. */
static int next_record(hs_file *f)
{
    /* The newline is dropped and no terminator is written; the buffer doubles from 256 bytes. A
       final line without a newline is still returned, and a failed realloc also gives -1, like the
       end of the file. */
    f->reclen = 0;
    int c;
    while ((c = fgetc(f->fp)) != EOF && c != '\n') {
        if (f->reclen + 1 >= f->reccap) {
            size_t cap = f->reccap ? f->reccap * 2 : 256;
            char *p = (char *)realloc(f->rec, cap);
            if (!p)
                return -1;
            f->rec = p;
            f->reccap = cap;
        }
        f->rec[f->reclen++] = (char)c;
    }
    if (c == EOF && f->reclen == 0)
        return -1;
    /* Longer records fail because their length is handed back as an int. */
    return f->reclen > (size_t)INT32_MAX ? -1 : 0;
}

static int file_read(cl_file *self, char *buf, int cap, int *len)
{
    hs_file *f = (hs_file *)self;
    *len = 0;
    if (!f->kept && next_record(f) != 0)
        return -1;
    /* A record longer than cap is not copied: *len gets its length and it is kept for a retry.
       With cap 10 and a 25-byte record the call returns CL_READ_LONGER and 25, and the next call
       with cap 32 copies it. */
    if (f->reclen > (size_t)(cap > 0 ? cap : 0)) {
        f->kept = 1;
        *len = (int)f->reclen;
        return CL_READ_LONGER;
    }
    f->kept = 0;
    if (f->reclen)
        memcpy(buf, f->rec, f->reclen);
    *len = (int)f->reclen;
    return 0;
}

static int file_write(cl_file *self, const char *rec, int len)
{
    hs_file *f = (hs_file *)self;
    /* With n greater than 0, n more writes succeed before failures begin; with 2, the third write
       returns -1. */
    if (fail_writes == 0)
        return -1;
    if (fail_writes > 0)
        fail_writes--;
    if (len > 0 && fwrite(rec, 1, (size_t)len, f->fp) != (size_t)len)
        return -1;
    /* Every record ends with a newline, matching the line records that file_read reads. */
    return fputc('\n', f->fp) == EOF ? -1 : 0;
}

static int hs_xxrexsl(long id, const char *name8, void *env)
{
    hs_enter(id, 30, 199);
    (void)env;
    fileref *r = find_ref(name8);
    return r && r->path ? 0 : (int)CL_RC_NOTASSIGNED;
}

static int hs_xxropen(long id, cl_file **file, const char *name8, void *env, int options)
{
    hs_enter(id, 30, 207);
    (void)env;
    *file = NULL;
    fileref *r = find_ref(name8);
    if (!r || !r->path)
        return (int)CL_RC_NOTASSIGNED;
    /* Any option other than CL_OPEN_OUTPUT opens the file for reading. */
    FILE *fp = fopen(r->path, options == CL_OPEN_OUTPUT ? "w" : "r");
    if (!fp) {
        char msg[600];
        snprintf(msg, sizeof msg, "Cannot open %.400s (file reference %s) for %s: %s", r->path, r->name,
                 options == CL_OPEN_OUTPUT ? "output" : "input", strerror(errno));
        hs_log_add(1, msg);
        open_failures++;
        return (int)0x80001005u; /* open failed */
    }
    hs_file *f = (hs_file *)hs_raw_alloc(sizeof *f);
    f->base.read = file_read;
    f->base.write = file_write;
    f->fp = fp;
    open_files++;
    *file = &f->base;
    return 0;
}

static int hs_xxclose(long id, cl_file *file)
{
    hs_enter(id, 30, 210);
    if (!file)
        return -1;
    hs_file *f = (hs_file *)file;
    int rc = fclose(f->fp) == 0 ? 0 : -1;
    free(f->rec);
    free(f);
    open_files--;
    return rc;
}

/* The attribute area is zeroed, and the reference's encoding is returned as the result; an unknown
   reference gives 0. */
static int hs_xxrinfo(long id, cl_file *file, const char *name8, int size, void *attrs)
{
    hs_enter(id, 30, 204);
    (void)file;
    if (attrs && size > 0)
        memset(attrs, 0, (size_t)size);
    fileref *r = find_ref(name8);
    return r ? r->encoding : 0;
}

void hs_files_install(void)
{
    HS_INSTALL(xxrexsl, 30, 199);
    HS_INSTALL(xxropen, 30, 207);
    HS_INSTALL(xxclose, 30, 210);
    HS_INSTALL(xxrinfo, 30, 204);
    /* Failure injection and the failure count are reset at every install; open_files is not. */
    fail_writes = -1;
    open_failures = 0;
}

void hs_files_shutdown(void)
{
    while (refs) {
        fileref *r = refs;
        refs = r->next;
        free(r->path);
        free(r);
    }
    fail_writes = -1;
}
