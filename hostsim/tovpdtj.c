/* Stand-in for the host's Java translator module "tovpdtj" (see tovpdtj.h).
 *
 * It reads the score code of INSCORE and writes the statement runtime
 * com.qel.sr.SR: a field per variable, initialize() and run(). Every
 * statement form it knows is translated so that the Java class computes what
 * the generated C computes with the stand-in C runtime (missing values are
 * NaN in both, comparisons with the missing value test for it, PUT formats
 * by the same rules); any other form is refused with an error in the log and
 * a failed translation, never passed over. */
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"
#include "hostsim/hs_tokenizer.h"
#include "hostsim/tovpdtj.h"
#include "scorecode/cl_tovpdtj.h"

/* Translates the score code read from the INSCORE file reference into the Java class com.qel.sr.SR
   and writes it, line by line, to the SRCODE output. hs_tovpdtj_install registers tv_entry as the
   module; tv_entry hands the host a routine table whose second slot, tv_translate, records the
   package and briefly swaps the text-queueing service, so that the callback registered through
   tv_vir2g reveals the procedure's LENGTH statements. tv_translate then tokenizes the code,
   numbers the GOTO labels in a pre-scan, and descends recursively through statements and
   expressions. That descent builds typed Java fragments in jx values and appends statements to
   tr.out; the first error stops it. write_class then wraps that body with fields, array accessors
   and initialize(). The file-scope statics below keep the install mode, which can force the entry
   or the translation to fail, along with the call count, package, captured text and byte count
   between calls, for the hs_tovpdtj_* accessors at the end. */
static int mode;
/* Count of tv_translate calls since the last install, counted even when the mode makes the
   translation fail at once. */
static int calls;
/* The callback handed to service (0, 76), set by tv_vir2g; NULL until then, and tv_translate then
   captures no LENGTH statements. */
static cl_prepend_fn registered;
/* A NUL-terminated copy of the package text from the last tv_translate call, owned here and freed
   on the next call or install. */
static char *package_text;
/* Every statement queued on capture_track during the last translation, one per line, each ending
   in a newline; lengths_len is its length without the terminator. */
static char *lengths_text;
static size_t lengths_len;
/* Only its address is used, as the track that tv_xttpsh recognises as its own; its value is never
   read. */
static int capture_track;
/* Bytes appended through buf_add since the last tv_translate began, over every buffer, the
   captured LENGTH text included. */
static size_t composed;
/* The queueing routine that was in place before tv_xttpsh, restored right after the capture and
   used for every other track. */
static cl_hostfn saved_xttpsh;

/* ---- growing text ---- */

typedef struct buf {
    /* NULL until the first append; after any append, p[len] is a NUL, so the text can be passed on
       as a C string. */
    char *p;
    size_t len, cap;
} buf;

/* Grows by doubling from 256 until the text, the added bytes and a NUL all fit. For example, with
   len 250 and cap 256, adding 10 bytes needs 261, so cap becomes 512. Allocation failure aborts
   rather than returning. */
static void buf_add(buf *b, const char *s, size_t n)
{
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap : 256;
        while (b->len + n + 1 > cap)
            cap *= 2;
        char *p = (char *)realloc(b->p, cap);
        if (!p)
            abort();
        b->p = p;
        b->cap = cap;
    }
    memcpy(b->p + b->len, s, n);
    b->len += n;
    composed += n;
    b->p[b->len] = '\0';
}

static void buf_str(buf *b, const char *s) { buf_add(b, s, strlen(s)); }

/* Formats into a 256-byte stack buffer first. A longer result is formatted a second time into a
   heap buffer of the exact size reported by the first pass. A formatting error appends nothing. */
