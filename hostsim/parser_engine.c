/* Stand-in for the host's statement parser: a generic LALR(1) engine that
 * knows no grammar of its own. Everything it needs comes from the grammar
 * descriptor the module hands to xsstmti: the packed parse tables, the rules
 * with their semantic entries, the terminal vocabulary and the flags of the
 * terminals that may stand for a plain name.
 *
 * Tokens come from the module's token hook; on every reduction of a
 * production with a semantic entry the module's action routine is called
 * with the rightmost token of the production (for an empty production the
 * token on top of the stack, or the current token at the start). A syntax
 * error sets the error byte and the host's error text in the anchored state
 * block, skips to the end of the statement and writes the statement's line
 * and text to the log. Across statements the parser keeps the DO and SELECT
 * blocks open: an END that closes none is a syntax error. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"
#include "hostsim/hs_tokenizer.h"
#include "scorecode/cl_grammar.h"
#include "scorecode/cl_state.h"

typedef cl_token *(*hs_hook_fn)(void *track, int mode, void *parser, ...);
typedef int (*hs_action_fn)(void *parser, cl_token *token, cl_entry *entry);

typedef struct hs_parser {
    cl_parser_head head;
    struct hs_parser *next_parser; /* every live parser, released at shutdown */
    const cl_grammar_desc *g;
    hs_hook_fn hook;
    hs_action_fn action;
    int flags;
    int cap;
    int16_t *states;
    cl_token *tokens;
    /* grammar symbols of the block words; -1 when the vocabulary lacks one */
    int do_sym, select_sym, end_sym;
} hs_parser;

static hs_parser *all_parsers;

/* Statements refused since the procedure started its parser: the procedure
   reads its score code twice, and a statement is logged and counted once. */
typedef struct refusal {
    int job;
    char source[9];
    size_t offset;
} refusal;
static refusal *refusals;
static int nrefusals, caprefusals;
static int score_errors;

#define T(p, w) ((const int16_t *)(p)->g->tables[(w) - 1])

/* The trace flags that xinit sets in the procedure's I/O block from the
   DEBUG option (SYN: every shift and reduction, SEM: every semantic entry). */
static int trace_syntax(void)
{
    cl_task *task = hs_task();
    return task && task->io && task->io->syntrace;
}

static int trace_semantic(void)
{
    cl_task *task = hs_task();
    return task && task->io && task->io->semtrace;
}

static void trace(const char *fmt, ...)
{
    char line[200];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    hs_log_add(3, line);
}

static int limit(const hs_parser *p, int i) { return T(p, CL_GT_LIMITS)[i]; }

/* Terminal code of the vocabulary entry spelt `text` (in any case), a word
 * or not; -1 when there is none. */
static int vocabulary_code(const hs_parser *p, const char *text, int length, int word)
{
    const unsigned char *vocab = (const unsigned char *)p->g->tables[CL_GT_VOCABULARY - 1];
    const int16_t *offs = T(p, CL_GT_VOCAB_OFFSETS);
    const int16_t *codes = T(p, CL_GT_TERMINAL_CODES);
    /* The first nineteen entries are token classes, the last closes the list. */
    for (int i = 19; i < CL_GRAMMAR_TERMINALS - 1; i++) {
        const unsigned char *e = vocab + offs[i];
        int n = e[0];
        if (n != length)
            continue;
        int same = 1;
        for (int k = 0; k < n && same; k++) {
            unsigned char a = (unsigned char)text[k], b = e[1 + k];
            if (a >= 'a' && a <= 'z')
                a = (unsigned char)(a - 'a' + 'A');
            same = a == b;
        }
        if (same && (((e[1] >= 'A' && e[1] <= 'Z') || e[1] == '_') == word))
            return codes[i];
    }
    return -1;
}

/* Terminal code of a token: end of statement, classes by kind, and for names
 * and specials a lookup in the vocabulary. -1: no terminal. */
