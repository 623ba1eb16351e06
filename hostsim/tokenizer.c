/* Stand-in for the host's tokenizer and source manager.
 *
 * A track reads statements from a stack of sources: queued text (xttpshi,
 * xttpsh, xttpshe) and the texts of file references that a %INCLUDE
 * statement brings in. Tokens: names (upper-cased), integers, numbers, '.'
 * for a missing value, quoted strings with doubled quotes ('hh'X included),
 * formats (BEST12.2, BEST., $CHAR8., and inside PUT(...) with option 2 a
 * number such as 8.3), operators and ';'. Both comment forms ("/ * ... * /"
 * anywhere, "* ... ;" as a statement) are delivered as comment runs when
 * comments are on, else skipped. A name followed by ':' at the start of a
 * statement is its label. There are no reserved words here: keywords are
 * the parser's business. The job track ends the procedure's statements at
 * RUN; (or at the next PROC or DATA statement). */
#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"
#include "hostsim/hs_tokenizer.h"
#include "scorecode/cl_grammar.h"
#include "scorecode/cl_state.h"

typedef struct hs_src {
    char *text;
    size_t len;
    size_t pos;
    int line;
    char fileref[9];   /* the file reference a %INCLUDE read, else empty */
    struct hs_src *outer;
} hs_src;

#define HS_TKOPTS 64
#define HS_CALLS 32
/* Files included into each other at most this deep. */
#define HS_INCLUDE_DEPTH 16
/* Bytes of a statement's text kept for the log of a syntax error. */
#define HS_STMT_KEEP 256

struct hs_track {
    hs_track *next_track;   /* every live track, released at shutdown */
    hs_src *src;
    int is_job;
    int opts[HS_TKOPTS];
    int comments;
    int quotemode;
    cl_token cur;
    int have_first;
    int at_start;
    char label[32];
    /* texts of the current statement's tokens */
    char **texts;
    int ntexts, captexts;
    /* a comment run being delivered */
    cl_token *pend;
    int npend, ipend, cappend;
    /* the text of the token being read */
    char *tb;
    size_t tblen, tbcap;
    /* names of the calls open in the statement, for formats inside PUT */
    char calls[HS_CALLS][9];
    int ncalls;
    int last_kind;
    char last_name[9];
    /* The current statement: where it begins and its text as written, for
       the log of a syntax error. */
    char stext[HS_STMT_KEEP];
    size_t stlen;
    int scut;
    int sline;
    size_t soffset;
    char sref[9];
    int open_string_line;
    /* DO and SELECT blocks open in the text read since the queue began. */
    int blocks;
};

static hs_track *job_track;
static hs_track *all_tracks;
static hs_track *last_track;
static void *anchored_state;
static int kept_status_word = -1;

/* ---- sources ---- */

static hs_src *src_new(const char *text, size_t len)
{
    hs_src *s = calloc(1, sizeof *s);
    if (!s)
        return NULL;
    s->text = malloc(len + 1);
    if (!s->text) {
        free(s);
        return NULL;
    }
    memcpy(s->text, text, len);
    s->text[len] = 0;
    s->len = len;
    s->line = 1;
    return s;
}

static void src_drop_all(hs_track *t)
{
    while (t->src) {
        hs_src *o = t->src->outer;
        free(t->src->text);
        free(t->src);
        t->src = o;
    }
}

/* Current character, popping finished included sources. -1 at the end. */
static int peekc(hs_track *t, size_t ahead)
{
    while (t->src && t->src->pos >= t->src->len && t->src->outer) {
        hs_src *o = t->src->outer;
        free(t->src->text);
        free(t->src);
        t->src = o;
    }
    if (!t->src || t->src->pos + ahead >= t->src->len)
        return -1;
    return (unsigned char)t->src->text[t->src->pos + ahead];
}

static int getc_(hs_track *t)
{
    int c = peekc(t, 0);
    if (c >= 0) {
        t->src->pos++;
        if (c == '\n')
            t->src->line++;
        if (t->stlen < sizeof t->stext)
            t->stext[t->stlen++] = (char)c;
        else
            t->scut = 1;
    }
    return c;
}

