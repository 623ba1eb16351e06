/* The host's side of the module boundary: the words of the global control
 * block that the module reads, the host objects it touches directly (task
 * record, memory manager, pools, tree heads, formatter environment, file
 * handles) and the bridge routine of every host service.
 *
 * Every host service routine receives the call identifier of its bridge as
 * its first argument; the remaining arguments are the service's own. */
#ifndef CODELOOM_CL_HOST_H
#define CODELOOM_CL_HOST_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
#define CL_NORETURN [[noreturn]]
#else
#define CL_NORETURN _Noreturn
#endif

/* ---- global control block ------------------------------------------------ */

/* The control block is an array of machine words. */
typedef void *cl_word;

enum {
    CL_GCB_VECTORS = 0,   /* cl_hostfn *vectors[vector][slot] */
    CL_GCB_VECFLAGS = 1,  /* unsigned char[], cleared per vector by each bridge */
    CL_GCB_TASK = 2,      /* cl_task *: the current task record */
    CL_GCB_MEMMGR = 3,    /* cl_memmgr *: the host memory manager */
    CL_GCB_WALKPOOL = 4,  /* cl_pool *: pool of the ordered tree walk */
    CL_GCB_CHARCLASS = 5, /* const unsigned char[256]: 4 digit, 1 and 2 letters */
    CL_GCB_XLATE = 6,     /* unsigned char *const[5]: translation tables */
    CL_GCB_DBCS = 7,      /* non-null in a double-byte session */
    CL_GCB_TKHANDLE = 82, /* toolkit handle */
    CL_GCB_WORDS = 96
};

/* Translation tables. */
enum { CL_XLATE_IDENTITY = 0, CL_XLATE_LOWER = 1, CL_XLATE_UPPER = 2, CL_XLATE_COUNT = 5 };

/* Character class bits. */
enum { CL_CLASS_UPPER = 1, CL_CLASS_LOWER = 2, CL_CLASS_DIGIT = 4 };

/* Generic shape of a host routine as kept in the service vectors; each bridge
 * casts it back to the routine's real type before calling it. */
typedef void (*cl_hostfn)(void);

/* ((vector * 2048) + slot) * 1024: the identifier each bridge hands over. */
#define CL_CALLID(vector, slot) ((((long)(vector)) * 2048L + (long)(slot)) * 1024L)

/* ---- host objects ----------------------------------------------------------- */

typedef struct cl_memmgr cl_memmgr;
struct cl_memmgr {
    void *(*alloc)(cl_memmgr *self, size_t size, int flags);
    void (*free)(cl_memmgr *self, void *block);
};

typedef struct cl_pool cl_pool;
struct cl_pool {
    void *(*alloc)(cl_pool *self, size_t size, int flags);
    void (*free)(cl_pool *self, void *block, size_t size, int flags);
};

/* Flags the pool wrappers add to every allocation. */
#define CL_POOL_ALLOC_EXTRA 0x108000

/* I/O block of a procedure, hung in the task by xinit. The host's statement
 * parser reads the trace flags. */
typedef struct cl_ioblock {
    void *prnline; /* print-line service handle */
    void *logline; /* log-line service handle */
    void *msgline; /* message-line service handle */
    int32_t syntrace;
    int32_t semtrace;
    char reserved[320 - 3 * sizeof(void *) - 2 * sizeof(int32_t)];
} cl_ioblock;
#define CL_IOBLOCK_SIZE 320

typedef struct cl_task {
    void *workarea;   /* the procedure's state block */
    void *outenv;     /* default output environment */
    void *printenv;   /* print environment of the task */
    cl_ioblock *io;   /* set by xinit */
} cl_task;

/* Head of a host name-keyed tree. While an ordered walk is in progress the
 * walk marker is CL_TREE_WALKING and `walk` points to the walk's block. */
typedef struct cl_tree {
    void *root;
    int32_t count;
    int32_t marker;
    void *walk;
} cl_tree;
#define CL_TREE_WALKING 17

/* Host node links at the front of every tree record; the key follows. */
typedef struct cl_tree_links {
    void *left;
    void *right;
    signed char balance;
    char spare;
} cl_tree_links;
#define CL_TREE_LINKS 18
#define CL_NAME_KEYPOS 18
#define CL_NAME_KEYLEN 32

