/* The grammar descriptor that the module hands to the host's statement
 * parser, the tables behind it, and the parts of the parser object and of a
 * semantic entry that the module reads.
 *
 * The tables are generated at build time from scorecode/grammar/morvex.y
 * (tools/gen_morvex_tables.py). They follow the usual LALR(1) packing:
 * pact/defact per state, pgoto/defgoto per nonterminal, table/check as the
 * packed action and goto table; a rule is three values (left-hand symbol,
 * length of the right-hand side, semantic entry or -1). */
#ifndef CODELOOM_CL_GRAMMAR_H
#define CODELOOM_CL_GRAMMAR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CL_GRAMMAR_DESC_SIZE 320
#define CL_GRAMMAR_TERMINALS 98
#define CL_GRAMMAR_ENTRIES 96
#define CL_GRAMMAR_VOCAB_BYTES 505

/* Word numbers (1 to 15) of the table addresses in the descriptor. */
enum {
    CL_GT_PACT = 1,
    CL_GT_DEFACT,
    CL_GT_PGOTO,
    CL_GT_DEFGOTO,
    CL_GT_TABLE,
    CL_GT_ENTRY_ACTION,
    CL_GT_ENTRY_PARMOFF,
    CL_GT_PARMLISTS,
    CL_GT_VOCABULARY,
    CL_GT_VOCAB_OFFSETS,
    CL_GT_TERMINAL_CODES,
    CL_GT_NAME_FALLBACK,
    CL_GT_CHECK,
    CL_GT_RULES,
    CL_GT_LIMITS
};

/* Values of the limits table, followed by the token translation table
 * (terminal code to grammar symbol). */
enum {
    CL_GL_FINAL = 0,
    CL_GL_LAST,
    CL_GL_NTOKENS,
    CL_GL_NNTS,
    CL_GL_NRULES,
    CL_GL_NSTATES,
    CL_GL_PACT_NINF,
    CL_GL_TABLE_NINF,
    CL_GL_NTRANSLATE,
    CL_GL_TRANSLATE
};

/* Terminal codes the parser engine needs by name. */
enum {
    CL_TERM_ENDJB = 1, /* end of statement */
    CL_TERM_NAMEX = 2,
    CL_TERM_QS = 3,
    CL_TERM_INT = 4,
    CL_TERM_NBR = 5,
    CL_TERM_COMPOUND = 6,
    CL_TERM_FMT = 7,
    CL_TERM_MISSING = 11
};

typedef struct cl_grammar_desc {
    int16_t head[4];          /* 1, 99, 98, 1199 */
    const void *tables[15];   /* words 1 to 15 (bytes 8 to 127) */
    int16_t mid[3];           /* byte 128: 127, 63, 142 */
    char zero1[58];
    int16_t tail;             /* byte 192: 19 */
    char zero2[126];
} cl_grammar_desc;

/* The record handed to the action routine for one semantic entry. */
typedef struct cl_entry {
    int16_t action;
    int16_t nparms;
    int16_t parm;
} cl_entry;

/* Leading part of the host's parser object that the module reads. */
typedef struct cl_parser_head {
    unsigned char error;   /* set after a syntax error in the last statement */
    unsigned char spare[7];
    void *track;           /* track the statement's tokens come from */
} cl_parser_head;

/* Generated constant tables. */
extern const int16_t cl_morvex_pact[];
extern const int16_t cl_morvex_defact[];
extern const int16_t cl_morvex_pgoto[];
extern const int16_t cl_morvex_defgoto[];
extern const int16_t cl_morvex_table[];
extern const int16_t cl_morvex_check[];
extern const int16_t cl_morvex_rules[];
extern const int16_t cl_morvex_limits[];
extern const unsigned char cl_morvex_vocabulary[];
extern const int16_t cl_morvex_vocab_offsets[];
extern const int16_t cl_morvex_terminal_codes[];
extern const unsigned char cl_morvex_name_fallback[];

/* The semantic entries: action of each, offset of its parameter list (-1 for
 * none) and the parameter lists (a count, then the values). */
extern const int16_t cl_morvex_entry_action[CL_GRAMMAR_ENTRIES];
extern const int16_t cl_morvex_entry_parmoff[CL_GRAMMAR_ENTRIES];
extern const int16_t cl_morvex_parmlists[];

#ifdef __cplusplus
}
#endif
#endif
