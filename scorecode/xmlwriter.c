/* XML descriptions of the score function (in the C preface or the file
 * CSXML) and of the score class (the file JCLASXML). */
#include <string.h>

#include "scorecode/cl_writer.h"

/* Set only through cl_xml_in_c_comment and handed to cl_fmt_cdata with every Description. Both
   file writers clear it before they write any XML. */
static int in_c_comment;

void cl_xml_in_c_comment(int on) { in_c_comment = on; }

/* Writes the XML declaration and opens the root Score element. The matching </Score> is written
   later by cl_xml_function or by write_jxml_file, so one of them must follow. fileref8 is the
   eight-character, blank-padded file reference, as in "CSXML   ". */
void cl_xml_head(const char *fileref8)
{
    cl_state *st = cl_st();
    char attrs[256];
    char name[64];
    int len = 0;
    /* xxrinfo is asked about the output file named by fileref8. A positive result is passed to
       wztxcnm (with 6), which fills name and len. */
    int enc = xxrinfo(st->outfile, fileref8, (int)sizeof attrs, attrs);
    /* The encoding attribute is written only when the lookup succeeded and the name is non-empty
       and shorter than the 64-byte buffer. In every other case the declaration has no encoding. */
    if (enc > 0 && wztxcnm(enc, 6, name, &len) == 0 && len > 0 && len < (int)sizeof name)
        CL_LINE(2, "<?xml version=\"1.0\" encoding=\"%*s\"?>", len, name);
    else
        CL_LINE(2, "<?xml version=\"1.0\"?>");
    CL_LINE(2, "<Score>");
}

/* The description of a variable: its own, or for an input its INVARS text. */
static const char *description_of(const cl_symbol *s, int use_invars)
{
    /* A symbol's own description always wins. The INVARS tree is searched only when use_invars is
       set and the symbol has none. */
    if (s->description)
        return s->description;
    if (!use_invars)
        return NULL;
    /* ztrefnd matches on the name key, CL_NAME_KEYLEN bytes at CL_NAME_KEYPOS, so an input finds
       its INVARS entry by name. No entry gives NULL, and then no Description is written. */
    const cl_symbol *iv =
        (const cl_symbol *)ztrefnd(&cl_st()->invars, s, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
    return iv ? iv->description : NULL;
}

/* Writes one Variable element. The name goes through %32b as a 32-character field. Without a
   symbol only the Name is written. Type is "character" for type 'c' and "numeric" for any other
   type. A Description appears only when both sym and description are non-null. */
static void variable_entry(const char *name32, const cl_symbol *sym, const char *description)
{
    CL_LINE(2, "      <Variable>");
    CL_LINE(0, "         <Name> %32b </Name>", name32);
    if (sym) {
        if (sym->type == 'c')
            CL_LINE(2, "         <Type> character </Type>");
        else
            CL_LINE(2, "         <Type> numeric </Type>");
        if (description) {
            CL_LINE(2, "         <Description>");
            /* The indent is buffered by fmtstr and the CDATA text is added by cl_fmt_cdata, so
               both go on one line before pbuf(2) is called. */
            fmtstr("            ");
            cl_fmt_cdata(description, in_c_comment);
            pbuf(2);
            CL_LINE(2, "         </Description>");
        }
    }
    CL_LINE(2, "      </Variable>");
}

/* Writes the Producer, TargetList, Input and Output sections that both XML files share. Each
   target is looked up in the symbol table by name. A target missing from that table still gets a
   Variable, but with only its name. Inputs may fall back to their INVARS description; outputs use
   only their own. */
void write_model_xml(void)
{
    cl_state *st = cl_st();
    CL_LINE(2, "   <Producer>");
    CL_LINE(2, "      <Name> QEL Grenmoor </Name>");
    CL_LINE(2, "      <Version> 1.0 </Version>");
    CL_LINE(2, "   </Producer>");

    CL_LINE(2, "   <TargetList>");
    cl_symbol *t;
    /* Each loop walks a tree by calling ztreord until it returns NULL. */
    while ((t = (cl_symbol *)ztreord(&st->targets)) != NULL) {
        const cl_symbol *sym =
            (const cl_symbol *)ztrefnd(&st->symbols, t, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
        variable_entry(t->name, sym, sym ? description_of(sym, 1) : NULL);
    }
    CL_LINE(2, "   </TargetList>");

    CL_LINE(2, "   <Input>");
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (cl_is_input(s))
            variable_entry(s->name, s, description_of(s, 1));
    CL_LINE(2, "   </Input>");

    CL_LINE(2, "   <Output>");
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL)
        if (cl_is_output(s))
            variable_entry(s->name, s, description_of(s, 0));
    CL_LINE(2, "   </Output>");
}

/* Writes one DataMap Element for each input (side 0) or each output (any other side), in the order
   the symbol tree is walked. index counts only the elements written, so the indices run 0, 1, 2
   with no gaps. Numeric variables are written as double. Character variables are written as char
   arrays one longer than their length: length 8 gives length="9", and length 0 is written as 33,
   the value a length of 32 would give. */
void args_xml(int side)
{
    cl_state *st = cl_st();
    int index = 0;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (side == 0 ? !cl_is_input(s) : !cl_is_output(s))
            continue;
        CL_LINE(0, "                     <Element index=\"%d\">", index);
        CL_LINE(2, "                        <Value>");
        CL_LINE(0, "                           <Origin> %b </Origin>", s->name);
        if (s->type == 'c') {
            if (s->length == 0)
                CL_LINE(0, "                          <Array length=\"33\">");
            else
                CL_LINE(0, "                           <Array length=\"%d\">", s->length + 1);
            CL_LINE(2, "                             <Type> char </Type>");
            CL_LINE(2, "                          </Array>");
        } else {
            CL_LINE(0, "                           <Type> double </Type>");
        }
        CL_LINE(2, "                        </Value>");
        CL_LINE(2, "                     </Element>");
        index++;
    }
}