/* Formatter environment: xpslf writes at most `room` bytes at `buf` and
 * reports in `len` the full length of the text it made. */
typedef struct cl_fmtenv {
    char *buf;
    int32_t room;
    int32_t len;
} cl_fmtenv;

/* Open file handle given by xxropen. `read` returns 0 and the record's length;
 * CL_READ_LONGER when the record does not fit in `cap` bytes (nothing is
 * stored, *len holds the record's length and the next read delivers the same
 * record again, into a larger buffer); any other value at end of file or on
 * failure. `write` returns 0 on success. */
typedef struct cl_file cl_file;
struct cl_file {
    int (*read)(cl_file *self, char *buf, int cap, int *len);
    int (*write)(cl_file *self, const char *rec, int len);
};
enum { CL_OPEN_INPUT = 1, CL_OPEN_OUTPUT = 2 };
enum { CL_READ_LONGER = 1 };
#define CL_RC_NOTASSIGNED 0x80001004u
#define CL_RC_NOTASSIGNED_SHORT 4100
#define CL_RC_BADTABLE ((int)0x8000200au)
#define CL_RC_OVERFLOW ((int)0x8000200du)

/* Character-set cursor over a text, classified byte by byte by wzsxoff:
 * class 1 marks a single-byte character that the translation tables apply to. */
typedef struct cl_charcursor {
    const char *text;
    int32_t len;
    int32_t spare;
} cl_charcursor;

/* Token record of the host tokenizer (the fields the module reads). */
typedef struct cl_token {
    int16_t kind;      /* 2 end of statement, 4 integer, 5 format, -2 comment, -3 end of comments */
    int16_t blanks;    /* blanks before the token */
    int32_t length;    /* text length in bytes */
    const char *text;
    int32_t position;  /* source line in the bits above the low 8 */
    int32_t spare;
} cl_token;

/* ---- bridge routines --------------------------------------------------------
 * X(name, vector, slot) for every service; cl_bridge.c defines each bridge and
 * its alias name_DEST_vector_slot. */
#define CL_SERVICES(X) \
    X(vir2g, 0, 76) X(viidb2g, 0, 81) X(wiloadv, 0, 85) X(wmrpc, 0, 118) \
    X(wzrlchr, 0, 320) X(wztxdotr, 0, 402) \
    X(wzsxoff, 4, 35) X(wzsxpck, 4, 36) X(wzsxupk, 4, 61) \
    X(ztrebld, 10, 2) X(ztrefnd, 10, 4) \
    X(wztxcnm, 21, 7) \
    X(xexit, 30, 4) X(xmpoold, 30, 35) X(xoptigt, 30, 40) X(xoptcgt, 30, 41) \
    X(xpslog, 30, 89) X(xpslprn, 30, 100) X(xppage, 30, 105) X(xpselec, 30, 108) \
    X(xpmflsh, 30, 113) X(xplogl, 30, 116) X(xpmsgl, 30, 117) X(xpoutl, 30, 118) \
    X(xpprnl, 30, 119) X(xprrlog, 30, 130) X(xpgreb, 30, 131) X(xpopen, 30, 132) \
    X(xpslf, 30, 134) X(xxrexsl, 30, 199) X(xxrinfo, 30, 204) X(xxropen, 30, 207) \
    X(xxclose, 30, 210) \
    X(xtoknam, 31, 7) X(xtoknum, 31, 8) X(xtsces, 31, 17) X(xttpsh, 31, 20) \
    X(xttpshe, 31, 21) X(xttpshi, 31, 22) X(xtrakcp, 31, 26) X(xtrakdp, 31, 27) \
    X(xttksp, 31, 38) X(xjsymfr, 31, 94) X(xhqrel, 31, 103) X(xttk, 31, 121) \
    X(xtanch, 31, 137) X(xttkdr, 31, 171) X(xttssq, 31, 180) X(xttscmt, 31, 187) \
    X(xttkst, 31, 189) X(xttklab, 31, 193) X(xsstmti, 31, 246) X(xsstmt, 31, 247) \
    X(xsstmte, 31, 248) X(xsfixsym, 31, 309) \
    X(xjsymgc, 40, 28) X(xjsymgn, 40, 29) \
    X(xebug, 197, 6)