static void buf_fmt(buf *b, const char *fmt, ...)
{
    char tmp[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if ((size_t)n < sizeof tmp) {
        buf_add(b, tmp, (size_t)n);
        return;
    }
    char *big = (char *)malloc((size_t)n + 1);
    if (!big)
        abort();
    va_start(ap, fmt);
    vsnprintf(big, (size_t)n + 1, fmt, ap);
    va_end(ap);
    buf_add(b, big, (size_t)n);
    free(big);
}

/* An empty buffer still yields an empty C string, so callers can format it with %s. */
static const char *buf_text(const buf *b) { return b->p ? b->p : ""; }

/* ---- services this module takes over ---- */

static int tv_vir2g(long id, cl_callback cb, void *hostarea, void *env, void *pidb, int flags)
{
    hs_enter(id, 0, 76);
    (void)hostarea, (void)env, (void)pidb, (void)flags;
    /* Only the callback is kept; tv_translate later calls it with capture_track to learn the
       LENGTH statements. */
    registered = (cl_prepend_fn)cb;
    return 0;
}

/* Statements queued on the module's own track are captured; any other
 * track goes on to the tokenizer. */
static int tv_xttpsh(long id, void *track, const char *text, int len)
{
    /* Every track but capture_track is passed unchanged to the routine saved before the swap. */
    if (track != &capture_track)
        return ((cl_fn_xttpsh)saved_xttpsh)(id, track, text, len);
    hs_enter(id, 31, 20);
    /* Rebuilds the growing buffer around the existing text, taking its capacity as len + 1, so the
       append reallocates whenever the text grows. */
    buf b = {lengths_text, lengths_len, lengths_text ? lengths_len + 1 : 0};
    buf_add(&b, text, (size_t)len);
    buf_add(&b, "\n", 1);
    lengths_text = b.p;
    lengths_len = b.len;
    return len;
}

/* ---- variables ---- */

typedef struct var {
    /* Up to 32 characters and a NUL; var_add cuts a longer name at 32. */
    char name[33];
    /* Nonzero for a character variable: a String field in Java, blanked to "" by initialize(). */
    int chr;
    /* The LENGTH of a character variable; 0 when no length was given. */
    int len;
} var;

typedef struct vars {
    var *v;
    int n, cap;
} vars;

static int var_find(const vars *vs, const char *name)
{
    for (int i = 0; i < vs->n; i++)
        if (strcmp(vs->v[i].name, name) == 0)
            return i;
    return -1;
}

/* The index of the variable, added when new. An index, never a pointer:
 * the table moves as it grows. */
static int var_add(vars *vs, const char *name)
{
    /* Returns the existing index for a known name, so a name seen again always maps to the same
       field. */
    int i = var_find(vs, name);
    if (i >= 0)
        return i;
    if (vs->n == vs->cap) {
        vs->cap = vs->cap ? vs->cap * 2 : 16;
        vs->v = (var *)realloc(vs->v, (size_t)vs->cap * sizeof(var));
        if (!vs->v)
            abort();
    }
    var *v = &vs->v[vs->n];
    memset(v, 0, sizeof *v);
    snprintf(v->name, sizeof v->name, "%s", name);
    return vs->n++;
}

/* A text is cut to its variable's length; 32 when no LENGTH gave one. */
static int text_length(const var *v) { return v->len > 0 ? v->len : 32; }

/* ---- tokens of the score code ---- */

enum { T_END, T_NAME, T_NUM, T_STR, T_HEX, T_MISS, T_FMT, T_OP, T_SEMI };

typedef struct tok {
    int kind;
    char *text;  /* names and formats upper-cased; strings as their value */
    /* Source line of the token; fail() puts it into every error message. */
    int line;
} tok;

typedef struct toks {
    tok *t;
    int n, cap;
} toks;

/* The token keeps its own heap copy of the text; toks_free releases every copy. */
static void tok_add(toks *ts, int kind, const char *text, size_t len, int line)
{
    if (ts->n == ts->cap) {
        ts->cap = ts->cap ? ts->cap * 2 : 256;
        ts->t = (tok *)realloc(ts->t, (size_t)ts->cap * sizeof(tok));
        if (!ts->t)
            abort();
    }
    char *copy = (char *)malloc(len + 1);
    if (!copy)
        abort();
    memcpy(copy, text, len);
    copy[len] = '\0';
    ts->t[ts->n++] = (tok){kind, copy, line};
}

static void toks_free(toks *ts)
{
    for (int i = 0; i < ts->n; i++)
        free(ts->t[i].text);
    free(ts->t);
}

static int name_start(int c) { return isalpha(c) || c == '_'; }
static int name_char(int c) { return isalnum(c) || c == '_'; }

/* Splits the score code into tokens; comments go. 0, or -1 with `err` set
 * for a string that never ends. */
static int tokenize(const char *p, toks *ts, char *err, size_t errsize)
{
    /* at_start is set at the beginning and after each ";", so a "*" there begins a comment
       statement rather than a multiplication. */
    int line = 1, at_start = 1;
    buf b = {0};
    while (*p) {
        if (*p == '\n') {
            line++;
            p++;
            continue;
        }
        if (isspace((unsigned char)*p)) {
            p++;
            continue;
        }
        /* Skips a block comment and still counts its newlines; a comment that never closes
           swallows the rest of the code. */
        if (p[0] == '/' && p[1] == '*') {
            const char *e = strstr(p + 2, "*/");
            for (const char *q = p; q < (e ? e : p + strlen(p)); q++)
                line += *q == '\n';
            p = e ? e + 2 : p + strlen(p);
            continue;
        }
        /* A comment statement runs to the next ";", which it consumes. */
        if (at_start && *p == '*') {
            while (*p && *p != ';')
                line += *p++ == '\n';
            if (*p)
                p++;
            continue;
        }
        at_start = 0;
        b.len = 0;
        if (*p == ';') {
            tok_add(ts, T_SEMI, ";", 1, line);
            p++;
            at_start = 1;
        } else if (*p == '\'' || *p == '"') {
            /* The opening quote character; only the same character closes the string, so the other
               kind may appear inside it. */
            char q = *p++;
            for (;; p++) {
                if (!*p) {
                    snprintf(err, errsize, "line %d: a quoted string does not end", line);
                    free(b.p);
                    return -1;
                }
                /* A doubled quote stands for one quote character: the first is stepped over and
                   the second is kept in the value. */
                if (*p == q) {
                    if (p[1] == q) {
                        p++;
                    } else {
                        p++;
                        break;
                    }
                }
                line += *p == '\n';
                buf_add(&b, p, 1);
            }
            /* A closing quote followed by x or X, with no name character after it, makes a
               hexadecimal literal; its token text is still the undecoded digits. */
            int hex = (*p == 'x' || *p == 'X') && !name_char((unsigned char)p[1]);
            if (hex)
                p++;
            tok_add(ts, hex ? T_HEX : T_STR, buf_text(&b), b.len, line);
        } else if (name_start((unsigned char)*p) || (*p == '$' && name_start((unsigned char)p[1]))) {
            /* A name, or $ directly followed by a name. */
            const char *s = p++;
            while (name_char((unsigned char)*p))
                p++;
            int kind = T_NAME;
            /* A "." not followed by a name start ends a format, with any decimals after it:
               BEST12.2 and $CHAR8. become T_FMT tokens, while A.B splits into a name, a missing
               value and a name. */
            if (*p == '.' && !name_start((unsigned char)p[1])) {
                /* a format: name, width, '.', decimals */
                p++;
                while (isdigit((unsigned char)*p))
                    p++;
                kind = T_FMT;
            } else if (*s == '$') {
                /* A $ before a name that is no format yields a separate "$" token and scans the
                   name again on its own, as in ARRAY A{3} $CHARS. */
                p = s + 1;
                tok_add(ts, T_OP, "$", 1, line);
                continue;
            }
            /* Names and formats are upper-cased, so every later lookup compares upper-case text. */
            for (const char *q = s; q < p; q++) {
                char c = (char)toupper((unsigned char)*q);
                buf_add(&b, &c, 1);
            }
            tok_add(ts, kind, buf_text(&b), b.len, line);
        } else if (isdigit((unsigned char)*p) || (*p == '.' && isdigit((unsigned char)p[1]))) {
            /* Digits with an optional fraction, or a fraction alone as in .5; "8." is kept as a
               number. */
            const char *s = p;
            while (isdigit((unsigned char)*p))
                p++;
            if (*p == '.') {
                p++;
                while (isdigit((unsigned char)*p))
                    p++;
            }
            /* An exponent is taken only when a digit follows the E or its sign, so 2E alone ends
               the number at 2. */
            if ((*p == 'e' || *p == 'E') &&
                (isdigit((unsigned char)p[1]) || ((p[1] == '+' || p[1] == '-') && isdigit((unsigned char)p[2])))) {
                p += 2;
                while (isdigit((unsigned char)*p))
                    p++;
            }
            /* Lower-cased so that an exponent reads as e, which primary checks for. */
            for (const char *q = s; q < p; q++) {
                char c = (char)tolower((unsigned char)*q);
                buf_add(&b, &c, 1);
            }
            tok_add(ts, T_NUM, buf_text(&b), b.len, line);
        } else if (*p == '.') {
            /* A "." not starting a number or a format is the missing value. */
            tok_add(ts, T_MISS, ".", 1, line);
            p++;
        } else {
            /* Two-character operators are matched first; everything else is a one-character
               operator token. */
            static const char *const two[] = {"**", "<=", ">=", "^=", "~=", "!=", "||"};
            size_t n = 1;
            for (size_t i = 0; i < sizeof two / sizeof two[0]; i++)
                if (p[0] == two[i][0] && p[1] == two[i][1])
                    n = 2;
            const char *op = p;
            char norm[3] = {0};
            memcpy(norm, op, n);
            /* "~=" and "!=" become "^=" and a lone "~" becomes "^", so the parser checks only one
               spelling of "not equal" and "not". */
            if (n == 2 && (norm[0] == '~' || norm[0] == '!') && norm[1] == '=')
                norm[0] = '^';
            if (n == 1 && norm[0] == '~')
                norm[0] = '^';
            tok_add(ts, T_OP, norm, strlen(norm), line);
            p += n;
        }
    }
    /* A final T_END token, which peek_at and next never go past. */
    tok_add(ts, T_END, "", 0, line);
    free(b.p);
    return 0;
}

/* ---- translation ---- */

enum { J_NUM, J_BOOL, J_STR };

typedef struct jx {
    /* The Java expression text, with its own buffer freed by jx_free. */
    buf code;
    /* J_NUM a double, J_BOOL a Java boolean, J_STR a String; as_num and as_bool convert between
       the first two. */
    int kind;
    int missing; /* the missing-value literal itself; -1 a format */
} jx;

/* An array: its own storage (_TEMPORARY_) or the variables it points to. */
typedef struct array {
    char name[33];
    /* Nonzero for a $ array, whose elements are Strings. */
    int chr;
    int len;    /* a text copied into an element is cut to it */
    /* Element count, from 1 to 100000 as array_statement checks. */
    int n;
    /* Nonzero for _TEMPORARY_: the array is a Java array field; otherwise it is reached through
       NAME_get and NAME_set. */
    int storage;
    int *elems; /* variable indexes (pointer arrays) */
    /* Initial values as number texts, possibly with a leading "-"; ninit may exceed n, but only
       the first n are applied. */
    char **init;
    int ninit;
} array;

/* A label that GOTO statements name: case `index` + 1 of the dispatch. */
typedef struct label {
    char name[33];
    /* Set once the label's case has been written; a second placement is refused, and translate
       refuses any label never placed. */
    int placed;
} label;

/* Score code nested deeper than this is refused: the translation recurses
 * once per level. */
enum { MAX_NEST = 200 };

typedef struct tr {
    toks ts;
    /* Index of the next unread token in ts. */
    int pos;
    /* The caller's variable table, shared with the LENGTH capture in tv_translate and with
       write_class. */
    vars *vs;
    array *arr;
    int narr, arrcap;
    label *labels;
    int nlabels;
    /* Current recursion depth, counted by enter and leave against MAX_NEST. */
    int nest;
    /* The Java statements of run(), before translate adds any dispatch around them. */
    buf out;
    /* Once set, every parsing routine stops consuming, and err keeps the first error only. */
    int failed;
    char err[300];
} tr;

static tok *peek(tr *t) { return &t->ts.t[t->pos]; }
/* A lookahead past the end yields the final T_END token instead of reading beyond the table. */
static tok *peek_at(tr *t, int k)
{
    int i = t->pos + k;
    return &t->ts.t[i < t->ts.n ? i : t->ts.n - 1];
}
static tok *next(tr *t)
{
    tok *k = &t->ts.t[t->pos];
    /* At T_END the cursor stays put, so loops calling next there cannot run past the tokens. */
    if (k->kind != T_END)
        t->pos++;
    return k;
}
static int is_op(const tok *k, const char *op) { return k->kind == T_OP && strcmp(k->text, op) == 0; }
static int is_word(const tok *k, const char *w) { return k->kind == T_NAME && strcmp(k->text, w) == 0; }
static int is_open(const tok *k) { return is_op(k, "{") || is_op(k, "["); }
static int is_close(const tok *k) { return is_op(k, "}") || is_op(k, "]"); }

static void fail(tr *t, const char *fmt, ...)
{
    /* Later failures are ignored, so the reported message is always the first one. */
    if (t->failed)
        return;
    t->failed = 1;
    /* The line is that of the token at the cursor, which is why callers step back before failing
       on a token they have already taken. */
    int n = snprintf(t->err, sizeof t->err, "line %d: ", peek(t)->line);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(t->err + n, sizeof t->err - (size_t)n, fmt, ap);
    va_end(ap);
}

/* One more level of nesting; 0 (and the translation failed) past the
 * deepest the translation goes. */
static int enter(tr *t)
{
    /* The counter rises even when refusing, so each caller's leave stays balanced. */
    if (++t->nest <= MAX_NEST)
        return 1;
    fail(t, "nested more than %d levels deep", MAX_NEST);
    return 0;
}
static void leave(tr *t) { t->nest--; }

/* On a mismatch the token is not consumed; the failure then stops the parse. */
static void expect_op(tr *t, const char *op)
{
    if (!is_op(peek(t), op))
        fail(t, "\"%s\" expected, found \"%s\"", op, peek(t)->text);
    else
        next(t);
}

static void expect_semi(tr *t)
{
    if (peek(t)->kind != T_SEMI)
        fail(t, "\";\" expected, found \"%s\"", peek(t)->text);
    else
        next(t);
}

/* A fragment with empty code and missing 0, so it is neither a missing literal nor a format. */
static jx jx_new(int kind)
{
    jx e = {{0}, kind, 0};
    return e;
}

static void jx_free(jx *e) { free(e->code.p); }

static jx jx_text(int kind, const char *text)
{
    jx e = jx_new(kind);
    buf_str(&e.code, text);
    return e;
}

/* Wraps an expression: prefix, the code, suffix. */
static jx jx_wrap(const char *prefix, jx e, const char *suffix, int kind)
{
    jx r = jx_new(kind);
    buf_str(&r.code, prefix);
    buf_add(&r.code, buf_text(&e.code), e.code.len);
    buf_str(&r.code, suffix);
    /* Takes ownership of e and frees it, so callers must not use e afterwards. */
    jx_free(&e);
    return r;
}

static jx as_num(tr *t, jx e)
{
    /* A condition becomes 1.0 or 0.0. A character value is refused but returned as it is, so
       callers still have something to free. */
    if (e.kind == J_BOOL)
        return jx_wrap("(", e, " ? 1.0 : 0.0)", J_NUM);
    if (e.kind == J_STR)
        fail(t, "a character value where a number is needed");
    return e;
}

/* C's truth of a number: anything but 0 (NaN included) is true. */
static jx as_bool(tr *t, jx e)
{
    if (e.kind == J_NUM)
        return jx_wrap("(", e, " != 0.0)", J_BOOL);
    if (e.kind == J_STR)
        fail(t, "a character value where a condition is needed");
    return e;
}

static void java_string(buf *b, const char *s, size_t n)
{
    buf_str(b, "\"");
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c == '"' || c == '\\')
            buf_fmt(b, "\\%c", c);
        else if (c < 0x20 || c >= 0x7f)
            buf_fmt(b, "\\u%04x", c);
        else
            buf_add(b, (const char *)&c, 1);
    }
    buf_str(b, "\"");
}

