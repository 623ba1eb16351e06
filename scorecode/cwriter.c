/* The C score function's preface and postface, the variable mappings and
 * name references of the body. */
#include <string.h>

#include "scorecode/cl_writer.h"

/* Checks the file reference with xxrexsl, then opens it through cl_open_output. On any nonzero
   status it clears the current output, so the writers fall back to the print file, and calls
   xppage(0). It returns the first failing status, or 0. */
int open_c_outfile(const char *fileref8)
{
    cl_state *st = cl_st();
    int rc = xxrexsl(fileref8, st->outenv);
    if (rc == 0)
        rc = cl_open_output(fileref8);
    if (rc != 0) {
        st->outfile = NULL;
        xppage(0);
    }
    return rc;
}

/* Prints the name that fndname gives, or the name itself when fndname gives none. In the PARMLIST
   layout, a name for which outparm is true gets a leading "*", so the body dereferences that
   pointer parameter. */
void fmtnameref(const char *name)
{
    cl_state *st = cl_st();
    const char *printed = fndname(name);
    if (!printed)
        printed = name;
    if (st->opt_parmlist && outparm(name))
        fmtstr("*%b", printed);
    else
        fmtstr("%b", printed);
}

/* A `which` of 0 lists the inputs onto "indata"; any other value lists the outputs onto "outdata",
   in the order the symbol tree is walked. The index counts only listed symbols, so a numeric input
   A followed by a character input B gives "A indata[0].data.fnum" and "B indata[1].data.str". */
void defparms(int which)
{
    cl_state *st = cl_st();
    const char *vec = which == 0 ? "indata" : "outdata";
    int index = 0;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (which == 0 ? !cl_is_input(s) : !cl_is_output(s))
            continue;
        if (s->type == 'c')
            CL_LINE(2, "#define %b       %s[%d].data.str", symname(s), vec, index);
        else
            CL_LINE(2, "#define %b       %s[%d].data.fnum", symname(s), vec, index);
        index++;
    }
}

static void blank_line(void) { CL_LINE(2, " "); }

/* The callback-table comment. */
static void cbtable(void)
{
    cl_state *st = cl_st();
    /* The routine takes a fixed count: minarg and maxarg are both inputs plus outputs. */
    int n = st->ninputs + st->noutputs;
    CL_LINE(2, "/*** QEL CALL MODULE callback table ***");
    CL_LINE(2, "routine score minarg=%d maxarg=%d module=xxx;", n, n);
    int arg = 0;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        /* Non-variables and automatic variables that the code assigns get no arg entry, and so no
           arg number. */
        if (!cl_is_variable(s) || (s->scope == 'a' && s->assigned))
            continue;
        arg++;
        if (s->type == 'c') {
            /* Room for the terminating NUL: a declared length of 8 gives $cstr9, and no length
               gives 32. */
            int len = s->length ? s->length + 1 : 32;
            if (s->scope == 'o')
                CL_LINE(2, "arg %d char output byaddr format=$cstr%d.;", arg, len);
            else
                CL_LINE(2, "arg %d char input byaddr format=$cstr%d.;", arg, len);
        } else if (s->scope == 'o') {
            CL_LINE(2, "arg %d num output byaddr format=rb8.;", arg);
        } else if (s->scope == 'u') {
            CL_LINE(2, "arg %d num input byaddr format=rb8.;", arg);
        } else {
            CL_LINE(2, "arg %d num input byvalue format=rb8.;", arg);
        }
    }
    CL_LINE(2, "***/");
}

/* The input side of the function-signature comment: the variables that
 * INVARS lists, automatic ones only with at least two references. */
static int signature_input(const cl_symbol *s)
{
    /* The symbol must also be found in the INVARS tree by its name key. */
    return cl_is_variable(s) && ztrefnd(&cl_st()->invars, s, CL_NAME_KEYLEN, CL_NAME_KEYPOS) &&
           (s->scope != 'a' || s->refs >= 2);
}

