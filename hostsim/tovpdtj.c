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

static int mode;
static int calls;
static cl_prepend_fn registered;
static char *package_text;
static char *lengths_text;
static size_t lengths_len;
static int capture_track;
static cl_hostfn saved_xttpsh;

/* ---- growing text ---- */

typedef struct buf {
    char *p;
    size_t len, cap;
} buf;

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
    b->p[b->len] = '\0';
}

static void buf_str(buf *b, const char *s) { buf_add(b, s, strlen(s)); }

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

static const char *buf_text(const buf *b) { return b->p ? b->p : ""; }

/* ---- services this module takes over ---- */

static int tv_vir2g(long id, cl_callback cb, void *hostarea, void *env, void *pidb, int flags)
{
    hs_enter(id, 0, 76);
    (void)hostarea, (void)env, (void)pidb, (void)flags;
    registered = (cl_prepend_fn)cb;
    return 0;
}

/* Statements queued on the module's own track are captured; any other
 * track goes on to the tokenizer. */
static int tv_xttpsh(long id, void *track, const char *text, int len)
{
    if (track != &capture_track)
        return ((cl_fn_xttpsh)saved_xttpsh)(id, track, text, len);
    hs_enter(id, 31, 20);
    buf b = {lengths_text, lengths_len, lengths_text ? lengths_len + 1 : 0};
    buf_add(&b, text, (size_t)len);
    buf_add(&b, "\n", 1);
    lengths_text = b.p;
    lengths_len = b.len;
    return len;
}

/* ---- variables ---- */

typedef struct var {
    char name[33];
    int chr;
    int len;
} var;

typedef struct vars {
    var *v;
    int n, cap;
} vars;

static var *var_find(vars *vs, const char *name)
{
    for (int i = 0; i < vs->n; i++)
        if (strcmp(vs->v[i].name, name) == 0)
            return &vs->v[i];
    return NULL;
}

static var *var_add(vars *vs, const char *name)
{
    var *v = var_find(vs, name);
    if (v)
        return v;
    if (vs->n == vs->cap) {
        vs->cap = vs->cap ? vs->cap * 2 : 16;
        vs->v = (var *)realloc(vs->v, (size_t)vs->cap * sizeof(var));
        if (!vs->v)
            abort();
    }
    v = &vs->v[vs->n++];
    memset(v, 0, sizeof *v);
    snprintf(v->name, sizeof v->name, "%s", name);
    return v;
}

/* ---- tokens of the score code ---- */

enum { T_END, T_NAME, T_NUM, T_STR, T_HEX, T_MISS, T_FMT, T_OP, T_SEMI };

typedef struct tok {
    int kind;
    char *text;  /* names and formats upper-cased; strings as their value */
    int line;
} tok;

typedef struct toks {
    tok *t;
    int n, cap;
} toks;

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
        if (p[0] == '/' && p[1] == '*') {
            const char *e = strstr(p + 2, "*/");
            for (const char *q = p; q < (e ? e : p + strlen(p)); q++)
                line += *q == '\n';
            p = e ? e + 2 : p + strlen(p);
            continue;
        }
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
            char q = *p++;
            for (;; p++) {
                if (!*p) {
                    snprintf(err, errsize, "line %d: a quoted string does not end", line);
                    free(b.p);
                    return -1;
                }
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
            int hex = (*p == 'x' || *p == 'X') && !name_char((unsigned char)p[1]);
            if (hex)
                p++;
            tok_add(ts, hex ? T_HEX : T_STR, buf_text(&b), b.len, line);
        } else if (name_start((unsigned char)*p) || (*p == '$' && name_start((unsigned char)p[1]))) {
            const char *s = p++;
            while (name_char((unsigned char)*p))
                p++;
            int kind = T_NAME;
            if (*p == '.' && !name_start((unsigned char)p[1])) {
                /* a format: name, width, '.', decimals */
                p++;
                while (isdigit((unsigned char)*p))
                    p++;
                kind = T_FMT;
            } else if (*s == '$') {
                p = s + 1;
                tok_add(ts, T_OP, "$", 1, line);
                continue;
            }
            for (const char *q = s; q < p; q++) {
                char c = (char)toupper((unsigned char)*q);
                buf_add(&b, &c, 1);
            }
            tok_add(ts, kind, buf_text(&b), b.len, line);
        } else if (isdigit((unsigned char)*p) || (*p == '.' && isdigit((unsigned char)p[1]))) {
            const char *s = p;
            while (isdigit((unsigned char)*p))
                p++;
            if (*p == '.') {
                p++;
                while (isdigit((unsigned char)*p))
                    p++;
            }
            if ((*p == 'e' || *p == 'E') &&
                (isdigit((unsigned char)p[1]) || ((p[1] == '+' || p[1] == '-') && isdigit((unsigned char)p[2])))) {
                p += 2;
                while (isdigit((unsigned char)*p))
                    p++;
            }
            for (const char *q = s; q < p; q++) {
                char c = (char)tolower((unsigned char)*q);
                buf_add(&b, &c, 1);
            }
            tok_add(ts, T_NUM, buf_text(&b), b.len, line);
        } else if (*p == '.') {
            tok_add(ts, T_MISS, ".", 1, line);
            p++;
        } else {
            static const char *const two[] = {"**", "<=", ">=", "^=", "~=", "!=", "||"};
            size_t n = 1;
            for (size_t i = 0; i < sizeof two / sizeof two[0]; i++)
                if (p[0] == two[i][0] && p[1] == two[i][1])
                    n = 2;
            const char *op = p;
            char norm[3] = {0};
            memcpy(norm, op, n);
            if (n == 2 && (norm[0] == '~' || norm[0] == '!') && norm[1] == '=')
                norm[0] = '^';
            if (n == 1 && norm[0] == '~')
                norm[0] = '^';
            tok_add(ts, T_OP, norm, strlen(norm), line);
            p += n;
        }
    }
    tok_add(ts, T_END, "", 0, line);
    free(b.p);
    return 0;
}

