/* The DB2 user-defined-function wrapper of the score function: one UDF per
 * output of interest, each loading the input vector from its arguments,
 * calling score and returning one output with its null indicator. */
#include <string.h>

#include "scorecode/cl_writer.h"

/* An output whose name starts with one of these prefixes gets its own UDF. */
static const char *const udf_prefixes[] = {"P_", "I_", "D_", "U_", "EP_", "EL_", "GM_"};
/* Outputs with exactly one of these names also get a UDF. */
static const char *const udf_names[] = {"_WARN_",   "_NODE_",           "DISTANCE",
                                        "_SEGMNT_", "_SEGMENT_",        "SCORECARD_POINTS",
                                        "SCORECARD_BIN", "SOM_DIMENSION1", "SOM_DIMENSION2",
                                        "SOM_SEGMENT"};

int cl_udf_wanted(const char *name32)
{
    /* Trailing blanks are stripped first. A prefix must fit inside the name, while a listed name
       must match in full: "P_BAD" matches by prefix, but "_NODE_X" matches neither list and gives
       0. */
    int n = wzstrip(name32, CL_NAME_KEYLEN);
    for (size_t i = 0; i < sizeof udf_prefixes / sizeof udf_prefixes[0]; i++) {
        int pl = (int)strlen(udf_prefixes[i]);
        if (n >= pl && memcmp(name32, udf_prefixes[i], (size_t)pl) == 0)
            return 1;
    }
    for (size_t i = 0; i < sizeof udf_names / sizeof udf_names[0]; i++)
        if ((int)strlen(udf_names[i]) == n && memcmp(name32, udf_names[i], (size_t)n) == 0)
            return 1;
    return 0;
}

/* Scope 'i' is set by write_c_udf_file on every input before any writer runs, so this test depends
   on that order. */
static int is_udf_input(const cl_symbol *s) { return cl_is_variable(s) && s->scope == 'i'; }

static void set_indent(int n)
{
    cl_st()->indent = n;
    cl_lineclear();
}

/* The inputs of the CREATE FUNCTION or the call example, continued over
 * lines that start with " *" and `blanks` blanks. */
static void input_list(int sql_types, int blanks, const char *last)
{
    cl_state *st = cl_st();
    int first = 1;
    cl_symbol *s;
    /* Each loop runs the walk until NULL, so no walk is left open for the next loop. Inputs come
       in key order, the same order the generated parameter lists use. */
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        if (!first) {
            /* The comma and the line continuation are written before each item after the first, so
               the last item is followed only by last. */
            fmtstr(",  \\ ");
            pbuf(2);
            fmtstr(" *%*s", blanks, "");
        }
        first = 0;
        /* With sql_types the list gives SQL types, a character input of length 8 becoming
           VARCHAR(9); without it, the input names are listed. */
        if (!sql_types)
            fmtstr("%32b", s->name);
        else if (s->type == 'c')
            fmtstr("VARCHAR(%d)", s->length + 1);
        else
            fmtstr("DOUBLE");
    }
    fmtstr("%s", last);
    pbuf(2);
}

