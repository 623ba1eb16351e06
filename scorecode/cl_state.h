/* The procedure's state block and the records it keeps: symbols, SELECT
 * groups and declaration texts. Every routine finds the state block in the
 * work-area slot of the current task. */
#ifndef CODELOOM_CL_STATE_H
#define CODELOOM_CL_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "scorecode/cl_host.h"
#include "scorecode/cl_module.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status words. */
enum {
    CL_OK = 0,
    CL_SYNTAX = 4,
    CL_FAILRUN = 1012,
    CL_NOMEM = 1016,
    CL_WRITEFAIL = 1024,
    CL_NOROOM = 9999
};

/* Symbol record: one per distinct name; also the node of the name lists. */
typedef struct cl_symbol {
    char links[CL_TREE_LINKS];  /* the host tree's own links */
    char name[CL_NAME_KEYLEN];  /* blank-padded key */
    char name_end;              /* always 0, so the name also reads as a C text */
    uint8_t type;               /* 'c', 'n' or 0 */
    uint16_t kind;              /* 'f' or 'n' */
    uint16_t used_as_name;      /* 'n' when also referenced as a variable */
    char *altname;              /* prefix + name, or NULL */
    int32_t assigned;
    uint16_t length;
    uint8_t scope;              /* 'o', 'u', 'a', 't', 'i' or 0 */
    uint8_t arraykind;          /* arrays: CL_ARRAY_STORAGE or CL_ARRAY_POINTERS */
    int32_t array;
    int32_t refs;
    char *description;
    char spare3[16];
} cl_symbol;
#define CL_SYMBOL_SIZE 104
/* An array with storage of its own (_TEMPORARY_), or one whose elements are
 * variables of their own that it points to. */
enum { CL_ARRAY_STORAGE = 1, CL_ARRAY_POINTERS = 2 };

/* Declaration text node, ordered by its sequence number (stored big-endian
 * as the key so that byte order is numeric order). */
typedef struct cl_decl {
    char links[CL_TREE_LINKS];
    unsigned char key[4];
    char spare[2];
    int32_t seq;
    char *text;
} cl_decl;
#define CL_DECL_KEYPOS 18
#define CL_DECL_KEYLEN 4

typedef struct cl_selgroup {
    char *text;       /* the SELECT expression, NUL-terminated */
    int32_t size;     /* its size, length + 1 */
    int32_t open;     /* open blocks */
    int32_t when_written;
} cl_selgroup;

typedef struct cl_selnode {
    struct cl_selnode *next;
    cl_selgroup *group;
} cl_selnode;

#define CL_NAMEBUF 33
#define CL_CLOSE_DEPTH 24
#define CL_STATE_SIZE 1704
#define CL_RECORD_SIZE 258
#define CL_LINE_START 2048

