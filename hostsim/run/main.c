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
 * A run whose --options hold JCODE is a Java run of its own: the translator
 * and the Java files are set up for it, with or without --java.
 * OUTDIR is made, with its parents, when it is missing.
 * The host's log goes to the standard error stream; each run ends with a line
 * giving its exit status and the status word the procedure left, with the
 * count of score-code statements the parser refused. The program fails when
 * a run's status is not 0 or a file could not be opened. */
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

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

/* Makes the directory and its missing parents; on failure names the
 * directory that could not be made and why, and answers -1. */
static int make_directory(const char *dir)
{
    size_t n = strlen(dir);
    char *p = (char *)malloc(n + 1);
    if (!p)
        abort();
    memcpy(p, dir, n + 1);
    int rc = 0;
    for (size_t i = 1; i <= n && rc == 0; i++) {
        if (p[i] != '/' && p[i] != '\0')
            continue;
        if (p[i - 1] == '/')
            continue;
        char c = p[i];
        p[i] = '\0';
        struct stat sb;
        int error = 0;
        if (mkdir(p, 0777) != 0 && errno != EEXIST)
            error = errno;
        else if (stat(p, &sb) != 0 || !S_ISDIR(sb.st_mode))
            error = ENOTDIR;
        if (error) {
            fprintf(stderr, "hostsim_run: cannot make the output directory %s: %s\n", p, strerror(error));
            rc = -1;
        }
        p[i] = c;
    }
    free(p);
    return rc;
}

/* Does the option text hold the word (any case, outside quoted text)? */
static int has_option(const char *options, const char *word)
{
    size_t n = strlen(word);
    for (const char *p = options; *p;) {
        if (*p == '\'' || *p == '"') {
            const char *close = strchr(p + 1, *p);
            p = close ? close + 1 : p + strlen(p);
        } else if (isalnum((unsigned char)*p) || *p == '_') {
            const char *start = p;
            while (isalnum((unsigned char)*p) || *p == '_')
                p++;
            if ((size_t)(p - start) == n && strncasecmp(start, word, n) == 0)
                return 1;
        } else {
            p++;
        }
    }
    return 0;
}

/* One procedure run; returns its exit status. */
static int run_once(const char *module, const char *options, const char *score, const char *invars,
                    const char *outdir, int java, int *opened_all)
{
    *opened_all = 1;
    java = java || has_option(options, "JCODE");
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
    int word = hs_status_word(), errors = hs_syntax_errors();
    long open_failures = hs_open_failures();
    static const char *const marks[] = {"", "ERROR: ", "WARNING: ", "NOTE: "};
    for (int i = 0; i < hs_log_count(); i++) {
        const hs_line *l = hs_log_line(i);
        int sev = l->severity >= 0 && l->severity <= 3 ? l->severity : 0;
        /* The module's own messages carry their mark already ("%1z"). */
        const char *mark = sev && strncmp(l->text, marks[sev], strlen(marks[sev]) - 1) == 0 ? "" : marks[sev];
        fprintf(stderr, "%s%s\n", mark, l->text);
    }
    for (int i = 0; i < hs_print_count(); i++)
        printf("%s\n", hs_print_line(i));
    hs_shutdown();
    hs_unload_module(handle);
    fprintf(stderr, "MORVEX %s run ended with status %d", java ? "Java" : "C", status);
    if (word >= 0)
        fprintf(stderr, ", status word %d", word);
    if (errors > 0)
        fprintf(stderr, ": %d syntax error%s in the score code", errors, errors == 1 ? "" : "s");
    fputc('\n', stderr);
    *opened_all = open_failures == 0;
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
    if (make_directory(outdir) != 0)
        return 1;

    int opened_all = 1;
    int status = run_once(module, options ? options : "CCODE XMLFILE UDF_DB2", score, invars, outdir, 0, &opened_all);
    if (java && status == 0 && opened_all) {
        char jopts[512];
        if (package)
            snprintf(jopts, sizeof jopts, "JCODE XML PACKAGE='%s'", package);
        else
            snprintf(jopts, sizeof jopts, "JCODE XML");
        status = run_once(module, jopts, score, invars, outdir, 1, &opened_all);
    }
    return status == 0 && opened_all ? 0 : 1;
}
