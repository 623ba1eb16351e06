// The C score function's preface and postface in both layouts, compiled and
// run; the comments of the preface with outside text in them.
#include "writer_fixture.h"

namespace {

// The body is written for the #define layout: names such as csP_X are macros onto the vector
// slots, so outputs are assigned without a dereference.
const char *const body_without_parmlist = "csTMP = csAGE * 2;\n"
                                          "csP_X = csTMP + 1;\n"
                                          "csTMP2 = csP_X;\n"
                                          "strncpyn(csNAME_OUT, 8, csB);\n";

TEST_F(WriterTest, PrefaceMapsVariablesToTheVectorsInNameOrder)
{
    model();
    std::string c = c_file(body_without_parmlist);
    // Inputs and outputs are numbered separately, each in name order: AGE and B take indata[0] and
    // [1]; NAME_OUT, P_X and TMP2 take outdata[0] to [2].
    EXPECT_NE(c.find("#define csAGE       indata[0].data.fnum\n"), std::string::npos) << c;
    EXPECT_NE(c.find("#define csB       indata[1].data.str\n"), std::string::npos);
    EXPECT_NE(c.find("#define csNAME_OUT       outdata[0].data.str\n"), std::string::npos);
    EXPECT_NE(c.find("#define csP_X       outdata[1].data.fnum\n"), std::string::npos);
    EXPECT_NE(c.find("#define csTMP2       outdata[2].data.fnum\n"), std::string::npos);
    // The automatic TMP gets a local declaration inside score and no #define onto a vector.
    EXPECT_EQ(c.find("csTMP       "), std::string::npos); // automatic: declared, not mapped
    EXPECT_NE(c.find("#include \"csparm.h\"\n"), std::string::npos);
    EXPECT_NE(c.find("SFDKeyWords void score ( PARM *indata, PARM *outdata )\n{\n"), std::string::npos);
    EXPECT_NE(c.find("   /*--- Auto Variables ---*/\n   double csTMP;\n"), std::string::npos);
    EXPECT_NE(c.find("/*--- start generated code ---*/ \n"), std::string::npos);
    EXPECT_NE(c.find("\n \n  return;\n \n}\n"), std::string::npos);

    // Traced through the body, AGE 20 gives TMP 40, then P_X 41 and TMP2 41, and "hello" is copied
    // into name with at most 8 characters, so the program prints "hello 41 41".
    write("harness.c", R"(#include <stdio.h>
#include <string.h>
#include "cscore.h"
#include "csparm.h"
void score(PARM *indata, PARM *outdata);
int main(void) {
    PARM in[2], out[3];
    char b[13] = "hello", name[9] = "";
    in[0].data.fnum = 20; in[1].data.str = b;
    out[0].data.str = name;
    score(in, out);
    printf("%s %g %g\n", name, out[1].data.fnum, out[2].data.fnum);
    return 0;
})");
    std::string log;
    // The generated file is linked with the helper routines in csrt.c; on failure the compiler log
    // and the generated code are both printed.
    ASSERT_TRUE(cc("score.c harness.c '" + runtime_dir() + "/csrt.c'", "prog", &log)) << log << c;
    ASSERT_EQ(shell(path("prog"), &log, dir), 0);
    EXPECT_EQ(log, "hello 41 41\n");
}

TEST_F(WriterTest, ParmlistLayoutPassesEveryVariableOutputsByPointer)
{
    // The parameter-list layout passes each variable as its own argument in place of the two PARM
    // vectors.
    st->opt_parmlist = 1;
    model();
    // References in the body go through fmtnameref.
    fmtnameref("P_X         ");
    EXPECT_EQ(line(), "*csP_X");
    cl_lineclear();
    fmtnameref("AGE");
    EXPECT_EQ(line(), "csAGE");
    cl_lineclear();

    // The body dereferences the outputs P_X and TMP2 because in this layout they are pointers.
    std::string c = c_file("csTMP = csAGE * 2;\n*csP_X = csTMP + 1;\n*csTMP2 = *csP_X;\n"
                           "strncpyn(csNAME_OUT, 8, csB);\n");
    EXPECT_EQ(c.find("csparm.h"), std::string::npos);
    EXPECT_EQ(c.find("#define"), std::string::npos);
    // The declared automatic TMP is a local, never a parameter as well.
    EXPECT_NE(c.find("SFDKeyWords void score (\n    double csAGE,\n    char   csB[13],\n"
                     "    char   csNAME_OUT[9],\n    double *csP_X,\n    double *csTMP2\n )\n{\n"),
              std::string::npos)
        << c;
    // AGE 4 gives TMP 8, then P_X 9 and TMP2 9, and "hi" is copied into name, hence "hi 9 9".
    write("harness.c", R"(#include <stdio.h>
#include "cscore.h"
void score(double age, char b[13], char name[9], double *p, double *t2);
int main(void) {
    char b[13] = "hi", name[9] = "";
    double p = 0, t2 = 0;
    score(4, b, name, &p, &t2);
    printf("%s %g %g\n", name, p, t2);
    return 0;
})");
    std::string log;
    ASSERT_TRUE(cc("score.c harness.c '" + runtime_dir() + "/csrt.c'", "prog", &log)) << log << c;
    ASSERT_EQ(shell(path("prog"), &log, dir), 0);
    EXPECT_EQ(log, "hi 9 9\n");
}

TEST_F(WriterTest, AutomaticVariablesAndCharacterDeclarations)
{
    var("ONCE", 'n', 'a', 1, 1);       // assigned, referenced once: not declared
    var("TWICE", 'n', 'a', 2, 1);      // declared
    var("READONLY", 'n', 'a', 3, 0);   // never assigned: not declared
    // A length of 10 is declared as char csCHR[11], leaving room for the terminator.
    var("CHR", 'c', 'a', 2, 1, 10);
    cl_symbol *c32 = var("C32", 'c', 'a', 2, 1);
    // With its length set to 0, C32 is declared with the char32 type in place of a sized array.
    c32->length = 0;
    // A character output of length 4 is set to 4 blanks at the start of the function.
    var("_WARN_", 'c', 'o', 1, 1, 4);
    count();
    std::string c = c_file("");
    // Automatic declarations come out in name order: C32, CHR, TWICE.
    EXPECT_NE(c.find("   char32 csC32;\n   char   csCHR[11];\n   double csTWICE;\n"), std::string::npos) << c;
    EXPECT_EQ(c.find("csONCE;"), std::string::npos);
    EXPECT_EQ(c.find("csREADONLY;"), std::string::npos);
    EXPECT_NE(c.find("   strcpy(cs_WARN_,\"    \");\n"), std::string::npos);
    EXPECT_NE(c.find("   /*--- initialize stand alone formats library ---*/\n#if FMTLIB == 1\n   xfinit();\n#endif\n"),
              std::string::npos);
}

TEST_F(WriterTest, PrefaceCommentsHoldTheCallbackTableSignatureAndXml)
{
    // Turns on the three comment blocks of the preface: the callback table, the function signature
    // and the XML description.
    st->opt_cbtable = st->opt_xmlopt1 = st->opt_xml = 1;
    model();
    // Listing P_X among the targets is what yields target="true" in its XML mapping.
    listed(&st->targets, "P_X");
    // A description of the code itself, with both closers in it.
    cl_lookup("P_X", 3)->description = const_cast<char *>("prob */ of ]]> x");
    std::string c = c_file(body_without_parmlist);

    // The routine takes exactly 5 arguments. Numeric inputs go by value and outputs by address
    // with rb8., while character arguments use $cstr with length + 1.
    EXPECT_NE(c.find("/*** QEL CALL MODULE callback table ***\n"
                     "routine score minarg=5 maxarg=5 module=xxx;\n"
                     "arg 1 num input byvalue format=rb8.;\n"
                     "arg 2 char input byaddr format=$cstr13.;\n"
                     "arg 3 char output byaddr format=$cstr9.;\n"
                     "arg 4 num output byaddr format=rb8.;\n"
                     "arg 5 num output byaddr format=rb8.;\n***/\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("   <mapping name=\"outdata\">\n      <mapping name=\"NAME_OUT\">\n"), std::string::npos);
    EXPECT_NE(c.find("      <mapping name=\"P_X\">\n         <parameter name=\"value\"      value=\"P_X\"/>\n"
                     "         <parameter name=\"pos\"        value=\"1\"/>\n"
                     "         <parameter name=\"valueType\"  value=\"double\"/>\n"
                     "         <parameter name=\"target\" value=\"true\"/>\n"),
              std::string::npos);
    EXPECT_NE(c.find("/*------- XML function and data description  --------\n<?xml version=\"1.0\" "
                     "encoding=\"utf-8\"?>\n<Score>\n"),
              std::string::npos);
    // Outside text cannot end the comment or the CDATA section early.
    EXPECT_NE(c.find("<![CDATA[Bee * / stuff ]]]]><![CDATA[> end]]>"), std::string::npos);
    EXPECT_NE(c.find("<![CDATA[prob * / of ]]]]><![CDATA[> x]]>"), std::string::npos);
    size_t xml_end = c.find("*------ End XML function and data description  ------*/");
    ASSERT_NE(xml_end, std::string::npos);
    EXPECT_EQ(c.rfind("*/", xml_end), c.find("********  End XML Function Signature  ********/") +
                                            std::strlen("********  End XML Function Signature  ********/") - 2);

    std::string log;
    write("main.c", "int main(void) { return 0; }\n");
    // Compiling only, without linking, checks that the generated comment blocks leave valid C.
    EXPECT_TRUE(cc("-c score.c", "score.o", &log)) << log << c;
}

TEST_F(WriterTest, UnassignedCscoreGoesToThePrintFile)
{
    model();
    // With no file assigned to the reference CSCORE, the open fails and outfile stays null, so the
    // preface lines go to the print file.
    EXPECT_NE(open_c_outfile("CSCORE  "), 0);
    EXPECT_EQ(st->outfile, nullptr);
    prnt_c_preface();
    bool found = false;
    for (int i = 0; i < hs_print_count(); i++)
        found |= std::string(hs_print_line(i)) == "#define csAGE       indata[0].data.fnum";
    EXPECT_TRUE(found);
}

TEST_F(WriterTest, PostfaceEmitsAPendingErrorText)
{
    model();
    // A pending error text set before the postface is written must come out in the postface.
    std::memcpy(st->errtext, "ERROR 1", 7);
    st->errlen = 7;
    std::string c = c_file("");
    // flush, the error text and a flush, flush again: the flushes of an
    // empty body line write its indent
    EXPECT_NE(c.find("#endif\n \n   \n   ERROR 1\n   \n \n  return;\n \n}\n"), std::string::npos) << c;
    // Writing the text clears the pending length, so the same error is not written twice.
    EXPECT_EQ(st->errlen, 0);
}

} // namespace
