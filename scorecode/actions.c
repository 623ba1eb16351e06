/* The action routine of the statement grammar: every semantic entry the
 * parser reduces comes here and turns into C text in the line buffer, into
 * symbols and their attributes, into SELECT groups or into PROC options.
 * Both passes run the same actions; only pass 2 writes (the line buffer
 * decides) and only pass 1 counts references and sets scopes. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "scorecode/cl_translate.h"
#include "scorecode/cl_writer.h" /* fmtnameref */

/* Per call depth: the argument count of the call (nested counted calls each
 * keep their own), where its count place holder stands in the line, whether
 * the call writes its result into the assignment target, and the pending
 * call kind it set. Kept here rather than in the state block, whose size is
 * fixed. */
enum { PK_NONE, PK_SUBSTR, PK_PUT, PK_DMNORM };

typedef struct call_frame {
    int args;
    int holder;     /* line offset of "(       ," of a counted call, else -1 */
    int dest;       /* LEFT, UPCASE, TRIM, STRIP that took the "name =" off */
    int pending;    /* PK_SUBSTR, PK_PUT or PK_DMNORM set by this call */
    int start;      /* line offset where the call's text starts */
    int strfn;      /* a routine that answers a character value */
} call_frame;

/* The ARRAY statement being translated: what its end needs to complete the
 * declaration (elements, initial values, missing values for the rest). */
typedef struct array_decl {
    cl_symbol *sym;
    int name_pos;       /* line offset of the array's printed name */
    int head_end;       /* line offset after the last "]" of the head */
    int dim_end;        /* line offset after the "]" of the dimension */
    long dim;
    int have_dim, dollar, have_len, len, temporary, in_init, minus;
    char *values;       /* initial values, each ended by a NUL (text pool) */
    size_t vlen, vcap;
    int nvalues;
    cl_symbol **elems;  /* element variables named in the statement (text pool) */
    int nelems;
    size_t ecap;
} array_decl;

static struct {
    call_frame frames[CL_CLOSE_DEPTH + 1];
    int blanks;        /* blank count remembered by actions 4, 5 and 43 */
    int candidate;     /* the name read may be a call */
    int charout;       /* action 43: the next name is a character output */
    int tgtpos;        /* line offset where the assignment target starts */
    int skip_equal;    /* a WHEN of a SELECT without expression */
    unsigned char deref[CL_CLOSE_DEPTH]; /* open subscripts of pointer arrays */
    int nsub;
    int lead;          /* line offset where the statement's own text starts */
    int goto_next;     /* the next name is the label of a GOTO */
    int too_deep;      /* the statement's calls nest deeper than the translation goes */
    int close_at_sub;  /* a comparison's ")" waits for the subscript at this depth + 1 */
    char *elem;        /* the array element an assignment targets, as written (text pool) */
    size_t elem_cap;
    int elem_len;      /* 0: the target is no array element */
    int cmp_value;     /* the assignment's value is a comparison */
    uint8_t tgt_type;  /* the target's type before its value was read */
    array_decl arr;
} ax;

/* The labels that GOTO statements name (pass 1 finds them all, pass 2
 * writes the labels); records from the symbol pool, kept for the run. */
static cl_tree gotos;

/* Assignments whose value is a comparison, by their number in the pass:
 * pass 1 meets the operator only after it has read the left operand as the
 * value to copy; pass 2 knows it from the start (text pool, kept for the
 * run). */
static struct {
    int *seq;
    size_t cap;
    int n;
    int next; /* the number of the next assignment of the pass */
} cmps;

static void array_release(void)
{
    cl_state *st = cl_st();
    if (ax.arr.values)
        vmfree_handler(st->textpool, ax.arr.values, ax.arr.vcap, 8192);
    if (ax.arr.elems)
        vmfree_handler(st->textpool, ax.arr.elems, ax.arr.ecap, 8192);
    memset(&ax.arr, 0, sizeof ax.arr);
}

static void element_release(void)
{
    if (ax.elem)
        vmfree_handler(cl_st()->textpool, ax.elem, ax.elem_cap, 8192);
    ax.elem = NULL;
    ax.elem_cap = 0;
    ax.elem_len = 0;
}

void cl_actions_reset(void)
{
    array_release();
    element_release();
    memset(&ax, 0, sizeof ax);
    ax.tgtpos = -1;
    ax.lead = -1;
}

void cl_actions_begin_pass(void)
{
    cl_actions_reset();
    cmps.next = 0;
}

/* A new state block: what the last run kept lived in its pools, now gone. */
void cl_actions_begin_run(void)
{
    memset(&gotos, 0, sizeof gotos);
    memset(&cmps, 0, sizeof cmps);
    memset(&ax, 0, sizeof ax);
    ax.tgtpos = -1;
    ax.lead = -1;
}

int cl_statement_too_deep(void) { return ax.too_deep; }

/* ---- small helpers ---- */

static int trimlen(const char *s, int max)
{
    int n = 0;
    while (n < max && s[n])
        n++;
    while (n > 0 && s[n - 1] == ' ')
        n--;
    return n;
}

static void read_name(const cl_token *token, char *buf)
{
    memset(buf, ' ', CL_NAMEBUF - 1);
    buf[CL_NAMEBUF - 1] = 0;
    if (token && token->text && token->length > 0)
        xtoknam(token, buf, CL_NAMEBUF - 1, 1);
    buf[CL_NAMEBUF - 1] = 0;
}

static int name_is(const char *name, const char *word)
{
    int n = trimlen(name, CL_NAMEBUF - 1);
    return n == (int)strlen(word) && memcmp(name, word, (size_t)n) == 0;
}

static void emit(const char *text) { fmtstr("%s", text); }

/* The statement's own first text starts at the statement's column: a text
 * that opens with a blank (a call whose "name =" went, a GOTO) drops the
 * blank there, so that the statement lines up with its neighbours and never
 * looks guarded by an IF above it. The text of an IF's body keeps it. */
static const char *lead_blank(void) { return ax.lead >= 0 && cl_st()->linelen == ax.lead ? "" : " "; }

/* Texts compared here go through the string routines: in a condition, or
 * in an assignment whose value is a comparison, outside any call. */
static int texts_compare(void)
{
    cl_state *st = cl_st();
    return st->calldepth == 0 && (st->in_assign ? ax.cmp_value : st->charcmp);
}

/* A name into one of the name lists (action 42, GOTO labels). */
static void list_insert(cl_tree *tree, const cl_token *token)
{
    cl_state *st = cl_st();
    cl_symbol *rec = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    if (!rec) {
        st->status = CL_NOMEM;
        return;
    }
    memset(rec, 0, CL_SYMBOL_SIZE);
    char name[CL_NAMEBUF];
    read_name(token, name);
    memcpy(rec->name, name, CL_NAME_KEYLEN);
    if (ztrebld(tree, rec, CL_NAME_KEYLEN, CL_NAME_KEYPOS) != rec)
        vmfree_handler(st->sympool, rec, CL_SYMBOL_SIZE, 8192);
}

void cl_write_label(const char *label)
{
    cl_symbol key;
    memset(&key, 0, sizeof key);
    memcpy(key.name, label, CL_NAME_KEYLEN);
    /* A label that no GOTO names stays for the reader, as a comment: C
     * would warn of a label never used. */
    if (ztrefnd(&gotos, &key, CL_NAME_KEYLEN, CL_NAME_KEYPOS))
        fmtstr("%b: ; ", label);
    else
        fmtstr("/* %b: */ ", label);
}

static void pad(void)
{
    cl_state *st = cl_st();
    if (st->linelen < st->indent) {
        int n = st->indent - st->linelen;
        fmtstr("%*s", n > 32 ? 32 : n, "");
    }
}

/* Printed name of a symbol; never null, so that no null reaches %b. */
static const char *pname(const cl_symbol *sym)
{
    const char *n = symname(sym);
    return n ? n : "";
}

static int is_outparm_sym(const cl_symbol *sym)
{
    return sym && cl_st()->opt_parmlist && (sym->scope == 'o' || sym->scope == 'u') && sym->type != 'c';
}

static void emit_ref(const cl_symbol *sym)
{
    fmtstr(is_outparm_sym(sym) ? "*%b" : "%b", pname(sym));
}

/* The character length a copy into the symbol may use; an array's is that
 * of its elements as declared, 0 too. */
static int char_length(const cl_symbol *sym) { return sym && (sym->length || sym->array) ? sym->length : 32; }

/* Find or insert a name; a new symbol gets its prefixed name. */
static cl_symbol *find_or_insert(const char *name, int *created)
{
    cl_state *st = cl_st();
    cl_symbol *sym = cl_findsym(name, CL_NAMEBUF - 1, created);
    if (!sym)
        return NULL;
    if (*created) {
        sym->refs = 0;
        if (st->opt_prefix)
            setaltname(sym);
    }
    return sym;
}

