/* hostsim_run: the stand-in host as a program. Loads libcodeloom.so, runs
 * the MORVEX procedure on a score file and its input-variable list, and
 * writes the generated files into a directory.
 *
 *   hostsim_run [--java] [--package NAME] [--options "PROC OPTIONS"]
 *               [--module PATH] SCORE INVARS OUTDIR
 *
 * The C run writes cscore.c, csfmt.txt, csxml.xml and db2udf.c (options
 * "CCODE XMLFILE UDF_DB2" unless --options says otherwise). With --java a
 * second run ("JCODE XML", PACKAGE= from --package) writes Score.java,
 * jsfmt.txt and jclasxml.xml, and the stand-in Java translator writes SR.java.
 * The host's log goes to the standard error stream. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hostsim/hostsim.h"
#include "hostsim/hs_tokenizer.h"
#include "hostsim/tovpdtj.h"
#include "scorecode/cl_module.h"

static void usage(void)
{
    fprintf(stderr, "usage: hostsim_run [--java] [--package NAME] [--options \"PROC OPTIONS\"] "
                    "[--module PATH] SCORE INVARS OUTDIR\n");
    exit(2);
}

static char *joined(const char *dir, const char *name)
{
    size_t n = strlen(dir) + strlen(name) + 2;
    char *p = (char *)malloc(n);
    if (!p)
        abort();
    snprintf(p, n, "%s/%s", dir, name);
    return p;
}

static void assign(const char *fileref, const char *dir, const char *name)
{
    char *p = joined(dir, name);
    hs_fileref_assign(fileref, p);
    free(p);
}

/* One procedure run; returns its exit status. */
static int run_once(const char *module, const char *options, const char *score, const char *invars,
                    const char *outdir, int java)
{
    hs_init();
    void *handle = NULL;
    const VIMODCON *block = (const VIMODCON *)hs_load_module(module, &handle);
    if (!block || !block->pgmcons || !block->pgmcons[0]) {
        fprintf(stderr, "hostsim_run: cannot load %s\n", module);
        hs_shutdown();
        hs_unload_module(handle);
        return -1;
    }
    hs_option_int("LINESIZE", 120);
    hs_fileref_assign("INSCORE", score);
    hs_fileref_assign("INVARS", invars);
    if (java) {
        hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
        assign("TRELVOX", outdir, "Score.java");
        assign("SRCODE", outdir, "SR.java");
        assign("JSFMT", outdir, "jsfmt.txt");
        assign("JCLASXML", outdir, "jclasxml.xml");
    } else {
        assign("CSCORE", outdir, "cscore.c");
        assign("CSFMT", outdir, "csfmt.txt");
        assign("CSXML", outdir, "csxml.xml");
        assign("DB2UDFC", outdir, "db2udf.c");
    }
    size_t n = strlen(options) + 32;
    char *job = (char *)malloc(n);
    if (!job)
        abort();
    snprintf(job, n, "PROC MORVEX %s;\nRUN;\n", options);
    hs_job_source(job);
    hs_job_first_token();
    free(job);

    int status = hs_run_entry(block->pgmcons[0]->ep);
    static const char *const marks[] = {"", "ERROR: ", "WARNING: ", "NOTE: "};
    for (int i = 0; i < hs_log_count(); i++) {
        const hs_line *l = hs_log_line(i);
        int sev = l->severity >= 0 && l->severity <= 3 ? l->severity : 0;
        fprintf(stderr, "%s%s\n", marks[sev], l->text);
    }
    for (int i = 0; i < hs_print_count(); i++)
        printf("%s\n", hs_print_line(i));
    hs_shutdown();
    hs_unload_module(handle);
    fprintf(stderr, "MORVEX %s run ended with status %d\n", java ? "Java" : "C", status);
    return status;
}

int main(int argc, char **argv)
{
    const char *module = CODELOOM_LIBRARY_PATH;
    const char *options = NULL;
    const char *package = NULL;
    int java = 0;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
        if (strcmp(argv[i], "--java") == 0)
            java = 1;
        else if (strcmp(argv[i], "--package") == 0 && i + 1 < argc)
            package = argv[++i];
        else if (strcmp(argv[i], "--options") == 0 && i + 1 < argc)
            options = argv[++i];
        else if (strcmp(argv[i], "--module") == 0 && i + 1 < argc)
            module = argv[++i];
        else
            usage();
    }
    if (argc - i != 3)
        usage();
    const char *score = argv[i], *invars = argv[i + 1], *outdir = argv[i + 2];

    int status = run_once(module, options ? options : "CCODE XMLFILE UDF_DB2", score, invars, outdir, 0);
    if (java && status == 0) {
        char jopts[512];
        if (package)
            snprintf(jopts, sizeof jopts, "JCODE XML PACKAGE='%s'", package);
        else
            snprintf(jopts, sizeof jopts, "JCODE XML");
        status = run_once(module, jopts, score, invars, outdir, 1);
    }
    return status == 0 ? 0 : 1;
}
