/* The grammar descriptor handed to the host's statement parser, the table of
 * semantic entries, and the operator and keyword texts of the translation. */
#include <stddef.h>
#include <string.h>

#include "scorecode/cl_grammar.h"
#include "scorecode/cl_state.h"
#include "scorecode/cl_translate.h"

/* The static asserts fix the descriptor's layout: its total size equals CL_GRAMMAR_DESC_SIZE, the
   table pointers start at byte 8, and the mid and tail fields start at bytes 128 and 192. A struct
   change that moves any of these fails to compile instead of producing a shifted descriptor. */
_Static_assert(sizeof(cl_grammar_desc) == CL_GRAMMAR_DESC_SIZE, "descriptor size");
_Static_assert(offsetof(cl_grammar_desc, tables) == 8, "table words");
_Static_assert(offsetof(cl_grammar_desc, mid) == 128, "byte 128");
_Static_assert(offsetof(cl_grammar_desc, tail) == 192, "byte 192");

/* Action of each semantic entry. */
const int16_t cl_morvex_entry_action[CL_GRAMMAR_ENTRIES] = {
    14, 10, 1,                      /* 0-2 */
    36, 36, 36, 36, 36,             /* 3-7 */
    37, 44, 44, 39, 39, 42, 42, 46, /* 8-15 */
    3, 27, 23, 4, 13, 2, 22, 25,    /* 16-23 */
    13, 22, 13, 13, 13, 41, 13, 13, /* 24-31 */
    1, 47, 13, 21, 1, 33, 24, 13,   /* 32-39 */
    28, 13, 13, 13, 13, 13, 43, 13, /* 40-47 */
    13, 13, 13, 40, 8, 45, 29, 38,  /* 48-55 */
    34, 30, 13, 13, 48, 21, 13, 26, /* 56-63 */
    31, 13, 35, 13, 13, 13, 13, 1,  /* 64-71 */
    1, 32, 13, 11, 5, 6, 49, 19,    /* 72-79 */
    20, 20, 16, 27, 7, 27, 15, 13,  /* 80-87 */
    13, 13, 13, 13, 13, 9, 17, 1,   /* 88-95 */
};

/* Parameter of each entry: -1 for none, else the offset of its list in
 * cl_morvex_parmlists (every list has one value). */
#define P(i) (2 * (i))
/* The enumerators number the one-value parameter lists in the order they appear in
   cl_morvex_parmlists. Each name gives the list's value, so L1000 is list 0, L2 is list 2, and
   LCOUNT is the number of lists. */
enum {
    L1000, L1, L2, L3, L4, L5, L0, L7, L28, L42, L32, L20, L102, L36, L38, L17, L37, L22, L40,
    L24, L13, L26, L6, L8, L11, L12, L25, L29, L30, L500, L501, L39, L34, L35, L16, L18, L19,
    L21, L2000, LCOUNT
};
/* Each list is stored as a pair: a count, always 1 here, followed by the value. P(i) = 2*i is
   therefore the offset of list i's count. For example, P(L42) is 2*9 = 18, and slots 18 and 19
   hold 1 and 42. */
const int16_t cl_morvex_parmlists[2 * LCOUNT] = {
    1, 1000, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 0, 1, 7, 1, 28, 1, 42, 1, 32, 1, 20, 1, 102,
    1, 36, 1, 38, 1, 17, 1, 37, 1, 22, 1, 40, 1, 24, 1, 13, 1, 26, 1, 6, 1, 8, 1, 11, 1, 12,
    1, 25, 1, 29, 1, 30, 1, 500, 1, 501, 1, 39, 1, 34, 1, 35, 1, 16, 1, 18, 1, 19, 1, 21,
    1, 2000,
};
/* This is indexed by entry number, like cl_morvex_entry_action. Entry 27, for example, has action
   13 and offset P(L42) = 18, so its one parameter is 42. Entry 16 has action 3 and -1, so it takes
   no parameter. */