/* The statement that begins at the current character. */
static void begin_statement(hs_track *t)
{
    t->stlen = 0;
    t->scut = 0;
    t->open_string_line = 0;
    t->sline = t->src ? t->src->line : 0;
    t->soffset = t->src ? t->src->pos : 0;
    snprintf(t->sref, sizeof t->sref, "%s", t->src ? t->src->fileref : "");
}

/* ---- token texts ---- */

static void texts_free(hs_track *t)
{
    for (int i = 0; i < t->ntexts; i++)
        free(t->texts[i]);
    t->ntexts = 0;
}

static const char *keep_text(hs_track *t, const char *s, size_t n)
{
    if (n == 0 || !s)
        s = "", n = 0;
    if (t->ntexts == t->captexts) {
        int cap = t->captexts ? t->captexts * 2 : 64;
        char **nt = realloc(t->texts, (size_t)cap * sizeof *nt);
        if (!nt)
            return "";
        t->texts = nt;
        t->captexts = cap;
    }
    char *c = malloc(n + 1);
    if (!c)
        return "";
    memcpy(c, s, n);
    c[n] = 0;
    t->texts[t->ntexts++] = c;
    return c;
}

/* ---- lexing ---- */

static int is_name_start(int c) { return isalpha(c) || c == '_'; }
static int is_name_char(int c) { return isalnum(c) || c == '_'; }
/* White space within a line: blank, tab, carriage return, form feed,
 * vertical tab. */
static int is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/* The token text buffer grows to any length; out of memory ends the host. */
static void tb_add(hs_track *t, int ch)
{
    if (t->tblen + 1 >= t->tbcap) {
        size_t cap = t->tbcap ? t->tbcap * 2 : 256;
        char *p = realloc(t->tb, cap);
        if (!p) {
            fprintf(stderr, "hostsim: out of memory\n");
            abort();
        }
        t->tb = p;
        t->tbcap = cap;
    }
    t->tb[t->tblen++] = (char)ch;
}

/* A new entry of the pending comment run. */
static cl_token *pend_next(hs_track *t)
{
    if (t->npend == t->cappend) {
        int cap = t->cappend ? t->cappend * 2 : 64;
        cl_token *p = realloc(t->pend, (size_t)cap * sizeof *p);
        if (!p) {
            fprintf(stderr, "hostsim: out of memory\n");
            abort();
        }
        t->pend = p;
        t->cappend = cap;
    }
    return &t->pend[t->npend++];
}

/* Skips blanks; returns the count of blanks directly before the next
 * character (the column when a new line began). */
static int skip_blanks(hs_track *t)
{
    int n = 0;
    for (;;) {
        int c = peekc(t, 0);
        if (is_blank(c)) {
            n++;
            getc_(t);
        } else if (c == '\n') {
            n = 0;
            getc_(t);
        } else {
            return n;
        }
    }
}

static void set_token(hs_track *t, cl_token *tk, int kind, int blanks, const char *text, size_t len, int line)
{
    memset(tk, 0, sizeof *tk);
    tk->kind = (int16_t)kind;
    tk->blanks = (int16_t)(blanks > 32767 ? 32767 : blanks);
    tk->text = keep_text(t, text, len);
    tk->length = (int32_t)len;
    tk->position = line << 8;
}

static int in_put_call(const hs_track *t)
{
    if (t->ncalls == 0)
        return 0;
    const char *n = t->calls[t->ncalls - 1];
    return strcmp(n, "PUT") == 0 || strcmp(n, "INPUT") == 0;
}

