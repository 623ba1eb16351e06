/* Procedure entry: the road of one MORVEX run. */
#include <string.h>

#include "scorecode/cl_tovpdtj.h"
#include "scorecode/cl_translate.h"
#include "scorecode/cl_writer.h"

static const char include_text[] = "%INCLUDE INSCORE/NOSOURCE2;";

/* Options and statements after the PROC statement, up to the procedure's end. */
static int parse_proc_statements(void *parser)
{
    cl_state *st = cl_st();
    xsstmt(parser);
    for (int n = 1;; n++) {
        if (((cl_parser_head *)parser)->error) {
            xpslog("*** MORVEX PROC STATEMENT SYNTAX ERROR.");
            st->status = CL_SYNTAX;
            return CL_SYNTAX;
        }
        int rc = xttkst(NULL, parser, n);
        xttk(NULL, 1, parser);
        if (rc != 1) {
            xttkdr(NULL, parser);
            return CL_OK;
        }
        xsstmt(parser);
    }
}

/* After pass 1: default lengths, outputs limited to OUTVAR(S)=, counts. */
static int post_pass(void)
{
    cl_state *st = cl_st();
    if (!st->symbols.root)
        return CL_FAILRUN;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (cl_is_variable(s) && s->length == 0)
            s->length = 32;
    st->ninputs = st->noutputs = 0;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_variable(s))
            continue;
        if (s->scope == 'o') {
            if (st->outvarlist.root && !ztrefnd(&st->outvarlist, s, CL_NAME_KEYLEN, CL_NAME_KEYPOS))
                s->scope = 'a';
            else
                st->noutputs++;
        }
        /* The same test as the writers' lists, whose sizes these are. */
        if (cl_is_input(s))
            st->ninputs++;
    }
    st->pass1 = 0;
    st->pass2 = 1;
    return CL_OK;
}

static int c_generation(void *parser, void *track)
{
    cl_state *st = cl_st();
    int exitrc = CL_OK;
    xpslog("Morvex NOTE: Start C code generation ........");
    xttpshe(track);
    if (open_c_outfile("CSCORE  ") != 0)
        xpslog("%2zMorvex cannot open output file, output routed to LOG.");
    xttksp(track, 31, 1);
    if (xttpshi(track) != 0 || xttpsh(track, include_text, 27) < 0) {
        xpslog("%1z Morvex queuing source code failed, attempting termination.");
        cl_close_output();
        return CL_FAILRUN;
    }
    st->arraycount = 0;
    prnt_c_preface();
    int count = 0;
    int rc = process_input(parser, &count);
    if (rc != CL_OK) {
        cl_close_output();
        return rc;
    }
    xpslog("Morvex processed %i code statements.", count);
    prnt_c_postface();
    if (st->outfile && cl_close_output() != 0)
        xpslog("%1z Morvex unable to close C source work file.");
    st->outfile = NULL;
    if (st->udf) {
        if (st->opt_parmlist) {
            /* The wrapper calls score with the two parameter vectors, which
             * the PARMLIST layout does not have. */
            xpslog("%1z Morvex UDF_DB2 cannot be combined with PARMLIST, no UDF file written.");
            exitrc = CL_FAILRUN;
        } else if (write_c_udf_file() != 0) {
            xpslog("%2zMorvex could not open UDF option output file.");
            exitrc = CL_FAILRUN;
        }
    }
    if (st->opt_xmlfile)
        write_c_xmlstmts_file();
    write_formats_file("CSFMT   ");
    return exitrc;
}

int prepend_length_stmts(void *track)
{
    cl_state *st = cl_st();
    int queued = 0;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_variable(s) || s->type != 'c')
            continue;
        char stmt[80];
        int n = wzstrip(s->name, CL_NAME_KEYLEN);
        int len = s->length ? s->length : 32;
        /* "LENGTH " + name + " $" + digits + ";" always fits the 80 bytes. */
        memcpy(stmt, "LENGTH ", 7);
        memcpy(stmt + 7, s->name, (size_t)n);
        int k = 7 + n;
        stmt[k++] = ' ';
        stmt[k++] = '$';
        char digits[8];
        int d = 0;
        do {
            digits[d++] = (char)('0' + len % 10);
            len /= 10;
        } while (len && d < 7);
        while (d)
            stmt[k++] = digits[--d];
        stmt[k++] = ';';
        if (xttpsh(track, stmt, k) >= 0)
            queued++;
    }
    return queued;
}

/* The Java translator module: 0; 1012 when it is missing or does not start
 * (*translated stays 1: what was written does not depend on it), or when
 * its translation fails (*translated 0). */
static int run_java_translator(int *translated)
{
    cl_state *st = cl_st();
    vir2g((cl_callback)prepend_length_stmts, st->hostarea + 4, st->outenv, v_global_pidb_anchor, 6144);
    void *module = NULL;
    int rc = wiloadv(&module, CL_TOVPDTJ_NAME, 0x4000, 1, 0, st->outenv);
    cl_callback entry = NULL;
    if (rc == 0)
        rc = viidb2g(module, &entry);
    if (rc != 0 || !entry) {
        xprrlog(0, rc);
        xpslog("%1z Morvex Java translator module tovpdtj not available, Java statements not written.");
        return CL_FAILRUN;
    }
    void *result[2] = {NULL, NULL};
    int32_t status = 0;
    void *block[2] = {result, &status};
    ((cl_tovpdtj_entry)entry)(CL_TOVPDTJ_OPEN, block);
    if (status != 0 || !result[1]) {
        xpslog("%1z Morvex Java translator module tovpdtj did not start, Java statements not written.");
        return CL_FAILRUN;
    }
    const cl_tovpdtj_routine *table = (const cl_tovpdtj_routine *)result[1];
    cl_tovpdtj_translate translate = (cl_tovpdtj_translate)table[1];
    const char *package = st->package ? st->package : "";
    int length = st->package ? (int)strlen(st->package) : 0;
    if (!translate || translate(package, length, st->hostarea + 4) != 0) {
        xpslog("%1z Morvex Java code generation failed, attempting error termination.");
        *translated = 0;
        return CL_FAILRUN;
    }
    return CL_OK;
}