static void become_current(cl_symbol *sym)
{
    cl_state *st = cl_st();
    st->prevsym = st->cursym;
    st->cursym = sym;
}

/* The variable the assignment being translated assigns (the name read by
 * action 23); NULL outside an assignment. */
static cl_symbol *assign_target(void)
{
    cl_state *st = cl_st();
    return st->in_assign ? cl_lookup(st->tgtname, CL_NAME_KEYLEN) : NULL;
}

/* A name read from the token becomes the current symbol and is counted; a
 * name seen for the first time is the target of what follows. NULL when
 * the symbol table refuses it. */
static cl_symbol *name_reference(const cl_token *token)
{
    cl_state *st = cl_st();
    int created;
    read_name(token, st->curname);
    cl_symbol *sym = find_or_insert(st->curname, &created);
    if (!sym)
        return NULL;
    if (created) {
        sym->used_as_name = 'n';
        st->target = sym;
    }
    become_current(sym);
    cnt_ref(sym);
    return sym;
}

static void set_output_scope(cl_symbol *sym)
{
    if (sym && sym->scope != 'a' && !inputvar(sym))
        setscope(sym, 'o');
}

/* Where the "name =" of the assignment stands in the line, or -1 when it is
 * no longer there (taken off, or written out by a flush). */
static int head_position(void)
{
    cl_state *st = cl_st();
    if (ax.tgtpos < 0 || ax.tgtpos >= st->linelen)
        return -1;
    return memchr(st->line + ax.tgtpos, '=', (size_t)(st->linelen - ax.tgtpos)) ? ax.tgtpos : -1;
}

static int pool_room(void **buf, size_t *cap, size_t need);

/* An element of a character array as the assignment's target: its text
 * (the name and the subscript written so far) is where copies go. */
static void capture_element_target(void)
{
    cl_state *st = cl_st();
    cl_symbol *tg = assign_target();
    ax.elem_len = 0;
    if (!tg || !tg->array || tg->type != 'c' || ax.tgtpos < 0 || ax.tgtpos > st->linelen)
        return;
    int from = ax.tgtpos, to = st->linelen;
    while (from < to && st->line[from] == ' ')
        from++;
    while (to > from && st->line[to - 1] == ' ')
        to--;
    if (to <= from || pool_room((void **)&ax.elem, &ax.elem_cap, (size_t)(to - from) + 1) != CL_OK)
        return;
    memcpy(ax.elem, st->line + from, (size_t)(to - from));
    ax.elem[to - from] = '\0';
    ax.elem_len = to - from;
}

/* Where a character value assigned to the target goes: the element of an
 * array, else the variable. */
static void emit_destination(const cl_symbol *tg)
{
    if (ax.elem_len > 0 && tg && tg->array)
        fmtstr("%s", ax.elem);
    else
        fmtstr("%b", pname(tg));
}

/* Takes the "name =" of the assignment off the line: at call depth 0 the
 * line then holds only its indent; inside a call the head is blanked and
 * the call text already written stays where it is. 1 when it was there. */
static int blank_assignment_head(void)
{
    cl_state *st = cl_st();
    int at = head_position();
    if (at < 0)
        return 0;
    /* From where the head starts: a statement label in front stays. */
    char *eq = memchr(st->line + at, '=', (size_t)(st->linelen - at));
    memset(st->line + at, ' ', (size_t)(eq - (st->line + at)) + 1);
    if (st->calldepth == 0) {
        st->linelen = at;
        st->line[st->linelen] = '\0';
    }
    ax.tgtpos = -1;
    return 1;
}

/* A character copy into the assignment target keeps "name =" in front of
 * it (strncpyn answers its destination), except for an automatic variable:
 * its storage is an array, which C cannot assign. */
static void head_for_copy(const cl_symbol *target)
{
    if (target && target->scope == 'a')
        blank_assignment_head();
}