/* Collects a comment run into the pending list. */
static void read_comment(hs_track *t, int blanks, int line)
{
    int c0 = peekc(t, 0);
    t->npend = t->ipend = 0;
    t->tblen = 0;
    if (c0 == '/') {
        tb_add(t, getc_(t));
        tb_add(t, getc_(t));
        for (;;) {
            int c = getc_(t);
            if (c < 0)
                break;
            tb_add(t, c);
            if (c == '*' && peekc(t, 0) == '/') {
                tb_add(t, getc_(t));
                break;
            }
        }
        if (t->comments > 0) {
            set_token(t, pend_next(t), HS_TK_COMMENT, blanks, t->tb, t->tblen, line);
            set_token(t, pend_next(t), HS_TK_COMMENT_END, 0, "", 0, line);
        }
        return;
    }
    /* "* ... ;": the star, each word of the text, and the ';' that ends it. */
    getc_(t);
    if (t->comments > 0)
        set_token(t, pend_next(t), HS_TK_COMMENT, blanks, "*", 1, line);
    for (;;) {
        int b = 0;
        for (;;) {
            int c = peekc(t, 0);
            if (is_blank(c)) {
                b++;
                getc_(t);
            } else if (c == '\n') {
                b = 0;
                getc_(t);
            } else {
                break;
            }
        }
        int wline = t->src ? t->src->line : line;
        int c = peekc(t, 0);
        if (c < 0)
            break;
        if (c == ';') {
            getc_(t);
            if (t->comments > 0)
                set_token(t, pend_next(t), HS_TK_COMMENT_END, b, ";", 1, wline);
            break;
        }
        /* A word is at least one character: white space was skipped above. */
        t->tblen = 0;
        if (c == ':') {
            tb_add(t, getc_(t));
        } else {
            while ((c = peekc(t, 0)) >= 0 && !isspace(c) && c != ';' && c != ':')
                tb_add(t, getc_(t));
        }
        if (t->comments > 0)
            set_token(t, pend_next(t), HS_TK_COMMENT, b, t->tb, t->tblen, wline);
    }
}

/* Reads `count` characters into the token buffer: upper-cased, a NUL, then
 * the same characters as written. Answers the count. */
static size_t read_cased(hs_track *t, size_t count)
{
    t->tblen = 0;
    for (size_t i = 0; i < count; i++)
        tb_add(t, toupper(peekc(t, i)));
    tb_add(t, 0);
    for (size_t i = 0; i < count; i++)
        tb_add(t, getc_(t));
    return count;
}

