/* The host formatter and its outputs: the log, the print file and the
 * internal-error reports, with the print and log services around them. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hs_internal.h"

/* Up to room bytes are written to buf; len counts every byte produced, including those dropped
   after room. */
typedef struct out {
    char *buf;
    int room;
    int len;
} out;

/* Never writes past room but always counts, so the result is the full length, as with snprintf; no
   terminator is written. */
static void put(out *o, char c)
{
    if (o->len < o->room)
        o->buf[o->len] = c;
    o->len++;
}

static void put_n(out *o, const char *s, int n)
{
    for (int i = 0; i < n; i++)
        put(o, s[i]);
}

static void pad(out *o, int n)
{
    while (n-- > 0)
        put(o, ' ');
}

/* A negative max means no bound; the count always stops at a NUL. */
static int bounded_len(const char *s, int max)
{
    int n = 0;
    while ((max < 0 || n < max) && s[n])
        n++;
    return n;
}

/* fmt's length is passed in, so it need not be terminated; supported are '-', a digit or '*'
   width, a precision, 'l' and the conversions z, b, s, c, d, i and %. */
int hs_vformat(char *buf, int room, const char *fmt, int fmtlen, va_list ap)
{
    out o = {buf, room < 0 ? 0 : room, 0};
    int i = 0;
    while (i < fmtlen) {
        char c = fmt[i++];
        /* A '%' in fmt's last byte is written as itself. */
        if (c != '%' || i >= fmtlen) {
            put(&o, c);
            continue;
        }
        int left = 0, width = -1, prec = -1, longarg = 0, starwidth = 0;
        if (fmt[i] == '-') {
            left = 1;
            i++;
        }
        if (i < fmtlen && fmt[i] == '*') {
            width = va_arg(ap, int);
            /* A negative star width becomes 0; it does not turn on left alignment. */
            if (width < 0)
                width = 0;
            starwidth = 1;
            i++;
        } else if (i < fmtlen && fmt[i] >= '0' && fmt[i] <= '9') {
            width = 0;
            while (i < fmtlen && fmt[i] >= '0' && fmt[i] <= '9')
                width = width * 10 + (fmt[i++] - '0');
        }
        if (i < fmtlen && fmt[i] == '.') {
            i++;
            prec = 0;
            if (i < fmtlen && fmt[i] == '*') {
                prec = va_arg(ap, int);
                i++;
            } else {
                while (i < fmtlen && fmt[i] >= '0' && fmt[i] <= '9')
                    prec = prec * 10 + (fmt[i++] - '0');
            }
        }
        while (i < fmtlen && fmt[i] == 'l') {
            longarg = 1;
            i++;
        }
        /* A directive cut off by the end of fmt writes nothing more, and its arguments that were
           already read are lost. */
        if (i >= fmtlen)
            break;
        char conv = fmt[i++];
        switch (conv) {
        /* The width picks the mark: "%1zdisk full" gives "ERROR: disk full". A space follows the
           mark unless fmt already has one there; other widths write nothing, and no argument is
           read. */
        case 'z': {
            static const char *const marks[] = {"", "ERROR:", "WARNING:", "NOTE:"};
            if (width >= 1 && width <= 3) {
                put_n(&o, marks[width], (int)strlen(marks[width]));
                if (i < fmtlen && fmt[i] != ' ')
                    put(&o, ' ');
            }
            break;
        }
        case 'b': {
            /* A blank-padded name: a field of `width` bytes (or up to its NUL),
             * written without trailing blanks, or left-aligned in the field. */
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = "";
            int n = bounded_len(s, width);
            int keep = n;
            while (keep > 0 && s[keep - 1] == ' ')
                keep--;
            if (left && width > 0) {
                put_n(&o, s, keep);
                pad(&o, width - keep);
            } else {
                put_n(&o, s, keep);
            }
            break;
        }
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = "";
            /* Only the precision or a star width bounds the string: "%*s" with 3 and "abcdef"
               gives "abc", while "%3s" gives all six bytes. */
            int n = bounded_len(s, prec >= 0 ? prec : starwidth ? width : -1);
            if (!left)
                pad(&o, width - n);
            put_n(&o, s, n);
            if (left)
                pad(&o, width - n);
            break;
        }
        case 'c': {
            char ch = (char)va_arg(ap, int);
            if (!left)
                pad(&o, width - 1);
            put(&o, ch);
            if (left)
                pad(&o, width - 1);
            break;
        }
        case 'd':
        case 'i': {
            /* With 'l' a long is read; otherwise an int is read and widened. */
            long v = longarg ? va_arg(ap, long) : (long)va_arg(ap, int);
            char digits[32];
            int n = snprintf(digits, sizeof digits, "%ld", v);
            if (!left)
                pad(&o, width - n);
            put_n(&o, digits, n);
            if (left)
                pad(&o, width - n);
            break;
        }
        case '%':
            put(&o, '%');
            break;
        default:
            /* An unknown conversion is written as '%' and the conversion character, and no
               argument is read. */
            put(&o, '%');
            put(&o, conv);
            break;
        }
    }
    return o.len;
}