static int hexval(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = tolower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

static int is_hex_literal(const cl_token *t)
{
    if (t->length < 3 || (t->text[t->length - 1] != 'X' && t->text[t->length - 1] != 'x') ||
        (t->text[0] != '\'' && t->text[0] != '"') || t->text[t->length - 2] != t->text[0])
        return 0;
    int digits = t->length - 3;
    if (digits % 2)
        return 0;
    for (int i = 1; i <= digits; i++)
        if (hexval((unsigned char)t->text[i]) < 0)
            return 0;
    return 1;
}

/* 'hh...'X is a character constant: the C string of those bytes, each byte
 * that is not a plain printable character as an octal escape. */
static void emit_hex_string(const cl_token *t)
{
    emit("\"");
    for (int i = 1; i + 1 < t->length - 1; i += 2) {
        int b = hexval((unsigned char)t->text[i]) * 16 + hexval((unsigned char)t->text[i + 1]);
        if (b >= 0x20 && b < 0x7f && b != '"' && b != '\\' && b != '?')
            fmtstr("%c", b);
        else
            fmtstr("\\%c%c%c", '0' + (b >> 6), '0' + ((b >> 3) & 7), '0' + (b & 7));
    }
    emit("\"");
}

/* A literal as a C string. */
static void emit_literal(const cl_token *token)
{
    if (is_hex_literal(token))
        emit_hex_string(token);
    else
        fmtstr_qs(token->text, token->length);
}

/* ---- format references ---- */

static void record_format(const char *name, int len)
{
    cl_state *st = cl_st();
    cl_symbol *rec = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    if (!rec) {
        st->status = CL_NOMEM;
        return;
    }
    memset(rec, 0, CL_SYMBOL_SIZE);
    memcpy(rec->name, name, (size_t)(len > CL_NAME_KEYLEN ? CL_NAME_KEYLEN : len));
    /* a new entry counts in the tree head */
    if (ztrebld(&st->formats, rec, CL_NAME_KEYLEN, CL_NAME_KEYPOS) != rec)
        vmfree_handler(st->sympool, rec, CL_SYMBOL_SIZE, 8192);
}

/* BEST12.2 -> "BEST",12.,2.   $CHAR8. -> "$CHAR",8.,0.   8.3 -> "F",8.,3.
 * BEST. -> "BEST",0,0.   A width above the largest format width is cut to
 * it, written in the same number of characters. The token is read in place,
 * whatever its length. */
static void format_ref(const cl_token *token)
{
    cl_state *st = cl_st();
    const char *t = token->text ? token->text : "";
    int n = token->length > 0 ? token->length : 0;
    int dot = n;
    for (int i = n - 1; i >= 0; i--)
        if (t[i] == '.') {
            dot = i;
            break;
        }
    int k = dot;
    while (k > 0 && isdigit((unsigned char)t[k - 1]))
        k--;
    const char *name = t;
    int namelen = k;
    if (namelen == 0) {
        name = "F";
        namelen = 1;
    }
    fmtstr("\"%.*s\"", namelen, name);
    record_format(name, namelen);
    emit(",");
    int wdigits = dot - k;
    if (wdigits == 0) {
        emit("0");
    } else {
        long w = 0;
        int bad = wdigits > 9;
        for (int i = k; i < dot && !bad; i++)
            w = w * 10 + (t[i] - '0');
        if (bad || w > st->maxfmtw)
            w = st->maxfmtw;
        /* right-aligned in as many characters as the token's digits */
        char num[24];
        int k2 = snprintf(num, sizeof num, "%ld", w);
        if (k2 < 0)
            k2 = 0;
        fmtstr("%*s%s.", wdigits > k2 ? wdigits - k2 : 0, "", num);
    }
    emit(",");
    if (dot >= n - 1)
        emit("0.");
    else
        fmtstr("%.*s.", n - dot - 1, t + dot + 1);
    if (st->put_pending) {
        char *p = NULL;
        for (int i = st->linelen - 4; i >= 0 && !p; i--)
            if (memcmp(st->line + i, " put", 4) == 0)
                p = st->line + i;
        int charfmt = namelen > 0 && name[0] == '$';
        if (p)
            *p = charfmt ? 'c' : 'n';
        if (charfmt) {
            if (st->cursym)
                st->cursym->type = 'c';
        } else if (st->target && memcmp(st->target->name, st->curname, CL_NAME_KEYLEN) == 0 &&
                   st->target->length == 0) {
            st->target->type = 'n';
        }
    }
}

/* ---- the ARRAY statement ---- */

/* Grows a text-pool buffer to hold `need` bytes. */
static int pool_room(void **buf, size_t *cap, size_t need)
{
    cl_state *st = cl_st();
    if (need <= *cap)
        return CL_OK;
    size_t ncap = *cap ? *cap : 64;
    while (ncap < need)
        ncap *= 2;
    void *grown = vmalcp_handler(st->textpool, ncap, 8192);
    if (!grown) {
        st->status = CL_NOMEM;
        return CL_NOMEM;
    }
    if (*buf) {
        memcpy(grown, *buf, *cap);
        vmfree_handler(st->textpool, *buf, *cap, 8192);
    }
    *buf = grown;
    *cap = ncap;
    return CL_OK;
}

/* What a token written into an ARRAY declaration says: the dimension, the
 * element length after "$", _TEMPORARY_, an initial value. */
static void array_token(const cl_token *token)
{
    array_decl *a = &ax.arr;
    if (token->length == 11 && memcmp(token->text, "_TEMPORARY_", 11) == 0) {
        a->temporary = 1;
        return;
    }
    if (token->length == 1 && token->text[0] == '-') {
        a->minus = 1;
        return;
    }
    if (token->kind != 4 && !(a->in_init && token->length > 0))
        return;
    if (!a->have_dim) {
        a->dim = strtol(token->text, NULL, 10);
        a->have_dim = 1;
    } else if (a->dollar && !a->have_len && !a->in_init) {
        long n = strtol(token->text, NULL, 10);
        a->len = n > 32767 ? 32767 : n < 0 ? 0 : (int)n;
        a->have_len = 1;
    } else if (a->in_init) {
        size_t n = (size_t)token->length;
        if (pool_room((void **)&a->values, &a->vcap, a->vlen + n + 2) != CL_OK)
            return;
        if (a->minus)
            a->values[a->vlen++] = '-';
        memcpy(a->values + a->vlen, token->text, n);
        a->vlen += n;
        a->values[a->vlen++] = '\0';
        a->nvalues++;
        a->minus = 0;
    }
}

/* An element variable named in an ARRAY statement. */
static void array_element(cl_symbol *sym)
{
    array_decl *a = &ax.arr;
    if (pool_room((void **)&a->elems, &a->ecap, ((size_t)a->nelems + 1) * sizeof(cl_symbol *)) != CL_OK)
        return;
    a->elems[a->nelems++] = sym;
}

/* The initial values one after the other, "MISSING" after the last. */
static const char *next_value(const char **cursor, int i)
{
    if (i >= ax.arr.nvalues || !*cursor)
        return "MISSING";
    const char *v = *cursor;
    *cursor += strlen(v) + 1;
    return v;
}

/* An element variable of an array that points to its elements: a variable
 * of the score code like any other, assigned through the array (an output,
 * or an input when INVARS lists it), with a place in the function. */
static cl_symbol *array_element_variable(int i)
{
    array_decl *a = &ax.arr;
    cl_symbol *e = i < a->nelems ? a->elems[i] : NULL;
    if (!e) {
        /* V{3} without element names: V1, V2, V3 */
        char name[CL_NAMEBUF];
        char num[16];
        int nl = trimlen(a->sym->name, CL_NAME_KEYLEN);
        int k = snprintf(num, sizeof num, "%d", i + 1);
        if (nl + k > CL_NAME_KEYLEN)
            nl = CL_NAME_KEYLEN - k;
        memset(name, ' ', sizeof name);
        memcpy(name, a->sym->name, (size_t)nl);
        memcpy(name + nl, num, (size_t)k);
        name[CL_NAMEBUF - 1] = 0;
        int created = 0;
        e = find_or_insert(name, &created);
        if (!e)
            return NULL;
    }
    e->used_as_name = 'n';
    if (e->kind == 0)
        e->kind = 'n';
    if (a->sym->type == 'c') {
        e->type = 'c';
        if (a->have_len && e->length == 0)
            e->length = (uint16_t)a->len;
    } else if (e->type == 0) {
        e->type = 'n';
    }
    /* referenced by the array and given its value at the start */
    cnt_ref(e);
    cnt_ref(e);
    if (!inputvar(e)) {
        e->assigned = 1;
        set_output_scope(e);
    }
    return e;
}

/* An element that the function takes as a pointer parameter (PARMLIST). */
static int element_by_pointer(const cl_symbol *e)
{
    cl_state *st = cl_st();
    if (!st->opt_parmlist || e->type == 'c' || e->scope == 'a')
        return 0;
    if (e->scope == 'u')
        return 1;
    if (e->scope != 'o')
        return 0;
    /* an output that OUTVARS= leaves out becomes automatic after pass 1 */
    return !st->outvarlist.root || ztrefnd(&st->outvarlist, e, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
}

/* Elements an array may have: its element variables are symbols of their
 * own, and its declaration one line. */
#define CL_ARRAY_MAX 100000

/* The end of an ARRAY statement completes its declaration. An array of its
 * own storage (_TEMPORARY_) gets its initial values and missing values (or
 * empty texts) for the rest; any other array points to its element
 * variables, which start with their initial value or missing unless they
 * are inputs. */
static void array_complete(void)
{
    cl_state *st = cl_st();
    array_decl *a = &ax.arr;
    cl_symbol *sym = a->sym;
    if (!sym || !sym->array || a->dim <= 0 || a->head_end <= 0 || a->head_end > st->linelen)
        return;
    if (a->dim > CL_ARRAY_MAX) {
        if (st->pass1)
            xpslog("%1zMorvex: ARRAY %b has more than %d elements.", pname(sym), CL_ARRAY_MAX);
        return;
    }
    int n = (int)a->dim;
    int chr = sym->type == 'c';
    const char *cursor = a->values;
    st->linelen = a->head_end;
    st->line[st->linelen] = '\0';
    if (a->temporary) {
        sym->arraykind = CL_ARRAY_STORAGE;
        sym->length = (uint16_t)(a->have_len ? a->len : 8);
        if (chr) {
            if (!a->have_len)
                emit("[8+1]");
            emit(" = {\"\"}");
        } else {
            emit(" = {");
            for (int i = 0; i < n; i++)
                fmtstr(i ? ", %s" : "%s", next_value(&cursor, i));
            emit("}");
        }
        /* an array the code never reads is no warning */
        fmtstr("; (void)%b", pname(sym));
        return;
    }
    sym->arraykind = CL_ARRAY_POINTERS;
    /* a pointer to each element: the elements have their own lengths */
    if (chr && a->dim_end > 0 && a->dim_end <= st->linelen) {
        st->linelen = a->dim_end;
        st->line[st->linelen] = '\0';
    }
    if (a->name_pos < 0 || a->name_pos > st->linelen || cl_linegrow(1) != CL_OK)
        return;
    memmove(st->line + a->name_pos + 1, st->line + a->name_pos, (size_t)(st->linelen - a->name_pos));
    st->line[a->name_pos] = '*';
    st->line[++st->linelen] = '\0';
    /* every element once: the named ones, then NAME<n> for the rest */
    if (pool_room((void **)&a->elems, &a->ecap, (size_t)n * sizeof(cl_symbol *)) != CL_OK)
        return;
    for (int i = 0; i < n; i++) {
        cl_symbol *e = array_element_variable(i);
        if (!e)
            return;
        a->elems[i] = e;
    }
    a->nelems = n;
    /* a text copied into an element is cut to the shortest element */
    if (chr) {
        int shortest = 0;
        for (int i = 0; i < n; i++)
            if (!shortest || char_length(a->elems[i]) < shortest)
                shortest = char_length(a->elems[i]);
        sym->length = (uint16_t)shortest;
    }
    emit(" = {");
    for (int i = 0; i < n; i++) {
        const cl_symbol *e = a->elems[i];
        if (i)
            emit(", ");
        if (chr)
            fmtstr("%b", pname(e));
        else
            fmtstr(element_by_pointer(e) ? "&*%b" : "&%b", pname(e));
    }
    emit("}");
    for (int i = 0; i < n; i++) {
        const char *v = next_value(&cursor, i);
        if (inputvar(a->elems[i]))
            continue;
        if (chr)
            fmtstr("; %b[%d][0] = 0", pname(sym), i);
        else
            fmtstr("; *%b[%d] = %s", pname(sym), i, v);
    }
    fmtstr("; (void)%b", pname(sym));
}

/* ---- emitting a token (actions 2 and 3) ---- */

static void emit_token(const cl_token *token)
{
    cl_state *st = cl_st();
    if (ax.goto_next) {
        ax.goto_next = 0;
        if (st->pass1)
            list_insert(&gotos, token); /* the label a GOTO names */
    }
    if (st->put_pending && token->kind == 5) {
        format_ref(token);
        return;
    }
    if (st->in_assign && st->cursym && st->cursym->type == 'c' && st->calldepth == 0 && !st->in_decl &&
        !st->subscript_open && !ax.cmp_value) {
        st->numlit_pending = 0;
        return;
    }
    if (st->in_decl && ax.arr.sym)
        array_token(token);
    /* a quoted value compared with a name of no known type makes it
       character, as a literal in a comparison does */
    if (st->charcmp && st->calldepth == 0 && token->length >= 2 &&
        (token->text[0] == '\'' || token->text[0] == '"') && st->cursym && st->cursym->type == 0)
        st->cursym->type = 'c';
    if (token->blanks > 0)
        emit(" ");
    if (token->kind == 4 && !st->in_decl)
        fmtstr("%.*s.0", token->length, token->text);
    else
        emit_literal(token);
    st->numlit_pending = 0;
}

static int string_compare(int right, int right_chr, cl_symbol *right_var);

/* ---- variable reference (action 6) ---- */

static void varref(void)
{
    cl_state *st = cl_st();
    int created = 0;
    st->prevsym = st->cursym;
    cl_symbol *sym = find_or_insert(st->curname, &created);
    if (!sym)
        return;
    st->cursym = sym;
    ax.candidate = 0;
    if (created) {
        if (st->array_pending) {
            sym->array = 1;
            sym->kind = 'f';
            setscope(sym, 'a');
            st->array_pending = 0;
        }
        st->target = sym;
    }
    if (st->in_decl && st->declmode) {
        if (!ax.arr.sym) {
            /* the name of the ARRAY statement; a name used before stays what
               it was, and the mark never passes on to an element */
            ax.arr.sym = sym;
            st->array_pending = 0;
        } else if (ax.arr.sym != sym) {
            /* an element name: the end of the statement completes it */
            array_element(sym);
            return;
        }
    }
    cnt_ref(sym);
    sym->used_as_name = 'n';
    if (ax.charout) {
        ax.charout = 0;
        sym->type = 'c';
        setscope(sym, 'o');
        sym->assigned = 1;
    }
    cl_symbol *prev = st->prevsym;
    /* (a subscript is a number, whatever it indexes) */
    if (st->in_assign && !st->subscript_open && !ax.cmp_value) {
        call_frame *f = &ax.frames[st->calldepth];
        if (st->calldepth == 0 && sym->type == 'c') {
            cl_symbol *tg = assign_target();
            if (tg)
                tg->type = 'c';
        } else if (st->strfndepth > 0 && !st->put_pending && f->args == 0) {
            /* the text a string function works on: its first argument */
            sym->type = 'c';
        } else if (prev && prev->type == 'c' && st->calldepth == 0) {
            sym->type = 'c';
        }
        /* the target of a copy: an element of an array, else the
           previous symbol (the target itself) */
        cl_symbol *tg = assign_target();
        cl_symbol *dst = tg && tg->array ? tg : prev;
        if (sym->type == 'c' && dst && dst->type == 'c' && st->calldepth == 0 &&
            (!dst->array || (dst == tg && ax.elem_len > 0))) {
            if (dst != sym || dst->array) {
                /* character = character: a bounded copy into the target */
                head_for_copy(dst);
                fmtstr("%sstrncpyn( ", lead_blank());
                emit_destination(dst);
                fmtstr(", %i, %b", char_length(dst), pname(sym));
                if (sym->assigned || sym->array)
                    st->strncpyn_open = 1; /* closed at "]" or at the statement end */
                else
                    emit(")");
                dst->assigned = 1;
                set_output_scope(dst);
                return;
            }
            if (st->charcmp) {
                fmtstr(" strncpyn( %b, %i, ", pname(sym), char_length(sym));
                st->strncpyn_open = 1;
                return;
            }
        }
    }
    /* The right operand of a comparison of character values (an element's
       comparison ends after its subscript). */
    if (texts_compare() && string_compare(st->linelen, 0, sym)) {
        fmtstr("%b", pname(sym));
        if (sym->array)
            ax.close_at_sub = ax.nsub + 1;
        else
            emit(")");
        return;
    }
    if (st->missing_pending && sym->type == 'c') {
        char *p = NULL;
        for (int i = st->linelen - 8; i >= 0 && !p; i--)
            if (memcmp(st->line + i, "missingn", 8) == 0)
                p = st->line + i;
        if (p)
            p[7] = 'c';
    }
    st->missing_pending = 0;
    if (ax.blanks > 0)
        emit(" ");
    if (st->in_decl && ax.arr.sym == sym)
        ax.arr.name_pos = st->linelen + (is_outparm_sym(sym) ? 1 : 0);
    /* an element of an array of pointers is reached through its pointer */
    if (sym->array && sym->arraykind == CL_ARRAY_POINTERS && sym->type != 'c' && !st->in_decl)
        emit("(*");
    emit_ref(sym);
}

/* ---- function calls (actions 7 and 15) ---- */

static void call_start(void)
{
    cl_state *st = cl_st();
    if (ax.candidate) {
        int created = 0;
        cl_symbol *sym = cl_findsym(st->curname, CL_NAMEBUF - 1, &created);
        if (!sym)
            return;
        if (created) {
            sym->refs = 0;
            sym->kind = 'f';
        } else if (sym->kind != 'f') {
            /* a variable now also called: the used-as-name mark keeps it a variable */
            sym->kind = 'f';
        }
        cnt_ref(sym);
        become_current(sym);
        ax.candidate = 0;
    }
    const char *nm = st->curname;
    int fills = name_is(nm, "LEFT") || name_is(nm, "UPCASE") || name_is(nm, "TRIM") || name_is(nm, "STRIP");
    int strfn = fills || name_is(nm, "DMNORM") || name_is(nm, "SUBSTR");
    if (strfn)
        st->strfndepth++;
    int depth = st->calldepth;
    if (depth >= CL_CLOSE_DEPTH - 1) {
        ax.too_deep = 1;
        return;
    }
    call_frame *f = &ax.frames[depth + 1];
    memset(f, 0, sizeof *f);
    f->holder = -1;
    f->strfn = strfn || name_is(nm, "PUT");
    /* The call writes into its destination argument: "name =" goes. */
    if ((strfn || name_is(nm, "PUT")) && st->in_assign && !ax.cmp_value && blank_assignment_head()) {
        cl_symbol *tg = assign_target();
        if (tg)
            tg->type = 'c';
        f->dest = fills;
    }
    int counted = name_is(nm, "NMISS") || name_is(nm, "MAX") || name_is(nm, "N");
    /* CALL DMNORM(...) already wrote its in-place routine: only the
       argument list follows. */
    int inplace = name_is(nm, "DMNORM") && st->linelen >= 8 &&
                  memcmp(st->line + st->linelen - 8, "dmnormip", 8) == 0;
    if (name_is(nm, "DMNORM") && !inplace) {
        st->dmnorm_pending = 1;
        f->pending = PK_DMNORM;
    } else if (name_is(nm, "SUBSTR")) {
        st->substr_pending = 1;
        f->pending = PK_SUBSTR;
    } else if (name_is(nm, "PUT")) {
        st->put_pending = 1;
        f->pending = PK_PUT;
    } else if (name_is(nm, "MISSING")) {
        st->missing_pending = 1;
    } else if (counted) {
        st->nmiss_pending = 1;
    }
    st->closing[depth] = ')';
    st->calldepth = depth + 1;
    char lower[CL_NAMEBUF];
    int n = trimlen(nm, CL_NAMEBUF - 1);
    for (int i = 0; i < n; i++)
        lower[i] = (char)tolower((unsigned char)nm[i]);
    lower[n] = 0;
    const char *sp = lead_blank();
    f->start = st->linelen;
    if (name_is(nm, "MAX")) {
        fmtstr("%snmax(", sp);
        f->holder = st->linelen - 1;
        emit("       ,");
    } else if (name_is(nm, "INT")) {
        fmtstr("%sdmint(", sp);
    } else if (name_is(nm, "PUT")) {
        /* the blank becomes the 'n' or 'c' of the routine's name */
        fmtstr(" %s(", lower);
    } else if (inplace) {
        emit("(");
    } else if (name_is(nm, "DMNORM")) {
        fmtstr("%sdmnormcp(", sp);
    } else if (name_is(nm, "MISSING")) {
        fmtstr("%s%sn(", sp, lower);
    } else if (counted) {
        fmtstr("%s%s(", sp, lower);
        f->holder = st->linelen - 1;
        emit("       ,");
    } else {
        fmtstr("%s%s(", sp, lower);
    }
}

static void call_end(void)
{
    cl_state *st = cl_st();
    int depth = st->calldepth;
    if (depth <= 0)
        return;
    call_frame *f = &ax.frames[depth];
    /* SUBSTR as the outermost call, DMNORM and PUT write into the assignment
       target; each is cleared by the end of its own call, not by the end of
       a call inside it. */
    int dest = f->dest;
    if (f->pending == PK_SUBSTR) {
        st->substr_pending = 0;
        dest |= depth == 1;
    } else if (f->pending == PK_DMNORM) {
        st->dmnorm_pending = 0;
        dest = 1;
    } else if (f->pending == PK_PUT) {
        st->put_pending = 0;
        dest = 1;
    }
    cl_symbol *tg = assign_target();
    /* the target, with its length: the value is cut to it */
    if (dest && tg && !ax.cmp_value) {
        emit(", ");
        emit_destination(tg);
        fmtstr(", %d", char_length(tg));
    }
    if (f->holder >= 0) {
        /* Write this call's own count over its own place holder. */
        if (f->holder + 9 <= st->linelen && memcmp(st->line + f->holder, "(       ,", 9) == 0) {
            char num[16];
            int k = snprintf(num, sizeof num, "%d", f->args + 1);
            if (k > 0 && k <= 6)
                memcpy(st->line + f->holder + 2, num, (size_t)k);
        }
        f->holder = -1;
        st->nmiss_pending = 0;
    }
    if (st->strfndepth > 0)
        st->strfndepth--;
    st->calldepth = depth - 1;
    fmtstr("%c", st->closing[st->calldepth] ? st->closing[st->calldepth] : ')');
    /* a text compared with this call's value */
    if (f->strfn && texts_compare() && string_compare(f->start, 1, NULL))
        emit(")");
}

/* ---- left operands ---- */

/* Where the operand that ends at `end` starts in the line: a parenthesised
 * group or a call with its name, a subscripted name, or a run of letters,
 * digits, '_' and '.' (a name or a number), with the '*' of an output
 * parameter. */
static int operand_start(int end)
{
    cl_state *st = cl_st();
    const char *l = st->line;
    int p = end;
    while (p > 0 && l[p - 1] == ' ')
        p--;
    int start = p;
    if (p > 0 && l[p - 1] == '"') {
        /* a C string: back to its opening quote */
        int i = p - 2;
        for (; i >= 0; i--) {
            int esc = 0;
            while (i - 1 - esc >= 0 && l[i - 1 - esc] == '\\')
                esc++;
            if (l[i] == '"' && esc % 2 == 0)
                break;
        }
        start = i < 0 ? 0 : i;
    } else if (p > 0 && (l[p - 1] == ')' || l[p - 1] == ']')) {
        char close = l[p - 1], open = close == ')' ? '(' : '[';
        int depth = 0, i = p - 1;
        for (; i >= 0; i--) {
            if (l[i] == close)
                depth++;
            else if (l[i] == open && --depth == 0)
                break;
        }
        start = i < 0 ? 0 : i;
        /* a call or a subscripted name: its name belongs to the operand */
        while (start > 0 && (isalnum((unsigned char)l[start - 1]) || l[start - 1] == '_'))
            start--;
    } else {
        while (start > 0 && (isalnum((unsigned char)l[start - 1]) || l[start - 1] == '_' || l[start - 1] == '.'))
            start--;
    }
    if (start > 0 && l[start - 1] == '*' && st->opt_parmlist)
        start--;
    return start;
}

/* Pending work that refers back to text already in the line: a counted
 * call's place holder to patch, or a group still open that a "**" after it
 * would put "pow(" in front of. `own` open parentheses are the caller's. */
static int pending_work(int own)
{
    cl_state *st = cl_st();
    for (int d = 1; d <= st->calldepth && d <= CL_CLOSE_DEPTH; d++)
        if (ax.frames[d].holder >= 0)
            return 1;
    int open = 0, inq = 0;
    for (int i = 0; i < st->linelen; i++) {
        char c = st->line[i];
        if (inq) {
            if (c == '\\')
                i++;
            else if (c == '"')
                inq = 0;
        } else if (c == '"') {
            inq = 1;
        } else if (c == '(') {
            open++;
        } else if (c == ')') {
            open--;
        }
    }
    return open > own;
}

int cl_line_has_pending_work(void) { return pending_work(0) || head_position() >= 0; }

/* ---- missing value test (action 9) ---- */

static int ends_with_operator(int *oplen)
{
    cl_state *st = cl_st();
    static const char *const ops[] = {"==", "!=", "<=", ">=", "<", ">"};
    int end = st->linelen;
    while (end > 0 && st->line[end - 1] == ' ')
        end--;
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++) {
        int n = (int)strlen(ops[i]);
        if (end >= n && memcmp(st->line + end - n, ops[i], (size_t)n) == 0) {
            *oplen = n + (st->linelen - end);
            return 1;
        }
    }
    return 0;
}

/* The start of the comparison's whole left operand, the last operand of
 * which starts at `start`: comparisons bind looser than arithmetic, so
 * "X + Y = ." tests X + Y, not Y alone. */
static int left_operand_start(int start)
{
    cl_state *st = cl_st();
    const char *l = st->line;
    for (;;) {
        int i = start;
        while (i > 0 && l[i - 1] == ' ')
            i--;
        if (i == 0 || !strchr("+-*/", l[i - 1]))
            return start;
        int j = i - 1;
        while (j > 0 && l[j - 1] == ' ')
            j--;
        /* a sign, not an operator between two operands */
        if (j == 0 || !(isalnum((unsigned char)l[j - 1]) || strchr("_.)]\"", l[j - 1])))
            return l[i - 1] == '-' ? i - 1 : start;
        int s = operand_start(j);
        if (s >= j)
            return start;
        start = s;
    }
}

static void missing_test(void)
{
    cl_state *st = cl_st();
    int oplen = 0;
    int compared = ends_with_operator(&oplen);
    /* A comparison with the missing value tests for it: the missing value
       is a NaN, equal to nothing, so "== MISSING" would never hold. */
    if (st->calldepth > 0 || (!st->charcmp && !compared)) {
        emit(" MISSING");
        return;
    }
    if (!compared) {
        emit(" MISSING");
        return;
    }
    cl_symbol *sym = st->cursym;
    const char *pn = pname(sym);
    int star = is_outparm_sym(sym) ? 1 : 0;
    /* Step back over the variable just written and its operator. */
    int nlen = trimlen(st->curname, CL_NAMEBUF - 1) + (st->opt_prefix ? st->prefixlen : 0);
    int len = nlen + oplen + star;
    int at = st->linelen - len;
    const char *neg = st->negate ? "!" : "";
    if (sym && at >= 0 && (int)strlen(pn) == nlen && memcmp(st->line + at + star, pn, (size_t)nlen) == 0 &&
        (!star || st->line[at] == '*') &&
        (at == 0 || !(isalnum((unsigned char)st->line[at - 1]) || st->line[at - 1] == '_')) &&
        left_operand_start(at) == at) {
        cl_lineback(len);
        fmtstr(star ? "%sismiss(*%b)" : "%sismiss(%b)", neg, pn);
        return;
    }
    /* Any other operand (an array element, a group, arithmetic): test it
       in place. */
    cl_lineback(oplen);
    int start = left_operand_start(operand_start(st->linelen));
    if (start >= st->linelen) {
        emit(" MISSING");
        return;
    }
    int hl = (int)strlen(neg) + 7;
    if (cl_linegrow(hl + 1) != CL_OK)
        return;
    memmove(st->line + start + hl, st->line + start, (size_t)(st->linelen - start));
    memcpy(st->line + start, neg, strlen(neg));
    memcpy(st->line + start + strlen(neg), "ismiss(", 7);
    st->linelen += hl;
    st->line[st->linelen] = '\0';
    emit(")");
}

/* ---- character literal (action 17) ---- */

static const char *compare_routine(int op, int negate)
{
    static const char *const fn[] = {"streq(", "strlt(", "strgt(", "strlteq(", "strgteq("};
    static const char *const nfn[] = {"!streq(", "!strlt(", "!strgt(", "!strlteq(", "!strgteq("};
    return negate ? nfn[op] : fn[op];
}

/* The comparison operator that stands just before line offset `end`
 * (blanks skipped): where it starts, or -1. */
static int operator_before(int end)
{
    const char *l = cl_st()->line;
    static const char *const ops[] = {"==", "!=", "<=", ">=", "<", ">"};
    while (end > 0 && l[end - 1] == ' ')
        end--;
    for (size_t i = 0; i < sizeof ops / sizeof ops[0]; i++) {
        int n = (int)strlen(ops[i]);
        if (end >= n && memcmp(l + end - n, ops[i], (size_t)n) == 0)
            return end - n;
    }
    return -1;
}

/* The symbol that an operand's text prints, or NULL. */
static cl_symbol *printed_symbol(const char *text, int len)
{
    cl_state *st = cl_st();
    for (int i = 0; i < len; i++)
        if (!isalnum((unsigned char)text[i]) && text[i] != '_')
            return NULL;
    cl_symbol *sym = NULL;
    if (st->opt_prefix && len > st->prefixlen && memcmp(text, st->prefix, (size_t)st->prefixlen) == 0)
        sym = cl_lookup(text + st->prefixlen, len - st->prefixlen);
    if (!sym || strlen(pname(sym)) != (size_t)len || memcmp(pname(sym), text, (size_t)len) != 0)
        sym = cl_lookup(text, len);
    return sym && strlen(pname(sym)) == (size_t)len && memcmp(pname(sym), text, (size_t)len) == 0 ? sym : NULL;
}

/* Routines whose value is a text, as the translation writes their calls. */
static int string_call(const char *text, int len)
{
    static const char *const fns[] = {"substr(", "upcase(", "left(", "trim(", "strip(", "dmnormcp(", "nput(", "cput("};
    for (size_t i = 0; i < sizeof fns / sizeof fns[0]; i++) {
        int n = (int)strlen(fns[i]);
        if (len > n && memcmp(text, fns[i], (size_t)n) == 0)
            return 1;
    }
    return 0;
}

/* A comparison of texts: C would compare their addresses. When the operator
 * stands before line offset `right` and the operands are texts (the right
 * one is when `right_chr` says so or when `right_var` is a character
 * variable; the left one when it is a C string, a call of a string routine
 * or a character variable), the string routine of the operator goes in front
 * of the left operand and a comma takes the operator's place; the caller
 * ends the call with ")" after the right operand. A variable of no known
 * type compared with a text becomes character. */
static int string_compare(int right, int right_chr, cl_symbol *right_var)
{
    cl_state *st = cl_st();
    int op = st->opcode;
    int opstart = operator_before(right);
    if (op < 0 || op > 4 || opstart < 0)
        return 0;
    int lend = opstart;
    while (lend > 0 && st->line[lend - 1] == ' ')
        lend--;
    int lstart = operand_start(lend);
    if (lstart >= lend)
        return 0;
    const char *l = st->line + lstart;
    int llen = lend - lstart;
    cl_symbol *lsym = printed_symbol(l, llen);
    if (!lsym && l[llen - 1] == ']') {
        /* an element of a character array */
        const char *b = memchr(l, '[', (size_t)llen);
        cl_symbol *arr = b ? printed_symbol(l, (int)(b - l)) : NULL;
        if (arr && arr->array && arr->type == 'c')
            lsym = arr;
    }
    int left_chr = l[0] == '"' || string_call(l, llen) || (lsym && lsym->type == 'c');
    int left_open = lsym && lsym->type == 0;
    right_chr = right_chr || (right_var && right_var->type == 'c');
    int right_open = right_var && right_var->type == 0;
    /* texts on both sides, one of them known to be a text */
    if (!(left_chr || left_open) || !(right_chr || right_open || !right_var) || !(left_chr || right_chr))
        return 0;
    if (left_open)
        lsym->type = 'c';
    if (right_open)
        right_var->type = 'c';
    const char *head = compare_routine(op, st->negate);
    int hl = (int)strlen(head);
    if (cl_linegrow(hl + 1) != CL_OK)
        return 0;
    char *line = st->line;
    /* the operator (and the blanks around it) become a comma */
    memmove(line + lend + 1, line + right, (size_t)(st->linelen - right));
    line[lend] = ',';
    st->linelen += lend + 1 - right;
    memmove(line + lstart + hl, line + lstart, (size_t)(st->linelen - lstart));
    memcpy(line + lstart, head, (size_t)hl);
    st->linelen += hl;
    line[st->linelen] = '\0';
    return 1;
}

static void char_compare(const cl_token *token)
{
    cl_state *st = cl_st();
    int op = st->opcode;
    if (op < 0 || op > 4) {
        xpslog("%1zMorvex: Code generation failed, unsupported operator.");
        pbuf(1);
        fmtstr(" ");
        pbuf(1);
        fmtstr("/*** SYNTAX ERROR: >%*s< ***/", st->errlen, st->errtext);
        pbuf(1);
        fmtstr(" ");
        pbuf(1);
        return;
    }
    /* With no operator before it the literal is the left operand: the
       right one completes the comparison. */
    if (!string_compare(st->linelen, 1, NULL)) {
        if (token->blanks > 0)
            emit(" ");
        emit_literal(token);
        return;
    }
    emit_literal(token);
    emit(")");
}

/* The literal where a number was expected: the line so far is written as
   it stands and the literal follows as a C string with the ")" of the
   call it completes. */
static void numeric_literal(const cl_token *token)
{
    cl_state *st = cl_st();
    cl_lineback(1);
    emit(" ");
    pbuf(2);
    ax.tgtpos = -1;
    emit_literal(token);
    emit(")");
    st->numlit_pending = 0;
}

static void char_literal(const cl_token *token)
{
    cl_state *st = cl_st();
    if (st->in_assign && !ax.cmp_value) {
        if (st->calldepth > 0) {
            if (st->put_pending && token->kind == 5)
                format_ref(token);
            else
                emit_token(token);
            return;
        }
        /* A hexadecimal literal is a character constant too: it is copied
           as the string of its bytes, like any other literal. */
        if (st->numlit_pending && !is_hex_literal(token)) {
            numeric_literal(token);
            return;
        }
        cl_symbol *tg = assign_target();
        if (tg && tg->scope == 'o' && tg->type != 'c') {
            tg->type = 'c';
            cl_lineback(trimlen(tg->name, CL_NAME_KEYLEN) + 2);
        }
        if (!tg) {
            if (st->pass2)
                xpslog("%2zMorvex Error: strncpyn() destination variable not found.");
            emit_literal(token);
            return;
        }
        head_for_copy(tg);
        fmtstr("%sstrncpyn( ", lead_blank());
        emit_destination(tg);
        fmtstr(", %i,", char_length(tg));
        tg->assigned = 1;
        set_output_scope(tg);
        emit_literal(token);
        emit(")");
        if (st->charcmp)
            char_compare(token);
        return;
    }
    if (!texts_compare()) {
        if (st->put_pending && token->kind == 5)
            format_ref(token);
        else
            emit_token(token);
        return;
    }
    if (st->numlit_pending && !is_hex_literal(token)) {
        numeric_literal(token);
        return;
    }
    char_compare(token);
}

/* ---- exponent (action 19) ---- */

static void exponent(void)
{
    cl_state *st = cl_st();
    int start = operand_start(st->linelen);
    if (cl_linegrow(4) != CL_OK)
        return;
    char *l = st->line;
    memmove(l + start + 4, l + start, (size_t)(st->linelen - start));
    memcpy(l + start, "pow(", 4);
    st->linelen += 4;
    l[st->linelen] = '\0';
    if (ax.tgtpos >= start)
        ax.tgtpos += 4;
    /* A long line is written out, unless text already in it is still to be
       completed: a count to patch, or a group that a later "**" needs. */
    if (st->linelen > 120 && !pending_work(1)) {
        pbuf(1);
        ax.tgtpos = -1;
    }
}

/* ---- indent (action 21) ---- */

static void indent_step(int p)
{
    cl_state *st = cl_st();
    int step = 6 * p - 3;
    if (st->linelen == st->indent) {
        if (step > 0)
            fmtstr("%*s", step > 32 ? 32 : step, "");
        else
            cl_lineback(3);
    }
    int ind = st->indent + step;
    st->indent = ind < 0 ? 0 : ind > 32 ? 32 : ind;
}

/* ---- an assignment whose value is a comparison ---- */

static int is_comparison_value(int seq)
{
    int lo = 0, hi = cmps.n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cmps.seq[mid] < seq)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < cmps.n && cmps.seq[lo] == seq;
}