static void usage_comment(void)
{
    static const char *const head[] = {
        "/*------------------------------------------------------------------",
        " *------------------------------------------------------------------",
        " * This section contains the functions to support scoring using ",
        " * DB2 User Defined Functions.",
        " *  ",
        " * The AIX Compile command might look like:",
        " *    xlc -G -q32 -qlanglvl=ansi -lm -L/usr/lib -I/usr/lpp/db2_07_01/include -o cscoreudf.lib Score.c ",
        " *  ",
        " *------------------------------------------------------------------",
        " * The DB2 SQL commands to register each of these functions might look like:",
        " * "};
    static const char *const middle[] = {
        " *    RETURNS <type of outvar DOUBLE/VARCHAR> \\ ",
        " *    FENCED  \\ ",
        " *    NULL CALL NO SCRATCHPAD NO FINAL CALL NO DBINFO \\",
        " *    DETERMINISTIC NO SQL NO EXTERNAL ACTION \\ ",
        " *    LANGUAGE C PARAMETER STYLE DB2SQL \\ ",
        " *    EXTERNAL NAME '</insert/db2server/accessible/path/libname!entrypoint>'",
        " *  ",
        " *------------------------------------------------------------------",
        " * The DB2 SQL to invoke these functions might look like:",
        " * "};
    for (size_t i = 0; i < sizeof head / sizeof head[0]; i++)
        CL_LINE(2, "%s", head[i]);
    /* The first list gives the SQL types for the registration example, the second the input names
       for the call example. */
    fmtstr(" *    CREATE FUNCTION <db_functionname>(");
    input_list(1, 39, "    ) \\ ");
    for (size_t i = 0; i < sizeof middle / sizeof middle[0]; i++)
        CL_LINE(2, "%s", middle[i]);
    fmtstr(" *    <db_functionname>( ");
    input_list(0, 24, " ) ");
    CL_LINE(2, " * ");
    CL_LINE(2, " *------------------------------------------------------------------");
    CL_LINE(2, " *-----------------------------------------------------------------*/");
    CL_LINE(2, " ");
}

static void declarations(void)
{
    cl_state *st = cl_st();
    static const char *const lines[] = {"#include <stddef.h>", "#include <string.h>",
                                        "#include <sqludf.h>", "#include <sqlca.h>",
                                        "#include <sqlda.h>",  "#include \"csparm.h\"",
                                        "#ifdef __cplusplus",  "extern \"C\"",
                                        "#endif",              " ",
                                        "   extern unsigned char NaN[8];",
                                        "#define MISSING  (*((double *)NaN))",
                                        "#define missingn(a) nmiss(1, a)",
                                        " ",
                                        "extern char*  strncpyn(char*, size_t, char*);",
                                        "extern void   score ( PARM *indata, PARM *outdata );",
                                        "extern int    nmiss(int, ...);",
                                        "extern int    missingc( char*);",
                                        " "};
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; i++)
        CL_LINE(2, "%s", lines[i]);
    /* ninputs and noutputs must be counted before this runs; they size the vectors in every UDF. */
    CL_LINE(2, "#define csInSize %d", st->ninputs);
    CL_LINE(2, "#define csOutSize %d", st->noutputs);
    CL_LINE(2, " ");
}

static void load_indata_vec(void)
{
    cl_state *st = cl_st();
    static const char *const comment[] = {
        "/*----------------------------------------------------------------",
        " *----------------------------------------------------------------",
        " * The load_indata_vec function is used by each of the UDFs to ",
        " * load the input vector of arguments for the score function.",
        " *----------------------------------------------------------------",
        " *--------------------------------------------------------------*/"};
    for (size_t i = 0; i < sizeof comment / sizeof comment[0]; i++)
        CL_LINE(2, "%s", comment[i]);
    /* the first parameter on the opening's line, the others under it */
    fmtstr("PARM* load_indata_vec( ");
    fmtstr("PARM* indata");
    st->indent = 23; /* for the continuation lines */
    cl_symbol *s;
    /* Two walks give every input value first and then every null indicator; the call in
       write_c_udf_function builds its arguments with the same two walks in the same order. */
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        fmtstr(",");
        pbuf(2);
        fmtstr("%s db_%32b", s->type == 'c' ? "SQLUDF_VARCHAR*" : "SQLUDF_DOUBLE* ", s->name);
    }
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        fmtstr(",");
        pbuf(2);
        fmtstr("SQLUDF_NULLIND* db_%32b_nullind", s->name);
    }
    fmtstr(") {");
    pbuf(2);
    set_indent(0);
    CL_LINE(2, " /*----------------------------------------------------------------");
    CL_LINE(2, "  *  If null input from DB2, set the input value to missing");
    set_indent(3);
    CL_LINE(2, "  *--------------------------------------------------------------*/");
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        CL_LINE(2, " ");
        CL_LINE(2, "if (*db_%32b_nullind < 0)", s->name);
        /* A null character input becomes a blank string and a null numeric input becomes MISSING;
           otherwise strncpyn copies at most the input's length. */
        if (s->type == 'c') {
            CL_LINE(2, "   strcpy(%b,\" \");", symname(s));
            CL_LINE(2, "else");
            CL_LINE(2, "   strncpyn(%b,%d,db_%32b);", symname(s), s->length, s->name);
        } else {
            CL_LINE(2, "   %b = MISSING;", symname(s));
            CL_LINE(2, "else");
            CL_LINE(2, "   %b = *db_%32b;", symname(s), s->name);
        }
    }
    CL_LINE(2, " ");
    set_indent(0);
    CL_LINE(2, "return indata;");
    CL_LINE(2, "}");
}

