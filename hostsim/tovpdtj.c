/* Stand-in for the host's Java translator module "tovpdtj" (see tovpdtj.h). */
#include <ctype.h>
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

/* ---- the translation ---- */

typedef struct var {
    char name[33];
    int chr;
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

/* Reads a name at *p (upper-cased into out, at most 32 characters). */
static int read_name(const char **p, char *out)
{
    const char *s = *p;
    if (!(isalpha((unsigned char)*s) || *s == '_'))
        return 0;
    int n = 0;
    while (isalnum((unsigned char)*s) || *s == '_') {
        if (n < 32)
            out[n++] = (char)toupper((unsigned char)*s);
        s++;
    }
    out[n] = '\0';
    *p = s;
    return 1;
}

static const char *skip_blanks(const char *s)
{
    while (*s && isspace((unsigned char)*s))
        s++;
    return s;
}

/* The Java method of a numeric function of the score code, or NULL. */
static const char *java_function(const char *name)
{
    static const char *const map[][2] = {
        {"EXP", "Math.exp"}, {"LOG", "Math.log"}, {"SQRT", "Math.sqrt"}, {"ABS", "Math.abs"}};
    for (size_t i = 0; i < sizeof map / sizeof map[0]; i++)
        if (strcmp(name, map[i][0]) == 0)
            return map[i][1];
    return NULL;
}

static int is_keyword(const char *name)
{
    static const char *const words[] = {
        "IF", "THEN", "ELSE", "SELECT", "WHEN", "OTHERWISE", "END", "DO", "TO", "BY", "WHILE",
        "UNTIL", "AND", "OR", "NOT", "IN", "NOTIN", "EQ", "NE", "LT", "LE", "GT", "GE", "LENGTH",
        "FORMAT", "ARRAY", "RETAIN", "DROP", "LABEL", "GOTO", "GO", "CALL", "_TEMPORARY_"};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; i++)
        if (strcmp(name, words[i]) == 0)
            return 1;
    return 0;
}

/* Every variable a statement names, also one that is not translated: the
 * score class reads and writes them all. Calls, formats (a name followed by
 * a period) and keywords are not variables. */
static void collect_names(const char *stmt, vars *vs)
{
    const char *p = stmt;
    char name[40];
    while (*p) {
        if (*p == '\'' || *p == '"') {
            char q = *p++;
            while (*p && *p != q)
                p++;
            if (*p)
                p++;
        } else if ((isalpha((unsigned char)*p) || *p == '_') &&
                   (p == stmt || !(isalnum((unsigned char)p[-1]) || p[-1] == '.'))) {
            read_name(&p, name);
            if (*p != '.' && *skip_blanks(p) != '(' && !is_keyword(name))
                var_add(vs, name);
        } else {
            p++;
        }
    }
}

/* Translates "NAME = expr" into Java; 0 when the statement is not simple. */
static int translate_assignment(const char *stmt, vars *vs, buf *out)
{
    char target[40];
    const char *p = skip_blanks(stmt);
    if (!read_name(&p, target))
        return 0;
    p = skip_blanks(p);
    if (*p != '=')
        return 0;
    p++;
    buf expr = {0};
    int has_string = 0, tokens = 0;
    char name[40];
    for (;;) {
        p = skip_blanks(p);
        if (!*p)
            break;
        tokens++;
        if (read_name(&p, name)) {
            if (*skip_blanks(p) == '(') {
                const char *fn = java_function(name);
                if (!fn)
                    goto fail; /* a call the stand-in does not know */
                buf_str(&expr, fn);
                continue;
            }
            var_add(vs, name);
            buf_str(&expr, name);
        } else if (isdigit((unsigned char)*p) || (*p == '.' && isdigit((unsigned char)p[1]))) {
            const char *s = p;
            int real = 0;
            while (isdigit((unsigned char)*p) || *p == '.' || *p == 'e' || *p == 'E' ||
                   ((*p == '+' || *p == '-') && (p[-1] == 'e' || p[-1] == 'E'))) {
                if (*p == '.' || *p == 'e' || *p == 'E')
                    real = 1;
                p++;
            }
            buf_add(&expr, s, (size_t)(p - s));
            if (!real)
                buf_str(&expr, ".0");
        } else if (*p == '\'' || *p == '"') {
            char q = *p++;
            has_string = 1;
            buf_str(&expr, "\"");
            for (; *p; p++) {
                if (*p == q) {
                    if (p[1] == q) {
                        p++;
                    } else {
                        break;
                    }
                }
                if (*p == '"' || *p == '\\')
                    buf_str(&expr, "\\");
                buf_add(&expr, p, 1);
            }
            if (*p != q)
                goto fail;
            p++;
            buf_str(&expr, "\"");
        } else if (p[0] == '|' && p[1] == '|') {
            buf_str(&expr, " + ");
            p += 2;
        } else if (strchr("+-*/()", *p)) {
            char op[4] = {' ', *p, ' ', 0};
            buf_str(&expr, op);
            p++;
        } else {
            goto fail;
        }
    }
    if (!tokens)
        goto fail;
    var *t = var_add(vs, target);
    if (has_string)
        t->chr = 1;
    buf_str(out, "      ");
    buf_str(out, target);
    buf_str(out, " = ");
    buf_str(out, expr.p);
    buf_str(out, ";\n");
    free(expr.p);
    return 1;
fail:
    free(expr.p);
    return 0;
}