/* The operator of a comparison at the assignment's own level: the value is
 * a truth, the left operand no text to copy. Pass 1 gives the target back
 * the type it had and notes the assignment for pass 2. */
static void comparison_value(cl_state *st)
{
    ax.cmp_value = 1;
    if (!st->pass1)
        return;
    cl_symbol *tg = assign_target();
    if (tg)
        tg->type = ax.tgt_type;
    if (pool_room((void **)&cmps.seq, &cmps.cap, ((size_t)cmps.n + 1) * sizeof(int)) == CL_OK)
        cmps.seq[cmps.n++] = cmps.next - 1;
}

/* ---- the action routine: one function per action or group of actions,
 * each called with the state, the token and the entry's parameter ---- */

typedef void (*action_fn)(cl_state *st, cl_token *token, int act, int p);

/* Action 1: statement closed, a character target, negation, tokenizer options. */
static void act_marks(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act;
    if (p == 1000) {
        st->closed = 1;
        return;
    }
    if (p == 2000) {
        if (st->in_assign && st->target && memcmp(st->tgtname, st->target->name, CL_NAME_KEYLEN) == 0)
            st->target->type = 'c';
        return;
    }
    if (p == 500)
        st->negate = 1;
    else if (p == 501)
        st->negate = 0;
    xttksp(st->track, p % 100, p < 100 ? 1 : 0);
}

