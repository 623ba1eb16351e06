/* Test stand-ins of the helper routines that generated score code calls. The
 * put routines record the format they were given in front of the value
 * ("BEST|12|2|..."), so that tests see which format reached them. */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cscore.h"

/* Compares two strings as if their trailing blanks were absent. Both lengths are trimmed first,
   then the common prefix is compared bytewise, and on a tie the shorter string sorts first. For
   example, "AB  " against "AB" trims to 2 and 2, memcmp finds them equal, and the result is 0. */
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
    /* A prefix tie is settled by length: "AB" against "ABC" gives la 2 < lb 3, so the result is
       -1. */
    return la < lb ? -1 : la > lb ? 1 : 0;
}

/* Copies at most len bytes and always writes a terminator, so dst must hold len + 1 bytes. The
   return value is the count copied; memmove keeps overlapping ranges intact. */
int strncpyn(char *dst, int len, const char *src)
{
    int n = (int)strlen(src);
    if (n > len)
        n = len;
    memmove(dst, src, (size_t)n);
    dst[n] = 0;
    return n;
}
int streq(const char *a, const char *b) { return cmp(a, b) == 0; }
int strlt(const char *a, const char *b) { return cmp(a, b) < 0; }
int strgt(const char *a, const char *b) { return cmp(a, b) > 0; }
int strlteq(const char *a, const char *b) { return cmp(a, b) <= 0; }
int strgteq(const char *a, const char *b) { return cmp(a, b) >= 0; }
int ismiss(double x) { return x == MISSING; }
int missingn(double x) { return x == MISSING; }
/* Both an empty string and a string of only blanks count as missing. */
int missingc(const char *s)
{
    for (; *s; s++)
        if (*s != ' ')
            return 0;
    return 1;
}
/* Each of the count arguments is read as a double, so callers must pass doubles and not ints. The
   count of missing values comes back as a double. */
double nmiss(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int m = 0;
    for (int i = 0; i < count; i++)
        if (va_arg(ap, double) == MISSING)
            m++;
    va_end(ap);
    return m;
}
double n(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int m = 0;
    for (int i = 0; i < count; i++)
        if (va_arg(ap, double) != MISSING)
            m++;
    va_end(ap);
    return m;
}
/* Missing values are skipped, so nmax(3, MISSING, 2.0, 5.0) gives 5. With count 0, or with every
   value missing, the result is MISSING. */
double nmax(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    double best = MISSING;
    for (int i = 0; i < count; i++) {
        double v = va_arg(ap, double);
        if (v != MISSING && (best == MISSING || v > best))
            best = v;
    }
    va_end(ap);
    return best;
}
/* Truncates toward zero, so -2.7 gives -2; MISSING is passed through unchanged. */
double dmint(double x) { return x == MISSING ? x : trunc(x); }
/* pos is 1-based: pos 2 and len 3 on "hello" give p = 1 and copy indexes 1 to 3, "ell". Copying
   stops at the end of s, and dst needs len + 1 bytes. */
void substr(const char *s, double pos, double len, char *dst)
{
    int p = (int)pos - 1, l = (int)len, n = (int)strlen(s);
    int k = 0;
    for (int i = p; i < p + l && i < n; i++)
        dst[k++] = s[i];
    dst[k] = 0;
}
/* Overwrites dst in place and never writes past its current strlen, so its length never changes
   and no terminator is written. A negative len means the whole of value. */
void lsubstr(char *dst, double pos, double len, const char *value)
{
    int p = (int)pos - 1, n = (int)strlen(dst);
    int l = len < 0 ? (int)strlen(value) : (int)len;
    for (int i = 0; i < l && p + i < n && value[i]; i++)
        dst[p + i] = value[i];
}
/* Writes the format, width and decimals ahead of the value, which is printed with d decimals:
   nput(3.14159, "BEST", 12, 2, dst) gives "BEST|12|2|3.14". */
void nput(double value, const char *fmt, double w, double d, char *dst)
{
    sprintf(dst, "%s|%g|%g|%.*f", fmt, w, d, (int)d, value);
}
void cput(const char *value, const char *fmt, double w, double d, char *dst)
{
    /* The precision %.*s cuts the value to w characters. */
    sprintf(dst, "%s|%g|%g|%.*s", fmt, w, d, (int)w, value);
}
void xfinit(void) {}