static int terminal_of(const hs_parser *p, const cl_token *tk)
{
    switch (tk->kind) {
    case HS_TK_END: return 0;
    case HS_TK_EOS: return CL_TERM_ENDJB;
    case HS_TK_STRING: return CL_TERM_QS;
    case HS_TK_INT: return CL_TERM_INT;
    case HS_TK_NUMBER: return CL_TERM_NBR;
    case HS_TK_FORMAT: return CL_TERM_FMT;
    case HS_TK_MISSING: return CL_TERM_MISSING;
    case HS_TK_COMPOUND: return CL_TERM_COMPOUND;
    default: break;
    }
    int code = vocabulary_code(p, tk->text, tk->length, tk->kind == HS_TK_NAME);
    if (code >= 0)
        return code;
    return tk->kind == HS_TK_NAME ? CL_TERM_NAMEX : -1;
}

static int symbol_of(const hs_parser *p, int code)
{
    if (code < 0 || code >= limit(p, CL_GL_NTRANSLATE))
        return 2; /* the grammar's "invalid token" */
    return T(p, CL_GT_LIMITS)[CL_GL_TRANSLATE + code];
}

static int keyword_symbol(const hs_parser *p, const char *word)
{
    int code = vocabulary_code(p, word, (int)strlen(word), 1);
    return code < 0 ? -1 : symbol_of(p, code);
}

/* Does the state have an explicit action (not the default) for the symbol? */
static int explicit_action(const hs_parser *p, int state, int sym)
{
    int n = T(p, CL_GT_PACT)[state];
    if (n == limit(p, CL_GL_PACT_NINF))
        return 0;
    n += sym;
    if (n < 0 || n > limit(p, CL_GL_LAST) || T(p, CL_GT_CHECK)[n] != sym)
        return 0;
    return T(p, CL_GT_TABLE)[n] != limit(p, CL_GL_TABLE_NINF);
}

static void read_token(hs_parser *p, cl_token *out, int ended)
{
    cl_token *t = ended ? NULL : p->hook(p->head.track, 0, p);
    if (t) {
        *out = *t;
    } else {
        memset(out, 0, sizeof *out);
        out->kind = HS_TK_END;
    }
}

/* Feeds one symbol to a copy of the state stack: reductions as the tables
   say, until the symbol is shifted (1) or refused (0). */
static int feed(const hs_parser *p, int16_t *stack, int *sp, int cap, int sym)
{
    const int16_t *pact = T(p, CL_GT_PACT), *defact = T(p, CL_GT_DEFACT);
    const int16_t *pgoto = T(p, CL_GT_PGOTO), *defgoto = T(p, CL_GT_DEFGOTO);
    const int16_t *table = T(p, CL_GT_TABLE), *check = T(p, CL_GT_CHECK);
    const int16_t *rules = T(p, CL_GT_RULES);
    int last = limit(p, CL_GL_LAST), ntokens = limit(p, CL_GL_NTOKENS);
    for (int guard = 0; guard < 10000; guard++) {
        int state = stack[*sp];
        if (state == limit(p, CL_GL_FINAL))
            return sym == 0;
        int n = pact[state], rule;
        if (n != limit(p, CL_GL_PACT_NINF) && n + sym >= 0 && n + sym <= last && check[n + sym] == sym) {
            n = table[n + sym];
            if (n > 0) {
                if (*sp + 1 >= cap)
                    return 0;
                stack[++*sp] = (int16_t)n;
                return 1;
            }
            if (n == 0 || n == limit(p, CL_GL_TABLE_NINF))
                return 0;
            rule = -n;
        } else {
            rule = defact[state];
            if (rule == 0)
                return 0;
        }
        int lhs = rules[rule * 3], len = rules[rule * 3 + 1];
        *sp -= len;
        if (*sp < 0 || *sp + 1 >= cap)
            return 0;
        int top = stack[*sp];
        int g = pgoto[lhs - ntokens] + top;
        stack[++*sp] = (int16_t)((g >= 0 && g <= last && check[g] == top) ? table[g] : defgoto[lhs - ntokens]);
    }
    return 0;
}