/* Actions 2 and 3: the token as text. */
static void act_token(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)act, (void)p;
    emit_token(token);
}

/* Actions 4, 5 and 43: a name read from the token; a reference (4), a call
 * or a name (5), a character output (43). */
static void act_name(cl_state *st, cl_token *token, int act, int p)
{
    (void)p;
    ax.blanks = token->blanks;
    read_name(token, st->curname);
    if (act == 5) {
        ax.candidate = 1;
        return;
    }
    if (act == 43)
        ax.charout = 1;
    varref();
}

/* Action 6: a reference to the name already read. */
static void act_varref(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)token, (void)act, (void)p;
    varref();
}

/* Actions 7 and 15: a call starts, a call ends. */
static void act_call(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)token, (void)p;
    if (act == 7)
        call_start();
    else
        call_end();
}

/* Actions 8 and 45: a local name (DROP), a retained one (RETAIN). */
static void act_local(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)p;
    cl_symbol *sym = name_reference(token);
    if (sym && (act == 8 || !inputvar(sym)))
        setscope(sym, 'a');
}

/* Action 9: a comparison with the missing value. */
static void act_missing(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)token, (void)act, (void)p;
    missing_test();
}

/* Action 10: the end of a statement. */
static void act_statement_end(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    if (!st->closed) {
        if (st->in_decl)
            array_complete();
        if (st->strncpyn_open)
            emit(")");
        emit(";");
    }
    st->closed = 0;
    st->in_assign = 0;
    st->opcode = 0;
    st->strncpyn_open = 0;
    st->negate = 0;
    st->calldepth = 0;
    st->strfndepth = 0;
    st->put_pending = st->substr_pending = st->dmnorm_pending = 0;
    st->missing_pending = st->nmiss_pending = 0;
    st->numlit_pending = 0;
    st->subscript_open = 0;
    ax.tgtpos = -1;
    ax.nsub = 0;
    ax.close_at_sub = 0;
    ax.cmp_value = 0;
    array_release();
    element_release();
    if (st->in_decl) {
        pbuf(1);
        cl_lineclear();
        st->in_decl = 0;
        st->declmode = 0;
    } else if (ax.too_deep) {
        cl_lineclear(); /* the statement is refused (process_input) */
    } else if (st->linelen > st->indent) {
        pbuf(1);
    } else {
        cl_lineclear();
    }
}