/* Host routine types: the bridge's parameters preceded by the call identifier.
 * Variadic services receive their arguments as a va_list. */
typedef void (*cl_callback)(void);
typedef int (*cl_fn_vir2g)(long id, cl_callback cb, void *hostarea, void *env, void *pidb, int flags);
typedef int (*cl_fn_viidb2g)(long id, void *module, cl_callback *entry);
typedef int (*cl_fn_wiloadv)(long id, void **module, const char *name8, int flags, int mode, int zero, void *env);
typedef int (*cl_fn_wmrpc)(long id, cl_pool **pool, long blocksize, long extent, int flags, void *env);
typedef int (*cl_fn_wzrlchr)(long id, const char *text, int len, int zero, double *value);
typedef int (*cl_fn_wztxdotr)(long id, void *descriptor, void *tables);
typedef int (*cl_fn_wzsxoff)(long id, void *cursor, int index);
typedef int (*cl_fn_wzsxpck)(long id, const char *bytes, int len, uint16_t *codes);
typedef int (*cl_fn_wzsxupk)(long id, const uint16_t *codes, int count, char *bytes, int len);
typedef void *(*cl_fn_ztrebld)(long id, cl_tree *tree, void *record, int keylen, int keypos);
typedef void *(*cl_fn_ztrefnd)(long id, cl_tree *tree, const void *record, int keylen, int keypos);
typedef int (*cl_fn_wztxcnm)(long id, int encoding, int six, char *name, int *len);
typedef void (*cl_fn_xexit)(long id, int rc);
typedef int (*cl_fn_xmpoold)(long id, cl_pool *pool);
typedef long (*cl_fn_xoptigt)(long id, const char *name, void *work);
typedef const char *(*cl_fn_xoptcgt)(long id, const char *name, int *len);
typedef int (*cl_fn_xpslog)(long id, const char *fmt, va_list ap);
typedef int (*cl_fn_xpslprn)(long id, void *env, const char *fmt, va_list ap);
typedef int (*cl_fn_xppage)(long id, int zero);
typedef int (*cl_fn_xpselec)(long id, int zero, int which);
typedef int (*cl_fn_xpmflsh)(long id, void *env);
typedef void *(*cl_fn_xplogl)(long id);
typedef void *(*cl_fn_xpmsgl)(long id);
typedef void *(*cl_fn_xpoutl)(long id);
typedef void *(*cl_fn_xpprnl)(long id);
typedef int (*cl_fn_xprrlog)(long id, int zero, int rc);
typedef int (*cl_fn_xpgreb)(long id, void *env);
typedef int (*cl_fn_xpopen)(long id, void *printenv);
typedef int (*cl_fn_xpslf)(long id, cl_fmtenv *env, const char *fmt, int fmtlen, va_list ap);
typedef int (*cl_fn_xxrexsl)(long id, const char *fileref8, void *env);
typedef int (*cl_fn_xxrinfo)(long id, cl_file *file, const char *fileref8, int size, void *attrs);
typedef int (*cl_fn_xxropen)(long id, cl_file **file, const char *fileref8, void *env, int options);
typedef int (*cl_fn_xxclose)(long id, cl_file *file);
typedef int (*cl_fn_xtoknam)(long id, const cl_token *token, char *buf, int buflen, int mode);
typedef int (*cl_fn_xtoknum)(long id, const cl_token *token, double *value);
typedef int (*cl_fn_xtsces)(long id);
typedef int (*cl_fn_xttpsh)(long id, void *track, const char *text, int len);
typedef int (*cl_fn_xttpshe)(long id, void *track);
typedef int (*cl_fn_xttpshi)(long id, void *track);
typedef void *(*cl_fn_xtrakcp)(long id, void *env);
typedef int (*cl_fn_xtrakdp)(long id, void *track);
typedef int (*cl_fn_xttksp)(long id, void *track, int option, int on);
typedef int (*cl_fn_xjsymfr)(long id, void *track, void *value);
typedef int (*cl_fn_xhqrel)(long id, void *track, int a, int b);
typedef cl_token *(*cl_fn_xttk)(long id, void *track, int mode, void *parser);
typedef int (*cl_fn_xtanch)(long id, void *state);
typedef int (*cl_fn_xttkdr)(long id, void *track, void *parser);
typedef int (*cl_fn_xttssq)(long id, void *track, int quotemode);
typedef int (*cl_fn_xttscmt)(long id, void *track, int on);
typedef int (*cl_fn_xttkst)(long id, void *track, void *parser, int stmtno);
typedef int (*cl_fn_xttklab)(long id, void *track, char *label);
typedef void *(*cl_fn_xsstmti)(long id, void *grammar, cl_callback hook, cl_callback action, int zero, int flags);
typedef int (*cl_fn_xsstmt)(long id, void *parser);
typedef int (*cl_fn_xsstmte)(long id, void *parser);
typedef int (*cl_fn_xsfixsym)(long id, int a, int b, int c, void *descriptor);
typedef int (*cl_fn_xjsymgc)(long id, void *track, const char *name, int namelen, char **value, int *len, int mode);
typedef int (*cl_fn_xjsymgn)(long id, void *track, const char *name, int namelen, double *value, int mode);
typedef int (*cl_fn_xebug)(long id, const char *msg, va_list ap);

