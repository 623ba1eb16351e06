/* Stand-in for the host's Java translator module "tovpdtj".
 *
 * Installed with hs_tovpdtj_install, it is loaded by name like any host
 * module. Asked to translate, it calls the procedure's registered callback
 * to learn the character variables (the LENGTH statements it queues), reads
 * the score code of file reference INSCORE and writes, to file reference
 * SRCODE, the statement-runtime class com.qel.sr.SR: a public field per
 * variable, initialize(), and run() holding the simple assignments (names,
 * numbers, quoted strings, + - * / || and parentheses); every other
 * statement is kept as a line comment. Without hs_tovpdtj_install the
 * module is absent. */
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