/* Action 11: the name of an IN list goes off the line (it is written again
 * in front of every comparison). */
static void act_in_name(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    read_name(token, st->name2);
    int len = trimlen(st->name2, CL_NAMEBUF - 1) + (st->opt_prefix ? st->prefixlen : 0);
    /* the '*' in front of an output parameter goes with its name */
    if (is_outparm_sym(cl_lookup(st->name2, CL_NAMEBUF - 1)))
        len++;
    /* a '!' that ended the line ends it again afterwards */
    int bang = st->linelen > 0 && st->line[st->linelen - 1] == '!';
    if (bang)
        cl_lineback(1);
    if (len <= st->linelen)
        cl_lineback(len);
    if (bang)
        emit("!");
}

/* A subscript opens ("[") or closes ("]" or "-1]"). */
static void subscript_mark(cl_state *st, int p)
{
    if (p == 11 && st->cursym && st->cursym->array) {
        st->subscript_open = 1;
        if (!st->in_decl && ax.nsub < CL_CLOSE_DEPTH)
            ax.deref[ax.nsub++] = st->cursym->arraykind == CL_ARRAY_POINTERS && st->cursym->type != 'c';
    }
    if (p != 12 && p != 35)
        return;
    if (!st->in_decl && ax.nsub > 0 && ax.deref[--ax.nsub])
        emit(")");
    if (ax.close_at_sub && ax.nsub == ax.close_at_sub - 1) {
        emit(")");
        ax.close_at_sub = 0;
    }
    if (st->subscript_open) {
        st->subscript_open = 0;
        if (st->strncpyn_open) {
            emit(")");
            st->strncpyn_open = 0;
        }
    }
    if (p == 12 && st->in_decl) {
        ax.arr.head_end = st->linelen;
        if (!ax.arr.dim_end)
            ax.arr.dim_end = st->linelen;
    }
}