/* ---- translation ---- */

enum { J_NUM, J_BOOL, J_STR };

typedef struct jx {
    buf code;
    int kind;
    int missing; /* the missing-value literal itself */
} jx;

typedef struct tr {
    toks ts;
    int pos;
    vars *vs;
    buf out;
    int failed;
    char err[300];
} tr;

static tok *peek(tr *t) { return &t->ts.t[t->pos]; }
static tok *peek_at(tr *t, int k)
{
    int i = t->pos + k;
    return &t->ts.t[i < t->ts.n ? i : t->ts.n - 1];
}
static tok *next(tr *t)
{
    tok *k = &t->ts.t[t->pos];
    if (k->kind != T_END)
        t->pos++;
    return k;
}
static int is_op(const tok *k, const char *op) { return k->kind == T_OP && strcmp(k->text, op) == 0; }
static int is_word(const tok *k, const char *w) { return k->kind == T_NAME && strcmp(k->text, w) == 0; }

static void fail(tr *t, const char *fmt, ...)
{
    if (t->failed)
        return;
    t->failed = 1;
    int n = snprintf(t->err, sizeof t->err, "line %d: ", peek(t)->line);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(t->err + n, sizeof t->err - (size_t)n, fmt, ap);
    va_end(ap);
}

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

static void jx_free(jx *e) { free(e->code.p); }

static jx jx_text(int kind, const char *text)
{
    jx e = {{0}, kind, 0};
    buf_str(&e.code, text);
    return e;
}

/* Wraps an expression: prefix, the code, suffix. */
static jx jx_wrap(const char *prefix, jx e, const char *suffix, int kind)
{
    jx r = {{0}, kind, 0};
    buf_str(&r.code, prefix);
    buf_str(&r.code, buf_text(&e.code));
    buf_str(&r.code, suffix);
    jx_free(&e);
    return r;
}