/* Writes one Parameter: an array of count Parm entries whose DataMap is filled by args_xml for the
   given side. count comes from st->ninputs or st->noutputs, while the elements come from
   args_xml's own walk of the symbol tree. */
static void parameter(int count, int side)
{
    CL_LINE(2, "            <Parameter>");
    CL_LINE(0, "               <Array length=\"%d\">", count);
    CL_LINE(2, "                  <Type>");
    CL_LINE(2, "                     Parm");
    CL_LINE(2, "                  </Type>");
    CL_LINE(2, "                  <DataMap>");
    args_xml(side);
    CL_LINE(2, "                  </DataMap>");
    CL_LINE(2, "               </Array>");
    CL_LINE(2, "            </Parameter>");
}

/* Writes the C section for the function score, with the inputs parameter first and then the
   outputs parameter. It also writes the closing </Score>, so it must be the last writer called for
   CSXML. */
void cl_xml_function(void)
{
    cl_state *st = cl_st();
    CL_LINE(2, "   <C>");
    CL_LINE(2, "      <Function>");
    CL_LINE(2, "         <Name>");
    CL_LINE(2, "            score");
    CL_LINE(2, "         </Name>");
    CL_LINE(2, "         <ParameterList>");
    parameter(st->ninputs, 0);
    CL_LINE(2, " ");
    parameter(st->noutputs, 1);
    CL_LINE(2, "         </ParameterList>");
    CL_LINE(2, "      </Function>");
    CL_LINE(2, "   </C>");
    CL_LINE(2, "</Score>");
}

/* Resets the indentation and the line buffer, opens CSXML, then writes the head, the model and the
   function in that order. A failed open is logged, with an extra xppage(0) when
   cl_not_assigned(rc) holds, and writing still goes ahead. The file is closed only when
   st->outfile is set, and a close failure is only logged, never returned. */