/* Action 13: the operator or keyword text of code p, with what it opens or
 * closes. */
static void act_text(cl_state *st, cl_token *token, int act, int p)
{
    (void)act;
    if (p == 6 && st->indent > 3)
        for (int i = 0; i < 3 && st->linelen > 0 && st->line[st->linelen - 1] == ' '; i++)
            cl_lineback(1);
    if (p == 20 && ax.skip_equal) {
        ax.skip_equal = 0;
        return;
    }
    if (p == 4 && st->in_assign)
        capture_element_target();
    /* the loop variable's assignment ends with the first part of the loop
       head: its bound and condition assign nothing */
    if (p == 38 && st->in_assign && !st->in_decl) {
        st->in_assign = 0;
        ax.tgtpos = -1;
    }
    if (p == 13) {
        fmtstr("%sgoto", lead_blank());
        ax.goto_next = 1;
    } else {
        emit(subst(p));
    }
    if (p == 5 && st->in_decl)
        ax.arr.in_init = 1;
    if (p == 5 && !st->in_decl) {
        pbuf(1);
        pad();
        ax.lead = -1;
    }
    subscript_mark(st, p);
    if (token && token->length == 4 && memcmp(token->text, "THEN", 4) == 0) {
        pbuf(1);
        pad();
        ax.lead = -1; /* the body of the IF follows */
    }
}

/* Action 14: the start of a statement, with its label. */
static void act_statement_start(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    char label[40];
    memset(label, ' ', sizeof label);
    xttklab(st->track, label);
    label[32] = 0;
    if (trimlen(label, 32) > 0)
        cl_write_label(label);
    st->calldepth = 0;
    pad();
    if (token)
        token->blanks = 0;
    ax.lead = st->linelen;
    ax.too_deep = 0;
}

/* Actions 16 and 17: a format, a character literal. */
static void act_literal(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)p;
    if (act == 16)
        format_ref(token);
    else
        char_literal(token);
}

/* Action 19: an exponent. */
static void act_exponent(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)token, (void)act, (void)p;
    exponent();
}

/* Action 20: a unary minus. */
static void act_minus(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act;
    if (p == 0 && st->prevop == 1)
        emit(" -");
    st->prevop = p;
}

/* Action 21: the indent. */
static void act_indent(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)token, (void)act;
    indent_step(p);
}

/* Action 22: the character comparison context. */
static void act_charcmp(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act;
    st->charcmp = (int16_t)p;
}

/* Action 23: the target of an assignment. */
static void act_target(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    int created = 0;
    read_name(token, st->tgtname);
    cl_symbol *sym = find_or_insert(st->tgtname, &created);
    if (!sym)
        return;
    if (created) {
        sym->kind = 'n';
        sym->type = 'n';
    }
    st->target = sym;
    become_current(sym);
    if (sym->scope != 'a' && !sym->array)
        setscope(sym, inputvar(sym) ? 'u' : 'o');
    cnt_ref(sym);
    sym->assigned = 1;
    st->in_assign = 1;
    ax.tgtpos = st->linelen;
    ax.elem_len = 0;
    ax.frames[0].args = 0;
    ax.tgt_type = sym->type;
    ax.cmp_value = st->pass2 && is_comparison_value(cmps.next);
    cmps.next++;
}

/* Action 24: CALL; CALL DMNORM normalises in place. */
static void act_call_statement(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    st->elseif_pending = 0;
    read_name(token, st->name2);
    if (!name_is(st->name2, "DMNORM"))
        return;
    char *w = NULL;
    for (int i = st->linelen - 4; i >= 1 && !w; i--)
        if (memcmp(st->line + i, "CALL", 4) == 0)
            w = st->line + i;
    if (w) {
        memset(w, ' ', 4);
        cl_lineback(4);
    }
    emit("dmnormip");
}

/* Action 25: no else-if pending. */
static void act_no_else_if(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    st->elseif_pending = 0;
}

/* Action 26: ARRAY. */
static void act_array(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    st->in_decl = 1;
    st->declmode = 1;
    st->array_pending = 1;
    st->arraycount++;
}

/* Action 27: the argument counter (p 1 counts, p 0 resets). */
static void act_args(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act;
    if (st->calldepth >= 0 && st->calldepth <= CL_CLOSE_DEPTH) {
        if (p == 1)
            ax.frames[st->calldepth].args++;
        else
            ax.frames[st->calldepth].args = 0;
    }
    st->argcount = p == 1 ? st->argcount + 1 : 0;
}

/* Action 28: the name of an IN list written again. */
static void act_in_item(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    st->elseif_pending = 1;
    fmtnameref(st->name2);
}

/* Action 29: a name that LENGTH or LABEL describes. */
static void act_described(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    int created = 0;
    read_name(token, st->curname);
    cl_symbol *sym = find_or_insert(st->curname, &created);
    if (!sym)
        return;
    if (created) {
        sym->used_as_name = 'n';
        sym->type = 'n';
    }
    cnt_ref(sym);
    st->target = sym;
    become_current(sym);
}

