/* One pass over the queued score code, and the token hook that keeps the
 * source's comments in the generated C. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "scorecode/cl_translate.h"

/* Token kinds this file compares against: the end of a statement, one piece of a comment, and the
   token that ends a comment run. */
enum { TK_EOS = 2, TK_COMMENT = -2, TK_COMMENT_END = -3 };

/* Clamps a token's count of leading blanks to 0..32 before it is used as a field width, so -1
   gives 0 and 40 gives 32. */
static int blanks_of(const cl_token *t)
{
    int b = t->blanks;
    return b < 0 ? 0 : b > 32 ? 32 : b;
}

/* Copies a comment text; a "*" followed by "/" inside it would close the
 * generated comment early, so it is written as "* /". */
static void copy_comment_text(const char *text, int len, int keep_close)
{
    int end = len;
    if (keep_close && len >= 2 && text[len - 2] == '*' && text[len - 1] == '/')
        end = len - 2;
    int from = 0;
    for (int i = 0; i + 1 < end; i++) {
        if (text[i] == '*' && text[i + 1] == '/') {
            fmtstr("%.*s* ", i - from, text + from);
            from = i + 1;
        }
    }
    fmtstr("%.*s", end - from, text + from);
    if (end != len)
        fmtstr("*/");
}

static void fit_or_flush(const cl_token *t)
{
    cl_state *st = cl_st();
    /* A linesize of 0 or less turns wrapping off; with linesize 72, linelen 60, length 10 and 4
       blanks, 74 exceeds 72 and the line is flushed before the token is added. */
    if (st->linesize > 0 && st->linelen + t->length + blanks_of(t) > st->linesize)
        prtbuflow();
}

static int target_name(const cl_token *t, char *name)
{
    memset(name, ' ', CL_NAME_KEYLEN);
    if (!t || t->length <= 0)
        return 0;
    xtoknam(t, name, CL_NAME_KEYLEN, 1);
    return 1;
}

