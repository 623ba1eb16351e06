/* The stand-in host's runner of a generated C score function: scores the
 * rows of a CSV file and prints the outputs of each row.
 *
 *   score_rows [--exact] DESCRIPTION.xml ROWS.csv
 *
 * Linked with the generated score function and csrt.c. The description is
 * the XML file the procedure wrote (CSXML): its two parameter arrays give the
 * index, name and type of each input and output. The first CSV line names
 * the columns; an empty field or "." is a missing value. Each row prints as
 *   row N: NAME=value ...
 * (outputs in name order; numbers with at most 6 decimals, "." when missing;
 * texts in double quotes without their trailing blanks), the form the Java
 * runner (java/ScoreRows.java) prints too. With --exact a number prints as
 * the 16 hexadecimal digits of its bits, every bit compared. */
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cscore.h"
#include "csparm.h"

void score(PARM *indata, PARM *outdata);

typedef struct slot {
    char name[33];
    int chr;
    int length; /* bytes of a character value, its end included */
} slot;

typedef struct side {
    slot *s;
    int n;
} side;

static void die(const char *what, const char *detail)
{
    fprintf(stderr, "score_rows: %s%s\n", what, detail ? detail : "");
    exit(1);
}

static void *need(void *p)
{
    if (!p)
        die("out of memory", NULL);
    return p;
}

/* The text between two markers of a line, without surrounding blanks. */
static int between(const char *line, const char *open, const char *close, char *out, size_t size)
{
    const char *a = strstr(line, open);
    if (!a)
        return 0;
    a += strlen(open);
    const char *b = strstr(a, close);
    if (!b)
        return 0;
    while (a < b && *a == ' ')
        a++;
    while (b > a && b[-1] == ' ')
        b--;
    snprintf(out, size, "%.*s", (int)(b - a), a);
    return 1;
}

static void read_description(const char *file, side sides[2])
{
    FILE *f = fopen(file, "r");
    if (!f)
        die("cannot open ", file);
    char line[1024], text[64];
    int param = -1, index = -1;
    slot cur;
    memset(&cur, 0, sizeof cur);
    while (fgets(line, sizeof line, f)) {
        if (strstr(line, "<Parameter>")) {
            param++;
        } else if (between(line, "<Element index=\"", "\"", text, sizeof text)) {
            index = atoi(text);
            memset(&cur, 0, sizeof cur);
        } else if (between(line, "<Origin>", "</Origin>", cur.name, sizeof cur.name)) {
        } else if (between(line, "<Array length=\"", "\"", text, sizeof text) && index >= 0) {
            cur.chr = 1;
            cur.length = atoi(text);
        } else if (strstr(line, "</Element>") && param >= 0 && param < 2 && index >= 0) {
            side *sd = &sides[param];
            if (index >= sd->n) {
                sd->s = need(realloc(sd->s, (size_t)(index + 1) * sizeof(slot)));
                memset(sd->s + sd->n, 0, (size_t)(index + 1 - sd->n) * sizeof(slot));
                sd->n = index + 1;
            }
            sd->s[index] = cur;
            index = -1;
        }
    }
    fclose(f);
}

/* Splits a CSV line in place; answers the count of fields. */
static int split(char *line, char **fields, int max)
{
    int n = 0;
    line[strcspn(line, "\r\n")] = 0;
    for (char *p = line; n < max;) {
        char *comma = strchr(p, ',');
        if (comma)
            *comma = 0;
        while (*p == ' ')
            p++;
        char *e = p + strlen(p);
        while (e > p && e[-1] == ' ')
            *--e = 0;
        fields[n++] = p;
        if (!comma)
            break;
        p = comma + 1;
    }
    return n;
}

static int same_name(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (toupper((unsigned char)*a) != toupper((unsigned char)*b))
            return 0;
    return *a == *b;
}

int main(int argc, char **argv)
{
    int exact = argc > 1 && strcmp(argv[1], "--exact") == 0;
    argv += exact;
    argc -= exact;
    if (argc != 3)
        die("usage: score_rows [--exact] DESCRIPTION.xml ROWS.csv", NULL);
    side sides[2];
    memset(sides, 0, sizeof sides);
    read_description(argv[1], sides);
    FILE *rows = fopen(argv[2], "r");
    if (!rows)
        die("cannot open ", argv[2]);
    enum { MAXCOLS = 256 };
    char header[4096], line[4096];
    char *names[MAXCOLS], *values[MAXCOLS];
    if (!fgets(header, sizeof header, rows))
        die("no header line in ", argv[2]);
    int ncols = split(header, names, MAXCOLS);
    PARM *in = need(calloc((size_t)sides[0].n + 1, sizeof(PARM)));
    PARM *out = need(calloc((size_t)sides[1].n + 1, sizeof(PARM)));
    for (int r = 1; fgets(line, sizeof line, rows); r++) {
        if (strspn(line, " \r\n") == strlen(line)) {
            r--;
            continue;
        }
        int nv = split(line, values, MAXCOLS);
        for (int i = 0; i < sides[0].n; i++) {
            const slot *s = &sides[0].s[i];
            const char *v = "";
            for (int c = 0; c < ncols && c < nv; c++)
                if (same_name(names[c], s->name))
                    v = values[c];
            if (s->chr) {
                size_t size = strlen(v) + (size_t)s->length + 1;
                in[i].data.str = need(malloc(size));
                snprintf(in[i].data.str, size, "%s", v);
            } else {
                in[i].data.fnum = (*v == 0 || strcmp(v, ".") == 0) ? MISSING : strtod(v, NULL);
            }
        }
        for (int i = 0; i < sides[1].n; i++) {
            /* the length the description gives, its end included */
            out[i].data.str = sides[1].s[i].chr ? need(calloc((size_t)sides[1].s[i].length, 1)) : NULL;
            out[i].data.fnum = MISSING;
        }
        score(in, out);
        printf("row %d:", r);
        for (int i = 0; i < sides[1].n; i++) {
            const slot *s = &sides[1].s[i];
            if (s->chr) {
                size_t n = strlen(out[i].data.str);
                while (n > 0 && out[i].data.str[n - 1] == ' ')
                    n--;
                printf(" %s=\"%.*s\"", s->name, (int)n, out[i].data.str);
            } else if (ismiss(out[i].data.fnum)) {
                printf(" %s=.", s->name);
            } else if (exact) {
                uint64_t bits;
                memcpy(&bits, &out[i].data.fnum, sizeof bits);
                printf(" %s=%016llx", s->name, (unsigned long long)bits);
            } else {
                char num[400];
                cs_decimal(out[i].data.fnum, 6, num, sizeof num);
                printf(" %s=%s", s->name, num);
            }
        }
        printf("\n");
        for (int i = 0; i < sides[0].n; i++)
            if (sides[0].s[i].chr)
                free(in[i].data.str);
        for (int i = 0; i < sides[1].n; i++)
            free(sides[1].s[i].chr ? out[i].data.str : NULL);
    }
    fclose(rows);
    free(in);
    free(out);
    free(sides[0].s);
    free(sides[1].s);
    return 0;
}