/* Writes udf_<name> for one output. Its parameters are the input values, the output, the input
   null indicators, the output indicator, then the trailing arguments: the value-then-indicator
   order of the PARAMETER STYLE DB2SQL that the usage comment registers. */
void write_c_udf_function(const cl_symbol *output)
{
    cl_state *st = cl_st();
    cl_symbol *s;
    set_indent(0);
    CL_LINE(2, " ");
    CL_LINE(2, "/*----------------------------------------------------------------");
    CL_LINE(2, " *----------------------------------------------------------------");
    CL_LINE(2, " * This UDF loads the input vector, calls the generated score");
    CL_LINE(2, " * function and returns the calculated value of %32b", output->name);
    CL_LINE(2, " *----------------------------------------------------------------");
    CL_LINE(2, " *---------------------------------------------------------------*/");
    CL_LINE(2, "void SQL_API_FN udf_%32b(", output->name);
    set_indent(6);
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (is_udf_input(s))
            CL_LINE(2, "%s db_%32b,", s->type == 'c' ? "SQLUDF_VARCHAR*" : "SQLUDF_DOUBLE* ", s->name);
    CL_LINE(2, output->type == 'c' ? "SQLUDF_VARCHAR* db_outvar," : "SQLUDF_DOUBLE*  db_outvar,");
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (is_udf_input(s))
            CL_LINE(2, "SQLUDF_NULLIND* db_%32b_nullind,", s->name);
    CL_LINE(2, "SQLUDF_NULLIND* db_outvar_nullind,");
    CL_LINE(2, "/*** UDF always-present (trailing) input arguments ***/");
    set_indent(0);
    CL_LINE(2, "SQLUDF_TRAIL_ARGS_ALL)");

    set_indent(3);
    CL_LINE(2, "{");
    /* Each character input and output gets a local buffer one byte longer than its length; the
       generated code points the symbol at it before score runs. */
    CL_LINE(2, "PARM indata [%d];", st->ninputs);
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (is_udf_input(s) && s->type == 'c')
            CL_LINE(2, "char udf_%32b[%d];", s->name, s->length + 1);
    CL_LINE(2, " ");
    CL_LINE(2, "PARM outdata [%d];", st->noutputs);
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (cl_is_output(s) && s->type == 'c')
            CL_LINE(2, "char udf_%32b[%d];", s->name, s->length + 1);
    CL_LINE(2, " ");

    CL_LINE(2, "/*----------------------------------------------------------------------");
    CL_LINE(2, " *  clear and load the input vector for the score function");
    CL_LINE(2, " *---------------------------------------------------------------------*/");
    CL_LINE(2, "memset(indata,0,sizeof(PARM)*csInSize);");
    CL_LINE(2, " ");
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (is_udf_input(s) && s->type == 'c')
            CL_LINE(2, "%b =  udf_%32b;", symname(s), s->name);
    CL_LINE(2, " ");

    fmtstr("load_indata_vec(indata");
    st->indent = 11; /* for the continuation lines */
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        fmtstr(",");
        pbuf(2);
        fmtstr("db_%32b", s->name);
    }
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!is_udf_input(s))
            continue;
        fmtstr(",");
        pbuf(2);
        fmtstr("db_%32b_nullind", s->name);
    }
    fmtstr(");");
    pbuf(2);

    set_indent(3);
    CL_LINE(2, " ");
    CL_LINE(2, "/*---------------------------------------------------------------------");
    CL_LINE(2, " *  clear and load the output vector for the score function");
    CL_LINE(2, " *---------------------------------------------------------------------*/");
    CL_LINE(2, "memset(outdata,0,sizeof(PARM)*csOutSize);");
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_output(s) || s->type != 'c')
            continue;
        CL_LINE(2, "%b = udf_%32b;", symname(s), s->name);
        /* Character outputs are cleared over their whole buffer, so a string shorter than the
           buffer is still NUL-terminated. */
        CL_LINE(2, "memset(%b,0,sizeof(char)*%d);", symname(s), s->length + 1);
    }
    CL_LINE(2, " ");
    CL_LINE(2, "/* run the generated score function on the loaded vectors */");
    CL_LINE(2, "score(indata, outdata);");
    CL_LINE(2, " ");
    CL_LINE(2, "/* handle output from score function */ ");

    /* The name is looked up in the main symbol table so the printed name is that symbol's
       alternate name; the passed record is the fallback. */
    const cl_symbol *out = cl_lookup(output->name, CL_NAME_KEYLEN);
    const char *printed = symname(out ? out : output);
    /* A missing result sets the null indicator to -1 and writes a placeholder; otherwise the value
       is copied and the indicator is 0. */
    if (output->type == 'c') {
        CL_LINE(2, "if (missingc(%b))", printed);
        CL_LINE(2, "{");
        CL_LINE(2, "   strcpy(db_outvar, \" \");");
    } else {
        CL_LINE(2, "if (missingn(%b))", printed);
        CL_LINE(2, "{");
        CL_LINE(2, "   *db_outvar = 0;");
    }
    CL_LINE(2, "   *db_outvar_nullind = -1;");
    CL_LINE(2, "}");
    CL_LINE(2, "else");
    CL_LINE(2, "{");
    if (output->type == 'c')
        CL_LINE(2, "   strcpy(db_outvar, %b);", printed);
    else
        CL_LINE(2, "   *db_outvar = %b;", printed);
    CL_LINE(2, "   *db_outvar_nullind = 0;");
    CL_LINE(2, "}");
    CL_LINE(2, " ");
    set_indent(0);
    CL_LINE(2, "return;");
    CL_LINE(2, "}");
}