/* Action 30: the length of a LENGTH item. */
static void act_length(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    double v = 0;
    if (xtoknum(token, &v) != 0)
        v = 0;
    cl_symbol *sym = st->target;
    if (!sym)
        return;
    if (sym->length == 0 && v > 0)
        sym->length = (uint16_t)(v > 32767 ? 32767 : v);
    sym->type = 'c';
    if (sym->scope != 'a' && !inputvar(sym))
        setscope(sym, 'o');
}

/* Action 31: a character declaration ("$"). */
static void act_char_declaration(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    char *l = st->line;
    for (int i = st->linelen - 6; i >= 0; i--)
        if (memcmp(l + i, "double", 6) == 0) {
            memcpy(l + i, "char  ", 6);
            break;
        }
    if (st->cursym)
        st->cursym->type = 'c';
    if (st->in_decl)
        ax.arr.dollar = 1;
}

/* Action 32: the comparison operator, by its meaning (symbol or mnemonic). */
static void act_operator(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    char op[4] = {0};
    int n = token && token->length < 4 ? token->length : 0;
    for (int i = 0; i < n; i++)
        op[i] = (char)toupper((unsigned char)token->text[i]);
    if (!strcmp(op, "<") || !strcmp(op, "LT"))
        st->opcode = 1;
    else if (!strcmp(op, ">") || !strcmp(op, "GT"))
        st->opcode = 2;
    else if (!strcmp(op, "<=") || !strcmp(op, "LE"))
        st->opcode = 3;
    else if (!strcmp(op, ">=") || !strcmp(op, "GE"))
        st->opcode = 4;
    else
        st->opcode = 0; /* equality; not-equal is equality negated (1/500) */
    if (st->in_assign && st->calldepth == 0 && !st->subscript_open && !ax.cmp_value)
        comparison_value(st);
}

/* Action 33: the token's own text in lower case, as the tokenizer holds it. */
static void act_lower(cl_state *st, cl_token *token, int act, int p)
{
    (void)st, (void)act, (void)p;
    if (token && token->text && token->length > 0)
        lower_case_str((char *)token->text, token->length);
}

/* Actions 34 and 35: a numeric literal pending, "+1". */
static void act_numeric(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)p;
    if (act == 34)
        st->numlit_pending = 1;
    else
        emit("+1");
}

/* Actions 36, 39 and 46: PROC options, the code type, UDF_DB2. */
static void act_proc_option(cl_state *st, cl_token *token, int act, int p)
{
    (void)token;
    if (act == 39) {
        st->codetype = p;
    } else if (act == 46) {
        st->udf = 1;
    } else {
        switch (p) {
        case 1: st->opt_parmlist = 1; break;
        case 2: st->opt_cbtable = 1; break;
        case 3: st->opt_xmlopt1 = 1; break;
        case 4: st->opt_xml = 1; break;
        case 5: st->opt_xmlfile = 1; break;
        default: break;
        }
    }
    st->closed = 1;
}

/* Action 37: PACKAGE=, the value as written, whatever its length. */
static void act_package(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    int n = token->length > 0 ? token->length : 0;
    char *pk = (char *)vmalcp_handler(st->sympool, (size_t)n + 1, 8192);
    if (!pk) {
        st->status = CL_NOMEM;
        return;
    }
    n = xtoknam(token, pk, n + 1, 100);
    if (n < 0)
        n = 0;
    pk[n] = 0;
    if (n >= 2 && (pk[0] == '\'' || pk[0] == '"') && pk[n - 1] == pk[0]) {
        memmove(pk, pk + 1, (size_t)n - 2);
        n -= 2;
        pk[n] = 0;
    }
    st->package = pk;
    st->packagesize = n + 1;
    st->closed = 1;
}

/* Action 38: a LABEL description, kept as written: the writers make it safe
 * where it goes (a C comment, a CDATA section). */
static void act_description(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    if (!st->pass1 || !st->target || token->length < 2)
        return;
    int n = token->length - 2;
    char *d = (char *)vmalcp_handler(st->sympool, (size_t)n + 1, 8192);
    if (!d) {
        st->status = CL_NOMEM;
        return;
    }
    memcpy(d, token->text + 1, (size_t)n);
    d[n] = 0;
    st->target->description = d;
}

/* Action 40: SELECT; without an expression its WHENs hold whole conditions. */
static void act_select(cl_state *st, cl_token *token, int act, int p)
{
    (void)act, (void)p;
    int plain = token->length == 6 && memcmp(token->text, "SELECT", 6) == 0 && token->kind != 3;
    cl_token none = *token;
    none.length = 0;
    opensel(plain ? &none : token);
    if (st->selstack)
        st->selstack->group->open++;
    if (!plain)
        name_reference(token);
}

/* Action 41: WHEN, the SELECT expression as the left operand of its
 * comparison. */
static void act_when(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)act, (void)p;
    st->elseif_pending = 1;
    if (st->selstack && st->selstack->group->text[0] == 0) {
        /* no expression to compare with: the WHEN's "==" is left out */
        ax.skip_equal = 1;
        return;
    }
    const char *pn = st->selstack ? fndname(st->selstack->group->text) : NULL;
    if (pn) {
        become_current(cl_lookup(st->selstack->group->text, (int)strlen(st->selstack->group->text)));
        fmtstr(outparm(st->selstack->group->text) && st->opt_parmlist ? "*%b" : "%b", pn);
    } else if (st->selstack) {
        fmtstr("%s", st->selstack->group->text);
    }
}

/* Action 42: a name of the INVAR(S)= (p 1) or OUTVAR(S)= (p 2) list. */
static void act_list_item(cl_state *st, cl_token *token, int act, int p)
{
    (void)act;
    list_insert(p == 1 ? &st->invarlist : &st->outvarlist, token);
    st->closed = 1;
}

/* Action 44: VARPREFIX= (p 1) or NOVARPREFIX (p 0). */
static void act_prefix(cl_state *st, cl_token *token, int act, int p)
{
    (void)act;
    if (p == 1) {
        char buf[101];
        int n = xtoknam(token, buf, (int)sizeof buf, 100);
        if (n < 0)
            n = 0;
        if (n > 32)
            n = 32;
        memcpy(st->prefix, buf, (size_t)n);
        st->prefix[n] = 0;
        st->prefixlen = n;
        st->opt_prefix = 1;
    } else {
        st->opt_prefix = 0;
    }
    st->closed = 1;
}

/* Actions 47 and 48: a DO inside a SELECT group and an END. A DO counts in
 * its group, so that an inner SELECT's END never takes the count of an outer
 * group's DO; the END of the group itself pops it. */
static void act_block(cl_state *st, cl_token *token, int act, int p)
{
    (void)token, (void)p;
    if (!st->selstack)
        return;
    cl_selgroup *g = st->selstack->group;
    if (act == 47)
        g->open++;
    else if (g->open <= 1)
        closesel();
    else
        g->open--;
}

/* The actions by number; the others (12, 18, 49) do nothing. */
static const action_fn actions[49] = {
    [1] = act_marks,       [2] = act_token,          [3] = act_token,
    [4] = act_name,        [5] = act_name,           [6] = act_varref,
    [7] = act_call,        [8] = act_local,          [9] = act_missing,
    [10] = act_statement_end, [11] = act_in_name,    [13] = act_text,
    [14] = act_statement_start, [15] = act_call,     [16] = act_literal,
    [17] = act_literal,    [19] = act_exponent,      [20] = act_minus,
    [21] = act_indent,     [22] = act_charcmp,       [23] = act_target,
    [24] = act_call_statement, [25] = act_no_else_if, [26] = act_array,
    [27] = act_args,       [28] = act_in_item,       [29] = act_described,
    [30] = act_length,     [31] = act_char_declaration, [32] = act_operator,
    [33] = act_lower,      [34] = act_numeric,       [35] = act_numeric,
    [36] = act_proc_option, [37] = act_package,      [38] = act_description,
    [39] = act_proc_option, [40] = act_select,       [41] = act_when,
    [42] = act_list_item,  [43] = act_name,          [44] = act_prefix,
    [45] = act_local,      [46] = act_proc_option,   [47] = act_block,
    [48] = act_block,
};

int cspars(void *parser, cl_token *token, cl_entry *entry)
{
    (void)parser;
    cl_state *st = cl_st();
    if (!entry)
        return 0;
    static cl_token none;
    cl_token *tk = token ? token : &none;
    if (entry->action >= 1 && entry->action <= 48 && actions[entry->action])
        actions[entry->action](st, tk, entry->action, entry->nparms > 0 ? entry->parm : 0);
    st->lastline = tk->position >> 8;
    return 0;
}