/* ---- line stores ---- */

typedef struct store {
    /* An owned copy of every line, kept until hs_clear_output or hs_shutdown. */
    hs_line *lines;
    int count, cap;
} store;
static store logs, prints, bugs;

static void store_add(store *s, int severity, const char *text)
{
    /* Capacity doubles from 16 lines; a failed realloc aborts. */
    if (s->count == s->cap) {
        int cap = s->cap ? s->cap * 2 : 16;
        hs_line *grown = (hs_line *)realloc(s->lines, (size_t)cap * sizeof(hs_line));
        if (!grown)
            abort();
        s->lines = grown;
        s->cap = cap;
    }
    s->lines[s->count].severity = severity;
    s->lines[s->count].text = hs_strdup(text);
    s->count++;
    /* When HOSTSIM_ECHO is set, whatever its value, each line is also written to stderr. */
    if (getenv("HOSTSIM_ECHO"))
        fprintf(stderr, "[hostsim %d] %s\n", severity, text);
}

/* Frees every text and the array and leaves the store empty, ready to grow again. */
static void store_clear(store *s)
{
    for (int i = 0; i < s->count; i++)
        free(s->lines[i].text);
    free(s->lines);
    s->lines = NULL;
    s->count = s->cap = 0;
}

void hs_log_add(int severity, const char *text) { store_add(&logs, severity, text); }
void hs_bug_add(const char *text) { store_add(&bugs, 1, text); }
int hs_log_count(void) { return logs.count; }
/* Out-of-range indexes give NULL, as do hs_print_line and hs_bug_line. */
const hs_line *hs_log_line(int i) { return i >= 0 && i < logs.count ? &logs.lines[i] : NULL; }
int hs_log_contains(const char *fragment)
{
    for (int i = 0; i < logs.count; i++)
        if (strstr(logs.lines[i].text, fragment))
            return 1;
    return 0;
}
int hs_print_count(void) { return prints.count; }
const char *hs_print_line(int i) { return i >= 0 && i < prints.count ? prints.lines[i].text : NULL; }
int hs_bug_count(void) { return bugs.count; }
const char *hs_bug_line(int i) { return i >= 0 && i < bugs.count ? bugs.lines[i].text : NULL; }
void hs_clear_output(void)
{
    store_clear(&logs);
    store_clear(&prints);
    store_clear(&bugs);
}

/* Formats into a fresh host buffer (freed by the caller). */
static char *format_all(const char *fmt, va_list ap)
{
    va_list cp;
    va_copy(cp, ap);
    /* The first pass, with no buffer and no room, only measures; it runs on a copy because reading
       arguments uses up the va_list. */
    int n = hs_vformat(NULL, 0, fmt, (int)strlen(fmt), cp);
    va_end(cp);
    char *text = (char *)hs_raw_alloc((size_t)n + 1);
    /* The second pass writes the n measured bytes, and the buffer of n + 1 bytes has room for the
       terminator. */
    hs_vformat(text, n, fmt, (int)strlen(fmt), ap);
    text[n] = '\0';
    return text;
}

