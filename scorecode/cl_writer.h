/* The writers of the generated texts: the C score function and its DB2 UDF
 * wrapper, the XML descriptions, the Java class frame and the format lists.
 * They read the symbol table that pass 1 built and write through the line
 * buffer to the current output file (the print file when none is open). */
#ifndef CODELOOM_CL_WRITER_H
#define CODELOOM_CL_WRITER_H

#include "scorecode/cl_state.h"
#include "scorecode/cl_translate.h" /* inputvar, outparm, cp_outvars */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- which symbols the writers list ---- */

/* A variable: not an array and not a name used only as a function. */
static inline int cl_is_variable(const cl_symbol *s)
{
    return s && (s->kind != 'f' || s->used_as_name == 'n') && !s->array;
}
/* An input of the generated code: listed in INVARS (inputvar), automatic
 * variables that the code assigns left out. */
int cl_is_input(const cl_symbol *s);
/* An output of the generated code: a variable of scope 'o'. */
static inline int cl_is_output(const cl_symbol *s) { return cl_is_variable(s) && s->scope == 'o'; }
/* An automatic variable the score function declares locally. */
static inline int cl_is_auto_decl(const cl_symbol *s)
{
    return cl_is_variable(s) && s->scope == 'a' && s->refs >= 2 && s->assigned;
}

/* ---- shared output helpers ---- */

/* One formatted line, flushed in the given mode. */
#define CL_LINE(mode, ...) \
    do { \
        fmtstr(__VA_ARGS__); \
        pbuf(mode); \
    } while (0)

/* Appends `text` with every "*" "/" pair split by a blank, so that outside
 * text cannot end the C comment it is written into. */
int cl_fmt_comment_safe(const char *text);
/* Appends "<![CDATA[text]]>", splitting any "]]>" inside the text across two
 * sections; with `in_c_comment` the text is also made safe for a C comment. */
int cl_fmt_cdata(const char *text, int in_c_comment);
/* The maker's notice block: "/" "*" and `dashes_open` dashes, the notice, 60
 * dashes and "*" "/". */
void cl_write_notice(int dashes_open);
/* Opens a file reference for output records as the current output. On
 * failure the current output is cleared and the host status returned. */
int cl_open_output(const char *fileref8);
/* Closes the current output file (when one is open); the close status. */
int cl_close_output(void);
/* Not-assigned statuses of a file reference. */
static inline int cl_not_assigned(int rc)
{
    return (unsigned)rc == CL_RC_NOTASSIGNED || rc == CL_RC_NOTASSIGNED_SHORT;
}

/* ---- C score function ---- */
int open_c_outfile(const char *fileref8);
void prnt_c_preface(void);
void prnt_c_postface(void);
void fmtnameref(const char *name);
void defparms(int which);

/* ---- DB2 UDF wrapper ---- */
int write_c_udf_file(void);
void write_c_udf_function(const cl_symbol *output);
/* True when the output's name asks for a UDF of its own. */
int cl_udf_wanted(const char *name32);

/* ---- XML descriptions ---- */
/* The XML declaration for the file behind `fileref8`, then "<Score>". */
void cl_xml_head(const char *fileref8);
/* While on, descriptions are also made safe for the C comment that holds
 * the XML (the description inside the C preface). */
void cl_xml_in_c_comment(int on);
void write_model_xml(void);
void args_xml(int side);
/* The C function part, from "   <C>" to "</Score>". */
void cl_xml_function(void);
void write_c_xmlstmts_file(void);
void write_jxml_file(void);

/* ---- Java class and format lists ---- */
void write_score_java_file(void);
void write_formats_file(const char *fileref8);

#ifdef __cplusplus
}
#endif
#endif