int write_c_udf_file(void)
{
    cl_state *st = cl_st();
    set_indent(0);
    /* A nonzero rc from xxrexsl is returned as it is; an open failure also calls xppage(0) before
       returning. */
    int rc = xxrexsl("DB2UDFC ", st->outenv);
    if (rc != 0)
        return rc;
    rc = cl_open_output("DB2UDFC ");
    if (rc != 0) {
        xppage(0);
        return rc;
    }
    cl_symbol *s;
    /* This must come before the writers below, since is_udf_input only accepts symbols with scope
       'i'. */
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (cl_is_input(s))
            s->scope = 'i';

    cl_write_notice(60);
    CL_LINE(2, " ");
    CL_LINE(2, "/*--- start generated code ---*/ ");
    CL_LINE(2, " ");
    usage_comment();
    declarations();
    defparms(0);
    defparms(1);
    CL_LINE(2, " ");
    CL_LINE(2, " ");
    load_indata_vec();

    /* A partial copy (out of memory) still gives the UDFs of what was copied. */
    cp_outvars();
    /* Only outputs that cl_udf_wanted accepts get a UDF; a failed close is logged and its code
       returned. */
    while ((s = (cl_symbol *)ztreord(&st->outvars)) != NULL)
        if (cl_udf_wanted(s->name))
            write_c_udf_function(s);

    int crc = cl_close_output();
    if (crc != 0) {
        xpslog("%1z Morvex unable to close UDF C source file.");
        return crc;
    }
    return 0;
}