void write_c_xmlstmts_file(void)
{
    cl_state *st = cl_st();
    st->indent = 0;
    cl_lineclear();
    int rc = cl_open_output("CSXML   ");
    if (rc != 0) {
        xpslog("%2zMorvex can not open XML output file, output routed to LOG.");
        if (cl_not_assigned(rc))
            xppage(0);
    }
    cl_xml_in_c_comment(0);
    cl_xml_head("CSXML   ");
    write_model_xml();
    cl_xml_function();
    if (st->outfile && cl_close_output() != 0)
        xpslog("%1z Morvex unable to close XML output file.");
}

/* Follows the same sequence as write_c_xmlstmts_file for JCLASXML, but writes a Java section in
   place of the C function. When the open fails, an unassigned name pages and logs; any other error
   first logs rc through xprrlog. Writing continues either way. */
void write_jxml_file(void)
{
    cl_state *st = cl_st();
    st->indent = 0;
    cl_lineclear();
    int rc = cl_open_output("JCLASXML");
    if (rc != 0) {
        if (cl_not_assigned(rc)) {
            xppage(0);
            xpslog("%2zMorvex logical file name for Java code XML file not assigned.");
        } else {
            xprrlog(0, rc);
            xpslog("%2zMorvex can not open Java code XML file, output routed to PRINT file.");
        }
    }
    cl_xml_in_c_comment(0);
    cl_xml_head("JCLASXML");
    write_model_xml();
    CL_LINE(2, " ");
    CL_LINE(2, "   <Java>");
    CL_LINE(2, "      <Class>");
    CL_LINE(2, "         <Name>");
    /* Without PACKAGE= the class lives in the unnamed package. */
    fmtstr("            ");
    /* With a package set, the indent, the escaped package text and a dot are put out with fmtstr
       ahead of the CL_LINE that writes Score, so package "a.b" gives the class name "a.b.Score". */
    if (st->package && st->package[0]) {
        /* The option's text is the user's: it must not change the markup. */
        for (const char *p = st->package; *p; p++) {
            /* Only &, < and > are replaced, because the name sits in element content and not in an
               attribute. */
            if (*p == '&')
                fmtstr("&amp;");
            else if (*p == '<')
                fmtstr("&lt;");
            else if (*p == '>')
                fmtstr("&gt;");
            else
                fmtstr("%c", *p);
        }
        fmtstr(".");
    }
    CL_LINE(2, "Score");
    CL_LINE(2, "         </Name>");
    CL_LINE(2, "         <Constructor>");
    CL_LINE(2, "            <Name>");
    CL_LINE(2, "               Score");
    CL_LINE(2, "            </Name>");
    CL_LINE(2, "         </Constructor>");
    CL_LINE(2, "         <Implements>");
    CL_LINE(2, "            <Interface>");
    CL_LINE(2, "               <Name>");
    CL_LINE(2, "                  com.qel.analytics.grenmoor.trelvox.util.Trelvox");
    CL_LINE(2, "               </Name>");
    CL_LINE(2, " ");
    CL_LINE(2, "               <Method>");
    CL_LINE(2, "                  <Name> score </Name>");
    CL_LINE(2, "                  <Parameter> java.util.Map </Parameter>");
    CL_LINE(2, "                  <Returns> java.util.Map </Returns>");
    CL_LINE(2, "                  <Throws>");
    CL_LINE(2, "                     com.qel.analytics.grenmoor.trelvox.util.TrelvoxException");
    CL_LINE(2, "                  </Throws>");
    CL_LINE(2, "               </Method>");
    CL_LINE(2, "            </Interface>");
    CL_LINE(2, "         </Implements>");
    CL_LINE(2, "      </Class>");
    CL_LINE(2, "   </Java>");
    CL_LINE(2, "</Score>");
    /* On a failed close, the message is logged first and the reason code crc after it. */
    if (st->outfile) {
        int crc = cl_close_output();
        if (crc != 0) {
            xpslog("%1z Morvex can not close Java code XML file.");
            xprrlog(0, crc);
        }
    }
}