static void lex(hs_track *t)
{
    cl_token *tk = &t->cur;
    for (;;) {
        if (t->ipend < t->npend) {
            *tk = t->pend[t->ipend++];
            return;
        }
        t->npend = t->ipend = 0;
        int blanks = skip_blanks(t);
        int line = t->src ? t->src->line : 0;
        int c = peekc(t, 0);
        if (c < 0) {
            set_token(t, tk, HS_TK_END, blanks, "", 0, line);
            return;
        }
        if ((c == '/' && peekc(t, 1) == '*') || (c == '*' && t->at_start)) {
            read_comment(t, blanks, line);
            continue;
        }
        t->tblen = 0;
#define ADD(ch) tb_add(t, (ch))
        t->at_start = 0;
        if (c == ';') {
            getc_(t);
            t->ncalls = 0;
            set_token(t, tk, HS_TK_EOS, blanks, ";", 1, line);
            t->last_kind = HS_TK_EOS;
            return;
        }
        if (is_name_start(c) || (c == '$' && is_name_start(peekc(t, 1)))) {
            size_t k = c == '$' ? 1 : 0;
            while (is_name_char(peekc(t, k)))
                k++;
            if (c != '$' && peekc(t, k) == '.' && is_name_start(peekc(t, k + 1))) {
                /* a dotted name; upper-cased, then as written after the NUL */
                size_t j = k;
                while (peekc(t, j) == '.' && is_name_start(peekc(t, j + 1))) {
                    j++;
                    while (is_name_char(peekc(t, j)))
                        j++;
                }
                size_t n = read_cased(t, j);
                set_token(t, tk, HS_TK_COMPOUND, blanks, t->tb, 2 * n + 1, line);
                tk->length = (int32_t)n;
                t->last_kind = HS_TK_COMPOUND;
                return;
            }
            if (peekc(t, k) == '.') {
                /* a format: name, optional width, '.', optional decimals */
                for (size_t i = 0; i <= k; i++)
                    ADD(toupper(getc_(t)));
                while (isdigit(peekc(t, 0)))
                    ADD(getc_(t));
                set_token(t, tk, HS_TK_FORMAT, blanks, t->tb, t->tblen, line);
                t->last_kind = HS_TK_FORMAT;
                return;
            }
            if (c == '$') {
                getc_(t);
                set_token(t, tk, HS_TK_SPECIAL, blanks, "$", 1, line);
                t->last_kind = HS_TK_SPECIAL;
                return;
            }
            /* The name upper-cased; its text as written follows after the
               NUL, for the values that keep their case (xtoknam mode 100). */
            size_t n = read_cased(t, k);
            set_token(t, tk, HS_TK_NAME, blanks, t->tb, 2 * n + 1, line);
            tk->length = (int32_t)n;
            t->last_kind = HS_TK_NAME;
            snprintf(t->last_name, sizeof t->last_name, "%.*s", (int)(n > 8 ? 8 : n), t->tb);
            return;
        }
        if (isdigit(c) || (c == '.' && isdigit(peekc(t, 1)))) {
            int dot = 0, expo = 0;
            while (isdigit(peekc(t, 0)))
                ADD(getc_(t));
            if (peekc(t, 0) == '.') {
                dot = 1;
                ADD(getc_(t));
                while (isdigit(peekc(t, 0)))
                    ADD(getc_(t));
            }
            int e = peekc(t, 0);
            if ((e == 'e' || e == 'E') &&
                (isdigit(peekc(t, 1)) || ((peekc(t, 1) == '+' || peekc(t, 1) == '-') && isdigit(peekc(t, 2))))) {
                expo = 1;
                ADD(getc_(t));
                ADD(getc_(t));
                while (isdigit(peekc(t, 0)))
                    ADD(getc_(t));
            }
            int kind = (dot || expo) ? HS_TK_NUMBER : HS_TK_INT;
            if (dot && !expo && t->opts[HS_TKOPT_FORMAT] && in_put_call(t))
                kind = HS_TK_FORMAT;
            set_token(t, tk, kind, blanks, t->tb, t->tblen, line);
            t->last_kind = kind;
            return;
        }
        if (c == '.') {
            getc_(t);
            set_token(t, tk, HS_TK_MISSING, blanks, ".", 1, line);
            t->last_kind = HS_TK_MISSING;
            return;
        }
        if (c == '\'' || c == '"') {
            /* kept as written, doubled quotes included */
            int q = getc_(t);
            ADD(q);
            for (;;) {
                int d = getc_(t);
                if (d < 0) {
                    /* Never closed: it took in the rest of the source. */
                    t->open_string_line = line;
                    break;
                }
                if (d == q) {
                    ADD(d);
                    if (peekc(t, 0) == q) {
                        ADD(getc_(t));
                        continue;
                    }
                    break;
                }
                ADD(d);
            }
            int x = peekc(t, 0);
            if ((x == 'x' || x == 'X') && !is_name_char(peekc(t, 1))) {
                getc_(t);
                ADD('X');
            }
            set_token(t, tk, HS_TK_STRING, blanks, t->tb, t->tblen, line);
            t->last_kind = HS_TK_STRING;
            return;
        }
        /* operators */
        getc_(t);
        int d = peekc(t, 0);
        const char *op = NULL;
        char one[2] = {(char)c, 0};
        if (c == '*' && d == '*')
            op = "**";
        else if (c == '<' && d == '=')
            op = "<=";
        else if (c == '>' && d == '=')
            op = ">=";
        else if ((c == '^' || c == '~' || c == '!') && d == '=')
            op = "^=";
        else if (c == '|' && d == '|')
            op = "||";
        if (op)
            getc_(t);
        else if (c == '~')
            op = "^";
        else
            op = one;
        if (c == '(' && t->last_kind == HS_TK_NAME && t->ncalls < HS_CALLS)
            snprintf(t->calls[t->ncalls++], sizeof t->calls[0], "%s", t->last_name);
        else if (c == '(' && t->ncalls < HS_CALLS)
            t->calls[t->ncalls++][0] = 0;
        else if (c == ')' && t->ncalls > 0)
            t->ncalls--;
        set_token(t, tk, HS_TK_SPECIAL, blanks, op, strlen(op), line);
        t->last_kind = HS_TK_SPECIAL;
        return;
#undef ADD
    }
}

