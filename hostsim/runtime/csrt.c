/* Stand-in helper routines of generated score code and of its DB2 wrapper.
 * The number formats follow the rules of the Java stand-in runtime
 * (java/com/qel/sr/SRFunctions.java) digit for digit, so that the C score
 * function and the Java class print the same values. */
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cscore.h"

/* The DB2 wrapper's missing value: the bytes of a quiet NaN. */
unsigned char NaN[8] = {0, 0, 0, 0, 0, 0, 0xf8, 0x7f};

static int cmp(const char *a, const char *b)
{
    size_t la = strlen(a), lb = strlen(b);
    while (la > 0 && a[la - 1] == ' ')
        la--;
    while (lb > 0 && b[lb - 1] == ' ')
        lb--;
    size_t n = la < lb ? la : lb;
    int c = memcmp(a, b, n);
    if (c != 0)
        return c;
    return la < lb ? -1 : la > lb ? 1 : 0;
}

char *strncpyn(char *dst, size_t len, char *src)
{
    size_t n = strlen(src);
    if (n > len)
        n = len;
    memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

int streq(const char *a, const char *b) { return cmp(a, b) == 0; }
int strlt(const char *a, const char *b) { return cmp(a, b) < 0; }
int strgt(const char *a, const char *b) { return cmp(a, b) > 0; }
int strlteq(const char *a, const char *b) { return cmp(a, b) <= 0; }
int strgteq(const char *a, const char *b) { return cmp(a, b) >= 0; }
int cs_ismiss(double x) { return isnan(x); }
int missingn(double x) { return isnan(x); }

int missingc(char *s)
{
    for (; *s; s++)
        if (*s != ' ')
            return 0;
    return 1;
}

static int count_missing(int count, va_list ap)
{
    int m = 0;
    for (int i = 0; i < count; i++)
        if (isnan(va_arg(ap, double)))
            m++;
    return m;
}

double cs_nmiss(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int m = count_missing(count, ap);
    va_end(ap);
    return m;
}

double n(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int m = count_missing(count, ap);
    va_end(ap);
    return count - m;
}

/* The DB2 wrapper's declaration of the same count. */
#undef nmiss
int nmiss(int count, ...);
int nmiss(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int m = count_missing(count, ap);
    va_end(ap);
    return m;
}


double nmax(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    double best = MISSING;
    for (int i = 0; i < count; i++) {
        double v = va_arg(ap, double);
        if (!isnan(v) && (isnan(best) || v > best))
            best = v;
    }
    va_end(ap);
    return best;
}

double dmint(double x) { return isnan(x) ? x : trunc(x); }

/* A position or length of the score code as a count of characters. */
static size_t count_of(double v)
{
    if (isnan(v) || v < 0)
        return 0;
    return v > 1e9 ? (size_t)1e9 : (size_t)v;
}

/* ---- values of the string routines ---- */

/* The values answered inside expressions: a ring of buffers, each reused
 * 64 values later and grown as a value needs. */
enum { RING = 64 };
static struct {
    char *p;
    size_t cap;
} ring[RING];
static unsigned ring_next;

static char *room(size_t n)
{
    unsigned i = ring_next++ % RING;
    if (ring[i].cap < n + 1) {
        size_t cap = ring[i].cap ? ring[i].cap : 64;
        while (cap < n + 1)
            cap *= 2;
        char *p = realloc(ring[i].p, cap);
        if (!p)
            abort();
        ring[i].p = p;
        ring[i].cap = cap;
    }
    return ring[i].p;
}

/* A value made in the ring, answered as it is or cut to the length of the
 * target it goes to. */
static char *deliver(char *value, char *dst, size_t len) { return dst ? strncpyn(dst, len, value) : value; }

char *cs_dmnorm(const char *src, double n, char *dst, size_t len)
{
    while (*src == ' ')
        src++;
    size_t k = strlen(src), max = count_of(n);
    if (k > max)
        k = max;
    char *v = room(k);
    for (size_t i = 0; i < k; i++)
        v[i] = (char)toupper((unsigned char)src[i]);
    v[k] = 0;
    return deliver(v, dst, len);
}

void dmnormip(char *s, double n) { cs_dmnorm(s, n, s, strlen(s)); }

char *cs_substr(const char *s, double pos, double n, char *dst, size_t len)
{
    size_t from = count_of(pos), size = strlen(s);
    size_t want = n < 0 ? size : count_of(n);
    char *v = room(want < size ? want : size);
    size_t k = 0;
    if (from >= 1)
        for (size_t i = from - 1; i < size && k < want; i++)
            v[k++] = s[i];
    v[k] = 0;
    return deliver(v, dst, len);
}

void lsubstr(char *dst, double pos, double n, const char *value)
{
    size_t from = count_of(pos), size = strlen(dst);
    size_t l = n < 0 ? strlen(value) : count_of(n);
    if (from < 1)
        return;
    for (size_t i = 0; i < l && from - 1 + i < size && value[i]; i++)
        dst[from - 1 + i] = value[i];
}

char *cs_upcase(const char *s, char *dst, size_t len)
{
    size_t n = strlen(s);
    char *v = room(n);
    for (size_t i = 0; i <= n; i++)
        v[i] = (char)toupper((unsigned char)s[i]);
    return deliver(v, dst, len);
}

char *cs_left(const char *s, char *dst, size_t len)
{
    size_t n = strlen(s), lead = strspn(s, " ");
    char *v = room(n);
    memcpy(v, s + lead, n - lead);
    memset(v + n - lead, ' ', lead);
    v[n] = 0;
    return deliver(v, dst, len);
}

char *cs_trim(const char *s, char *dst, size_t len)
{
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        n--;
    char *v = room(n);
    memcpy(v, s, n);
    v[n] = 0;
    return deliver(v, dst, len);
}

char *cs_strip(const char *s, char *dst, size_t len) { return cs_trim(s + strspn(s, " "), dst, len); }

/* ---- number formats ---- */

/* The value with `dec` decimals, rounded to nearest (ties to even) from its
 * exact binary value, without a sign on a zero. */
static void fixed(double v, int dec, char *out, size_t size)
{
    snprintf(out, size, "%.*f", dec, v);
    if (out[0] == '-' && strspn(out + 1, "0.") == strlen(out + 1))
        memmove(out, out + 1, strlen(out));
}

static void strip_zeros(char *s)
{
    if (!strchr(s, '.'))
        return;
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == '0')
        n--;
    if (n > 0 && s[n - 1] == '.')
        n--;
    s[n] = 0;
}

