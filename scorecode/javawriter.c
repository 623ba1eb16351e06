/* The frame of the Java score class and the format lists. */
#include <string.h>

#include "scorecode/cl_writer.h"

/* The map's initial capacity does not depend on the number of outputs. */
#define CL_OUTPUT_MAP_CAPACITY 28

/* Emits Java for each symbol that cl_is_input accepts, until ztreord returns NULL. The generated
   code takes the value from the indata map by name and stores it in the dscode field of the same
   name. A missing value becomes a blank string for type 'c' and Double.NaN otherwise, and a value
   of the wrong class raises TrelvoxException. */
static void java_inputs(void)
{
    cl_state *st = cl_st();
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_input(s))
            continue;
        CL_LINE(2, "      tmpVar = indata.get(\"%32b\");", s->name);
        CL_LINE(2, "      if( tmpVar != null) {");
        CL_LINE(2, "         try {");
        /* Symbols of type 'c' are cast to String; every other type is unboxed from Double. */
        if (s->type == 'c') {
            CL_LINE(2, "            dscode.%32b = (String)tmpVar;", s->name);
            CL_LINE(2, "         } catch (Exception ex) {");
            CL_LINE(2, "            throw new TrelvoxException(\"Invalid input data type for String \\\"%32b\\\".\");",
                    s->name);
            CL_LINE(2, "         }");
            CL_LINE(2, "      }");
            CL_LINE(2, "      else ");
            CL_LINE(2, "         dscode.%32b = \" \";", s->name);
        } else {
            CL_LINE(2, "             dscode.%32b = ((Double)tmpVar).doubleValue();", s->name);
            CL_LINE(2, "         } catch (Exception ex) {");
            CL_LINE(2, "             throw new TrelvoxException(\"Invalid input data type for Double \\\"%32b\\\".\");",
                    s->name);
            CL_LINE(2, "         }");
            CL_LINE(2, "      }");
            CL_LINE(2, "      else ");
            CL_LINE(2, "         dscode.%32b = Double.NaN;", s->name);
        }
    }
}

/* Emits one put into outputVariables per symbol that cl_is_output accepts, keyed by its name. Type
   'c' values are stored as they are, and all others are boxed in a new Double. */
static void java_outputs(void)
{
    cl_state *st = cl_st();
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->symbols)) != NULL) {
        if (!cl_is_output(s))
            continue;
        if (s->type == 'c')
            CL_LINE(2, "      outputVariables.put(\"%32b\",((Object)dscode.%32b));", s->name, s->name);
        else
            CL_LINE(2, "      outputVariables.put(\"%32b\",((Object)new Double(dscode.%32b)));", s->name,
                    s->name);
    }
}

/* Writes the whole Score class: package, imports, fields, constructor and the score method. The
   method body between the map creation and the return is filled by java_inputs, the dscode.run()
   line and java_outputs, in that order. This way inputs are copied before the run and outputs are
   read after it. */