/* ---- statements ---- */

static int starts_word(hs_track *t, const char *w)
{
    size_t n = strlen(w);
    for (size_t i = 0; i < n; i++) {
        int c = peekc(t, i);
        if (c < 0 || toupper(c) != (unsigned char)w[i])
            return 0;
    }
    return !is_name_char(peekc(t, n));
}

static void skip_statement_text(hs_track *t)
{
    int c;
    while ((c = getc_(t)) >= 0 && c != ';') {
        if (c == '\'' || c == '"') {
            int d;
            while ((d = getc_(t)) >= 0 && d != c)
                ;
        }
    }
}

/* %INCLUDE fileref[/options]; : the file's text is read next. A file
 * reference that is being read already (a file that includes itself, or
 * two that include each other) is refused, and so is nesting deeper than
 * HS_INCLUDE_DEPTH. */
static int do_include(hs_track *t)
{
    for (int i = 0; i < 8; i++)
        getc_(t);
    skip_blanks(t);
    char name[9];
    int n = 0;
    while (is_name_char(peekc(t, 0)) && n < 8)
        name[n++] = (char)toupper(getc_(t));
    name[n] = 0;
    skip_statement_text(t);
    int depth = 0, open_already = 0;
    for (hs_src *s = t->src; s; s = s->outer) {
        if (s->fileref[0]) {
            depth++;
            open_already |= strcmp(s->fileref, name) == 0;
        }
    }
    char msg[120];
    if (open_already || depth >= HS_INCLUDE_DEPTH) {
        if (open_already)
            snprintf(msg, sizeof msg, "Cannot include file reference %s: it is being read already.", name);
        else
            snprintf(msg, sizeof msg, "Cannot include file reference %s: includes nest deeper than %d.", name,
                     HS_INCLUDE_DEPTH);
        hs_log_add(1, msg);
        return -1;
    }
    char *text = NULL;
    size_t len = 0;
    if (hs_fileref_read_all(name, &text, &len) != 0) {
        snprintf(msg, sizeof msg, "Cannot include file reference %s.", name);
        hs_log_add(1, msg);
        return -1;
    }
    hs_src *s = src_new(text, len);
    free(text);
    if (!s)
        return -1;
    memcpy(s->fileref, name, (size_t)n + 1);
    s->outer = t->src;
    t->src = s;
    return 0;
}

static hs_track *track_of(void *track) { return track ? (hs_track *)track : job_track; }

static void bind_parser(hs_track *t, void *parser)
{
    if (parser)
        ((cl_parser_head *)parser)->track = t;
    last_track = t;
}

static int hs_xttkst(long id, void *track, void *parser, int stmtno)
{
    hs_enter(id, 31, 189);
    (void)stmtno;
    hs_track *t = track_of(track);
    if (!t)
        return 0;
    bind_parser(t, parser);
    texts_free(t);
    t->npend = t->ipend = 0;
    t->ncalls = 0;
    memset(t->label, ' ', sizeof t->label);
    for (;;) {
        skip_blanks(t);
        if (peekc(t, 0) < 0)
            return 0;
        if (starts_word(t, "%INCLUDE")) {
            do_include(t);
            continue;
        }
        break;
    }
    begin_statement(t);
    if (t->is_job) {
        if (starts_word(t, "RUN") || starts_word(t, "QUIT")) {
            skip_statement_text(t);
            return 99;
        }
        if (starts_word(t, "PROC") || starts_word(t, "DATA"))
            return 99;
    }
    /* label: a name followed by ':' */
    size_t k = 0;
    if (is_name_start(peekc(t, 0))) {
        while (is_name_char(peekc(t, k)))
            k++;
        size_t j = k;
        while (peekc(t, j) == ' ' || peekc(t, j) == '\t')
            j++;
        if (peekc(t, j) == ':') {
            for (size_t i = 0; i < k; i++) {
                int c = toupper(getc_(t));
                if (i < sizeof t->label)
                    t->label[i] = (char)c;
            }
            while (getc_(t) != ':')
                ;
        }
    }
    t->at_start = 1;
    t->have_first = 0;
    return 1;
}