int vir2g(cl_callback cb, void *hostarea, void *env, void *pidb, int flags);
int viidb2g(void *module, cl_callback *entry);
int wiloadv(void **module, const char *name8, int flags, int mode, int zero, void *env);
int wmrpc(cl_pool **pool, long blocksize, long extent, int flags, void *env);
int wzrlchr(const char *text, int len, int zero, double *value);
int wztxdotr(void *descriptor, void *tables);
int wzsxoff(void *cursor, int index);
int wzsxpck(const char *bytes, int len, uint16_t *codes);
int wzsxupk(const uint16_t *codes, int count, char *bytes, int len);
void *ztrebld(cl_tree *tree, void *record, int keylen, int keypos);
void *ztrefnd(cl_tree *tree, const void *record, int keylen, int keypos);
int wztxcnm(int encoding, int six, char *name, int *len);
CL_NORETURN void xexit(int rc);
int xmpoold(cl_pool *pool);
long xoptigt(const char *name, void *work);
const char *xoptcgt(const char *name, int *len);
int xpslog(const char *fmt, ...);
int xpslprn(void *env, const char *fmt, ...);
int xppage(int zero);
int xpselec(int zero, int which);
int xpmflsh(void *env);
void *xplogl(void);
void *xpmsgl(void);
void *xpoutl(void);
void *xpprnl(void);
int xprrlog(int zero, int rc);
int xpgreb(void *env);
int xpopen(void *printenv);
int xpslf(cl_fmtenv *env, const char *fmt, int fmtlen, va_list ap);
int xxrexsl(const char *fileref8, void *env);
int xxrinfo(cl_file *file, const char *fileref8, int size, void *attrs);
int xxropen(cl_file **file, const char *fileref8, void *env, int options);
int xxclose(cl_file *file);
int xtoknam(const cl_token *token, char *buf, int buflen, int mode);
int xtoknum(const cl_token *token, double *value);
int xtsces(void);
int xttpsh(void *track, const char *text, int len);
int xttpshe(void *track);
int xttpshi(void *track);
void *xtrakcp(void *env);
int xtrakdp(void *track);
int xttksp(void *track, int option, int on);
int xjsymfr(void *track, void *value);
int xhqrel(void *track, int a, int b);
cl_token *xttk(void *track, int mode, void *parser);
int xtanch(void *state);
int xttkdr(void *track, void *parser);
int xttssq(void *track, int quotemode);
int xttscmt(void *track, int on);
int xttkst(void *track, void *parser, int stmtno);
int xttklab(void *track, char *label);
void *xsstmti(void *grammar, cl_callback hook, cl_callback action, int zero, int flags);
int xsstmt(void *parser);
int xsstmte(void *parser);
int xsfixsym(int a, int b, int c, void *descriptor);
int xjsymgc(void *track, const char *name, int namelen, char **value, int *len, int mode);
int xjsymgn(void *track, const char *name, int namelen, double *value, int mode);
int xebug(const char *msg, ...);

#ifdef __cplusplus
}
#endif
#endif
