/* Stand-in for the header that generated score code includes: the missing
 * value, the keyword macro of the function head and the helper routines the
 * translated statements call (csrt.c). The DB2 wrapper declares some of the
 * same routines for itself; the declarations here match its own. */
#ifndef HOSTSIM_CSCORE_H
#define HOSTSIM_CSCORE_H

#include <math.h>
#include <stddef.h>

/* The translated conditions keep the score code's grouping, which is C's
 * own (AND before OR, an ELSE with the nearest IF): no advice on it. */
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wparentheses"
#endif

#define SFDKeyWords
#define FMTLIB 0
/* A missing value is a quiet NaN, as in the DB2 wrapper and the Java
 * runtime, so that it spreads through arithmetic the same way everywhere. */
#define MISSING ((double)NAN)
/* ABS of the score code is the floating-point absolute value. */
#define abs(x) fabs(x)

typedef char char32[33];

/* Copies at most len characters of src into dst and ends it; returns dst. */
char *strncpyn(char *dst, size_t len, char *src);
/* Comparisons of texts as if the shorter were padded with blanks. */
int streq(const char *a, const char *b);
int strlt(const char *a, const char *b);
int strgt(const char *a, const char *b);
int strlteq(const char *a, const char *b);
int strgteq(const char *a, const char *b);
int ismiss(double x);
int missingn(double x);
/* A character value is missing when it holds only blanks. */
int missingc(char *s);
/* Counted calls: the first argument is the count of the doubles that follow.
 * NMISS of the score code is a number that can be an argument of another
 * counted call; the DB2 wrapper's own nmiss answers an int. */
#define nmiss cs_nmiss
double cs_nmiss(int count, ...);
double n(int count, ...);
double nmax(int count, ...);
double dmint(double x);
/* Normalised copy (left-aligned, upper case, at most len characters) and
 * the same in place. */
void dmnormcp(const char *src, double len, char *dst);
void dmnormip(char *s, double len);
/* SUBSTR on the right side (into dst) and on the left side (a negative len
 * means the whole value). */
void substr(const char *s, double pos, double len, char *dst);
void lsubstr(char *dst, double pos, double len, const char *value);
void upcase(const char *s, char *dst);
void left(const char *s, char *dst);
void trim(const char *s, char *dst);
void strip(const char *s, char *dst);
/* PUT with a numeric or a character format: the formatted value in dst
 * (w characters; a width of 0 takes the format's default). */
void nput(double value, const char *fmt, double w, double d, char *dst);
void cput(const char *value, const char *fmt, double w, double d, char *dst);
void xfinit(void);

/* Used by the runner of the sample rows: the value with at most `dec`
 * decimals and no trailing zeros (as the Java runtime's
 * SRFunctions.decimal). */
void cs_decimal(double value, int dec, char *out, size_t size);

#endif
