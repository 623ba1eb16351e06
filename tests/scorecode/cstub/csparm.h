/* Test stand-in: the parameter record of the generated score function. */
#ifndef TEST_CSPARM_H
#define TEST_CSPARM_H

typedef struct PARM {
    struct {
        double fnum;
        char *str;
    } data;
} PARM;

#endif