static int add_target(const cl_token *t)
{
    cl_state *st = cl_st();
    cl_symbol *rec = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    if (!rec)
        return CL_NOMEM;
    memset(rec, 0, CL_SYMBOL_SIZE);
    target_name(t, rec->name);
    /* ztrebld returns rec when it linked it in under a new key, else the record that already holds
       the key; so a repeated target name frees the new record, and only a newly linked one gets
       scope 't'. */
    cl_symbol *got = (cl_symbol *)ztrebld(&st->targets, rec, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
    if (got != rec)
        vmfree_handler(st->sympool, rec, CL_SYMBOL_SIZE, 8192);
    else
        rec->scope = 't';
    return CL_OK;
}

/* The comment run that begins a statement; `first` is its first token. */
static int copy_comment_run(void *track, void *parser, cl_token *first)
{
    cl_state *st = cl_st();
    int star = first->length >= 1 && first->text[0] == '*';
    cl_token *t = first;
    int is_first = 1;
    int target_state = 0; /* 1 after TARGET, 2 after TARGET : */
    for (;;) {
        if (t->kind == TK_COMMENT_END) {
            if (star) {
                fit_or_flush(t);
                if (t->length > 0)
                    fmtstr("%*s%.*s", blanks_of(t), "", t->length, t->text);
                if (st->linelen > 0 && st->line[st->linelen - 1] == ';')
                    cl_lineback(1);
                fmtstr("*/");
            }
            break;
        }
        if (is_first && star) {
            fmtstr("/*");
        } else if (t->kind == TK_COMMENT) {
            fit_or_flush(t);
            if (!is_first)
                fmtstr("%*s", blanks_of(t), "");
            copy_comment_text(t->text, t->length, !star);
            /* The pieces "TARGET", ":" and a name in a row register the name; any other piece
               resets the match, so "TARGET X" without the colon registers nothing. */
            if (target_state == 2) {
                if (add_target(t) != CL_OK)
                    return CL_NOMEM;
                target_state = 0;
            } else if (t->length == 6 && memcmp(t->text, "TARGET", 6) == 0) {
                target_state = 1;
            } else if (target_state == 1 && t->length == 1 && t->text[0] == ':') {
                target_state = 2;
            } else {
                target_state = 0;
            }
        }
        is_first = 0;
        t = xttk(track, 0, parser);
        if (!t || t->kind == 0)
            break;
    }
    prtbuflow();
    return CL_OK;
}

/* Non-comment tokens pass through unchanged. A comment run is written straight to the output and
   the token after it is returned, so the caller never gets a comment token. Only the first read
   uses mode. */
cl_token *mytok(void *track, int mode, void *parser, ...)
{
    cl_state *st = cl_st();
    cl_token *t = xttk(track, mode, parser);
    if (!t || (t->kind != TK_COMMENT && t->kind != TK_COMMENT_END))
        return t;
    /* A line that the statement still edits stays whole: the comment goes
       into it as written and nothing is flushed. */
    int keep = cl_line_has_pending_work();
    /* A pending error text of the host; while the parser skips a failed
       statement the procedure writes it as the syntax-error marker instead. */
    if (!keep && st->errlen > 0 && !(parser && ((cl_parser_head *)parser)->error)) {
        fmtstr("%.*s", st->errlen, st->errtext);
        pbuf(1);
    }
    /* The statement's code so far keeps its case: only the comment goes
       through the lower-casing flush. */
    if (!keep && st->linelen > st->indent)
        pbuf(1);
    int line = st->lastline;
    while (t && (t->kind == TK_COMMENT || t->kind == TK_COMMENT_END)) {
        int tl = t->position >> 8;
        /* position >> 8 is compared with the previous line, starting from lastline: a piece from a
           later source line first flushes a non-empty line, so it starts its own output line. */
        if (!keep && tl > line && st->linelen > st->indent)
            prtbuflow();
        line = tl;
        if (t->length > 0) {
            if (!keep)
                fit_or_flush(t);
            fmtstr("%*s", blanks_of(t), "");
            copy_comment_text(t->text, t->length, 1);
        }
        t = xttk(track, 0, parser);
    }
    if (!keep)
        prtbuflow();
    return t;
}

int process_input(void *parser, int *statement_count)
{
    cl_state *st = cl_st();
    void *track = st->track;
    int count = 0;
    int ended_by_endqel = 0;
    cl_actions_begin_pass();
    for (;;) {
        count++;
        /* xttkst starts statement count and xttk with mode 1 reads its first token. A return of 1
           with a comment first makes the statement a comment run: it is copied after its label and
           never reaches xsstmt. */
        int rc = xttkst(track, parser, count);
        cl_token *t = xttk(track, 1, parser);
        if (rc == 1 && t && t->kind == TK_COMMENT) {
            char label[40];
            memset(label, ' ', sizeof label);
            xttklab(track, label);
            /* The label is cut to 32 bytes and its trailing blanks trimmed; only a label with text
               is written, on its own line. */
            label[32] = 0;
            int n = 32;
            while (n > 0 && label[n - 1] == ' ')
                n--;
            if (n > 0) {
                cl_write_label(label);
                pbuf(1);
            }
            if (copy_comment_run(track, parser, t) != CL_OK) {
                st->status = CL_NOMEM;
                break;
            }
            continue;
        }
        /* rc 0, 2 or 99 ends the input. An "ENDQEL" token ends it too, and it also makes xtsces
           run after the drain. */
        if (rc == 0 || rc == 2 || rc == 99)
            break;
        if (t && t->kind != TK_EOS && t->length == 6 && memcmp(t->text, "ENDQEL", 6) == 0) {
            ended_by_endqel = 1;
            break;
        }
        xsstmt(parser);
        /* A statement that parsed but nests calls too deep is handled like a syntax error, with
           its own error text. */
        int refused = !((cl_parser_head *)parser)->error && cl_statement_too_deep();
        if (refused) {
            int n = snprintf(st->errtext, sizeof st->errtext, "Calls nested more than %d deep", CL_CLOSE_DEPTH - 1);
            st->errlen = n > 0 ? n : 0;
            if (st->pass2)
                xpslog("%1zMorvex: calls nested more than %d deep, statement not translated.", CL_CLOSE_DEPTH - 1);
        }
        if (((cl_parser_head *)parser)->error || refused) {
            /* Only the first error turns an OK status into CL_SYNTAX. A syntax error never stops
               the pass, while any other status stops it at the check below. */
            if (st->status == CL_OK)
                st->status = CL_SYNTAX;
            /* The failed statement's partial code is dropped, the marker is written between blank
               lines, and the per-statement state is reset so the next statement starts clean. */
            cl_lineclear();
            fmtstr(" ");
            pbuf(1);
            fmtstr("/*** SYNTAX ERROR: >%*s< ***/", st->errlen, st->errtext);
            pbuf(1);
            fmtstr(" ");
            pbuf(1);
            memset(st->errtext, ' ', sizeof st->errtext);
            st->errlen = 0;
            cl_actions_reset();
            st->calldepth = 0;
            st->in_assign = 0;
            st->closed = 0;
            st->in_decl = 0;
            st->declmode = 0;
        }
        if (st->status != CL_OK && st->status != CL_SYNTAX)
            break;
    }
    /* count also includes comment runs and the iteration that ended the loop: two statements
       followed by end of input give 3. */
    if (statement_count)
        *statement_count = count;
    if (st->status != CL_OK && st->status != CL_SYNTAX)
        return st->status;
    xttkdr(track, parser);
    if (ended_by_endqel)
        xtsces();
    return CL_OK;
}