static int hexval(int c)
{
    c = tolower(c);
    /* -1 for any character that is not a hexadecimal digit; primary refuses the literal then. */
    return isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

static jx expr(tr *t);

/* A comparison of two values by the operator's meaning. */
static jx compare(tr *t, jx a, const char *op, jx b)
{
    /* Symbols and mnemonic words map to the same Java operator, e.g. both GE and >= give >=. */
    static const char *const ops[][2] = {{"=", "=="}, {"EQ", "=="}, {"^=", "!="}, {"NE", "!="},
                                         {"<", "<"},  {"LT", "<"},  {"<=", "<="}, {"LE", "<="},
                                         {">", ">"},  {"GT", ">"},  {">=", ">="}, {"GE", ">="}};
    /* An operator absent from the table compares with ==; is_cmp lets only these twelve spellings
       through. */
    const char *jop = "==";
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++)
        if (strcmp(op, ops[i][0]) == 0)
            jop = ops[i][1];
    jx r = jx_new(J_BOOL);
    /* missing > 0 marks the bare "." literal, which primary and parentheses pass on without
       wrapping. */
    if (a.missing > 0) {
        fail(t, "the missing value on the left of a comparison is not translated");
    } else if (b.missing > 0 && (strcmp(jop, "<") == 0 || strcmp(jop, ">=") == 0)) {
        /* "< ." never holds and ">= ." always: refused, as the C translation refuses them */
        fail(t, "the comparison %s with the missing value is not translated", op);
    } else if (b.missing > 0) {
        /* a comparison with the missing value tests for it; the missing
           value is smaller than every number, so "> ." is "not missing" */
        const char *neg = strcmp(jop, "!=") == 0 || strcmp(jop, ">") == 0 ? "!" : "";
        /* Examples: X = . gives Double.isNaN(X), X ^= . gives !Double.isNaN(X), and a character C
           <= . gives SRFunctions.blank(C). */
        if (a.kind == J_STR)
            buf_fmt(&r.code, "%sSRFunctions.blank(%s)", neg, buf_text(&a.code));
        else
            buf_fmt(&r.code, "%sDouble.isNaN(%s)", neg, buf_text(&a.code));
    } else if (a.kind == J_STR && b.kind == J_STR) {
        buf_fmt(&r.code, "(SRFunctions.compare(%s, %s) %s 0)", buf_text(&a.code), buf_text(&b.code), jop);
    } else if (a.kind == J_STR || b.kind == J_STR) {
        fail(t, "a character value compared with a number");
    } else {
        a = as_num(t, a);
        b = as_num(t, b);
        buf_fmt(&r.code, "(%s %s %s)", buf_text(&a.code), jop, buf_text(&b.code));
    }
    /* Both operands are consumed, which is why IN and SELECT pass a copy of their subject each
       time. */
    jx_free(&a);
    jx_free(&b);
    return r;
}

/* A separate copy with its own buffer, so the original outlives a compare that frees its operand. */
static jx copy_jx(const jx *e)
{
    jx r = jx_new(e->kind);
    r.missing = e->missing;
    buf_add(&r.code, buf_text(&e->code), e->code.len);
    return r;
}

/* PUT's format: BEST12.2, $CHAR8., BEST., 8.3 -> name, width, decimals. */
static void format_parts(const char *f, char *name, size_t size, int *w, int *d)
{
    /* Worked example: BEST12.2 has its dot at offset 6, the digits 12 are stepped back over to
       offset 4, giving name BEST, width 12, decimals 2. For 8.3 no name remains, so the name is F;
       for BEST. the width is 0. */
    const char *dot = strrchr(f, '.');
    size_t end = dot ? (size_t)(dot - f) : strlen(f);
    size_t k = end;
    while (k > 0 && isdigit((unsigned char)f[k - 1]))
        k--;
    if (k == 0)
        snprintf(name, size, "F");
    else
        snprintf(name, size, "%.*s", (int)k, f);
    long wv = end > k ? strtol(f + k, NULL, 10) : 0;
    if (end - k > 9 || wv > 32)
        wv = 32; /* the largest format width, as the C translation uses */
    *w = (int)wv;
    *d = dot && dot[1] ? atoi(dot + 1) : 0;
}

typedef struct jxs {
    jx *v;
    int n, cap;
} jxs;

/* Doubles from 8; the array owns each jx added and jxs_free frees them all. */
static void jxs_add(jxs *a, jx e)
{
    if (a->n == a->cap) {
        a->cap = a->cap ? a->cap * 2 : 8;
        a->v = (jx *)realloc(a->v, (size_t)a->cap * sizeof(jx));
        if (!a->v)
            abort();
    }
    a->v[a->n++] = e;
}

static void jxs_free(jxs *a)
{
    for (int i = 0; i < a->n; i++)
        jx_free(&a->v[i]);
    free(a->v);
}

/* Arguments of a call up to its ")". */
static void call_args(tr *t, jxs *args)
{
    /* An empty list "()" gives zero arguments. */
    expect_op(t, "(");
    if (is_op(peek(t), ")")) {
        next(t);
        return;
    }
    while (!t->failed) {
        /* A format token is passed as text, marked missing -1, so PUT can tell it apart from an
           expression. */
        if (peek(t)->kind == T_FMT) {
            jx f = jx_text(J_STR, next(t)->text);
            f.missing = -1; /* a format */
            jxs_add(args, f);
        } else {
            jxs_add(args, expr(t));
        }
        if (t->failed)
            return;
        if (is_op(peek(t), ",")) {
            next(t);
            continue;
        }
        expect_op(t, ")");
        return;
    }
}

/* names ends with a NULL entry. */
static int is_fn(const char *fn, const char *const *names)
{
    for (; *names; names++)
        if (strcmp(fn, *names) == 0)
            return 1;
    return 0;
}

/* A call of one of the routines the C runtime knows, computed as the C
 * computes it. */
static jx call(tr *t, const char *fn)
{
    /* Each of these names becomes a call of the Java Math routine on one numeric argument. */
    static const char *const math[][2] = {
        {"EXP", "Math.exp"}, {"LOG", "Math.log"}, {"LOG10", "Math.log10"}, {"SQRT", "Math.sqrt"}, {"ABS", "Math.abs"}};
    static const char *const counted[] = {"MAX", "N", "NMISS", NULL};
    static const char *const texts[] = {"UPCASE", "TRIM", "LEFT", "STRIP", NULL};
    /* All arguments are translated before the name is examined, so an error inside them is
       reported ahead of an unknown routine. */
    jxs args = {0};
    call_args(t, &args);
    int n = args.n;
    jx *a = args.v;
    jx r = jx_new(J_NUM);
    const char *jmath = NULL;
    for (size_t i = 0; i < sizeof math / sizeof math[0]; i++)
        if (strcmp(fn, math[i][0]) == 0)
            jmath = math[i][1];
    if (t->failed) {
        /* refused inside */
    } else if (jmath && n == 1) {
        a[0] = as_num(t, a[0]);
        buf_fmt(&r.code, "%s(%s)", jmath, buf_text(&a[0].code));
    } else if (strcmp(fn, "INT") == 0 && n == 1) {
        a[0] = as_num(t, a[0]);
        buf_fmt(&r.code, "SRFunctions.dmint(%s)", buf_text(&a[0].code));
    } else if (is_fn(fn, counted) && n >= 1) {
        /* an array of the values: no limit on the count of arguments */
        buf_fmt(&r.code, "SRFunctions.%s(new double[] {",
                strcmp(fn, "MAX") == 0 ? "nmax" : strcmp(fn, "N") == 0 ? "n" : "nmiss");
        for (int i = 0; i < n; i++) {
            a[i] = as_num(t, a[i]);
            if (i)
                buf_str(&r.code, ", ");
            buf_add(&r.code, buf_text(&a[i].code), a[i].code.len);
        }
        buf_str(&r.code, "})");
    } else if (strcmp(fn, "MISSING") == 0 && n == 1) {
        r.kind = J_BOOL;
        if (a[0].kind == J_STR) {
            buf_fmt(&r.code, "SRFunctions.blank(%s)", buf_text(&a[0].code));
        } else {
            a[0] = as_num(t, a[0]);
            buf_fmt(&r.code, "Double.isNaN(%s)", buf_text(&a[0].code));
        }
    } else if (strcmp(fn, "PUT") == 0 && n == 2 && (a[1].missing == -1 || a[1].kind == J_NUM)) {
        /* The format may be a format token or a number such as 8.3, which arrives as the Java
           literal 8.3 and is split by format_parts. For example, PUT(X, BEST12.2) gives
           SRFunctions.put(X, "BEST", 12, 2). */
        char name[40];
        int w = 0, d = 0;
        format_parts(buf_text(&a[1].code), name, sizeof name, &w, &d);
        r.kind = J_STR;
        /* A $ format needs a character value and calls cput; every other format converts the value
           to a number and calls put. */
        if (name[0] == '$') {
            if (a[0].kind != J_STR)
                fail(t, "a character format for a number");
            buf_fmt(&r.code, "SRFunctions.cput(%s, \"%s\", %d, %d)", buf_text(&a[0].code), name, w, d);
        } else {
            a[0] = as_num(t, a[0]);
            buf_fmt(&r.code, "SRFunctions.put(%s, \"%s\", %d, %d)", buf_text(&a[0].code), name, w, d);
        }
    } else if (strcmp(fn, "SUBSTR") == 0 && (n == 2 || n == 3) && a[0].kind == J_STR) {
        /* Without a third argument the length is passed as -1.0. */
        r.kind = J_STR;
        a[1] = as_num(t, a[1]);
        if (n == 3)
            a[2] = as_num(t, a[2]);
        buf_fmt(&r.code, "SRFunctions.substr(%s, %s, %s)", buf_text(&a[0].code), buf_text(&a[1].code),
                n == 3 ? buf_text(&a[2].code) : "-1.0");
    } else if (strcmp(fn, "DMNORM") == 0 && n == 2 && a[0].kind == J_STR) {
        r.kind = J_STR;
        a[1] = as_num(t, a[1]);
        buf_fmt(&r.code, "SRFunctions.dmnorm(%s, %s)", buf_text(&a[0].code), buf_text(&a[1].code));
    } else if (is_fn(fn, texts) && n == 1 && a[0].kind == J_STR) {
        r.kind = J_STR;
        /* UPCASE, TRIM, LEFT and STRIP all fit in 8 bytes with their NUL; the lower-cased name is
           the SRFunctions method called. */
        char lower[8];
        size_t k = 0;
        for (; fn[k] && k < sizeof lower - 1; k++)
            lower[k] = (char)tolower((unsigned char)fn[k]);
        lower[k] = 0;
        buf_fmt(&r.code, "SRFunctions.%s(%s)", lower, buf_text(&a[0].code));
    } else {
        fail(t, "the call %s with %d arguments is not translated", fn, n);
    }
    jxs_free(&args);
    return r;
}