static jx as_num(tr *t, jx e)
{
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
    return isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

static jx expr(tr *t);

/* A comparison of two values by the operator's meaning. */
static jx compare(tr *t, jx a, const char *op, jx b)
{
    static const char *const ops[][2] = {{"=", "=="}, {"EQ", "=="}, {"^=", "!="}, {"NE", "!="},
                                         {"<", "<"},  {"LT", "<"},  {"<=", "<="}, {"LE", "<="},
                                         {">", ">"},  {"GT", ">"},  {">=", ">="}, {"GE", ">="}};
    const char *jop = NULL;
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++)
        if (strcmp(op, ops[i][0]) == 0)
            jop = ops[i][1];
    jx r = {{0}, J_BOOL, 0};
    if (a.missing || b.missing) {
        /* a comparison with the missing value tests for it */
        jx *v = a.missing ? &b : &a;
        const char *neg = strcmp(jop, "!=") == 0 ? "!" : "";
        if (v->kind == J_STR)
            buf_fmt(&r.code, "%sSRFunctions.blank(%s)", neg, buf_text(&v->code));
        else
            buf_fmt(&r.code, "%sDouble.isNaN(%s)", neg, buf_text(&v->code));
    } else if (a.kind == J_STR && b.kind == J_STR) {
        buf_fmt(&r.code, "(SRFunctions.compare(%s, %s) %s 0)", buf_text(&a.code), buf_text(&b.code), jop);
    } else if (a.kind == J_STR || b.kind == J_STR) {
        fail(t, "a character value compared with a number");
    } else {
        a = as_num(t, a);
        b = as_num(t, b);
        buf_fmt(&r.code, "(%s %s %s)", buf_text(&a.code), jop, buf_text(&b.code));
    }
    jx_free(&a);
    jx_free(&b);
    return r;
}

static jx copy_jx(const jx *e)
{
    jx r = {{0}, e->kind, e->missing};
    buf_str(&r.code, buf_text(&e->code));
    return r;
}