void cs_decimal(double value, int dec, char *out, size_t size)
{
    fixed(value, dec, out, size);
    strip_zeros(out);
}

/* BESTw.: the most decimals that fit in w characters; F w.d: d decimals. */
static void format_number(double value, const char *fmt, int w, int d, char *dst)
{
    char text[400];
    if (w <= 0)
        w = 12;
    if (w > 64)
        w = 64;
    if (d < 0)
        d = 0;
    if (isnan(value)) {
        snprintf(text, sizeof text, ".");
    } else if (isinf(value) || fabs(value) >= 1e15) {
        text[0] = 0;
    } else if (strcmp(fmt, "F") == 0) {
        fixed(value, d > 30 ? 30 : d, text, sizeof text);
    } else {
        text[0] = 0;
        for (int dec = w - 1; dec >= 0; dec--) {
            char t[400];
            fixed(value, dec, t, sizeof t);
            strip_zeros(t);
            if ((int)strlen(t) <= w) {
                memcpy(text, t, strlen(t) + 1);
                break;
            }
        }
    }
    int len = (int)strlen(text);
    if (len == 0 || len > w) {
        memset(dst, '*', (size_t)w);
    } else {
        memset(dst, ' ', (size_t)(w - len));
        memcpy(dst + w - len, text, (size_t)len);
    }
    dst[w] = 0;
}

char *cs_nput(double value, const char *fmt, double w, double d, char *dst, size_t len)
{
    char *v = room(64);
    format_number(value, fmt, (int)count_of(w), (int)count_of(d), v);
    return deliver(v, dst, len);
}

/* $CHARw. and $w.: the value left-aligned in w characters. */
char *cs_cput(const char *value, const char *fmt, double w, double d, char *dst, size_t len)
{
    (void)fmt, (void)d;
    size_t n = strlen(value), width = count_of(w);
    if (width == 0)
        width = n;
    size_t k = n < width ? n : width;
    char *v = room(width);
    memcpy(v, value, k);
    memset(v + k, ' ', width - k);
    v[width] = 0;
    return deliver(v, dst, len);
}

void xfinit(void) {}