/* ---- arrays ---- */

static array *array_find(tr *t, const char *name)
{
    /* Returns a pointer into t->arr, which array_statement may move by reallocating; callers use
       it before any later ARRAY statement runs. */
    for (int i = 0; i < t->narr; i++)
        if (strcmp(t->arr[i].name, name) == 0)
            return &t->arr[i];
    return NULL;
}

/* The 0-based index of an element: the subscript as the C takes it,
 * truncated toward zero. */
static jx subscript(tr *t)
{
    /* Either bracket opens, and is_close accepts either closing one. */
    next(t); /* "{" or "[" */
    jx s = as_num(t, expr(t));
    if (!t->failed && !is_close(peek(t)))
        fail(t, "\"}\" expected, found \"%s\"", peek(t)->text);
    else if (!t->failed)
        next(t);
    /* The cast truncates toward zero and the 1-based subscript becomes 0-based: a subscript of 2.7
       gives (int) (2.7) - 1, which is 1. */
    return jx_wrap("(int) (", s, ") - 1", J_NUM);
}

/* An element's value. */
static jx element(tr *t, const array *a)
{
    jx i = subscript(t);
    jx r = jx_new(a->chr ? J_STR : J_NUM);
    /* A _TEMPORARY_ array is indexed directly, e.g. A[(int) (I) - 1]; otherwise the accessor is
       called, e.g. A_get((int) (I) - 1). */
    buf_fmt(&r.code, a->storage ? "%s[%s]" : "%s_get(%s)", a->name, buf_text(&i.code));
    jx_free(&i);
    return r;
}

/* ---- expressions ---- */