void write_score_java_file(void)
{
    cl_state *st = cl_st();
    /* Indent is set to 0 before clearing because cl_lineclear starts the new line at st->indent.
       Without this, the class text would be indented by whatever the previous output left. */
    st->indent = 0;
    cl_lineclear();
    int rc = cl_open_output("TRELVOX ");
    /* A failed open does not stop the writer. A not-assigned code only calls xppage(0), while any
       other code is logged. With st->outfile unset, put_piece sends each line to the print output
       instead. */
    if (rc != 0) {
        if (cl_not_assigned(rc)) {
            xppage(0);
        } else {
            xprrlog(0, rc);
            xpslog("%2zMorvex cannot open Java file, output routed to PRINT file.");
        }
    }
    cl_write_notice(59);
    CL_LINE(2, " ");
    /* Without PACKAGE= the class goes to the unnamed package. */
    if (st->package && st->package[0]) {
        CL_LINE(2, "package %s;", st->package);
        CL_LINE(2, " ");
    }
    CL_LINE(2, "import java.util.Map;");
    CL_LINE(2, "import java.util.HashMap;");
    CL_LINE(2, "import com.qel.sr.*;");
    CL_LINE(2, "import com.qel.analytics.grenmoor.trelvox.util.*;");
    CL_LINE(2, " ");
    CL_LINE(2, "/** ");
    CL_LINE(2, " * Score: runs the translated score code on one map of input values");
    CL_LINE(2, " * and returns the output values in a map.");
    CL_LINE(2, "*/ ");
    CL_LINE(2, "public class Score");
    CL_LINE(2, "       implements Trelvox {");
    CL_LINE(2, "   private boolean dataModified;");
    CL_LINE(2, "   public boolean reuseOutputMap;");
    CL_LINE(2, "   private SR dscode;");
    CL_LINE(2, " ");
    CL_LINE(2, "   /** ");
    CL_LINE(2, "    * The output values of the last call, by variable name; reused by the");
    CL_LINE(2, "    * next call when reuseOutputMap is set.");
    CL_LINE(2, "   */ ");
    CL_LINE(2, "   protected Map outputVariables;");
    CL_LINE(2, " ");
    CL_LINE(2, "   public Score() {");
    CL_LINE(2, "      SRFormats formatLib = new TrelvoxUserFormats();");
    CL_LINE(2, "      dataModified = false;");
    CL_LINE(2, "      reuseOutputMap = false;");
    CL_LINE(2, "      dscode = new SR(formatLib);");
    CL_LINE(2, "   }");
    CL_LINE(2, " ");
    CL_LINE(2, "   /** ");
    CL_LINE(2, "    * Copies the inputs from the map, runs the score code and returns");
    CL_LINE(2, "    * the outputs; a value of the wrong type raises TrelvoxException.");
    CL_LINE(2, "   */ ");
    CL_LINE(2, "   public Map score ( Map indata) throws TrelvoxException {");
    CL_LINE(2, "      Object tmpVar;");
    CL_LINE(2, "      dscode.initialize();");
    CL_LINE(2, "      if ( reuseOutputMap == false || outputVariables == null)");
    /* A new map with initial capacity CL_OUTPUT_MAP_CAPACITY is created on every call. It is
       skipped only when reuseOutputMap is set and a map from an earlier call exists. */
    CL_LINE(2, "           outputVariables = new HashMap( %d, .75F );", CL_OUTPUT_MAP_CAPACITY);
    java_inputs();
    CL_LINE(2, "      dscode.run();");
    java_outputs();
    CL_LINE(2, "      return outputVariables;");
    CL_LINE(2, "   }");
    CL_LINE(2, "} // end class Score");
    /* The close is attempted only when a file was opened. A close failure is logged but not
       reported to the caller. */
    if (st->outfile) {
        int crc = cl_close_output();
        if (crc != 0) {
            xpslog("%1z Trelvox Cannot close Score.java file.");
            xprrlog(0, crc);
        }
    }
}

/* Writes each name in st->formats on its own line to the file named by fileref8. If the open
   fails, it uses the same print-file fallback as the Java writer. */
void write_formats_file(const char *fileref8)
{
    cl_state *st = cl_st();
    st->indent = 0;
    cl_lineclear();
    int rc = cl_open_output(fileref8);
    if (rc != 0) {
        if (cl_not_assigned(rc)) {
            xppage(0);
        } else {
            xprrlog(0, rc);
            xpslog("%2zMorvex can not open formats list file, output routed to PRINT file.");
        }
    }
    cl_symbol *f;
    while ((f = (cl_symbol *)ztreord(&st->formats)) != NULL) {
        /* Keys are NUL-padded; a full 32-byte name has no NUL of its own. */
        int n = 0;
        /* The count stops at the first NUL or blank, or at CL_NAME_KEYLEN, so trailing padding is
           never written. For example, "DOLLAR" followed by blanks gives n = 6, and "%.*s" prints
           just those six bytes. */
        while (n < CL_NAME_KEYLEN && f->name[n] && f->name[n] != ' ')
            n++;
        CL_LINE(2, "%.*s", n, f->name);
    }
    if (st->outfile) {
        int crc = cl_close_output();
        if (crc != 0) {
            xpslog("%1z Morvex can not close formats list file.");
            xprrlog(0, crc);
        }
    }
}