/* One side's mapping of the function-signature comment. */
static void re_parms_xml(int side)
{
    cl_state *st = cl_st();
    CL_LINE(2, side == 0 ? "   <mapping name=\"indata\">" : "   <mapping name=\"outdata\">");
    /* Positions count only the mappings written on this side, starting at 0. */
    int pos = 0;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (side == 0 ? !signature_input(s) : !cl_is_output(s))
            continue;
        CL_LINE(2, "      <mapping name=\"%b\">", s->name);
        CL_LINE(2, "         <parameter name=\"value\"      value=\"%b\"/>", s->name);
        CL_LINE(2, "         <parameter name=\"pos\"        value=\"%d\"/>", pos);
        if (s->type == 'c') {
            CL_LINE(2, "         <parameter name=\"valueType\"  value=\"character\"/>");
            if (s->length == 0)
                CL_LINE(2, "         <parameter name=\"maxLength\"  value=\"32\"/>");
            else
                CL_LINE(2, "         <parameter name=\"maxLength\"  value=\"%d\"/>", s->length + 1);
        } else {
            CL_LINE(2, "         <parameter name=\"valueType\"  value=\"double\"/>");
        }
        /* Only symbols found in the targets tree get the target flag. */
        if (ztrefnd(&st->targets, s, CL_NAME_KEYLEN, CL_NAME_KEYPOS))
            CL_LINE(2, "         <parameter name=\"target\" value=\"true\"/>");
        CL_LINE(2, "      </mapping>");
        pos++;
    }
    CL_LINE(2, "   </mapping>");
}

static void xml_signature(void)
{
    CL_LINE(2, " /******** Start XML Function Signature ********");
    CL_LINE(2, "<parameter name=\"CFunction\"   value=\"score\"/>");
    CL_LINE(2, "   <mapping name=\"RETVAL\">");
    CL_LINE(2, "      <parameter name=\"value\"      value=\"*******\"/>");
    CL_LINE(2, "      <parameter name=\"valueType\"  value=\"void\"/>");
    CL_LINE(2, "   </mapping>");
    re_parms_xml(0);
    re_parms_xml(1);
    CL_LINE(2, "********  End XML Function Signature  ********/");
}

/* The parameter list of the PARMLIST layout. */
static void parameter_list(void)
{
    cl_state *st = cl_st();
    CL_LINE(2, "SFDKeyWords void score (");
    /* Parameter lines are written at indent 3; the line is cleared so the new indent applies from
       its start. */
    st->indent = 3;
    cl_lineclear();
    int first = 1;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        /* Leaves out non-variables and assigned automatic variables with at most one reference. */
        if (!cl_is_variable(s) || (s->scope == 'a' && s->refs <= 1 && s->assigned))
            continue;
        /* A declared automatic variable is a local of the function; as a
         * parameter too it would be declared twice. */
        if (cl_is_auto_decl(s))
            continue;
        /* Each parameter line but the last ends with a comma: end the
         * previous one now that another follows. */
        if (!first) {
            fmtstr(",");
            pbuf(2);
        }
        first = 0;
        if (s->type == 'c') {
            if (s->length == 0)
                fmtstr(" char32 %b", symname(s));
            else
                fmtstr(" char   %b[%d]", symname(s), s->length + 1);
        } else if (s->scope == 'o' || s->scope == 'u') {
            /* Outputs and 'u' variables are pointers, so score can set the caller's value. */
            fmtstr(" double *%b", symname(s));
        } else {
            fmtstr(" double %b", symname(s));
        }
    }
    /* The last parameter line is flushed here without a comma; with no parameters, nothing is
       written. */
    if (!first)
        pbuf(2);
    st->indent = 0;
    cl_lineclear();
    CL_LINE(2, " )");
}

/* Makes two walks over the symbols with the same test: first the declarations, then one
   initialisation per declared variable. */
static void auto_variables(void)
{
    cl_state *st = cl_st();
    CL_LINE(2, "   /*--- Auto Variables ---*/");
    cl_symbol *s;
    int any = 0;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_auto_decl(s))
            continue;
        any = 1;
        if (s->type == 'c') {
            if (s->length == 0)
                CL_LINE(2, "   char32 %b;", symname(s));
            else
                CL_LINE(2, "   char   %b[%d];", symname(s), s->length + 1);
        } else {
            CL_LINE(2, "   double %b;", symname(s));
        }
    }
    /* With nothing declared, the initialisation walk is skipped. */
    if (!any)
        return;
    /* Every run starts with them missing (blank): never read unset. A
     * number that the code only sets is no warning. */
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_auto_decl(s))
            continue;
        if (s->type == 'c')
            CL_LINE(2, "   %b[0] = 0;", symname(s));
        else
            CL_LINE(2, "   %b = MISSING; (void)%b;", symname(s), symname(s));
    }
}

