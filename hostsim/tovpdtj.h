/* Stand-in for the host's Java translator module "tovpdtj".
 *
 * Installed with hs_tovpdtj_install, it is loaded by name like any host
 * module. Asked to translate, it calls the procedure's registered callback
 * to learn the character variables and their lengths (the LENGTH statements
 * it queues), reads the score code of file reference INSCORE and writes, to
 * file reference SRCODE, the statement-runtime class com.qel.sr.SR: a public
 * field per variable, initialize() and run(). run() holds the statements in
 * Java: assignments, IF/THEN/ELSE, DO groups and loops (TO, WHILE),
 * SELECT/WHEN/OTHERWISE, comparisons (symbols and mnemonics, IN, NOTIN, the
 * missing value), AND/OR/NOT, arithmetic with **, and the calls EXP, LOG,
 * LOG10, SQRT, ABS, INT, MAX, N, NMISS, MISSING, PUT, SUBSTR, UPCASE, TRIM,
 * LEFT and STRIP (helpers in hostsim/runtime/java/com/qel/sr/SRFunctions.java);
 * LENGTH, LABEL and FORMAT run nothing. Any other form fails the translation
 * with the reason in the log ("tovpdtj: score code not translated, line N:
 * ..."). Without hs_tovpdtj_install the module is absent. */
#ifndef HOSTSIM_TOVPDTJ_H
#define HOSTSIM_TOVPDTJ_H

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

#ifdef __cplusplus
}
#endif
#endif