/* PUT's format: BEST12.2, $CHAR8., BEST., 8.3 -> name, width, decimals. */
static void format_parts(const char *f, char *name, size_t size, int *w, int *d)
{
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

/* Arguments of a call up to its ")". */
static int call_args(tr *t, jx *args, int max)
{
    int n = 0;
    expect_op(t, "(");
    if (is_op(peek(t), ")")) {
        next(t);
        return 0;
    }
    for (;;) {
        if (n == max) {
            fail(t, "too many arguments");
            return n;
        }
        if (peek(t)->kind == T_FMT) {
            args[n++] = jx_text(J_STR, "");
            buf_str(&args[n - 1].code, next(t)->text);
            args[n - 1].missing = -1; /* a format */
        } else {
            args[n++] = expr(t);
        }
        if (t->failed)
            return n;
        if (is_op(peek(t), ",")) {
            next(t);
            continue;
        }
        expect_op(t, ")");
        return n;
    }
}

static jx call(tr *t, const char *fn)
{
    jx args[64];
    int n = call_args(t, args, 64);
    jx r = {{0}, J_NUM, 0};
    static const char *const math[][2] = {
        {"EXP", "Math.exp"}, {"LOG", "Math.log"}, {"LOG10", "Math.log10"}, {"SQRT", "Math.sqrt"}, {"ABS", "Math.abs"}};
    int done = 0;
    for (size_t i = 0; !t->failed && i < sizeof math / sizeof math[0]; i++) {
        if (strcmp(fn, math[i][0]) != 0)
            continue;
        done = 1;
        if (n != 1) {
            fail(t, "%s takes one argument", fn);
            break;
        }
        args[0] = as_num(t, args[0]);
        buf_fmt(&r.code, "%s(%s)", math[i][1], buf_text(&args[0].code));
    }
    if (done || t->failed) {
        /* written above, or refused */
    } else if (strcmp(fn, "INT") == 0 && n == 1) {
        args[0] = as_num(t, args[0]);
        buf_fmt(&r.code, "SRFunctions.dmint(%s)", buf_text(&args[0].code));
    } else if ((strcmp(fn, "MAX") == 0 || strcmp(fn, "N") == 0 || strcmp(fn, "NMISS") == 0) && n >= 1) {
        buf_fmt(&r.code, "SRFunctions.%s(", strcmp(fn, "MAX") == 0 ? "nmax" : strcmp(fn, "N") == 0 ? "n" : "nmiss");
        for (int i = 0; i < n; i++) {
            args[i] = as_num(t, args[i]);
            buf_fmt(&r.code, "%s%s", i ? ", " : "", buf_text(&args[i].code));
        }
        buf_str(&r.code, ")");
    } else if (strcmp(fn, "MISSING") == 0 && n == 1) {
        r.kind = J_BOOL;
        if (args[0].kind == J_STR)
            buf_fmt(&r.code, "SRFunctions.blank(%s)", buf_text(&args[0].code));
        else {
            args[0] = as_num(t, args[0]);
            buf_fmt(&r.code, "Double.isNaN(%s)", buf_text(&args[0].code));
        }
    } else if (strcmp(fn, "PUT") == 0 && n == 2 && (args[1].missing == -1 || args[1].kind == J_NUM)) {
        char name[40];
        int w = 0, d = 0;
        format_parts(buf_text(&args[1].code), name, sizeof name, &w, &d);
        r.kind = J_STR;
        if (name[0] == '$') {
            if (args[0].kind != J_STR)
                fail(t, "a character format for a number");
            buf_fmt(&r.code, "SRFunctions.cput(%s, \"%s\", %d, %d)", buf_text(&args[0].code), name, w, d);
        } else {
            args[0] = as_num(t, args[0]);
            buf_fmt(&r.code, "SRFunctions.put(%s, \"%s\", %d, %d)", buf_text(&args[0].code), name, w, d);
        }
    } else if (strcmp(fn, "SUBSTR") == 0 && (n == 2 || n == 3) && args[0].kind == J_STR) {
        r.kind = J_STR;
        args[1] = as_num(t, args[1]);
        if (n == 3)
            args[2] = as_num(t, args[2]);
        buf_fmt(&r.code, "SRFunctions.substr(%s, %s, %s)", buf_text(&args[0].code), buf_text(&args[1].code),
                n == 3 ? buf_text(&args[2].code) : "-1.0");
    } else if ((strcmp(fn, "UPCASE") == 0 || strcmp(fn, "TRIM") == 0 || strcmp(fn, "LEFT") == 0 ||
                strcmp(fn, "STRIP") == 0) &&
               n == 1 && args[0].kind == J_STR) {
        r.kind = J_STR;
        char lower[8];
        size_t k = 0;
        for (; fn[k] && k < sizeof lower - 1; k++)
            lower[k] = (char)tolower((unsigned char)fn[k]);
        lower[k] = 0;
        buf_fmt(&r.code, "SRFunctions.%s(%s)", lower, buf_text(&args[0].code));
    } else {
        fail(t, "the call %s with %d arguments is not translated", fn, n);
    }
    for (int i = 0; i < n; i++)
        jx_free(&args[i]);
    return r;
}

static jx primary(tr *t)
{
    tok *k = next(t);
    jx r = {{0}, J_NUM, 0};
    switch (k->kind) {
    case T_NUM:
        buf_str(&r.code, k->text);
        if (!strchr(k->text, '.') && !strchr(k->text, 'e'))
            buf_str(&r.code, ".0");
        return r;
    case T_MISS:
        buf_str(&r.code, "Double.NaN");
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
        if (is_op(peek(t), "(")) {
            jx_free(&r);
            return call(t, k->text);
        }
        if (is_op(peek(t), "{") || is_op(peek(t), "[")) {
            fail(t, "array elements are not translated");
            return r;
        }
        {
            var *v = var_add(t->vs, k->text);
            r.kind = v->chr ? J_STR : J_NUM;
            buf_str(&r.code, v->name);
        }
        return r;
    case T_OP:
        if (strcmp(k->text, "(") == 0) {
            jx_free(&r);
            jx e = expr(t);
            expect_op(t, ")");
            if (e.kind == J_STR || e.missing)
                return e;
            return jx_wrap("(", e, ")", e.kind);
        }
        break;
    default:
        break;
    }
    t->pos--;
    fail(t, "\"%s\" is not translated here", k->text);
    return r;
}

static jx unary(tr *t);

static jx power(tr *t)
{
    jx a = primary(t);
    if (!t->failed && is_op(peek(t), "**")) {
        next(t);
        jx b = unary(t);
        a = as_num(t, a);
        b = as_num(t, b);
        jx r = {{0}, J_NUM, 0};
        buf_fmt(&r.code, "Math.pow(%s, %s)", buf_text(&a.code), buf_text(&b.code));
        jx_free(&a);
        jx_free(&b);
        return r;
    }
    return a;
}

static jx unary(tr *t)
{
    if (is_op(peek(t), "-")) {
        next(t);
        return jx_wrap("(-", as_num(t, unary(t)), ")", J_NUM);
    }
    if (is_op(peek(t), "+")) {
        next(t);
        return as_num(t, unary(t));
    }
    return power(t);
}

static jx binary_num(tr *t, jx a, const char *op, jx b)
{
    a = as_num(t, a);
    b = as_num(t, b);
    jx r = {{0}, J_NUM, 0};
    buf_fmt(&r.code, "(%s %s %s)", buf_text(&a.code), op, buf_text(&b.code));
    jx_free(&a);
    jx_free(&b);
    return r;
}

typedef jx (*level_fn)(tr *t);

/* One level of left-associative arithmetic: operands of the next level
 * joined by either of two operators. */
static jx arithmetic(tr *t, level_fn operand, const char *op1, const char *op2)
{
    jx a = operand(t);
    while (!t->failed && (is_op(peek(t), op1) || is_op(peek(t), op2))) {
        const char *op = next(t)->text;
        a = binary_num(t, a, op, operand(t));
    }
    return a;
}

static jx product(tr *t) { return arithmetic(t, unary, "*", "/"); }
static jx sum(tr *t) { return arithmetic(t, product, "+", "-"); }

static int is_cmp(const tok *k)
{
    static const char *const ops[] = {"=", "^=", "<", "<=", ">", ">="};
    static const char *const words[] = {"EQ", "NE", "LT", "LE", "GT", "GE"};
    for (size_t i = 0; i < 6; i++)
        if (is_op(k, ops[i]) || is_word(k, words[i]))
            return 1;
    return 0;
}

static jx comparison(tr *t)
{
    jx a = sum(t);
    if (t->failed)
        return a;
    if (is_cmp(peek(t))) {
        const char *op = next(t)->text;
        return compare(t, a, op, sum(t));
    }
    if (is_word(peek(t), "IN") || is_word(peek(t), "NOTIN")) {
        int notin = is_word(next(t), "NOTIN");
        jx r = {{0}, J_BOOL, 0};
        buf_str(&r.code, notin ? "!(" : "(");
        expect_op(t, "(");
        for (int first = 1; !t->failed; first = 0) {
            jx v = sum(t);
            jx c = compare(t, copy_jx(&a), "=", v);
            buf_fmt(&r.code, "%s%s", first ? "" : " || ", buf_text(&c.code));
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
    if (is_word(peek(t), "NOT") || is_op(peek(t), "^")) {
        next(t);
        return jx_wrap("!", as_bool(t, negation(t)), "", J_BOOL);
    }
    return comparison(t);
}

/* One level of AND or OR: conditions of the next level joined by the word
 * or its symbol. */
static jx logical(tr *t, level_fn operand, const char *word, const char *sym, const char *jop)
{
    jx a = operand(t);
    while (!t->failed && (is_word(peek(t), word) || is_op(peek(t), sym))) {
        next(t);
        a = as_bool(t, a);
        jx b = as_bool(t, operand(t));
        jx r = {{0}, J_BOOL, 0};
        buf_fmt(&r.code, "(%s %s %s)", buf_text(&a.code), jop, buf_text(&b.code));
        jx_free(&a);
        jx_free(&b);
        a = r;
    }
    return a;
}

static jx conjunction(tr *t) { return logical(t, negation, "AND", "&", "&&"); }
static jx expr(tr *t) { return logical(t, conjunction, "OR", "|", "||"); }

static void indent(tr *t, int depth)
{
    for (int i = 0; i < depth + 2; i++)
        buf_str(&t->out, "   ");
}

static void statement(tr *t, int depth);

/* The keyword `w` beginning a statement (not a variable of that name being
 * assigned). */
static int keyword(tr *t, const char *w) { return is_word(peek(t), w) && !is_op(peek_at(t, 1), "="); }

/* Statements up to END; (the END consumed). */
static void block(tr *t, int depth)
{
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

static void assignment(tr *t, int depth, const char *name)
{
    expect_op(t, "=");
    var *v = var_add(t->vs, name);
    jx e = expr(t);
    if (t->failed) {
        jx_free(&e);
        return;
    }
    indent(t, depth);
    if (v->chr) {
        if (e.kind != J_STR && !e.missing)
            fail(t, "a number assigned to the character variable %s", name);
        buf_fmt(&t->out, "%s = SRFunctions.fit(%s, %d);\n", name, e.missing ? "\" \"" : buf_text(&e.code),
                v->len > 0 ? v->len : 32);
    } else {
        e = as_num(t, e);
        buf_fmt(&t->out, "%s = %s;\n", name, buf_text(&e.code));
    }
    jx_free(&e);
    expect_semi(t);
}

/* A statement that only declares (LENGTH, LABEL, FORMAT): nothing runs. */
static void skip_statement(tr *t)
{
    while (peek(t)->kind != T_SEMI && peek(t)->kind != T_END)
        next(t);
    expect_semi(t);
}

static void if_statement(tr *t, int depth)
{
    jx c = as_bool(t, expr(t));
    if (!is_word(peek(t), "THEN"))
        fail(t, "THEN expected");
    next(t);
    if (!t->failed) {
        indent(t, depth);
        buf_fmt(&t->out, "if (%s) {\n", buf_text(&c.code));
        statement(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
    }
    jx_free(&c);
    if (!t->failed && keyword(t, "ELSE")) {
        next(t);
        indent(t, depth);
        buf_str(&t->out, "else {\n");
        statement(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
    }
}

static void do_statement(tr *t, int depth)
{
    if (peek(t)->kind == T_SEMI) {
        next(t);
        indent(t, depth);
        buf_str(&t->out, "{\n");
        block(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
        return;
    }
    if (is_word(peek(t), "WHILE")) {
        next(t);
        expect_op(t, "(");
        jx c = as_bool(t, expr(t));
        expect_op(t, ")");
        expect_semi(t);
        if (!t->failed) {
            indent(t, depth);
            buf_fmt(&t->out, "while (%s) {\n", buf_text(&c.code));
            block(t, depth + 1);
            indent(t, depth);
            buf_str(&t->out, "}\n");
        }
        jx_free(&c);
        return;
    }
    if (peek(t)->kind != T_NAME || !is_op(peek_at(t, 1), "=")) {
        fail(t, "this DO statement is not translated");
        return;
    }
    var *v = var_add(t->vs, next(t)->text);
    next(t);
    if (v->chr)
        fail(t, "a character loop variable");
    jx from = as_num(t, expr(t));
    if (!is_word(peek(t), "TO"))
        fail(t, "TO expected");
    next(t);
    jx to = as_num(t, expr(t));
    jx cond = {{0}, J_BOOL, 0};
    if (!t->failed && is_word(peek(t), "WHILE")) {
        next(t);
        expect_op(t, "(");
        cond = as_bool(t, expr(t));
        expect_op(t, ")");
    }
    expect_semi(t);
    if (!t->failed) {
        indent(t, depth);
        buf_fmt(&t->out, "for (%s = %s; %s <= %s%s%s; %s++) {\n", v->name, buf_text(&from.code), v->name,
                buf_text(&to.code), cond.code.len ? " && " : "", buf_text(&cond.code), v->name);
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
    jx subject = {{0}, J_NUM, 0};
    int has_subject = 0;
    if (is_op(peek(t), "(")) {
        next(t);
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
            jx c = has_subject ? compare(t, copy_jx(&subject), "=", v) : as_bool(t, v);
            buf_fmt(&cond, "%s%s", k ? " || " : "", buf_text(&c.code));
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
            buf_fmt(&t->out, "%sif (%s) {\n", first ? "" : "else ", buf_text(&cond));
            statement(t, depth + 1);
            indent(t, depth);
            buf_str(&t->out, "}\n");
        }
        free(cond.p);
        first = 0;
    }
    if (!t->failed && keyword(t, "OTHERWISE")) {
        next(t);
        indent(t, depth);
        buf_str(&t->out, first ? "{\n" : "else {\n");
        statement(t, depth + 1);
        indent(t, depth);
        buf_str(&t->out, "}\n");
    }
    if (!t->failed && !keyword(t, "END"))
        fail(t, "WHEN, OTHERWISE or END expected");
    next(t);
    expect_semi(t);
    jx_free(&subject);
}

static void statement(tr *t, int depth)
{
    if (t->failed)
        return;
    tok *k = peek(t);
    if (k->kind == T_SEMI) {
        next(t);
        return;
    }
    if (k->kind != T_NAME) {
        fail(t, "a statement cannot begin with \"%s\"", k->text);
        return;
    }
    if (is_op(peek_at(t, 1), "=")) {
        next(t);
        assignment(t, depth, k->text);
        return;
    }
    if (is_op(peek_at(t, 1), ":")) {
        fail(t, "statement labels are not translated");
        return;
    }
    next(t);
    if (strcmp(k->text, "IF") == 0)
        if_statement(t, depth);
    else if (strcmp(k->text, "DO") == 0)
        do_statement(t, depth);
    else if (strcmp(k->text, "SELECT") == 0)
        select_statement(t, depth);
    else if (strcmp(k->text, "LENGTH") == 0 || strcmp(k->text, "LABEL") == 0 || strcmp(k->text, "FORMAT") == 0)
        skip_statement(t);
    else {
        t->pos--;
        fail(t, "the statement %s is not translated", k->text);
    }
}

/* Translates the score code into the body of run(); 0, or -1 with the
 * reason in `err`. */
static int translate(const char *code, vars *vs, buf *body, char *err, size_t errsize)
{
    tr t;
    memset(&t, 0, sizeof t);
    t.vs = vs;
    if (tokenize(code, &t.ts, err, errsize) != 0) {
        toks_free(&t.ts);
        return -1;
    }
    while (!t.failed && peek(&t)->kind != T_END) {
        if (keyword(&t, "ENDQEL"))
            break;
        statement(&t, 0);
    }
    if (t.failed)
        snprintf(err, errsize, "%s", t.err);
    else
        buf_str(body, buf_text(&t.out));
    free(t.out.p);
    toks_free(&t.ts);
    return t.failed ? -1 : 0;
}

static int write_class(const vars *vs, const buf *body)
{
    cl_file *file = NULL;
    cl_fn_xxropen xxropen_fn = (cl_fn_xxropen)hs_service(30, 207);
    cl_fn_xxclose xxclose_fn = (cl_fn_xxclose)hs_service(30, 210);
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
    buf_str(&out, "   public SR(SRFormats formats) { }\n");
    buf_str(&out, "   public void initialize() {\n");
    for (int i = 0; i < vs->n; i++)
        buf_fmt(&out, "      %s = %s;\n", vs->v[i].name, vs->v[i].chr ? "\" \"" : "Double.NaN");
    buf_str(&out, "   }\n   public void run() {\n");
    buf_str(&out, buf_text(body));
    buf_str(&out, "   }\n}\n");
    int rc = 0;
    char *line = out.p;
    while (line && *line && rc == 0) {
        char *nl = strchr(line, '\n');
        int n = nl ? (int)(nl - line) : (int)strlen(line);
        rc = file->write(file, line, n);
        line = nl ? nl + 1 : line + n;
    }
    free(out.p);
    if (xxclose_fn(CL_CALLID(30, 210), file) != 0)
        rc = -1;
    return rc == 0 ? 0 : 16;
}

static int tv_translate(const char *package, int length, void *hostarea)
{
    (void)hostarea;
    calls++;
    free(package_text);
    package_text = (char *)malloc((size_t)(length > 0 ? length : 0) + 1);
    if (!package_text)
        abort();
    if (length > 0)
        memcpy(package_text, package, (size_t)length);
    package_text[length > 0 ? length : 0] = '\0';
    if (mode == HS_TOVPDTJ_TRANSLATE_FAILS)
        return 12;

    /* The character variables and their lengths, from the procedure's
       LENGTH statements. */
    vars vs = {0};
    free(lengths_text);
    lengths_text = NULL;
    lengths_len = 0;
    if (registered) {
        saved_xttpsh = hs_service(31, 20);
        hs_set_service(31, 20, (cl_hostfn)tv_xttpsh);
        registered(&capture_track);
        hs_set_service(31, 20, saved_xttpsh);
    }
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
            var *v = var_add(&vs, name);
            v->chr = 1;
            while (*p == ' ' || *p == '$')
                p++;
            v->len = atoi(p);
        }
        const char *nl = strchr(l, '\n');
        l = nl ? nl + 1 : l + strlen(l);
    }

    char *code = NULL;
    size_t len = 0;
    if (hs_fileref_read_all("INSCORE", &code, &len) != 0) {
        free(vs.v);
        hs_log_add(1, "tovpdtj: cannot read the score code of INSCORE.");
        return 8;
    }
    buf body = {0};
    char err[320];
    int rc = translate(code, &vs, &body, err, sizeof err);
    free(code);
    if (rc != 0) {
        char msg[400];
        snprintf(msg, sizeof msg, "tovpdtj: score code not translated, %s.", err);
        hs_log_add(1, msg);
        rc = 12;
    } else {
        rc = write_class(&vs, &body);
    }
    free(body.p);
    free(vs.v);
    return rc;
}

static const cl_tovpdtj_routine routines[2] = {NULL, (cl_tovpdtj_routine)tv_translate};

static void tv_entry(int op, void **block)
{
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

int hs_tovpdtj_calls(void) { return calls; }
const char *hs_tovpdtj_package(void) { return package_text ? package_text : ""; }
const char *hs_tovpdtj_lengths(void) { return lengths_text ? lengths_text : ""; }
