/* Stand-in for the header that generated score code includes: the missing
 * value, the keyword macro of the function head and the helper routines the
 * translated statements call (csrt.c). The DB2 wrapper declares some of the
 * same routines for itself; the declarations here match its own. C11 (the
 * missing test picks its routine with _Generic). */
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
/* A character value is missing when it holds only blanks. */
int missingc(char *s);
int missingn(double x);
/* The missing test of a number or, compared with the missing value, of a
 * text. */
int cs_ismiss(double x);
#define ismiss(x) _Generic((x), char *: missingc, default: cs_ismiss)(x)
/* Counted calls: the first argument is the count of the doubles that follow.
 * NMISS of the score code is a number that can be an argument of another
 * counted call; the DB2 wrapper's own nmiss answers an int. */
#define nmiss cs_nmiss
double cs_nmiss(int count, ...);
double n(int count, ...);
double nmax(int count, ...);
double dmint(double x);
/* The string routines come in two forms, told apart by their count of
 * arguments. Inside an expression (a condition, an argument of another
 * call) a routine answers its value. As the whole value of an assignment it
 * writes into the target, which follows the routine's own arguments with its
 * length: the value is cut to that length, as the host cuts it.
 *
 *   DMNORM(s, n)        dmnormcp(s, n)             dmnormcp(s, n, dst, len)
 *   SUBSTR(s, p)        substr(s, p)               substr(s, p, dst, len)
 *   SUBSTR(s, p, n)     substr(s, p, n)            substr(s, p, n, dst, len)
 *   UPCASE(s) ...       upcase(s)                  upcase(s, dst, len)
 *   PUT(x, fmt)         nput(x, fmt, w, d)         nput(x, fmt, w, d, dst, len)
 *                       cput(s, fmt, w, d)         cput(s, fmt, w, d, dst, len)
 *
 * A value lasts until 64 more values have been made: longer than any
 * expression of the score code keeps one (its calls nest at most 23 deep). */
#define CS_NARGS(...) CS_NARGS_(__VA_ARGS__, 6, 5, 4, 3, 2, 1, 0)
#define CS_NARGS_(a1, a2, a3, a4, a5, a6, n, ...) n
#define CS_FORM(name, n) CS_FORM_(name, n)
#define CS_FORM_(name, n) name##n
#define CS_CALL(name, ...) CS_FORM(name, CS_NARGS(__VA_ARGS__))(__VA_ARGS__)

/* Normalised copy: left-aligned, upper case, at most n characters. */
char *cs_dmnorm(const char *src, double n, char *dst, size_t len);
#define dmnormcp(...) CS_CALL(cs_dmnormcp_, __VA_ARGS__)
#define cs_dmnormcp_2(s, n) cs_dmnorm(s, n, NULL, 0)
#define cs_dmnormcp_4(s, n, dst, len) cs_dmnorm(s, n, dst, len)
/* The same in place (CALL DMNORM). */
void dmnormip(char *s, double n);
/* SUBSTR on the right side; a negative n means the rest of the value. */
char *cs_substr(const char *s, double pos, double n, char *dst, size_t len);
#define substr(...) CS_CALL(cs_substr_, __VA_ARGS__)
#define cs_substr_2(s, pos) cs_substr(s, pos, -1.0, NULL, 0)
#define cs_substr_3(s, pos, n) cs_substr(s, pos, n, NULL, 0)
#define cs_substr_4(s, pos, dst, len) cs_substr(s, pos, -1.0, dst, len)
#define cs_substr_5(s, pos, n, dst, len) cs_substr(s, pos, n, dst, len)
/* SUBSTR on the left side (a negative n means the whole value). */
void lsubstr(char *dst, double pos, double n, const char *value);
/* UPCASE, LEFT, TRIM and STRIP. */
char *cs_upcase(const char *s, char *dst, size_t len);
char *cs_left(const char *s, char *dst, size_t len);
char *cs_trim(const char *s, char *dst, size_t len);
char *cs_strip(const char *s, char *dst, size_t len);
#define upcase(...) CS_CALL(cs_upcase_, __VA_ARGS__)
#define left(...) CS_CALL(cs_left_, __VA_ARGS__)
#define trim(...) CS_CALL(cs_trim_, __VA_ARGS__)
#define strip(...) CS_CALL(cs_strip_, __VA_ARGS__)
#define cs_upcase_1(s) cs_upcase(s, NULL, 0)
#define cs_upcase_3(s, dst, len) cs_upcase(s, dst, len)
#define cs_left_1(s) cs_left(s, NULL, 0)
#define cs_left_3(s, dst, len) cs_left(s, dst, len)
#define cs_trim_1(s) cs_trim(s, NULL, 0)
#define cs_trim_3(s, dst, len) cs_trim(s, dst, len)
#define cs_strip_1(s) cs_strip(s, NULL, 0)
#define cs_strip_3(s, dst, len) cs_strip(s, dst, len)
/* PUT with a numeric or a character format: the formatted value, w
 * characters (a width of 0 takes the format's default). */
char *cs_nput(double value, const char *fmt, double w, double d, char *dst, size_t len);
char *cs_cput(const char *value, const char *fmt, double w, double d, char *dst, size_t len);
#define nput(...) CS_CALL(cs_nput_, __VA_ARGS__)
#define cput(...) CS_CALL(cs_cput_, __VA_ARGS__)
#define cs_nput_4(x, fmt, w, d) cs_nput(x, fmt, w, d, NULL, 0)
#define cs_nput_6(x, fmt, w, d, dst, len) cs_nput(x, fmt, w, d, dst, len)
#define cs_cput_4(s, fmt, w, d) cs_cput(s, fmt, w, d, NULL, 0)
#define cs_cput_6(s, fmt, w, d, dst, len) cs_cput(s, fmt, w, d, dst, len)
void xfinit(void);

/* Used by the runner of the sample rows: the value with at most `dec`
 * decimals and no trailing zeros (as the Java runtime's
 * SRFunctions.decimal). */
void cs_decimal(double value, int dec, char *out, size_t size);

#endif
