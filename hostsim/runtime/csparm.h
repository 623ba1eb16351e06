/* Stand-in for the parameter record of the generated score function: one
 * element of the input or output vector. */
#ifndef HOSTSIM_CSPARM_H
#define HOSTSIM_CSPARM_H

typedef struct PARM {
    struct {
        double fnum;
        char *str;
    } data;
} PARM;

#endif