static jx primary(tr *t)
{
    /* The token is always consumed; the failure path at the end steps back so the error names its
       line. */
    tok *k = next(t);
    jx r = jx_new(J_NUM);
    switch (k->kind) {
    case T_NUM:
        buf_str(&r.code, k->text);
        /* A whole number gets ".0", so Java divides doubles: 1/2 becomes 1.0/2.0, which is 0.5,
           not 0. */
        if (!strchr(k->text, '.') && !strchr(k->text, 'e'))
            buf_str(&r.code, ".0");
        return r;
    case T_MISS:
        buf_str(&r.code, "Double.NaN");
        /* Marks the bare missing literal, which compare and assigned_value treat specially. */
        r.missing = 1;
        return r;
    case T_STR:
        r.kind = J_STR;
        java_string(&r.code, k->text, strlen(k->text));
        return r;
    case T_HEX: {
        r.kind = J_STR;
        size_t n = strlen(k->text);
        char *bytes = (char *)malloc(n / 2 + 1);
        if (!bytes)
            abort();
        int ok = n % 2 == 0;
        for (size_t i = 0; ok && i < n; i += 2) {
            /* Two digits make each byte, so '0A0B'x gives the two bytes 0x0A and 0x0B; an odd
               count or a non-hex digit fails. */
            int hi = hexval((unsigned char)k->text[i]), lo = hexval((unsigned char)k->text[i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i / 2] = (char)(hi * 16 + lo);
        }
        if (!ok)
            fail(t, "'%s'X is not a hexadecimal literal", k->text);
        else
            java_string(&r.code, bytes, n / 2);
        free(bytes);
        return r;
    }
    case T_NAME:
        /* A name followed by "(" is a call, and one followed by a bracket is an element; a "("
           never indexes an array. */
        if (is_op(peek(t), "(")) {
            jx_free(&r);
            return call(t, k->text);
        }
        if (is_open(peek(t))) {
            const array *a = array_find(t, k->text);
            if (!a) {
                fail(t, "%s is no array", k->text);
                return r;
            }
            jx_free(&r);
            return element(t, a);
        }
        {
            /* A name not seen before becomes a numeric variable; it is of character kind only
               through LENGTH or a $ array. */
            int i = var_add(t->vs, k->text);
            r.kind = t->vs->v[i].chr ? J_STR : J_NUM;
            buf_str(&r.code, t->vs->v[i].name);
        }
        return r;
    case T_OP:
        if (strcmp(k->text, "(") == 0) {
            jx_free(&r);
            jx e = expr(t);
            expect_op(t, ")");
            /* A string or a missing literal is returned bare: jx_wrap would reset the missing mark
               that compare relies on. */
            if (e.kind == J_STR || e.missing)
                return e;
            return jx_wrap("(", e, ")", e.kind);
        }
        break;
    default:
        break;
    }
    /* Steps back so the error line is that of the token not translated. */
    t->pos--;
    fail(t, "\"%s\" is not translated here", k->text);
    return r;
}

static jx unary(tr *t);

static jx power(tr *t)
{
    /* The exponent is parsed through unary, which comes back here, so A**B**C groups as A**(B**C)
       and 2**-1 is allowed. */
    jx a = primary(t);
    if (!t->failed && is_op(peek(t), "**")) {
        next(t);
        jx b = unary(t);
        a = as_num(t, a);
        b = as_num(t, b);
        jx r = jx_new(J_NUM);
        buf_fmt(&r.code, "Math.pow(%s, %s)", buf_text(&a.code), buf_text(&b.code));
        jx_free(&a);
        jx_free(&b);
        return r;
    }
    return a;
}

static jx unary(tr *t)
{
    /* Each sign costs one nesting level, so a long run of signs ends in a refusal, not in deep
       recursion. A plus sign only converts its operand to a number. */
    int minus = is_op(peek(t), "-");
    if (!minus && !is_op(peek(t), "+"))
        return power(t);
    next(t);
    if (!enter(t))
        return jx_new(J_NUM);
    jx e = as_num(t, unary(t));
    leave(t);
    return minus ? jx_wrap("(-", e, ")", J_NUM) : e;
}

typedef jx (*level_fn)(tr *t);

/* One level of left-associative operators: operands of the next level
 * joined by `op1`/`word1` or `op2`/`word2`, written in Java as `j1` or `j2`.
 * A run of them is written as one group, each operand copied once: a long
 * sum is translated in time linear in its length. */
static jx chain(tr *t, level_fn operand, int kind, const char *op1, const char *word1, const char *j1,
                const char *op2, const char *word2, const char *j2)
{
    /* A lone operand is returned unchanged, keeping its kind and missing mark; only a real chain
       is converted and parenthesised. Example: X > 1 & Y gives ((X > 1.0) && (Y != 0.0)), and A +
       B - C gives (A + B - C). */
    jx a = operand(t);
    jx r = jx_new(kind);
    int joined = 0;
    for (;;) {
        tok *k = peek(t);
        int first = is_op(k, op1) || (word1 && is_word(k, word1));
        int second = op2 && (is_op(k, op2) || (word2 && is_word(k, word2)));
        if (t->failed || (!first && !second))
            break;
        next(t);
        if (!joined) {
            a = kind == J_BOOL ? as_bool(t, a) : as_num(t, a);
            buf_str(&r.code, "(");
            buf_add(&r.code, buf_text(&a.code), a.code.len);
            jx_free(&a);
            joined = 1;
        }
        jx b = operand(t);
        b = kind == J_BOOL ? as_bool(t, b) : as_num(t, b);
        buf_fmt(&r.code, " %s ", first ? j1 : j2);
        buf_add(&r.code, buf_text(&b.code), b.code.len);
        jx_free(&b);
    }
    if (!joined) {
        jx_free(&r);
        return a;
    }
    buf_str(&r.code, ")");
    return r;
}

static jx product(tr *t) { return chain(t, unary, J_NUM, "*", NULL, "*", "/", NULL, "/"); }
static jx sum(tr *t) { return chain(t, product, J_NUM, "+", NULL, "+", "-", NULL, "-"); }

static int is_cmp(const tok *k)
{
    /* The same twelve spellings as compare's table; the counter 6 matches each array's size. */
    static const char *const ops[] = {"=", "^=", "<", "<=", ">", ">="};
    static const char *const words[] = {"EQ", "NE", "LT", "LE", "GT", "GE"};
    for (size_t i = 0; i < 6; i++)
        if (is_op(k, ops[i]) || is_word(k, words[i]))
            return 1;
    return 0;
}

static jx comparison(tr *t)
{
    /* At most one comparison is taken at this level; the result is a J_BOOL. */
    jx a = sum(t);
    if (t->failed)
        return a;
    if (is_cmp(peek(t))) {
        /* The operator's token text stays valid after the cursor moves, since tokens are freed
           only with the translation. */
        const char *op = next(t)->text;
        return compare(t, a, op, sum(t));
    }
    /* X IN (1, 2) becomes ((X == 1.0) || (X == 2.0)), compared one value at a time with a copy of
       X; NOTIN puts "!" before the whole group. */
    if (is_word(peek(t), "IN") || is_word(peek(t), "NOTIN")) {
        int notin = is_word(next(t), "NOTIN");
        jx r = jx_new(J_BOOL);
        buf_str(&r.code, notin ? "!(" : "(");
        expect_op(t, "(");
        for (int first = 1; !t->failed; first = 0) {
            jx v = sum(t);
            jx c = compare(t, copy_jx(&a), "=", v);
            if (!first)
                buf_str(&r.code, " || ");
            buf_add(&r.code, buf_text(&c.code), c.code.len);
            jx_free(&c);
            if (is_op(peek(t), ",")) {
                next(t);
                continue;
            }
            expect_op(t, ")");
            break;
        }
        buf_str(&r.code, ")");
        jx_free(&a);
        return r;
    }
    return a;
}

static jx negation(tr *t)
{
    /* Both NOT and ^, the latter also standing for ~, negate; the operand is converted to a
       condition first. */
    if (!is_word(peek(t), "NOT") && !is_op(peek(t), "^"))
        return comparison(t);
    next(t);
    if (!enter(t))
        return jx_new(J_BOOL);
    jx e = jx_wrap("!", as_bool(t, negation(t)), "", J_BOOL);
    leave(t);
    return e;
}

/* The "&" operator and the word AND both become &&. */
static jx conjunction(tr *t) { return chain(t, negation, J_BOOL, "&", "AND", "&&", NULL, NULL, NULL); }

static jx expr(tr *t)
{
    if (!enter(t))
        return jx_new(J_NUM);
    /* Precedence from loosest to tightest: OR, AND, NOT, a comparison or IN, + and -, * and /,
       signs, **, then primaries. Each expression costs one nesting level, so parentheses are
       bounded by MAX_NEST. */
    jx e = chain(t, conjunction, J_BOOL, "|", "OR", "||", NULL, NULL, NULL);
    leave(t);
    return e;
}

/* ---- statements ---- */

static void indent(tr *t, int depth)
{
    /* Two extra levels of three spaces place depth 0 inside run() in the class. */
    for (int i = 0; i < depth + 2; i++)
        buf_str(&t->out, "   ");
}

static void statement(tr *t, int depth);

/* The keyword `w` beginning a statement (not a variable of that name being
 * assigned). */
static int keyword(tr *t, const char *w) { return is_word(peek(t), w) && !is_op(peek_at(t, 1), "="); }

/* A statement as the body of IF, WHEN, OTHERWISE or ELSE, in braces. */
static void body(tr *t, int depth)
{
    /* The single statement goes one level deeper inside braces. */
    buf_str(&t->out, "{\n");
    statement(t, depth + 1);
    indent(t, depth);
    buf_str(&t->out, "}\n");
}

/* Statements up to END; (the END consumed). */
static void block(tr *t, int depth)
{
    /* Reaching T_END before END fails; END used as an assigned variable does not end the block,
       because keyword() sees the "=". */
    while (!t->failed && !keyword(t, "END")) {
        if (peek(t)->kind == T_END) {
            fail(t, "END expected");
            return;
        }
        statement(t, depth);
    }
    next(t);
    expect_semi(t);
}

/* The value assigned to a variable or an element: a text cut to `len`, or
 * a number. */
static jx assigned_value(tr *t, int chr, int len, const char *name)
{
    /* A number is kept as it is; a text goes through fit() with the given length. */
    jx e = expr(t);
    if (t->failed)
        return e;
    if (!chr)
        return as_num(t, e);
    /* A character variable assigned "." gets a single blank. */
    if (e.missing > 0) {
        jx_free(&e);
        return jx_text(J_STR, "\" \"");
    }
    if (e.kind != J_STR)
        fail(t, "a number assigned to the character variable %s", name);
    jx r = jx_new(J_STR);
    /* For example, LENGTH CITY $ 4 makes CITY = expr into CITY = SRFunctions.fit(expr, 4); without
       a LENGTH the cut is 32. */
    buf_fmt(&r.code, "SRFunctions.fit(%s, %d)", buf_text(&e.code), len);
    jx_free(&e);
    return r;
}

static void assignment(tr *t, int depth, const char *name)
{
    /* An assignment to a name not yet seen declares a numeric variable. */
    expect_op(t, "=");
    int i = var_add(t->vs, name);
    jx e = assigned_value(t, t->vs->v[i].chr, text_length(&t->vs->v[i]), name);
    if (!t->failed) {
        indent(t, depth);
        buf_fmt(&t->out, "%s = %s;\n", t->vs->v[i].name, buf_text(&e.code));
    }
    jx_free(&e);
    expect_semi(t);
}

static void element_assignment(tr *t, int depth, const char *name)
{
    /* The array must be declared by an earlier ARRAY statement; an element is never created
       implicitly. */
    const array *a = array_find(t, name);
    if (!a) {
        fail(t, "%s is no array", name);
        return;
    }
    jx i = subscript(t);
    expect_op(t, "=");
    jx e = assigned_value(t, a->chr, a->len, name);
    if (!t->failed) {
        indent(t, depth);
        /* The value is cut to a->len, the shortest length among the elements of a character array. */
        if (a->storage)
            buf_fmt(&t->out, "%s[%s] = %s;\n", a->name, buf_text(&i.code), buf_text(&e.code));
        else
            buf_fmt(&t->out, "%s_set(%s, %s);\n", a->name, buf_text(&i.code), buf_text(&e.code));
    }
    jx_free(&i);
    jx_free(&e);
    expect_semi(t);
}

/* NAME + expr; adds to the variable, as the C's "+=" does. */
static void sum_statement(tr *t, int depth, const char *name)
{
    /* The statement dispatch chose this path because a "+" follows the name. */
    next(t); /* "+" */
    int i = var_add(t->vs, name);
    if (t->vs->v[i].chr)
        fail(t, "a sum into the character variable %s", name);
    jx e = as_num(t, expr(t));
    if (!t->failed) {
        indent(t, depth);
        buf_fmt(&t->out, "%s += %s;\n", t->vs->v[i].name, buf_text(&e.code));
    }
    jx_free(&e);
    expect_semi(t);
}

/* A character variable named as the text a statement changes. */
static int text_variable(tr *t)
{
    /* var_find, not var_add: only a variable already known as character is accepted, never a new
       name. */
    tok *k = next(t);
    int i = k->kind == T_NAME ? var_find(t->vs, k->text) : -1;
    if (i < 0 || !t->vs->v[i].chr) {
        fail(t, "\"%s\" is no character variable", k->text);
        return -1;
    }
    return i;
}

/* SUBSTR(name, pos[, len]) = value; */
static void lsubstr_statement(tr *t, int depth)
{
    /* Each step runs even after a failure; the expect_op calls then do nothing, and the jx values
       are still freed at the end. */
    expect_op(t, "(");
    int i = t->failed ? -1 : text_variable(t);
    expect_op(t, ",");
    jx pos = as_num(t, expr(t));
    jx len = jx_text(J_NUM, "-1.0");
    if (!t->failed && is_op(peek(t), ",")) {
        next(t);
        jx_free(&len);
        len = as_num(t, expr(t));
    }
    expect_op(t, ")");
    expect_op(t, "=");
    jx v = t->failed ? jx_new(J_STR) : expr(t);
    if (!t->failed && v.kind != J_STR)
        fail(t, "a number assigned to a substring");
    if (!t->failed) {
        const char *n = t->vs->v[i].name;
        indent(t, depth);
        /* The variable is replaced by the result of lsubstr, built from its old value, the
           position, the length (-1.0 when none is given) and the new text. */
        buf_fmt(&t->out, "%s = SRFunctions.lsubstr(%s, %s, %s, %s);\n", n, n, buf_text(&pos.code),
                buf_text(&len.code), buf_text(&v.code));
    }
    jx_free(&pos);
    jx_free(&len);
    jx_free(&v);
    expect_semi(t);
}

/* CALL DMNORM(name, len); normalises the variable in place. */
static void call_statement(tr *t, int depth)
{
    /* Only CALL DMNORM is known; any other routine name is refused. */
    if (!is_word(peek(t), "DMNORM") || !is_op(peek_at(t, 1), "(")) {
        fail(t, "the routine %s is not translated", peek(t)->text);
        return;
    }
    next(t);
    next(t);
    int i = text_variable(t);
    expect_op(t, ",");
    jx n = t->failed ? jx_new(J_NUM) : as_num(t, expr(t));
    expect_op(t, ")");
    if (!t->failed) {
        const char *v = t->vs->v[i].name;
        indent(t, depth);
        buf_fmt(&t->out, "%s = SRFunctions.dmnorm(%s, %s);\n", v, v, buf_text(&n.code));
    }
    jx_free(&n);
    expect_semi(t);
}

static int label_index(const tr *t, const char *name)
{
    for (int i = 0; i < t->nlabels; i++)
        if (strcmp(t->labels[i].name, name) == 0)
            return i;
    return -1;
}

/* GOTO name; or GO TO name; a jump to the label's case of the dispatch. */
static void goto_statement(tr *t, int depth)
{
    tok *k = next(t);
    /* Every GOTO target is already in the table from find_labels, so a forward jump finds its case
       number. */
    int i = k->kind == T_NAME ? label_index(t, k->text) : -1;
    if (i < 0) {
        fail(t, "GOTO without a label");
        return;
    }
    indent(t, depth);
    /* "if (true)": the statements after the jump stay reachable for javac */
    buf_fmt(&t->out, "if (true) { pc = %d; continue dispatch; }\n", i + 1);
    expect_semi(t);
}

/* A statement label: the case of the dispatch that GOTO jumps to. Labels
 * no GOTO names change nothing. */
static void statement_label(tr *t, int depth)
{
    /* The name is read before the ":" is skipped. */
    const char *name = next(t)->text;
    next(t); /* ":" */
    int i = label_index(t, name);
    if (i < 0)
        return;
    /* A case label must sit directly in the switch of the dispatch, so a label inside DO, IF or
       SELECT is refused. */
    if (depth > 0)
        fail(t, "a label inside a block is not translated");
    else if (t->labels[i].placed)
        fail(t, "the label %s is given twice", name);
    else
        buf_fmt(&t->out, "      case %d:\n", i + 1);
    t->labels[i].placed = 1;
}

/* A statement that only declares (LENGTH, LABEL, FORMAT, DROP): nothing
 * runs. */
static void skip_statement(tr *t)
{
    /* Everything up to the ";" is skipped untranslated; a LENGTH has already been read through the
       capture in tv_translate. */
    while (peek(t)->kind != T_SEMI && peek(t)->kind != T_END)
        next(t);
    expect_semi(t);
}

/* RETAIN names: nothing runs. An initial value is refused, as the C
 * translation refuses it: nothing would set it. */
static void retain_statement(tr *t)
{
    /* Only names may follow; anything else before the ";" is an initial value. */
    while (peek(t)->kind == T_NAME)
        next(t);
    if (peek(t)->kind != T_SEMI && peek(t)->kind != T_END)
        fail(t, "RETAIN with the initial value %s is not translated", peek(t)->text);
    else
        expect_semi(t);
}

static int whole_number(const char *text, long *v)
{
    /* The whole token must be digits, so 8.0 or 1e3 is not a whole number. */
    char *end;
    *v = strtol(text, &end, 10);
    return *end == 0 && *text;
}

/* ARRAY name{n} [$ [len]] [_TEMPORARY_] [names] [(values)]; as the C
 * declares it: an array of its own storage starts with its values and
 * missing values (empty texts) for the rest; an array of variables points
 * to the named ones, then to NAME1, NAME2 ... for the rest, which start
 * with the values. */
static void array_statement(tr *t)
{
    /* The largest dimension accepted. */
    enum { MAX_ELEMENTS = 100000 };
    tok *k = next(t);
    if (k->kind != T_NAME || array_find(t, k->text)) {
        fail(t, "\"%s\" is no new array name", k->text);
        return;
    }
    if (t->narr == t->arrcap) {
        t->arrcap = t->arrcap ? t->arrcap * 2 : 8;
        t->arr = (array *)realloc(t->arr, (size_t)t->arrcap * sizeof(array));
        if (!t->arr)
            abort();
    }
    array *a = &t->arr[t->narr++];
    memset(a, 0, sizeof *a);
    snprintf(a->name, sizeof a->name, "%s", k->text);
    /* {n}, [n] or (n) */
    long n = 0;
    /* Any of the three brackets opens the dimension and any of them closes it. */
    int open = is_open(peek(t)) || is_op(peek(t), "(");
    if (open)
        next(t);
    int dim = open && peek(t)->kind == T_NUM && whole_number(next(t)->text, &n);
    /* The dimension must be a whole number from 1 to MAX_ELEMENTS, directly followed by a closing
       bracket. */
    if (!dim || n < 1 || n > MAX_ELEMENTS || !(is_close(peek(t)) || is_op(peek(t), ")"))) {
        fail(t, "the dimension of the array %s is not translated", a->name);
        return;
    }
    next(t);
    a->n = (int)n;
    long len = 0;
    int have_len = 0;
    /* "$" makes the elements character values; a whole number after it gives their length. */
    if (is_op(peek(t), "$")) {
        next(t);
        a->chr = 1;
        if (peek(t)->kind == T_NUM && whole_number(peek(t)->text, &len)) {
            next(t);
            have_len = 1;
        }
    }
    if (is_word(peek(t), "_TEMPORARY_")) {
        next(t);
        a->storage = 1;
    }
    a->elems = (int *)calloc((size_t)a->n, sizeof(int));
    if (!a->elems)
        abort();
    int named = 0;
    /* Named elements beyond the dimension are read but dropped; a _TEMPORARY_ array takes no
       names. */
    while (!a->storage && peek(t)->kind == T_NAME && !t->failed) {
        const char *e = next(t)->text;
        if (named < a->n)
            a->elems[named++] = var_add(t->vs, e);
    }
    if (is_op(peek(t), "(")) {
        next(t);
        while (!t->failed && !is_op(peek(t), ")")) {
            int minus = is_op(peek(t), "-");
            if (minus)
                next(t);
            /* Initial values are number literals with an optional "-"; a text value is refused. */
            tok *v = next(t);
            if (v->kind != T_NUM) {
                fail(t, "\"%s\" is no initial value", v->text);
                break;
            }
            a->init = (char **)realloc(a->init, (size_t)(a->ninit + 1) * sizeof(char *));
            if (!a->init)
                abort();
            /* Room for the sign and the NUL. */
            size_t vl = strlen(v->text) + 2;
            char *copy = (char *)malloc(vl);
            if (!copy)
                abort();
            snprintf(copy, vl, "%s%s", minus ? "-" : "", v->text);
            a->init[a->ninit++] = copy;
            if (is_op(peek(t), ","))
                next(t);
        }
        if (!t->failed)
            next(t);
    }
    expect_semi(t);
    if (t->failed)
        return;
    /* A _TEMPORARY_ array's texts are cut to the given length, or to 8 when none was given. */
    if (a->storage) {
        a->len = (int)(have_len ? len : 8);
        return;
    }
    /* Unnamed elements point to NAME1, NAME2 and so on, by position from 1. */
    for (int i = named; i < a->n; i++) {
        char name[48];
        char num[16];
        int k2 = snprintf(num, sizeof num, "%d", i + 1);
        int nl = (int)strlen(a->name);
        /* The name is shortened so that name and number fit in 32 characters: a 31-character name
           with element 10 keeps 30 characters, then adds "10". */
        if (nl + k2 > 32)
            nl = 32 - k2;
        snprintf(name, sizeof name, "%.*s%s", nl, a->name, num);
        a->elems[i] = var_add(t->vs, name);
    }
    /* Each element of a $ array becomes a character variable, taking the array's length only if it
       has none, and a->len becomes the smallest element length. A character variable in a numeric
       array is refused. */
    for (int i = 0; i < a->n; i++) {
        var *e = &t->vs->v[a->elems[i]];
        if (a->chr) {
            e->chr = 1;
            if (have_len && e->len == 0)
                e->len = (int)len;
            if (!a->len || text_length(e) < a->len)
                a->len = text_length(e);
        } else if (e->chr) {
            fail(t, "the character variable %s in a numeric array", e->name);
        }
    }
}

static void if_statement(tr *t, int depth)
{
    /* Each pass is one IF or ELSE IF link, written as "if" or "else if" at the same depth. */
    for (int first = 1; !t->failed; first = 0) {
        jx c = as_bool(t, expr(t));
        if (!is_word(peek(t), "THEN"))
            fail(t, "THEN expected");
        next(t);
        if (!t->failed) {
            indent(t, depth);
            buf_fmt(&t->out, "%sif (%s) ", first ? "" : "else ", buf_text(&c.code));
            body(t, depth);
        }
        jx_free(&c);
        /* Without ELSE the chain ends here; with ELSE not followed by IF, the loop leaves for the
           final else below. */
        if (t->failed || !keyword(t, "ELSE"))
            return;
        next(t);
        /* ELSE IF: one more link of the chain, not a nested statement */
        if (!keyword(t, "IF"))
            break;
        next(t);
    }
    if (t->failed)
        return;
    /* The body of the final ELSE. */
    indent(t, depth);
    buf_str(&t->out, "else ");
    body(t, depth);
}

/* A loop's WHILE condition: ( condition ). */
static jx while_condition(tr *t)
{
    /* Skips the WHILE word. */
    next(t);
    expect_op(t, "(");
    jx c = as_bool(t, expr(t));
    expect_op(t, ")");
    return c;
}

static void do_statement(tr *t, int depth)
{
    /* "DO;" opens a plain block in braces up to its END. */
    if (peek(t)->kind == T_SEMI) {
        next(t);
        indent(t, depth);
        buf_str(&t->out, "{\n");
        block(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
        return;
    }
    /* All three start empty, so each can be freed on every path; a missing condition stays empty. */
    jx from = jx_new(J_NUM), to = jx_new(J_NUM), cond = jx_new(J_BOOL);
    int i = -1;
    if (is_word(peek(t), "WHILE")) {
        cond = while_condition(t);
    } else if (peek(t)->kind == T_NAME && is_op(peek_at(t, 1), "=")) {
        /* The loop variable is created if new, and skipped along with its "=". */
        i = var_add(t->vs, next(t)->text);
        next(t);
        if (t->vs->v[i].chr)
            fail(t, "a character loop variable");
        jx_free(&from);
        from = as_num(t, expr(t));
        if (!t->failed && !is_word(peek(t), "TO"))
            fail(t, "TO expected");
        next(t);
        jx_free(&to);
        to = as_num(t, expr(t));
        if (!t->failed && is_word(peek(t), "WHILE")) {
            jx_free(&cond);
            cond = while_condition(t);
        }
    } else {
        fail(t, "this DO statement is not translated");
    }
    expect_semi(t);
    if (!t->failed) {
        indent(t, depth);
        if (i < 0) {
            buf_fmt(&t->out, "while (%s) {\n", buf_text(&cond.code));
        } else {
            const char *v = t->vs->v[i].name;
            /* A step of 1, tested with <= before each pass: DO I = 1 TO N WHILE (X) gives for (I =
               1.0; I <= N && (X != 0.0); I++). */
            buf_fmt(&t->out, "for (%s = %s; %s <= %s%s%s; %s++) {\n", v, buf_text(&from.code), v,
                    buf_text(&to.code), cond.code.len ? " && " : "", buf_text(&cond.code), v);
        }
        block(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
    }
    jx_free(&from);
    jx_free(&to);
    jx_free(&cond);
}

static void select_statement(tr *t, int depth)
{
    /* A SELECT with a subject compares each WHEN value with it by "="; without one, each WHEN
       value is itself a condition. */
    jx subject = jx_new(J_NUM);
    int has_subject = 0;
    if (is_op(peek(t), "(")) {
        next(t);
        jx_free(&subject);
        subject = expr(t);
        has_subject = 1;
        expect_op(t, ")");
    }
    expect_semi(t);
    int first = 1;
    while (!t->failed && keyword(t, "WHEN")) {
        next(t);
        expect_op(t, "(");
        buf cond = {0};
        for (int k = 0; !t->failed; k++) {
            jx v = expr(t);
            /* compare frees its operands, so each value gets its own copy of the subject, which
               stays intact for the next one. */
            jx c = has_subject ? compare(t, copy_jx(&subject), "=", v) : as_bool(t, v);
            if (k)
                buf_str(&cond, " || ");
            buf_add(&cond, buf_text(&c.code), c.code.len);
            jx_free(&c);
            if (is_op(peek(t), ",")) {
                next(t);
                continue;
            }
            expect_op(t, ")");
            break;
        }
        if (!t->failed) {
            indent(t, depth);
            /* WHEN clauses form one if / else-if chain, each condition joining its values with ||. */
            buf_fmt(&t->out, "%sif (%s) ", first ? "" : "else ", buf_text(&cond));
            body(t, depth);
        }
        free(cond.p);
        first = 0;
    }
    if (!t->failed && keyword(t, "OTHERWISE")) {
        next(t);
        indent(t, depth);
        /* OTHERWISE becomes the final else, or a plain braced block when there is no WHEN. */
        buf_str(&t->out, first ? "" : "else ");
        body(t, depth);
    }
    /* END is consumed even on failure; the parse stops there anyway. */
    if (!t->failed && !keyword(t, "END"))
        fail(t, "WHEN, OTHERWISE or END expected");
    next(t);
    expect_semi(t);
    jx_free(&subject);
}

static void statement(tr *t, int depth)
{
    /* Each statement costs one nesting level, which bounds the recursion through IF, DO and SELECT
       bodies. */
    if (t->failed || !enter(t))
        return;
    tok *k = peek(t);
    /* A label comes first, then the statement it marks. */
    if (k->kind == T_NAME && is_op(peek_at(t, 1), ":")) {
        statement_label(t, depth);
        k = peek(t);
    }
    if (t->failed) {
        /* refused above */
    } else if (k->kind == T_SEMI) {
        next(t);
    } else if (k->kind != T_NAME) {
        fail(t, "a statement cannot begin with \"%s\"", k->text);
    } else if (is_op(peek_at(t, 1), "=")) {
        /* Name and "=" are tested before any keyword, so IF = 1; assigns a variable named IF. */
        next(t);
        assignment(t, depth, k->text);
    } else if (is_open(peek_at(t, 1))) {
        next(t);
        element_assignment(t, depth, k->text);
    } else if (is_op(peek_at(t, 1), "+")) {
        next(t);
        sum_statement(t, depth, k->text);
    } else {
        next(t);
        if (strcmp(k->text, "IF") == 0)
            if_statement(t, depth);
        else if (strcmp(k->text, "DO") == 0)
            do_statement(t, depth);
        else if (strcmp(k->text, "SELECT") == 0)
            select_statement(t, depth);
        else if (strcmp(k->text, "ARRAY") == 0)
            array_statement(t);
        else if (strcmp(k->text, "SUBSTR") == 0 && is_op(peek(t), "("))
            lsubstr_statement(t, depth);
        else if (strcmp(k->text, "CALL") == 0)
            call_statement(t, depth);
        else if (strcmp(k->text, "GOTO") == 0)
            goto_statement(t, depth);
        else if (strcmp(k->text, "GO") == 0 && is_word(peek(t), "TO") && next(t))
            goto_statement(t, depth);
        else if (strcmp(k->text, "RETAIN") == 0)
            retain_statement(t);
        else if (is_fn(k->text, (const char *const[]){"LENGTH", "LABEL", "FORMAT", "DROP", NULL}))
            skip_statement(t);
        else {
            /* Steps back so the error line is that of the unknown keyword. */
            t->pos--;
            fail(t, "the statement %s is not translated", k->text);
        }
    }
    leave(t);
}

/* The labels that GOTO statements name, numbered in the order named. */
static void find_labels(tr *t)
{
    /* Pre-scan of all tokens, so the labels are numbered before any statement is translated. A
       name named again keeps its first number; label i becomes case i + 1, since case 0 is the
       start of the code. */
    for (int i = 0; i + 1 < t->ts.n; i++) {
        const tok *k = &t->ts.t[i];
        int at = is_word(k, "GOTO") ? i + 1 : is_word(k, "GO") && is_word(&t->ts.t[i + 1], "TO") ? i + 2 : -1;
        if (at < 0 || at >= t->ts.n || t->ts.t[at].kind != T_NAME || label_index(t, t->ts.t[at].text) >= 0)
            continue;
        t->labels = (label *)realloc(t->labels, (size_t)(t->nlabels + 1) * sizeof(label));
        if (!t->labels)
            abort();
        memset(&t->labels[t->nlabels], 0, sizeof(label));
        snprintf(t->labels[t->nlabels].name, sizeof t->labels[t->nlabels].name, "%s", t->ts.t[at].text);
        t->nlabels++;
    }
}

/* Frees everything tr owns; the variable table belongs to the caller. */
static void translation_free(tr *t)
{
    for (int i = 0; i < t->narr; i++) {
        free(t->arr[i].elems);
        for (int k = 0; k < t->arr[i].ninit; k++)
            free(t->arr[i].init[k]);
        free(t->arr[i].init);
    }
    free(t->arr);
    free(t->labels);
    free(t->out.p);
    toks_free(&t->ts);
}

/* Translates the score code into the body of run(); 0, or -1 with the
 * reason in `err`. With GOTO statements the body is a dispatch: a loop
 * around a switch whose cases are the labels, a jump setting the case and
 * going round again. */
static int translate(const char *code, tr *t, buf *body, char *err, size_t errsize)
{
    /* A tokenizer error is already written into err. */
    if (tokenize(code, &t->ts, err, errsize) != 0)
        return -1;
    find_labels(t);
    while (!t->failed && peek(t)->kind != T_END) {
        /* ENDQEL as a keyword ends the translation; tokens after it are ignored. */
        if (keyword(t, "ENDQEL"))
            break;
        statement(t, 0);
    }
    /* A GOTO whose label never labelled a statement at depth 0 is refused. */
    for (int i = 0; !t->failed && i < t->nlabels; i++)
        if (!t->labels[i].placed)
            fail(t, "GOTO names %s, which labels no statement", t->labels[i].name);
    if (t->failed) {
        snprintf(err, errsize, "%s", t->err);
        return -1;
    }
    /* The layout is int pc = 0; dispatch: for (;;) { switch (pc) { case 0: ... } break; }. Falling
       off the last case leaves the loop, while a jump sets pc and goes round again. */
    if (t->nlabels)
        buf_str(body, "      int pc = 0;\n      dispatch: for (;;) {\n      switch (pc) {\n      case 0:\n");
    buf_add(body, buf_text(&t->out), t->out.len);
    if (t->nlabels)
        buf_str(body, "      }\n      break;\n      }\n");
    return 0;
}

/* The accessors of an array of variables: element i (0-based) is the
 * variable the array points to there. */
static void array_accessors(buf *out, const vars *vs, const array *a)
{
    /* Each accessor is a switch over the element positions, and any other index throws
       ArrayIndexOutOfBoundsException. */
    const char *type = a->chr ? "String" : "double";
    buf_fmt(out, "   private %s %s_get(int i) {\n      switch (i) {\n", type, a->name);
    for (int i = 0; i < a->n; i++)
        buf_fmt(out, "      case %d: return %s;\n", i, vs->v[a->elems[i]].name);
    buf_str(out, "      default: throw new ArrayIndexOutOfBoundsException(i);\n      }\n   }\n");
    buf_fmt(out, "   private void %s_set(int i, %s v) {\n      switch (i) {\n", a->name, type);
    for (int i = 0; i < a->n; i++)
        buf_fmt(out, "      case %d: %s = v; return;\n", i, vs->v[a->elems[i]].name);
    buf_str(out, "      default: throw new ArrayIndexOutOfBoundsException(i);\n      }\n   }\n");
}

/* Every run starts as the C function does: numbers missing, texts empty,
 * arrays with their initial values. */
static void initialize(buf *out, const vars *vs, const tr *t)
{
    /* Variables are set first, so the initial values written after them replace the NaN of the
       variables that a pointer array names. */
    buf_str(out, "   public void initialize() {\n");
    for (int i = 0; i < vs->n; i++)
        buf_fmt(out, "      %s = %s;\n", vs->v[i].name, vs->v[i].chr ? "\"\"" : "Double.NaN");
    for (int i = 0; i < t->narr; i++) {
        const array *a = &t->arr[i];
        if (a->storage)
            buf_fmt(out, "      java.util.Arrays.fill(%s, %s);\n", a->name, a->chr ? "\"\"" : "Double.NaN");
        /* Initial values are applied only to numeric arrays, and only the first n of them. */
        for (int k = 0; !a->chr && k < a->ninit && k < a->n; k++) {
            if (a->storage)
                buf_fmt(out, "      %s[%d] = %s;\n", a->name, k, a->init[k]);
            else
                buf_fmt(out, "      %s = %s;\n", vs->v[a->elems[k]].name, a->init[k]);
        }
    }
    buf_str(out, "   }\n");
}

static int write_class(const vars *vs, const tr *t, const buf *body)
{
    cl_file *file = NULL;
    /* The open and close routines are taken from the host's service table. */
    cl_fn_xxropen xxropen_fn = (cl_fn_xxropen)hs_service(30, 207);
    cl_fn_xxclose xxclose_fn = (cl_fn_xxclose)hs_service(30, 210);
    /* Opening the output for writing; when it fails or yields no file, no class is written and 0
       is returned. */
    if (xxropen_fn(CL_CALLID(30, 207), &file, "SRCODE  ", NULL, CL_OPEN_OUTPUT) != 0 || !file)
        return 0; /* nowhere to write: nothing to do */
    buf out = {0};
    buf_str(&out, "package com.qel.sr;\n\n");
    buf_str(&out, "// Statement runtime of the score class");
    if (package_text && *package_text)
        buf_fmt(&out, " %s.Score", package_text);
    buf_str(&out, ", translated from the score code.\npublic class SR {\n");
    for (int i = 0; i < vs->n; i++)
        buf_fmt(&out, "   public %s %s;\n", vs->v[i].chr ? "String" : "double", vs->v[i].name);
    for (int i = 0; i < t->narr; i++) {
        const array *a = &t->arr[i];
        if (a->storage)
            buf_fmt(&out, "   public %s[] %s = new %s[%d];\n", a->chr ? "String" : "double", a->name,
                    a->chr ? "String" : "double", a->n);
        else
            array_accessors(&out, vs, a);
    }
    buf_str(&out, "   public SR(SRFormats formats) { }\n");
    initialize(&out, vs, t);
    buf_str(&out, "   public void run() {\n");
    buf_add(&out, buf_text(body), body->len);
    buf_str(&out, "   }\n}\n");
    int rc = 0;
    char *line = out.p;
    /* Each line is handed to the file's write routine without its newline; the first nonzero
       result stops the writing. */
    while (line && *line && rc == 0) {
        char *nl = strchr(line, '\n');
        int n = nl ? (int)(nl - line) : (int)strlen(line);
        rc = file->write(file, line, n);
        line = nl ? nl + 1 : line + n;
    }
    free(out.p);
    if (xxclose_fn(CL_CALLID(30, 210), file) != 0)
        rc = -1;
    /* A write or close failure gives 16; otherwise 0. */
    return rc == 0 ? 0 : 16;
}

static int tv_translate(const char *package, int length, void *hostarea)
{
    (void)hostarea;
    /* The call is counted and the package recorded before the mode is checked, so a forced failure
       still shows in the accessors. */
    calls++;
    composed = 0;
    free(package_text);
    /* A length of 0 or below gives an empty package text. */
    package_text = (char *)malloc((size_t)(length > 0 ? length : 0) + 1);
    if (!package_text)
        abort();
    if (length > 0)
        memcpy(package_text, package, (size_t)length);
    package_text[length > 0 ? length : 0] = '\0';
    /* In the failing mode, 12 is returned before the LENGTH capture and the translation. */
    if (mode == HS_TOVPDTJ_TRANSLATE_FAILS)
        return 12;

    /* The character variables and their lengths, from the procedure's
       LENGTH statements. */
    vars vs = {0};
    free(lengths_text);
    lengths_text = NULL;
    lengths_len = 0;
    /* The queueing service is swapped only for the duration of the callback, so only statements
       queued on capture_track during it are captured. */
    if (registered) {
        saved_xttpsh = hs_service(31, 20);
        hs_set_service(31, 20, (cl_hostfn)tv_xttpsh);
        registered(&capture_track);
        hs_set_service(31, 20, saved_xttpsh);
    }
    /* Reads each captured line of the form LENGTH name [$] len: the name is upper-cased and cut at
       32, marked as character, and given the number, e.g. LENGTH city $12 makes CITY a character
       variable of length 12. */
    for (const char *l = lengths_text; l && *l;) {
        const char *p = l + 7; /* after "LENGTH " */
        if (strncmp(l, "LENGTH ", 7) == 0 && name_start((unsigned char)*p)) {
            char name[33];
            int n = 0;
            while (name_char((unsigned char)*p)) {
                if (n < 32)
                    name[n++] = (char)toupper((unsigned char)*p);
                p++;
            }
            name[n] = 0;
            int i = var_add(&vs, name);
            var *v = &vs.v[i];
            v->chr = 1;
            /* Spaces and "$" between name and length are skipped before atoi reads it. */
            while (*p == ' ' || *p == '$')
                p++;
            v->len = atoi(p);
        }
        const char *nl = strchr(l, '\n');
        l = nl ? nl + 1 : l + strlen(l);
    }

    char *code = NULL;
    size_t len = 0;
    /* Score code that cannot be read gives 8, with a line in the log. */
    if (hs_fileref_read_all("INSCORE", &code, &len) != 0) {
        free(vs.v);
        hs_log_add(1, "tovpdtj: cannot read the score code of INSCORE.");
        return 8;
    }
    buf body = {0};
    char err[320];
    tr t;
    memset(&t, 0, sizeof t);
    t.vs = &vs;
    /* t.vs points to the variables filled from the LENGTH statements, so the translation sees
       which names are character ones. */
    int rc = translate(code, &t, &body, err, sizeof err);
    free(code);
    if (rc != 0) {
        char msg[400];
        snprintf(msg, sizeof msg, "tovpdtj: score code not translated, %s.", err);
        hs_log_add(1, msg);
        rc = 12;
    } else {
        rc = write_class(&vs, &t, &body);
    }
    translation_free(&t);
    free(body.p);
    free(vs.v);
    return rc;
}

/* Slot 0 is empty and slot 1 is the translator, as tv_entry hands the table out. */
static const cl_tovpdtj_routine routines[2] = {NULL, (cl_tovpdtj_routine)tv_translate};

static void tv_entry(int op, void **block)
{
    /* block[0] receives the routine table in its second slot and block[1] the status: 0 on OPEN, 8
       for any other operation or in the failing mode. */
    void **result = (void **)block[0];
    int32_t *status = (int32_t *)block[1];
    if (op != CL_TOVPDTJ_OPEN || mode == HS_TOVPDTJ_ENTRY_FAILS) {
        *status = 8;
        return;
    }
    result[0] = NULL;
    result[1] = (void *)routines;
    *status = 0;
}

void hs_tovpdtj_install(int how)
{
    /* Clears all state of earlier runs, installs tv_vir2g as service (0, 76) and registers
       tv_entry under the module's name. */
    mode = how;
    calls = 0;
    registered = NULL;
    free(package_text);
    package_text = NULL;
    free(lengths_text);
    lengths_text = NULL;
    lengths_len = 0;
    hs_set_service(0, 76, (cl_hostfn)tv_vir2g);
    hs_register_module(CL_TOVPDTJ_NAME, (cl_callback)tv_entry);
}

/* Results of the last translation: number of calls, package text, captured LENGTH text (empty when
   none) and bytes composed. */
int hs_tovpdtj_calls(void) { return calls; }
const char *hs_tovpdtj_package(void) { return package_text ? package_text : ""; }
const char *hs_tovpdtj_lengths(void) { return lengths_text ? lengths_text : ""; }
size_t hs_tovpdtj_composed(void) { return composed; }
