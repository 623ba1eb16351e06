/* Test stand-in for the header that generated score code includes: the
 * missing value, the keyword macro of the function head and the helper
 * routines the translation calls. */
#ifndef TEST_CSCORE_H
#define TEST_CSCORE_H

#define SFDKeyWords
#define MISSING (-1.0e300)
#define FMTLIB 0

typedef char char32[33];

int strncpyn(char *dst, int len, const char *src);
int streq(const char *a, const char *b);
int strlt(const char *a, const char *b);
int strgt(const char *a, const char *b);
int strlteq(const char *a, const char *b);
int strgteq(const char *a, const char *b);
int ismiss(double x);
int missingn(double x);
int missingc(const char *s);
double nmiss(int n, ...);
double n(int count, ...);
double nmax(int n, ...);
double dmint(double x);
void substr(const char *s, double pos, double len, char *dst);
void lsubstr(char *dst, double pos, double len, const char *value);
void nput(double value, const char *fmt, double w, double d, char *dst);
void cput(const char *value, const char *fmt, double w, double d, char *dst);
void xfinit(void);

#endif