static void array_declarations(void)
{
    cl_state *st = cl_st();
    /* An empty declaration tree writes nothing, not even the heading. */
    if (!st->decls.root)
        return;
    CL_LINE(2, "   /*--- Array declarations ---*/");
    cl_decl *d;
    while ((d = (cl_decl *)ztreord(&st->decls)) != NULL)
        CL_LINE(2, "   %s", d->text ? d->text : "");
}

/* Writes the notice, the optional callback table, XML signature and XML description, the includes,
   the function head, the locals and the arrays. It ends at indent 3, ready for the body. */
void prnt_c_preface(void)
{
    cl_state *st = cl_st();
    st->indent = 0;
    cl_lineclear();
    cl_write_notice(60);
    blank_line();
    CL_LINE(2, "/*--- start generated code ---*/ ");
    blank_line();
    if (st->opt_cbtable) {
        cbtable();
        blank_line();
    }
    if (st->opt_xmlopt1) {
        xml_signature();
        blank_line();
    }
    if (st->opt_xml) {
        CL_LINE(2, "/*------- XML function and data description  --------");
        /* Descriptions are made safe for the C comment around them only while this is on, so it
           must be switched off again before other output. */
        cl_xml_in_c_comment(1);
        cl_xml_head("CSCORE  ");
        write_model_xml();
        cl_xml_function();
        cl_xml_in_c_comment(0);
        CL_LINE(2, "*------ End XML function and data description  ------*/");
        blank_line();
    }
    CL_LINE(2, "#include <math.h>");
    CL_LINE(2, "#include <string.h>");
    CL_LINE(2, "#include <memory.h>");
    CL_LINE(2, "#include <ctype.h>");
    CL_LINE(2, "#include \"cscore.h\"");
    blank_line();
    /* Without PARMLIST, score takes the two PARM vectors, and the defines map each variable onto
       its element: inputs first, then outputs. */
    if (!st->opt_parmlist) {
        CL_LINE(2, "#include \"csparm.h\"");
        blank_line();
        defparms(0);
        blank_line();
        defparms(1);
        blank_line();
        CL_LINE(2, "SFDKeyWords void score ( PARM *indata, PARM *outdata )");
    } else {
        parameter_list();
    }
    CL_LINE(2, "{");
    auto_variables();
    blank_line();
    array_declarations();
    /* An output _WARN_ variable starts each call as four blanks. */
    cl_symbol *warn = cl_lookup("_WARN_", 6);
    if (warn && warn->scope == 'o' && cl_is_variable(warn)) {
        const char *name = symname(warn);
        CL_LINE(2, "   strcpy(%.*s,\"    \");", (int)strlen(name), name);
    }
    CL_LINE(2, "   /*--- initialize stand alone formats library ---*/");
    CL_LINE(2, "#if FMTLIB == 1");
    CL_LINE(2, "   xfinit();");
    CL_LINE(2, "#endif");
    blank_line();
    /* The body follows at indent 3. */
    st->indent = 3;
    cl_lineclear();
}

/* Must follow the body: it closes the function that the preface opened. */
void prnt_c_postface(void)
{
    cl_state *st = cl_st();
    /* Flushes whatever the body left in the line buffer before the error text. */
    pbuf(1);
    if (st->errlen > 0) {
        fmtstr("%*s", st->errlen, st->errtext);
        pbuf(1);
        /* The error text is blanked and its length zeroed, so it is not written a second time. */
        memset(st->errtext, ' ', sizeof st->errtext);
        st->errlen = 0;
    }
    pbuf(1);
    /* The closing lines are written at indent 0, leaving the body's indent of 3. */
    st->indent = 0;
    cl_lineclear();
    CL_LINE(2, " ");
    CL_LINE(2, "  return;");
    CL_LINE(2, " ");
    CL_LINE(2, "}");
}