static int java_generation(void)
{
    cl_state *st = cl_st();
    xpslog("Morvex NOTE: Start Java code generation ........");
    if (st->opt_xml || st->opt_xmlfile)
        write_jxml_file();
    write_score_java_file();
    int translated = 1;
    int rc = run_java_translator(&translated);
    /* Every case but a failed translation writes the format list. */
    if (translated)
        write_formats_file("JSFMT   ");
    return rc;
}

/* Deletes the pools and the state block, then the I/O block of xinit (the
 * procedure's own), and leaves through the exit service. */
static CL_NORETURN void finish(int status)
{
    cl_state_end();
    cl_task *task = cl_current_task();
    if (task->io) {
        cl_hostfree(task->io);
        task->io = NULL;
    }
    xexit(status);
}

void codeloom(void)
{
    /* The grammar descriptor comes first: when it cannot be had, morvexg
     * ends the run before anything else was taken that would be left over. */
    void *grammar = morvexg();
    xinit();
    int rc = cl_state_begin();
    if (rc != CL_OK) {
        cl_hostfree(grammar);
        finish(rc);
    }
    cl_state *st = cl_st();
    st->udf = 0;
    st->codetype = 0;
    xtanch(st);
    void *parser = xsstmti(grammar, (cl_callback)mytok, (cl_callback)cspars, 0, 6144);
    st->parser = parser;
    long work = 0;
    st->linesize = (int32_t)xoptigt("LINESIZE", &work);
    if (st->linesize <= 0)
        st->linesize = 80;
    int exitrc = CL_OK;
    void *track = NULL;
    int own_track = 0;
    if (!parser) {
        exitrc = CL_FAILRUN;
        goto done;
    }
    if (parse_proc_statements(parser) != CL_OK) {
        exitrc = CL_SYNTAX;
        goto done;
    }
    rc = get_invars();
    if (rc != 0) {
        xpslog("%2zMorvex cannot open the input variable names file.");
        exitrc = rc;
        goto done;
    }
    if (xxrexsl("INSCORE ", st->outenv) != 0) {
        /* The score code comes only from the file reference INSCORE: read
         * from nowhere, both passes would run on a track never created. */
        xpslog("%1z Morvex score code file reference INSCORE not assigned, attempting termination.");
        exitrc = CL_FAILRUN;
        goto done;
    }
    track = xtrakcp(st->outenv);
    if (!track) {
        xpslog("%1z Morvex source track allocation failed, attempting termination.");
        exitrc = CL_FAILRUN;
        goto done;
    }
    own_track = 1;
    st->track = track;
    if (xttpshi(track) != 0) {
        xpslog("%1z Morvex source manager interface start failed, attempting termination.");
        exitrc = CL_FAILRUN;
        goto done;
    }
    if (xttpsh(track, include_text, 27) < 0) {
        xpslog("%1z Morvex queuing source code failed, attempting termination.");
        exitrc = CL_FAILRUN;
        goto done;
    }
    xttksp(track, 14, 1);
    xttscmt(track, 1);
    xttksp(track, 35, 1);
    xttksp(track, 31, 1);
    st->pass1 = 1;
    st->pass2 = 0;
    cl_read_macros();
    int count = 0;
    rc = process_input(parser, &count);
    if (rc != CL_OK) {
        exitrc = rc;
        goto done;
    }
    rc = post_pass();
    if (rc == CL_OK && st->status == CL_NOMEM)
        rc = CL_NOMEM; /* a walk of the post-pass could not start */
    if (rc != CL_OK) {
        exitrc = rc;
        goto done;
    }
    if (st->codetype == 1) {
        rc = c_generation(parser, track);
        if (rc != CL_OK)
            exitrc = rc;
    } else if (st->codetype == 2) {
        rc = java_generation();
        if (rc != CL_OK)
            exitrc = rc;
    } else {
        xpslog("%1z Morvex code type option invalid, attempting error termination.");
        exitrc = CL_FAILRUN;
    }
    if (exitrc == CL_OK && st->status != CL_OK && st->status != CL_SYNTAX)
        exitrc = st->status;
    /* A generated file that could not be written or closed in full is an
     * error of the run, not a success. */
    if (exitrc == CL_OK && st->outfail)
        exitrc = CL_FAILRUN;
done:
    if (parser) {
        if (track) {
            xhqrel(track, -2, 5);
            if (st->quotemode != -1) {
                st->quotemode = -1;
                xttssq(track, -1);
            }
            xttksp(track, 14, 0);
            xttscmt(track, -1);
            xttksp(track, 35, 0);
            xttksp(track, 31, 0);
            xttkdr(track, parser);
        }
        xsstmte(parser);
    }
    if (own_track)
        xtrakdp(track);
    if (st->outfile) {
        xxclose(st->outfile);
        st->outfile = NULL;
    }
    if (grammar)
        cl_hostfree(grammar);
    finish(exitrc);
}