const int16_t cl_morvex_entry_parmoff[CL_GRAMMAR_ENTRIES] = {
    -1, -1, P(L1000),                                       /* 0-2 */
    P(L1), P(L2), P(L3), P(L4), P(L5),                      /* 3-7 */
    -1, P(L1), P(L0), P(L1), P(L2), P(L1), P(L2), P(L1),    /* 8-15 */
    -1, -1, -1, -1, P(L7), -1, P(L1), -1,                   /* 16-23 */
    P(L28), P(L0), P(L3), P(L42), P(L32), -1, P(L2), P(L20), /* 24-31 */
    P(L2), -1, P(L5), P(L1), P(L102), -1, -1, P(L36),       /* 32-39 */
    -1, P(L4), P(L38), P(L17), P(L37), P(L22), -1, P(L40),  /* 40-47 */
    P(L24), P(L1), P(L13), -1, -1, -1, -1, -1,              /* 48-55 */
    -1, -1, P(L26), P(L6), -1, P(L0), P(L8), -1,            /* 56-63 */
    -1, P(L11), -1, P(L12), P(L25), P(L29), P(L30), P(L500), /* 64-71 */
    P(L501), -1, P(L39), -1, -1, -1, -1, -1,                /* 72-79 */
    P(L1), P(L0), -1, P(L0), -1, P(L1), -1, P(L34),         /* 80-87 */
    P(L35), P(L16), P(L18), P(L19), P(L21), -1, -1, P(L2000), /* 88-95 */
};

/* The template sets only the scalar head, mid and tail fields and leaves the table words zero.
   morvexg copies it whole and then writes the pointers over g->tables. */
static const cl_grammar_desc morvex_template = {
    .head = {1, 99, 98, 1199},
    .mid = {127, 63, 142},
    .tail = 19,
};

/* Each call builds a new descriptor. It allocates from the host, ends the run through xexit with
   CL_NOMEM if that fails, copies the template, stores the fifteen table addresses and returns it. */
void *morvexg(void)
{
    cl_grammar_desc *g = cl_hostalloc(sizeof *g, 8196);
    if (!g)
        xexit(CL_NOMEM);
    memcpy(g, &morvex_template, sizeof *g);
    /* The tables are copied into g->tables in exactly this order, so each table is identified only
       by its position. */
    const void *tables[15] = {
        cl_morvex_pact, cl_morvex_defact, cl_morvex_pgoto, cl_morvex_defgoto, cl_morvex_table,
        cl_morvex_entry_action, cl_morvex_entry_parmoff, cl_morvex_parmlists,
        cl_morvex_vocabulary, cl_morvex_vocab_offsets, cl_morvex_terminal_codes,
        cl_morvex_name_fallback, cl_morvex_check, cl_morvex_rules, cl_morvex_limits,
    };
    memcpy(g->tables, tables, sizeof tables);
    /* A nonzero result from wztxdotr leads to one xsfixsym call with 19, the terminal count, the
       vocabulary size and the descriptor. The descriptor is returned in either case. */
    if (wztxdotr(g, g->tables) != 0)
        xsfixsym(19, CL_GRAMMAR_TERMINALS, CL_GRAMMAR_VOCAB_BYTES, g);
    return g;
}

/* Maps a translation text code to the text written out. Codes outside 0..42 give a single blank,
   and codes 28 and 42 are chosen at run time, since their table slots hold NULL. */
const char *subst(int code)
{
    static const char *const texts[43] = {
        "", "(", ",", ")", " = ", "{", "}", " +=", "double", " MISSING", "#", "[", "]",
        " goto", ":", "`", "<", "<=", ">", ">=", "==", "!=", "lsubstr", " /", " ||", " &&",
        "else ", " then ", NULL, ">=", "<=", "\"", " streq(", ")==0", "(int)", "-1]", "for (",
        "++", ";", "!", ", -1", " strlteq(", NULL,
    };
    if (code < 0 || code > 42)
        return " ";
    /* Code 28 depends on the state's elseif_pending flag: when set it gives "else if (", and when
       clear it gives "if (". */
    if (code == 28)
        return cl_st()->elseif_pending ? "else if (" : "if (";
    /* Code 42 opens each test of a select group. The first call for the group on top of selstack
       returns "if (" and sets when_written, so every later call for that group returns "else if
       (". With an empty stack the result is "if (" and nothing is marked. */
    if (code == 42) {
        cl_state *st = cl_st();
        cl_selgroup *g = st->selstack ? st->selstack->group : NULL;
        if (g && g->when_written)
            return "else if (";
        if (g)
            g->when_written = 1;
        return "if (";
    }
    /* For example, subst(4) returns " = " and subst(0) returns the empty string. */
    return texts[code];
}
