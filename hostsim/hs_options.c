/* System options, macro variables and the host's number and encoding-name
 * services. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"

/* One named setting: text holds a character value or NULL, value with is_int an integer option;
   options and macros share the type. */
typedef struct entry {
    char *name;
    char *text;
    long value;
    int is_int;
    struct entry *next;
} entry;

static entry *options, *macros;
/* Copies handed out by hs_xjsymgc that hs_xjsymfr has not freed yet. */
static long macro_values_live;

int hs_name_eq(const char *a, int alen, const char *b, int blen)
{
    /* a loses trailing blanks and NULs, b is cut at its first NUL and then loses trailing blanks:
       "abc  " (5) and "ABC" followed by a NUL and "x" (5) both come to length 3 and then match
       case-insensitively. */
    while (alen > 0 && (a[alen - 1] == ' ' || a[alen - 1] == '\0'))
        alen--;
    for (int i = 0; i < blen; i++)
        if (b[i] == '\0') {
            blen = i;
            break;
        }
    while (blen > 0 && b[blen - 1] == ' ')
        blen--;
    if (alen != blen)
        return 0;
    for (int i = 0; i < alen; i++)
        if (toupper((unsigned char)a[i]) != toupper((unsigned char)b[i]))
            return 0;
    return 1;
}

static entry *find(entry *list, const char *name, int len)
{
    for (entry *e = list; e; e = e->next)
        if (hs_name_eq(e->name, (int)strlen(e->name), name, len))
            return e;
    return NULL;
}

/* A name equal under hs_name_eq reuses the entry and keeps its first spelling; old text is freed
   either way, so an integer option set over a character one has no text left. */
static entry *put(entry **list, const char *name)
{
    entry *e = find(*list, name, (int)strlen(name));
    if (!e) {
        e = (entry *)hs_raw_alloc(sizeof *e);
        e->name = hs_strdup(name);
        e->next = *list;
        *list = e;
    }
    free(e->text);
    e->text = NULL;
    return e;
}

void hs_option_int(const char *name, long value)
{
    entry *e = put(&options, name);
    e->value = value;
    e->is_int = 1;
}

void hs_option_char(const char *name, const char *value)
{
    entry *e = put(&options, name);
    e->text = hs_strdup(value);
    e->is_int = 0;
}

void hs_macro_set(const char *name, const char *value)
{
    entry *e = put(&macros, name);
    e->text = hs_strdup(value);
}

long hs_macro_values_live(void) { return macro_values_live; }

static void drop(entry **list)
{
    while (*list) {
        entry *e = *list;
        *list = e->next;
        free(e->name);
        free(e->text);
        free(e);
    }
}

static long hs_xoptigt(long id, const char *name, void *work)
{
    hs_enter(id, 30, 40);
    (void)work;
    entry *e = find(options, name, (int)strlen(name));
    if (!e)
        return 0;
    /* Character options go through atol, so "12ab" gives 12 and non-numeric text 0; an unknown
       name also gives 0. */
    return e->is_int ? e->value : atol(e->text);
}

static const char *hs_xoptcgt(long id, const char *name, int *len)
{
    hs_enter(id, 30, 41);
    entry *e = find(options, name, (int)strlen(name));
    /* An integer option has no text, so it reads here as empty. */
    if (!e || !e->text) {
        *len = 0;
        return "";
    }
    *len = (int)strlen(e->text);
    return e->text;
}

static int hs_xjsymgc(long id, void *track, const char *name, int namelen, char **value, int *len,
                      int mode)
{
    hs_enter(id, 40, 28);
    (void)track, (void)mode;
    entry *e = find(macros, name, namelen);
    *value = NULL;
    *len = 0;
    /* An unknown macro returns 0 with a null value; a known empty one also returns 0 but with an
       allocated copy, which is counted and must go back through hs_xjsymfr. */
    if (!e)
        return 0;
    *len = (int)strlen(e->text);
    *value = hs_strdup(e->text);
    macro_values_live++;
    return *len;
}

static int hs_xjsymgn(long id, void *track, const char *name, int namelen, double *value, int mode)
{
    hs_enter(id, 40, 29);
    (void)track, (void)mode;
    entry *e = find(macros, name, namelen);
    if (!e)
        return 0;
    char *end = NULL;
    double v = strtod(e->text, &end);
    /* The text need only begin with a number: "12 units" gives 12; with no number *value is left
       untouched and 0 returned. */
    if (end == e->text)
        return 0;
    *value = v;
    return 1;
}

static int hs_xjsymfr(long id, void *track, void *value)
{
    hs_enter(id, 31, 94);
    (void)track;
    /* A null value is ignored and not counted. */
    if (value) {
        free(value);
        macro_values_live--;
    }
    return 0;
}

static int hs_wzrlchr(long id, const char *text, int len, int zero, double *value)
{
    hs_enter(id, 0, 320);
    (void)zero;
    /* text is not terminated, so it is copied into buf first; lengths 1 to 63 fit, any other
       returns -1. */
    char buf[64];
    if (len <= 0 || len >= (int)sizeof buf)
        return -1;
    memcpy(buf, text, (size_t)len);
    buf[len] = '\0';
    char *end = NULL;
    double v = strtod(buf, &end);
    /* Trailing blanks are allowed, anything else after the number fails: "3.5  " gives 3.5, while
       "3.5x" or only blanks give -1. */
    while (end && *end == ' ')
        end++;
    if (end == buf || (end && *end))
        return -1;
    *value = v;
    return 0;
}

static int hs_wztxcnm(long id, int encoding, int six, char *name, int *len)
{
    hs_enter(id, 21, 7);
    (void)six;
    const char *text = encoding == 20 ? "utf-8" : encoding == 1 ? "latin1" : "us-ascii";
    *len = (int)strlen(text);
    memcpy(name, text, (size_t)*len);
    return 0;
}

void hs_options_install(void)
{
    HS_INSTALL(xoptigt, 30, 40);
    HS_INSTALL(xoptcgt, 30, 41);
    HS_INSTALL(xjsymgc, 40, 28);
    HS_INSTALL(xjsymgn, 40, 29);
    HS_INSTALL(xjsymfr, 31, 94);
    HS_INSTALL(wzrlchr, 0, 320);
    HS_INSTALL(wztxcnm, 21, 7);
}

void hs_options_shutdown(void)
{
    drop(&options);
    drop(&macros);
    /* The count returns to zero whatever copies are still outstanding. */
    macro_values_live = 0;
}
