/* Stand-in for the host's Java translator module "tovpdtj".
 *
 * Installed with hs_tovpdtj_install, it is loaded by name like any host
 * module. Asked to translate, it calls the procedure's registered callback
 * to learn the character variables and their lengths (the LENGTH statements
 * it queues), reads the score code of file reference INSCORE and writes, to
 * file reference SRCODE, the statement-runtime class com.qel.sr.SR: a public
 * field per variable and array, initialize() and run(). run() holds the
 * statements in Java: assignments (to variables, array elements, SUBSTR on
 * the left), sums (NAME + expr), IF/THEN/ELSE, DO groups and loops (TO,
 * WHILE), SELECT/WHEN/OTHERWISE, ARRAY (_TEMPORARY_, element variables,
 * initial values, character arrays), GOTO with labels at the outermost level
 * (a dispatch loop around a switch), comparisons (symbols and mnemonics, IN,
 * NOTIN, the missing value on the right of =, <=, >, ^= and their
 * mnemonics), AND/OR/NOT, arithmetic with **, the calls EXP,
 * LOG, LOG10, SQRT, ABS, INT, MAX, N, NMISS, MISSING, PUT, SUBSTR, UPCASE,
 * TRIM, LEFT, STRIP and DMNORM, and CALL DMNORM (helpers in
 * hostsim/runtime/java/com/qel/sr/SRFunctions.java), each computing what the
 * generated C computes with the stand-in C runtime; LENGTH, LABEL, FORMAT,
 * RETAIN (names only), DROP and labels that no GOTO names run nothing. Any
 * other form (the missing value on the left of a comparison or after <, >=,
 * LT or GE, RETAIN with an initial value, among others), and
 * code nested more than 200 levels deep, fails the translation with the
 * reason in the log ("tovpdtj: score code not translated, line N: ...").
 * Without hs_tovpdtj_install the module is absent. */
#ifndef HOSTSIM_TOVPDTJ_H
#define HOSTSIM_TOVPDTJ_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    HS_TOVPDTJ_WORKS = 0,
    HS_TOVPDTJ_ENTRY_FAILS = 1,     /* the entry reports a non-zero status */
    HS_TOVPDTJ_TRANSLATE_FAILS = 2  /* the translation routine returns non-zero */
};

void hs_tovpdtj_install(int mode);
/* Calls of the translation routine since hs_tovpdtj_install. */
int hs_tovpdtj_calls(void);
/* The package text of the last call, and the LENGTH statements the
 * procedure's callback queued (one per line). */
const char *hs_tovpdtj_package(void);
const char *hs_tovpdtj_lengths(void);
/* Bytes the last translation composed into its texts: the measure of its
 * work, which grows with the length of the score code, not its square. */
size_t hs_tovpdtj_composed(void);

#ifdef __cplusplus
}
#endif
#endif