/* Would the parser take the two symbols a, b from here? */
static int viable(const hs_parser *p, int sp, int a, int b)
{
    int cap = sp + 256;
    int16_t *stack = malloc((size_t)cap * sizeof *stack);
    if (!stack)
        return 0;
    memcpy(stack, p->states, (size_t)(sp + 1) * sizeof *stack);
    int top = sp;
    int ok = feed(p, stack, &top, cap, a) && feed(p, stack, &top, cap, b);
    free(stack);
    return ok;
}

static int grow(hs_parser *p)
{
    int cap = p->cap ? p->cap * 2 : 64;
    int16_t *s = realloc(p->states, (size_t)cap * sizeof *s);
    if (!s)
        return -1;
    p->states = s;
    cl_token *t = realloc(p->tokens, (size_t)cap * sizeof *t);
    if (!t)
        return -1;
    p->tokens = t;
    p->cap = cap;
    return 0;
}

static void set_error_text(const cl_token *tk)
{
    cl_state *st = hs_anchored_state();
    if (!st)
        return;
    const char *text = tk && tk->kind != HS_TK_END ? tk->text : "end of source";
    int len = tk && tk->kind != HS_TK_END ? tk->length : (int)strlen(text);
    char msg[200];
    int n = snprintf(msg, sizeof msg, "Unexpected %.*s", len > 120 ? 120 : len, text);
    if (n < 0)
        n = 0;
    if (n >= (int)sizeof msg)
        n = (int)sizeof msg - 1;
    /* The text ends up inside a C comment: never let it close the comment. */
    for (int i = 0; i + 1 < n; i++)
        if (msg[i] == '*' && msg[i + 1] == '/')
            msg[i + 1] = ' ';
    memcpy(st->errtext, msg, (size_t)n);
    st->errlen = n;
}

/* Has the statement been reported before? Remembers it when not. */
static int reported_before(const hs_statement *st)
{
    for (int i = 0; i < nrefusals; i++)
        if (refusals[i].job == st->job && refusals[i].offset == st->offset &&
            strcmp(refusals[i].source, st->source) == 0)
            return 1;
    if (nrefusals == caprefusals) {
        int cap = caprefusals ? caprefusals * 2 : 16;
        refusal *r = realloc(refusals, (size_t)cap * sizeof *r);
        if (!r)
            return 0;
        refusals = r;
        caprefusals = cap;
    }
    refusal *r = &refusals[nrefusals++];
    r->job = st->job;
    snprintf(r->source, sizeof r->source, "%s", st->source);
    r->offset = st->offset;
    return 0;
}

/* Text on one line: runs of white space and control characters as one
   blank, none at either end; at most `limit` characters and then "..." when
   cut (or when `more` says the text goes on). `out` holds limit + 4 bytes. */
static void one_line(char *out, const char *text, size_t n, size_t limit, int more)
{
    size_t k = 0;
    int blank = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c <= ' ' || c == 0x7f) {
            blank = k > 0;
            continue;
        }
        if (k + (size_t)blank + 1 > limit) {
            more = 1;
            break;
        }
        if (blank)
            out[k++] = ' ';
        blank = 0;
        out[k++] = (char)c;
    }
    if (more)
        memcpy(out + k, "...", 3), k += 3;
    out[k] = 0;
}

/* One error line in the log for a refused statement: the line where it
   could not be read, its text as written, and why. */