static cl_token *hs_xttk(long id, void *track, int mode, void *parser)
{
    hs_enter(id, 31, 121);
    hs_track *t = track_of(track);
    if (!t)
        return NULL;
    bind_parser(t, parser);
    if (mode == 1 && t->have_first)
        return &t->cur;
    for (;;) {
        lex(t);
        if (t->comments <= 0 && (t->cur.kind == HS_TK_COMMENT || t->cur.kind == HS_TK_COMMENT_END))
            continue;
        break;
    }
    t->have_first = 1;
    return &t->cur;
}

static int hs_xttkdr(long id, void *track, void *parser)
{
    hs_enter(id, 31, 171);
    hs_track *t = track_of(track);
    if (!t)
        return 0;
    bind_parser(t, parser);
    if (t->have_first && (t->cur.kind == HS_TK_EOS || t->cur.kind == HS_TK_END))
        return 0;
    do
        lex(t);
    while (t->cur.kind != HS_TK_EOS && t->cur.kind != HS_TK_END);
    return 0;
}

static int hs_xttklab(long id, void *track, char *label)
{
    hs_enter(id, 31, 193);
    hs_track *t = track_of(track);
    if (label)
        memcpy(label, t ? t->label : "                                ", 32);
    return 0;
}

static int hs_xtsces(long id)
{
    hs_enter(id, 31, 17);
    if (last_track) {
        src_drop_all(last_track);
        last_track->npend = last_track->ipend = 0;
    }
    return 0;
}

static int hs_xttpshi(long id, void *track)
{
    hs_enter(id, 31, 22);
    hs_track *t = track_of(track);
    if (!t)
        return -1;
    src_drop_all(t);
    t->src = src_new("", 0);
    t->have_first = 0;
    t->npend = t->ipend = 0;
    t->blocks = 0;
    return t->src ? 0 : -1;
}

static int hs_xttpsh(long id, void *track, const char *text, int len)
{
    hs_enter(id, 31, 20);
    hs_track *t = track_of(track);
    if (!t || !t->src || !text || len < 0)
        return -1;
    hs_src *s = t->src;
    while (s->outer)
        s = s->outer;
    char *nt = realloc(s->text, s->len + (size_t)len + 2);
    if (!nt)
        return -1;
    s->text = nt;
    memcpy(s->text + s->len, text, (size_t)len);
    s->len += (size_t)len;
    s->text[s->len++] = '\n';
    s->text[s->len] = 0;
    return len;
}

static int hs_xttpshe(long id, void *track)
{
    hs_enter(id, 31, 21);
    hs_track *t = track_of(track);
    if (t)
        src_drop_all(t);
    return 0;
}

static hs_track *track_new(void)
{
    hs_track *t = calloc(1, sizeof *t);
    if (t) {
        t->next_track = all_tracks;
        all_tracks = t;
        t->quotemode = -1;
        t->comments = -1;
        memset(t->label, ' ', sizeof t->label);
    }
    return t;
}

static void track_free(hs_track *t)
{
    if (!t)
        return;
    for (hs_track **pp = &all_tracks; *pp; pp = &(*pp)->next_track)
        if (*pp == t) {
            *pp = t->next_track;
            break;
        }
    src_drop_all(t);
    texts_free(t);
    free(t->texts);
    free(t->pend);
    free(t->tb);
    if (last_track == t)
        last_track = NULL;
    free(t);
}