/* Splits the score code into statements (comments dropped) and translates
 * them; the body goes to `body`, the variables to `vs`. */
static void translate(const char *code, vars *vs, buf *body)
{
    buf stmt = {0};
    const char *p = code;
    int at_start = 1;
    while (*p) {
        if (p[0] == '/' && p[1] == '*') {
            const char *e = strstr(p + 2, "*/");
            p = e ? e + 2 : p + strlen(p);
            continue;
        }
        if (at_start && isspace((unsigned char)*p)) {
            p++;
            continue;
        }
        if (at_start && *p == '*') {
            const char *e = strchr(p, ';');
            p = e ? e + 1 : p + strlen(p);
            continue;
        }
        at_start = 0;
        if (*p == '\'' || *p == '"') {
            char q = *p;
            const char *s = p++;
            while (*p && *p != q)
                p++;
            if (*p)
                p++;
            buf_add(&stmt, s, (size_t)(p - s));
            continue;
        }
        if (*p != ';') {
            buf_add(&stmt, isspace((unsigned char)*p) ? " " : p, 1);
            p++;
            continue;
        }
        p++;
        at_start = 1;
        const char *s = skip_blanks(stmt.p ? stmt.p : "");
        char word[40];
        const char *w = s;
        if (!read_name(&w, word))
            word[0] = '\0';
        if (strcmp(word, "ENDQEL") == 0)
            break;
        if (strcmp(word, "LENGTH") != 0)
            collect_names(s, vs);
        if (*s && strcmp(word, "LENGTH") != 0 && !translate_assignment(s, vs, body)) {
            buf_str(body, "      // not translated: ");
            buf_str(body, s);
            buf_str(body, "\n");
        }
        stmt.len = 0;
        if (stmt.p)
            stmt.p[0] = '\0';
    }
    free(stmt.p);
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
    if (package_text && *package_text) {
        buf_str(&out, " ");
        buf_str(&out, package_text);
        buf_str(&out, ".Score");
    }
    buf_str(&out, "\npublic class SR {\n");
    for (int i = 0; i < vs->n; i++) {
        buf_str(&out, vs->v[i].chr ? "   public String " : "   public double ");
        buf_str(&out, vs->v[i].name);
        buf_str(&out, ";\n");
    }
    buf_str(&out, "   public SR(SRFormats formats) { }\n");
    buf_str(&out, "   public void initialize() {\n");
    for (int i = 0; i < vs->n; i++) {
        buf_str(&out, "      ");
        buf_str(&out, vs->v[i].name);
        buf_str(&out, vs->v[i].chr ? " = \" \";\n" : " = Double.NaN;\n");
    }
    buf_str(&out, "   }\n   public void run() {\n");
    if (body->p)
        buf_str(&out, body->p);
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

    /* The character variables, from the procedure's LENGTH statements. */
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
        char name[40];
        const char *p = l + 7; /* after "LENGTH " */
        if (strncmp(l, "LENGTH ", 7) == 0 && read_name(&p, name))
            var_add(&vs, name)->chr = 1;
        const char *nl = strchr(l, '\n');
        l = nl ? nl + 1 : l + strlen(l);
    }

    char *code = NULL;
    size_t len = 0;
    if (hs_fileref_read_all("INSCORE", &code, &len) != 0) {
        free(vs.v);
        return 8;
    }
    buf body = {0};
    translate(code, &vs, &body);
    free(code);
    int rc = write_class(&vs, &body);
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