static void report_syntax_error(const hs_parser *p, const cl_token *tk, int stray_end, int before_line)
{
    hs_statement st;
    hs_track_statement((hs_track *)p->head.track, &st);
    if (reported_before(&st))
        return;
    if (!st.job)
        score_errors++;
    const char *where = st.job ? "the PROC step" : "the score code";
    int at_end = !tk || tk->kind == HS_TK_END;
    int line = at_end ? before_line : tk->position >> 8;
    if (st.open_string_line)
        line = st.open_string_line;
    if (line <= 0)
        line = st.line;
    /* The statement without the ';' that ends it. */
    size_t n = st.length;
    while (n > 0 && ((unsigned char)st.text[n - 1] <= ' ' || st.text[n - 1] == 0x7f))
        n--;
    if (n > 0 && st.text[n - 1] == ';' && !st.open_string_line && !st.cut)
        n--;
    char text[84];
    one_line(text, st.text, n, sizeof text - 4, st.cut);
    char why[120];
    if (st.open_string_line) {
        snprintf(why, sizeof why, "the string starting at line %d is not terminated: the rest of %s was read into it",
                 st.open_string_line, where);
    } else if (stray_end) {
        snprintf(why, sizeof why, "no DO or SELECT block is open");
    } else if (at_end) {
        snprintf(why, sizeof why, "unexpected end of %s", where);
    } else if (tk->kind == HS_TK_EOS) {
        snprintf(why, sizeof why, "unexpected end of statement");
    } else {
        char token[44];
        one_line(token, tk->text ? tk->text : "", tk->text && tk->length > 0 ? (size_t)tk->length : 0,
                 sizeof token - 4, 0);
        snprintf(why, sizeof why, "unexpected %s", token);
    }
    char msg[320];
    int k = snprintf(msg, sizeof msg, "Syntax error at line %d of %s: %s -- %s", line, where, text, why);
    if (line != st.line && !st.open_string_line && k > 0 && (size_t)k < sizeof msg)
        snprintf(msg + k, sizeof msg - (size_t)k, " (the statement begins at line %d)", st.line);
    hs_log_add(1, msg);
}

static cl_entry entry_record(const hs_parser *p, int entry)
{
    cl_entry e = {0, 0, 0};
    e.action = T(p, CL_GT_ENTRY_ACTION)[entry];
    int off = T(p, CL_GT_ENTRY_PARMOFF)[entry];
    if (off >= 0) {
        const int16_t *lists = T(p, CL_GT_PARMLISTS);
        e.nparms = lists[off];
        e.parm = e.nparms > 0 ? lists[off + 1] : 0;
    }
    return e;
}