static void *hs_xtrakcp(long id, void *env)
{
    hs_enter(id, 31, 26);
    (void)env;
    return track_new();
}

static int hs_xtrakdp(long id, void *track)
{
    hs_enter(id, 31, 27);
    if (track && track != job_track)
        track_free(track);
    return 0;
}

static int hs_xttksp(long id, void *track, int option, int on)
{
    hs_enter(id, 31, 38);
    hs_track *t = track_of(track);
    if (t && option >= 0 && option < HS_TKOPTS)
        t->opts[option] = on ? 1 : 0;
    return 0;
}

static int hs_xttscmt(long id, void *track, int on)
{
    hs_enter(id, 31, 187);
    hs_track *t = track_of(track);
    if (t)
        t->comments = on;
    return 0;
}

static int hs_xttssq(long id, void *track, int quotemode)
{
    hs_enter(id, 31, 180);
    hs_track *t = track_of(track);
    if (t)
        t->quotemode = quotemode;
    return 0;
}

static int hs_xhqrel(long id, void *track, int a, int b)
{
    hs_enter(id, 31, 103);
    (void)track, (void)a, (void)b;
    return 0;
}

static int hs_xtanch(long id, void *state)
{
    hs_enter(id, 31, 137);
    anchored_state = state;
    return 0;
}

/* mode 1: the name upper-cased and blank-padded into a 32-byte field;
 * otherwise the text, NUL-terminated, cut to the buffer. */
static int hs_xtoknam(long id, const cl_token *token, char *buf, int buflen, int mode)
{
    hs_enter(id, 31, 7);
    if (!buf || buflen <= 0)
        return -1;
    const char *s = token && token->text ? token->text : "";
    int n = token && token->text ? token->length : 0;
    if (mode == 1) {
        int w = buflen < 32 ? buflen : 32;
        memset(buf, ' ', (size_t)w);
        for (int i = 0; i < n && i < w; i++)
            buf[i] = (char)toupper((unsigned char)s[i]);
        return n < w ? n : w;
    }
    if (token && (token->kind == HS_TK_NAME || token->kind == HS_TK_COMPOUND))
        s += n + 1; /* the name as written */
    if (n > buflen - 1)
        n = buflen - 1;
    memcpy(buf, s, (size_t)n);
    buf[n] = 0;
    return n;
}

static int hs_xtoknum(long id, const cl_token *token, double *value)
{
    hs_enter(id, 31, 8);
    if (!token || !value || !token->text)
        return -1;
    char tmp[64];
    int n = token->length < 63 ? token->length : 63;
    memcpy(tmp, token->text, (size_t)n);
    tmp[n] = 0;
    char *end;
    *value = strtod(tmp, &end);
    return end == tmp ? -1 : 0;
}

/* ---- interface for the rest of the stand-in host ---- */

hs_track *hs_job_track(void) { return job_track; }

void hs_job_source(const char *text)
{
    if (!job_track) {
        job_track = track_new();
        if (!job_track)
            return;
        job_track->is_job = 1;
    }
    src_drop_all(job_track);
    job_track->src = src_new(text, strlen(text));
    job_track->blocks = 0;
}

cl_token *hs_job_first_token(void)
{
    if (!job_track)
        return NULL;
    if (hs_xttkst(CL_CALLID(31, 189), job_track, NULL, 0) != 1 &&
        !(starts_word(job_track, "PROC")))
        return NULL;
    job_track->at_start = 1;
    job_track->have_first = 0;
    return hs_xttk(CL_CALLID(31, 121), job_track, 1, NULL);
}

cl_token *hs_track_current(hs_track *track)
{
    hs_track *t = track_of(track);
    return t && t->have_first ? &t->cur : NULL;
}

void *hs_anchored_state(void) { return anchored_state; }

void hs_track_statement(hs_track *track, hs_statement *out)
{
    hs_track *t = track_of(track);
    memset(out, 0, sizeof *out);
    out->source = "";
    out->text = "";
    if (!t)
        return;
    out->job = t->is_job;
    out->line = t->sline;
    out->source = t->sref;
    out->offset = t->soffset;
    out->text = t->stext;
    out->length = t->stlen;
    out->cut = t->scut;
    out->open_string_line = t->open_string_line;
}