typedef struct cl_state {
    /* Shared with the host: status word, host area, error text. */
    int32_t status;
    char hostarea[8];
    int32_t errlen;
    char errtext[1024];

    /* Host handles. */
    void *outenv;
    cl_pool *sympool;
    cl_pool *textpool;
    cl_pool *declpool;   /* created on first use */
    cl_file *outfile;    /* NULL: the print file */
    void *track;         /* source track of the parser */
    void *parser;

    /* Line buffer and output record. */
    char *line;
    char *record;
    cl_fmtenv fmtenv;
    int32_t linelen;
    int32_t linecap;
    int32_t reclen;
    int32_t reccap;
    int32_t linesize;
    int32_t indent;
    int32_t declmode;
    int32_t lastline;
    int32_t outfail;     /* an output file could not be written or closed */

    /* Code generation settings. */
    char *package;
    int32_t packagesize;
    int32_t codetype;    /* 0 none, 1 C, 2 Java */
    int32_t maxfmtw;
    int32_t udf;
    int32_t prefixlen;

    /* Trees and their counts. */
    cl_tree symbols;
    cl_tree invars;
    cl_tree outvars;
    cl_tree targets;
    cl_tree formats;
    cl_tree invarlist;
    cl_tree outvarlist;
    cl_tree decls;
    int32_t ndecls; /* the other lists count in their tree heads */
    int32_t ninputs, noutputs;

    /* Symbol cursors. */
    cl_symbol *scratch;
    cl_symbol *cursym;
    cl_symbol *prevsym;
    cl_symbol *target;
    cl_selnode *selstack;

    /* Translation state. */
    int32_t calldepth;
    int32_t strfndepth;
    int32_t argcount;
    int32_t opcode;
    int32_t arraycount;
    int32_t seldo;
    int32_t prevop;
    int32_t quotemode;
    int16_t opt_parmlist, opt_cbtable, opt_xmlopt1, opt_xml, opt_xmlfile, opt_prefix;
    int16_t pass1, pass2;
    int8_t substr_pending, put_pending, missing_pending, dmnorm_pending, nmiss_pending;
    int8_t negate, closed, in_assign, numlit_pending, charcmp, strncpyn_open, chartgt_pending,
        elseif_pending, array_pending, in_decl, subscript_open;
    char prefix[CL_NAMEBUF];
    char curname[CL_NAMEBUF];
    char name2[CL_NAMEBUF];
    char tgtname[CL_NAMEBUF];
    char fmtbuf[CL_NAMEBUF];
    char closing[CL_CLOSE_DEPTH];
} cl_state;

/* The state block of the running procedure. */
static inline cl_state *cl_st(void) { return (cl_state *)cl_current_task()->workarea; }

/* State block life: allocate it with its pools and buffers and set the
 * defaults (status word set, 1016 on failure); delete its pools again. */
int cl_state_begin(void);
void cl_state_end(void);

/* ---- host runtime support ---- */
int xinit(void);
void *ztreord(cl_tree *tree);
void ztreofx(cl_tree *tree);
void *vmalcp_handler(cl_pool *pool, size_t size, int flags);
void vmfree_handler(cl_pool *pool, void *block, size_t size, int flags);
int min(int a, int b);
int max(int a, int b);
int vzatl(int ch, const char *text, int n);
void vzmp(const char *src, int src_len, char *dst, int dst_len);
int wzcichr(int32_t value, char *dst);
int wzclchr(int64_t value, char *buf, int len);
int wzstcat(char *dst, int dst_len, int sep, int count, ...);
int wzstcom(const char *a, int a_len, const char *b, int b_len);
int wzstlen(const char *text);
int wzstmov(const char *src, int src_len, char *dst, int dst_len);
int wzstndx(const char *text, int len, const char *sub, int sub_len);
int wzstpos(const char *text, int len, int ch);
int wzstrip(const char *text, int len);
int wztxxlt(int table, const char *src, char *dst, int len);
/* Memory from the host memory manager. */
void *cl_hostalloc(size_t size, int flags);
void cl_hostfree(void *block);

/* ---- symbol table, declaration texts, SELECT groups ---- */
cl_symbol *cl_findsym(const char *name, int len, int *created);
cl_symbol *cl_lookup(const char *name, int len);
int setaltname(cl_symbol *sym);
void cnt_ref(cl_symbol *sym);
void setscope(cl_symbol *sym, int scope);
const char *fndname(const char *name);
const char *symname(const cl_symbol *sym);
int cl_savedecl(const char *text, int len);
int opensel(const cl_token *token);
void closesel(void);

/* ---- line buffer ---- */
int fmtstr(const char *format, ...);
int pbuf(int mode);
int prtbuflow(void);
void lower_case_str(char *text, int length);
int fmtstr_qs(const char *text, int length);
int ifinsertstr(const char *text);
int cl_linegrow(int need);
void cl_lineback(int n);
void cl_lineclear(void);

#ifdef __cplusplus
}
#endif
#endif