static int hs_xsstmt(long id, void *parser)
{
    hs_enter(id, 31, 247);
    hs_parser *p = parser;
    if (!p || !p->g)
        return -1;
    p->head.error = 0;
    int sp = 0;
    if (p->cap < 2 && grow(p) != 0)
        return -1;
    p->states[0] = 0;
    memset(&p->tokens[0], 0, sizeof p->tokens[0]);

    cl_token look;
    int have_look = 0, look_sym = 0, ended = 0;
    cl_token *cur = hs_track_current((hs_track *)p->head.track);
    if (cur) {
        look = *cur;
        have_look = 1;
    }
    const int16_t *pact = T(p, CL_GT_PACT), *defact = T(p, CL_GT_DEFACT);
    const int16_t *pgoto = T(p, CL_GT_PGOTO), *defgoto = T(p, CL_GT_DEFGOTO);
    const int16_t *table = T(p, CL_GT_TABLE), *check = T(p, CL_GT_CHECK);
    const int16_t *rules = T(p, CL_GT_RULES);
    const unsigned char *fallback = (const unsigned char *)p->g->tables[CL_GT_NAME_FALLBACK - 1];
    int final = limit(p, CL_GL_FINAL), last = limit(p, CL_GL_LAST);
    int ntokens = limit(p, CL_GL_NTOKENS);
    int pact_ninf = limit(p, CL_GL_PACT_NINF), table_ninf = limit(p, CL_GL_TABLE_NINF);
    int sym_known = 0;
    cl_token peek;
    int have_peek = 0;
    /* Blocks the statement opens (DO, SELECT) less those it closes (END):
       they count once the statement is read in full. */
    int *blocks = hs_track_open_blocks((hs_track *)p->head.track);
    int opened = 0, stray_end = 0;

    for (int guard = 0; guard < 1000000; guard++) {
        int state = p->states[sp];
        if (state == final) {
            if (blocks)
                *blocks += opened;
            return 0;
        }
        int n = pact[state];
        int rule;
        if (n == pact_ninf) {
            rule = defact[state];
            if (rule == 0)
                goto syntax_error;
            goto reduce;
        }
        if (!have_look) {
            if (have_peek) {
                look = peek;
                have_peek = 0;
            } else {
                read_token(p, &look, ended);
            }
            have_look = 1;
            sym_known = 0;
        }
        if (!sym_known) {
            int code = terminal_of(p, &look);
            look_sym = code < 0 ? 2 : symbol_of(p, code);
            /* No reserved words: a keyword the state cannot take is a name. */
            int namesym = symbol_of(p, CL_TERM_NAMEX);
            if (code > 0 && code <= CL_GRAMMAR_TERMINALS && fallback[code - 1] &&
                explicit_action(p, state, namesym)) {
                if (!explicit_action(p, state, look_sym)) {
                    look_sym = namesym;
                } else if (look.kind != HS_TK_EOS) {
                    /* Both fit here: the token after it decides (LENGTH = 5;
                       assigns to a variable named LENGTH). */
                    if (!have_peek) {
                        read_token(p, &peek, look.kind == HS_TK_EOS);
                        have_peek = 1;
                    }
                    int pcode = terminal_of(p, &peek);
                    int psym = pcode < 0 ? 2 : symbol_of(p, pcode);
                    if (!viable(p, sp, look_sym, psym) && viable(p, sp, namesym, psym))
                        look_sym = namesym;
                }
            }
            sym_known = 1;
        }
        n += look_sym;
        if (n < 0 || n > last || check[n] != look_sym) {
            rule = defact[state];
            if (rule == 0)
                goto syntax_error;
            goto reduce;
        }
        n = table[n];
        if (n <= 0) {
            if (n == table_ninf || n == 0)
                goto syntax_error;
            rule = -n;
            goto reduce;
        }
        /* shift */
        if (blocks && look_sym == p->end_sym) {
            if (*blocks + opened <= 0) {
                stray_end = 1;
                goto syntax_error;
            }
            opened--;
        } else if (blocks && (look_sym == p->do_sym || look_sym == p->select_sym)) {
            opened++;
        }
        if (trace_syntax())
            trace("shift %.*s, goto state %d", look.length > 60 ? 60 : look.length,
                  look.text ? look.text : "", n);
        if (sp + 1 >= p->cap && grow(p) != 0)
            return -1;
        sp++;
        p->states[sp] = (int16_t)n;
        p->tokens[sp] = look;
        if (look.kind == HS_TK_EOS)
            ended = 1;
        if (have_peek && ended)
            have_peek = 0;
        have_look = 0;
        sym_known = 0;
        continue;

    reduce: {
            int lhs = rules[rule * 3], len = rules[rule * 3 + 1], entry = rules[rule * 3 + 2];
            cl_token tok;
            if (len > 0)
                tok = p->tokens[sp];
            else if (sp > 0)
                tok = p->tokens[sp];
            else if (have_look)
                tok = look;
            else
                memset(&tok, 0, sizeof tok);
            sp -= len;
            int top = p->states[sp];
            int g = pgoto[lhs - ntokens] + top;
            int next = (g >= 0 && g <= last && check[g] == top) ? table[g] : defgoto[lhs - ntokens];
            if (sp + 1 >= p->cap && grow(p) != 0)
                return -1;
            sp++;
            p->states[sp] = (int16_t)next;
            p->tokens[sp] = tok;
            if (trace_syntax())
                trace("reduce by rule %d, goto state %d", rule, next);
            if (entry >= 0 && entry < CL_GRAMMAR_ENTRIES && p->action) {
                cl_entry e = entry_record(p, entry);
                if (trace_semantic())
                    trace("semantic entry %d: action %d (%d)", entry, e.action, e.parm);
                /* At the start of a statement the action sees the current
                   token itself, so that what it changes stays with it. */
                int at_start = len == 0 && sp == 1 && have_look;
                p->action(p, at_start ? &look : &p->tokens[sp], &e);
                if (at_start)
                    p->tokens[sp] = look;
            }
            continue;
        }
    }
    return -1;

syntax_error:
    p->head.error = 1;
    set_error_text(have_look ? &look : NULL);
    /* Where the statement stood when the source ran out. */
    int before_line = sp > 0 && p->tokens[sp].text ? p->tokens[sp].position >> 8 : 0;
    /* Skip to the end of the statement. */
    if (!ended) {
        cl_token t = have_look ? look : p->tokens[sp];
        if (have_peek && t.kind != HS_TK_EOS && t.kind != HS_TK_END)
            t = peek;
        while (t.kind != HS_TK_EOS && t.kind != HS_TK_END) {
            cl_token *nt = p->hook(p->head.track, 0, p);
            if (!nt)
                break;
            t = *nt;
        }
    }
    report_syntax_error(p, have_look ? &look : NULL, stray_end, before_line);
    return 0;
}

