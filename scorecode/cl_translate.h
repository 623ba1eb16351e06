/* Statement translation: the grammar descriptor, the action routine and its
 * operator texts, the token hook and one pass over the score code, and the
 * PROC options, macro variables and input variables. */
#ifndef CODELOOM_CL_TRANSLATE_H
#define CODELOOM_CL_TRANSLATE_H

#include "scorecode/cl_grammar.h"
#include "scorecode/cl_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Grammar descriptor for xsstmti (ends the run with 1016 when out of memory). */
void *morvexg(void);
/* The action routine the parser calls for every semantic entry. */
int cspars(void *parser, cl_token *token, cl_entry *entry);
/* C text of an operator or keyword code 0 to 42; " " for any other. */
const char *subst(int code);
/* Resets the translation state kept between actions (at the start of a pass). */
void cl_actions_reset(void);
/* The start of a pass over the score code. */
void cl_actions_begin_pass(void);
/* Forgets what one run learns for the next pass (a new state block). */
void cl_actions_begin_run(void);
/* Writes a statement label: "NAME: ; ", or as a comment when no GOTO names it. */
void cl_write_label(const char *label);
/* The statement just translated nests its calls deeper than the translation
 * goes; it is refused as a syntax error. */
int cl_statement_too_deep(void);
/* True while the line holds text that the rest of the statement still
 * edits (an assignment head, a count place holder, an open group): such a
 * line must not be written out yet. */
int cl_line_has_pending_work(void);

/* Token hook: the next token that is not a comment; comments met on the way
 * are copied into the output. */
cl_token *mytok(void *track, int mode, void *parser, ...);
/* One pass over the queued score code; 0 or a status that stops the run. */
int process_input(void *parser, int *statement_count);

/* Input variables, options and macro variables. */
int get_invars(void);
int inputvar(const cl_symbol *sym);
int outparm(const char *name);
int setsymtypec(const char *name);
int cp_outvars(void);
void cl_read_macros(void);

#ifdef __cplusplus
}
#endif
#endif