int *hs_track_open_blocks(hs_track *track)
{
    hs_track *t = track_of(track);
    return t ? &t->blocks : NULL;
}

/* The procedure gives its state block back just before it exits: the status
   word of the area it shares with the host is kept. */
void hs_state_released(void *block)
{
    if (block && block == anchored_state) {
        kept_status_word = ((const cl_state *)block)->status;
        anchored_state = NULL;
    }
}

int hs_status_word(void)
{
    return anchored_state ? ((const cl_state *)anchored_state)->status : kept_status_word;
}

int hs_fileref_read_all(const char *fileref, char **text, size_t *len)
{
    char ref[9];
    snprintf(ref, sizeof ref, "%-8s", fileref);
    cl_fn_xxropen op = (cl_fn_xxropen)hs_service(30, 207);
    cl_fn_xxclose cl = (cl_fn_xxclose)hs_service(30, 210);
    if (!op || !cl)
        return -1;
    cl_file *f = NULL;
    int rc = op(CL_CALLID(30, 207), &f, ref, NULL, CL_OPEN_INPUT);
    if (rc != 0 || !f)
        return rc ? rc : -1;
    size_t n = 0, cap = 256;
    char *out = malloc(cap);
    int reccap = 4096;
    char *rec = malloc((size_t)reccap);
    int rl = 0;
    while (out && rec) {
        int r = f->read(f, rec, reccap, &rl);
        if (r == CL_READ_LONGER && rl >= reccap) {
            /* a longer record: read again into a buffer of its size */
            char *bigger = rl < INT_MAX - 1 ? realloc(rec, (size_t)rl + 1) : NULL;
            if (!bigger) {
                free(out);
                out = NULL;
                break;
            }
            rec = bigger;
            reccap = rl + 1;
            continue;
        }
        if (r != 0)
            break;
        if (n + (size_t)rl + 2 > cap) {
            while (n + (size_t)rl + 2 > cap)
                cap *= 2;
            char *no = realloc(out, cap);
            if (!no) {
                free(out);
                out = NULL;
                break;
            }
            out = no;
        }
        memcpy(out + n, rec, (size_t)rl);
        n += (size_t)rl;
        out[n++] = '\n';
    }
    free(rec);
    cl(CL_CALLID(30, 210), f);
    if (!out)
        return -1;
    out[n] = 0;
    *text = out;
    *len = n;
    return 0;
}

void hs_tokenizer_install(void)
{
    HS_INSTALL(xtoknam, 31, 7);
    HS_INSTALL(xtoknum, 31, 8);
    HS_INSTALL(xtsces, 31, 17);
    HS_INSTALL(xttpsh, 31, 20);
    HS_INSTALL(xttpshe, 31, 21);
    HS_INSTALL(xttpshi, 31, 22);
    HS_INSTALL(xtrakcp, 31, 26);
    HS_INSTALL(xtrakdp, 31, 27);
    HS_INSTALL(xttksp, 31, 38);
    HS_INSTALL(xhqrel, 31, 103);
    HS_INSTALL(xttk, 31, 121);
    HS_INSTALL(xtanch, 31, 137);
    HS_INSTALL(xttkdr, 31, 171);
    HS_INSTALL(xttssq, 31, 180);
    HS_INSTALL(xttscmt, 31, 187);
    HS_INSTALL(xttkst, 31, 189);
    HS_INSTALL(xttklab, 31, 193);
}

void hs_tokenizer_shutdown(void)
{
    hs_parser_shutdown();
    while (all_tracks)
        track_free(all_tracks);
    job_track = NULL;
    last_track = NULL;
    anchored_state = NULL;
    kept_status_word = -1;
}

/* The tokenizer, the source manager and the statement parser as one part of
 * the stand-in host. */
void hs_source_install(void)
{
    hs_tokenizer_install();
    hs_parser_install();
}