/* The host's check of a descriptor: its fixed values and every table. */
static int descriptor_ok(const cl_grammar_desc *g)
{
    if (!g || g->head[0] != 1 || g->head[1] != 99 || g->head[2] != 98 || g->head[3] != 1199)
        return 0;
    for (int i = 0; i < 15; i++)
        if (!g->tables[i])
            return 0;
    const int16_t *lim = g->tables[CL_GT_LIMITS - 1];
    return lim[CL_GL_FINAL] > 0 && lim[CL_GL_LAST] > 0 && lim[CL_GL_NTRANSLATE] > CL_GRAMMAR_TERMINALS;
}

static int hs_wztxdotr(long id, void *descriptor, void *tables)
{
    hs_enter(id, 0, 402);
    (void)tables;
    return descriptor_ok(descriptor) ? 0 : -1;
}

static int hs_xsfixsym(long id, int a, int b, int c, void *descriptor)
{
    hs_enter(id, 31, 309);
    (void)descriptor;
    char msg[120];
    snprintf(msg, sizeof msg, "statement grammar rejected (%d, %d, %d)", a, b, c);
    hs_bug_add(msg);
    return 0;
}

static void *hs_xsstmti(long id, void *grammar, cl_callback hook, cl_callback action, int zero, int flags)
{
    hs_enter(id, 31, 246);
    (void)zero;
    if (!descriptor_ok(grammar) || !hook)
        return NULL;
    hs_parser *p = calloc(1, sizeof *p);
    if (!p)
        return NULL;
    p->g = grammar;
    p->hook = (hs_hook_fn)hook;
    p->action = (hs_action_fn)action;
    p->flags = flags;
    p->do_sym = keyword_symbol(p, "DO");
    p->select_sym = keyword_symbol(p, "SELECT");
    p->end_sym = keyword_symbol(p, "END");
    p->next_parser = all_parsers;
    all_parsers = p;
    /* A procedure starts its parser: its syntax errors count afresh. */
    nrefusals = 0;
    score_errors = 0;
    return p;
}

static int hs_xsstmte(long id, void *parser)
{
    hs_enter(id, 31, 248);
    hs_parser *p = parser;
    for (hs_parser **pp = &all_parsers; p && *pp; pp = &(*pp)->next_parser)
        if (*pp == p) {
            *pp = p->next_parser;
            break;
        }
    if (p) {
        free(p->states);
        free(p->tokens);
        free(p);
    }
    return 0;
}

void hs_parser_shutdown(void)
{
    while (all_parsers)
        hs_xsstmte(CL_CALLID(31, 248), all_parsers);
    free(refusals);
    refusals = NULL;
    nrefusals = caprefusals = 0;
    score_errors = 0;
}

int hs_syntax_errors(void) { return score_errors; }

void hs_parser_install(void)
{
    HS_INSTALL(wztxdotr, 0, 402);
    HS_INSTALL(xsfixsym, 31, 309);
    HS_INSTALL(xsstmti, 31, 246);
    HS_INSTALL(xsstmt, 31, 247);
    HS_INSTALL(xsstmte, 31, 248);
}
