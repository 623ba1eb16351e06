/* Test stand-ins of the helper routines the DB2 wrapper declares for itself
 * (its own prototypes differ from those of the score function's header). */
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>

/* The wrapper's missing value: a quiet NaN. */
unsigned char NaN[8] = {0, 0, 0, 0, 0, 0, 0xf8, 0x7f};

char *strncpyn(char *dst, size_t len, char *src)
{
    size_t n = strlen(src);
    if (n > len)
        n = len;
    memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

/* Counts missing values: NaN or the score function's own missing value. */
int nmiss(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int missing = 0;
    for (int i = 0; i < count; i++) {
        double v = va_arg(ap, double);
        if (isnan(v) || v == -1.0e300)
            missing++;
    }
    va_end(ap);
    return missing;
}

int missingc(char *s)
{
    for (; *s; s++)
        if (*s != ' ')
            return 0;
    return 1;
}