/* ---- services ---- */

static int hs_xpslog(long id, const char *fmt, va_list ap)
{
    hs_enter(id, 30, 89);
    int severity = 0;
    /* Only a format starting with "%1z", "%2z" or "%3z" gets a severity; "%2zdisk low" is stored
       with severity 2 as "WARNING: disk low", and any other line gets 0. */
    if (fmt[0] == '%' && fmt[1] >= '1' && fmt[1] <= '3' && fmt[2] == 'z')
        severity = fmt[1] - '0';
    char *text = format_all(fmt, ap);
    hs_log_add(severity, text);
    hs_raw_free(text);
    return 0;
}

static int hs_xpslprn(long id, void *env, const char *fmt, va_list ap)
{
    hs_enter(id, 30, 100);
    (void)env;
    char *text = format_all(fmt, ap);
    store_add(&prints, 0, text);
    hs_raw_free(text);
    return 0;
}

static int hs_xpslf(long id, cl_fmtenv *env, const char *fmt, int fmtlen, va_list ap)
{
    hs_enter(id, 30, 134);
    /* env->len receives the full length even when it exceeds env->room, so the caller can tell
       that the text was cut. */
    env->len = hs_vformat(env->buf, env->room, fmt, fmtlen, ap);
    return 0;
}

static int hs_xprrlog(long id, int zero, int rc)
{
    hs_enter(id, 30, 130);
    (void)zero;
    char text[64];
    /* The return code is logged as an error, in eight hexadecimal digits. */
    snprintf(text, sizeof text, "ERROR: Host return code 0x%08x.", (unsigned)rc);
    hs_log_add(1, text);
    return 0;
}

/* Four distinct handles for the log, message, output and print line services; only their addresses
   are used. */
static int line_handles[4];
static int hs_xppage(long id, int zero) { hs_enter(id, 30, 105); (void)zero; return 0; }
static int hs_xpselec(long id, int zero, int which) { hs_enter(id, 30, 108); (void)zero, (void)which; return 0; }
static int hs_xpmflsh(long id, void *env) { hs_enter(id, 30, 113); (void)env; return 0; }
static void *hs_xplogl(long id) { hs_enter(id, 30, 116); return &line_handles[0]; }
static void *hs_xpmsgl(long id) { hs_enter(id, 30, 117); return &line_handles[1]; }
static void *hs_xpoutl(long id) { hs_enter(id, 30, 118); return &line_handles[2]; }
static void *hs_xpprnl(long id) { hs_enter(id, 30, 119); return &line_handles[3]; }
static int hs_xpgreb(long id, void *env) { hs_enter(id, 30, 131); (void)env; return 0; }
static int hs_xpopen(long id, void *env) { hs_enter(id, 30, 132); (void)env; return 0; }

void hs_format_install(void)
{
    HS_INSTALL(xpslog, 30, 89);
    HS_INSTALL(xpslprn, 30, 100);
    HS_INSTALL(xpslf, 30, 134);
    HS_INSTALL(xprrlog, 30, 130);
    HS_INSTALL(xppage, 30, 105);
    HS_INSTALL(xpselec, 30, 108);
    HS_INSTALL(xpmflsh, 30, 113);
    HS_INSTALL(xplogl, 30, 116);
    HS_INSTALL(xpmsgl, 30, 117);
    HS_INSTALL(xpoutl, 30, 118);
    HS_INSTALL(xpprnl, 30, 119);
    HS_INSTALL(xpgreb, 30, 131);
    HS_INSTALL(xpopen, 30, 132);
}

/* Drops the lines of the log, the print file and the internal-error reports. */
void hs_format_shutdown(void) { hs_clear_output(); }
