// The procedure from end to end in the stand-in host: exit statuses and
// messages, the C and Java branches with their companion files, and the
// Java translator module present, absent or failing.
#include <algorithm>
#include <sstream>

#include "hostsim/tovpdtj.h"
#include "translate_fixture.h"
#include "writer_fixture.h"

namespace {

// Adds helpers around the run directory (reading files, assigning filerefs, searching the log) and
// builds the generated C and Java with gcc, javac and xmllint through shell.
class ProcedureTest : public TranslateTest {
protected:
    std::string file(const std::string &name) const { return slurp(path(name)); }
    bool exists(const std::string &name) const
    {
        struct stat sb;
        return stat(path(name).c_str(), &sb) == 0;
    }
    void assign(const char *fileref, const std::string &name) const
    {
        hs_fileref_assign(fileref, path(name).c_str());
    }
    bool logged(const char *fragment) const { return hs_log_contains(fragment) != 0; }
    // Severity of the first log line holding the fragment (1 error), -1 when none.
    static int severity(const char *fragment)
    {
        // Lines are searched in order, so only the first match's severity is returned.
        for (int i = 0; i < hs_log_count(); i++)
            if (std::strstr(hs_log_line(i)->text, fragment))
                return hs_log_line(i)->severity;
        return -1;
    }
    bool well_formed(const std::string &name, std::string *log) const
    {
        // xmllint --noout prints nothing for a well-formed file, so only its exit status decides.
        return shell("xmllint --noout '" + path(name) + "'", log, dir) == 0;
    }
    bool javac(const std::string &files, std::string *log) const
    {
        // The runtime's Java sources are listed in stubs.txt and passed with @, so javac compiles
        // them together with the given files into classes.
        std::string stubs = runtime_dir() + "/java";
        mkdir(path("classes").c_str(), 0755);
        return shell("cd '" + dir + "' && find '" + stubs + "' -name '*.java' > stubs.txt && javac -nowarn -d classes " +
                         "@stubs.txt " + files,
                     log, dir) == 0;
    }
    // Assigns the filerefs the JCODE branch writes to: the class source, SR.java, the format list
    // and the XML description, all inside the run directory.
    void java_files()
    {
        mkdir(path("src").c_str(), 0755);
        assign("TRELVOX", "src/Score.java");
        assign("SRCODE", "src/SR.java");
        assign("JSFMT", "jsfmt.txt");
        assign("JCLASXML", "j.xml");
    }
    // Scores rows with both the C score function and the Java class that the
    // procedure writes for a score program, through the stand-in host's
    // runners (hostsim/runtime): what each prints, one line per row. The C
    // builds with `cflags` beside -Wall -Werror; `exact` prints every bit
    // of the numbers.
    struct Scores {
        std::string c, java;
    };
    Scores score_both(const std::string &code, const std::string &invars, const std::string &rows,
                      const std::string &cflags = "-std=c99", bool exact = false)
    {
        // If either side fails to build, a test failure is recorded and the Scores gathered so far
        // are returned, so the missing side compares as an empty string.
        Scores s;
        assign("CSXML", "cs.xml");
        assign("DB2UDFC", "udf.c");
        // XMLFILE writes cs.xml, which is handed to the row runner with the rows. UDF_DB2 also
        // writes udf.c, which is compiled with -c only, to show that it builds.
        MorvexRun r = run("CCODE XMLFILE UDF_DB2", code, invars);
        EXPECT_EQ(r.status, 0);
        write("gen.c", r.c);
        write("rows.csv", rows);
        std::string rt = runtime_dir(), log, flags = cflags + " -Wall -Werror -I'" + rt + "'";
        // gen.c is linked with csrt.c and score_rows.c from the runtime into the score_rows
        // program.
        if (shell("cd '" + dir + "' && gcc " + flags + " gen.c '" + rt + "/csrt.c' '" + rt +
                      "/score_rows.c' -lm -o score_rows && gcc " + flags + " -c udf.c",
                  &log, dir) != 0) {
            ADD_FAILURE() << "C does not build:\n" << log << r.c;
            return s;
        }
        std::string how = exact ? " --exact " : " ";
        EXPECT_EQ(shell("cd '" + dir + "' && ./score_rows" + how + "cs.xml rows.csv", &s.c, dir), 0) << s.c;

        // Before the JCODE run, the Java filerefs must be assigned and the translator installed in
        // working mode.
        java_files();
        hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
        r = run("JCODE XML PACKAGE='com.example.credit'", code, invars);
        EXPECT_EQ(r.status, 0);
        if (!javac("src/Score.java src/SR.java", &log)) {
            ADD_FAILURE() << "Java does not build:\n" << log << file("src/SR.java");
            return s;
        }
        // The Java runner gets the class name qualified by the PACKAGE option, plus the j.xml that
        // the XML option writes.
        EXPECT_EQ(shell("cd '" + dir + "' && java -cp classes ScoreRows" + how + "com.example.credit.Score j.xml rows.csv",
                        &s.java, dir),
                  0)
            << s.java;
        return s;
    }
};

// The program has two inputs, AGE and B. With AGE = 20 and B = 3, P = 43 and Q = 42; the TARGET
// comment names P.
const char *const model_code = "* TARGET : P;\n"
                               "P = AGE * 2 + B;\n"
                               "Q = P - 1;\n";

TEST_F(ProcedureTest, ExitStatusesAndMessages)
{
    struct Case {
        const char *what, *options, *code;
        int status;
        const char *message;
    } cases[] = {
        {"no code type", "", model_code, 1012, "Morvex code type option invalid, attempting error termination."},
        {"PROC syntax error", "CCODE = =", model_code, 4, "*** MORVEX PROC STATEMENT SYNTAX ERROR."},
        {"no names", "CCODE", "/* nothing */\n", 1012, nullptr},
        {"success", "CCODE", model_code, 0, "Morvex processed"},
    };
    // Each case starts with an empty log. A failing run must write no score code. Every case must
    // close its files and free its pools, and cscore.c is removed so the next case starts without
    // it.
    for (const Case &c : cases) {
        hs_clear_output();
        MorvexRun r = run(c.options, c.code, "AGE\nB\n");
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.message) {
            EXPECT_TRUE(logged(c.message)) << c.what;
        }
        if (c.status != 0) {
            EXPECT_EQ(r.c.find("score"), std::string::npos) << c.what; // no code written
        }
        EXPECT_EQ(hs_pools_alive(), 0) << c.what;
        EXPECT_EQ(hs_files_open(), 0) << c.what;
        std::remove(path("cscore.c").c_str());
    }
}

TEST_F(ProcedureTest, MissingInputListsEndWithTheHostStatus)
{
    write("inscore.txt", model_code);
    hs_fileref_assign("INSCORE", path("inscore.txt").c_str());
    hs_job_source("PROC MORVEX CCODE;\nRUN;\n");
    hs_job_first_token();
    // With INVARS unassigned, the host's not-assigned status is returned unchanged as the run's
    // status.
    EXPECT_EQ((unsigned)hs_run_entry(pcn_CODELOOM.ep), CL_RC_NOTASSIGNED);
    EXPECT_TRUE(logged("Morvex cannot open the input variable names file."));
}

TEST_F(ProcedureTest, UnassignedInscoreIsRefusedBeforeAnyPass)
{
    write("invars.txt", "AGE\n");
    hs_fileref_assign("INVARS", path("invars.txt").c_str());
    hs_fileref_assign("CSCORE", path("cscore.c").c_str());
    hs_job_source("PROC MORVEX CCODE;\nRUN;\n");
    hs_job_first_token();
    // The count before the run is kept, so the check after it covers only calls made during the
    // run.
    long queued = hs_call_count(31, 20);
    EXPECT_EQ(hs_run_entry(pcn_CODELOOM.ep), 1012);
    EXPECT_EQ(severity("Morvex score code file reference INSCORE not assigned"), 1);
    EXPECT_EQ(hs_call_count(31, 20), queued); // nothing queued on any track
    EXPECT_FALSE(exists("cscore.c"));
}

TEST_F(ProcedureTest, OutOfMemoryEndsWith1016AndLeavesNothingBehind)
{
    // Every allocation of a whole run, failed in turn, on both branches.
    java_files();
    assign("DB2UDFC", "udf.c");
    assign("CSXML", "cs.xml");
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    for (const char *options : {"CCODE XMLFILE UDF_DB2 CBTABLE", "JCODE XML"}) {
        // A successful run counts its allocations. Then each allocation, from the first to the
        // last, is made to fail in turn. Every such run must end with 1016, with no live memory,
        // pool or open file left.
        long before = hs_alloc_calls();
        MorvexRun ok = run(options, model_code, "AGE\nB\n");
        long total = hs_alloc_calls() - before;
        ASSERT_EQ(ok.status, 0) << options;
        // Requiring more than ten allocations means the loop tests more than a handful of failure
        // points.
        ASSERT_GT(total, 10) << options;
        for (long n = 0; n < total; n++) {
            hs_fail_allocs_after(n);
            MorvexRun r = run(options, model_code, "AGE\nB\n");
            // Failures are switched off right after each run, so the checks and the next counting
            // run are not affected.
            hs_fail_allocs_after(-1);
            EXPECT_EQ(r.status, 1016) << options << ", allocation " << n;
            EXPECT_EQ(hs_memmgr_live(), 0) << options << ", allocation " << n;
            EXPECT_EQ(hs_pools_alive(), 0) << options << ", allocation " << n;
            EXPECT_EQ(hs_files_open(), 0) << options << ", allocation " << n;
        }
    }
}

TEST_F(ProcedureTest, InputsMapInNameOrderWhateverTheInvarsOrder)
{
    // The input list gives B before AGE, yet the slots follow name order: AGE is indata[0] and B
    // is indata[1]. AGE = 20 and B = 3 give P = 43 and Q = 42.
    MorvexRun r = run("CCODE", model_code, "B\nAGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("#define csAGE       indata[0].data.fnum\n"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("#define csB       indata[1].data.fnum\n"), std::string::npos);
    EXPECT_NE(r.c.find("#define csP       outdata[0].data.fnum\n"), std::string::npos);
    auto out = execute(r.c, {{"AGE", "20"}, {"B", "3"}});
    EXPECT_EQ(out["P"], "43");
    EXPECT_EQ(out["Q"], "42");

    // With GM_CPREFIX set to score_, the generated names use sco, and execute must be told so. AGE
    // = 1 and B = 1 give P = 3.
    hs_macro_set("GM_CPREFIX", "score_");
    r = run("CCODE", model_code, "B\nAGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("#define scoAGE       indata[0].data.fnum\n"), std::string::npos) << r.c;
    out = execute(r.c, {{"AGE", "1"}, {"B", "1"}}, "sco");
    EXPECT_EQ(out["P"], "3");
}

TEST_F(ProcedureTest, GeneratedCCompilesCleanlyInBothLayouts)
{
    std::string rt = runtime_dir();
    MorvexRun r = run("CCODE CBTABLE XMLOPT1 XML", model_code, "AGE Age & rate */ closes\nB\n");
    ASSERT_EQ(r.status, 0);
    write("gen.c", r.c);
    std::string log;
    EXPECT_EQ(shell("cd '" + dir + "' && gcc -std=c99 -Wall -Werror=implicit-function-declaration -I'" + rt +
                        "' -c gen.c -o gen.o",
                    &log, dir),
              0)
        << log << r.c;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;

    // PARMLIST makes the inputs doubles and the outputs pointers, in name order. The main below
    // therefore calls score(20, 3, &p, &q) and expects 43 and 42.
    r = run("CCODE PARMLIST", model_code, "AGE\nB\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("SFDKeyWords void score (\n    double csAGE,\n    double csB,\n    double *csP,\n"
                       "    double *csQ\n )\n"),
              std::string::npos)
        << r.c;
    EXPECT_NE(r.c.find("   *csQ =  *csP - 1.0;\n"), std::string::npos) << r.c;
    write("gen.c", r.c);
    write("main.c", "#include <stdio.h>\nvoid score(double, double, double *, double *);\n"
                    "int main(void) { double p = 0, q = 0; score(20, 3, &p, &q); printf(\"%g %g\\n\", p, q);"
                    " return 0; }\n");
    ASSERT_EQ(shell("cd '" + dir + "' && gcc -std=c99 -Wall -Werror=implicit-function-declaration -I'" + rt +
                        "' gen.c main.c '" + rt + "/csrt.c' -lm -o prog && ./prog",
                    &log, dir),
              0)
        << log << r.c;
    EXPECT_EQ(log, "43 42\n");
}

TEST_F(ProcedureTest, UdfWrapperCompilesWithTheScoreFunction)
{
    assign("DB2UDFC", "udf.c");
    // Only one udf_ wrapper is expected, for P_X. Its caller passes a null indicator: with ai = 0
    // the wrapper returns 4 * 2 = 8 with indicator 0, and with ai = -1 it returns 0 with indicator
    // -1.
    MorvexRun r = run("CCODE UDF_DB2", "P_X = AGE * 2;\nTMP = AGE;\n", "AGE\n");
    ASSERT_EQ(r.status, 0);
    std::string u = file("udf.c");
    EXPECT_EQ(count_of(u, "void SQL_API_FN udf_"), 1u) << u;
    write("gen.c", r.c);
    write("main.c", "#include <stdio.h>\n"
                    "void udf_P_X(double *a, double *o, short *ai, short *oi, char *s);\n"
                    "int main(void) { double a = 4, o = 1; short ai = 0, oi = 9;\n"
                    " udf_P_X(&a, &o, &ai, &oi, 0); printf(\"%g %d\\n\", o, oi);\n"
                    " ai = -1; udf_P_X(&a, &o, &ai, &oi, 0); printf(\"%g %d\\n\", o, oi); return 0; }\n");
    std::string rt = runtime_dir(), log;
    ASSERT_EQ(shell("cd '" + dir + "' && gcc -std=c99 -Wall -Werror=implicit-function-declaration -I'" + rt +
                        "' gen.c udf.c main.c '" + rt + "/csrt.c' -lm -o prog && ./prog",
                    &log, dir),
              0)
        << log << u;
    EXPECT_EQ(log, "8 0\n0 -1\n");

    // The macro variable asks for the wrapper as well.
    std::remove(path("udf.c").c_str());
    hs_macro_set("GM_CDB2UDF", "Y");
    EXPECT_EQ(run("CCODE", "P_X = AGE * 2;\n", "AGE\n").status, 0);
    EXPECT_TRUE(exists("udf.c"));
}

TEST_F(ProcedureTest, UdfWithParmlistIsRefused)
{
    assign("DB2UDFC", "udf.c");
    // UDF_DB2 together with PARMLIST ends with 1012 and a severity-1 error, and no udf.c is
    // written. The C in PARMLIST form is still produced.
    MorvexRun r = run("CCODE PARMLIST UDF_DB2", "P_X = AGE * 2;\n", "AGE\n");
    EXPECT_EQ(r.status, 1012);
    EXPECT_EQ(severity("Morvex UDF_DB2 cannot be combined with PARMLIST"), 1);
    EXPECT_FALSE(exists("udf.c"));
    EXPECT_NE(r.c.find("double *csP_X"), std::string::npos); // the C itself is written
}

TEST_F(ProcedureTest, UnopenableUdfFileEndsWith1012)
{
    // A path under a directory that does not exist cannot be opened, so the UDF output fails and
    // the run ends with 1012.
    hs_fileref_assign("DB2UDFC", (dir + "/no/such/dir/udf.c").c_str());
    MorvexRun r = run("CCODE UDF_DB2", "P_X = AGE * 2;\n", "AGE\n");
    EXPECT_EQ(r.status, 1012);
    EXPECT_TRUE(logged("Morvex could not open UDF option output file."));
}

TEST_F(ProcedureTest, CsxmlAndFormatListOfTheCBranch)
{
    assign("CSXML", "cs.xml");
    assign("CSFMT", "fmt.txt");
    // The description contains ]]>, which is written as ]]&gt; inside the CDATA section so cs.xml
    // stays well-formed. BEST12. and BEST8. add BEST once and 8.2 adds F, so each format name is
    // listed only once.
    MorvexRun r = run("CCODE XMLFILE", "* TARGET : P;\nP = AGE;\nS = PUT(AGE, BEST12.);\n"
                                       "T = PUT(AGE, BEST8.);\nU = PUT(AGE, 8.2);\n",
                      "AGE The age ]]> in years\n");
    ASSERT_EQ(r.status, 0);
    std::string log;
    EXPECT_TRUE(well_formed("cs.xml", &log)) << log << file("cs.xml");
    std::string x = file("cs.xml");
    EXPECT_NE(x.find("   <TargetList>\n      <Variable>\n         <Name> P </Name>\n"), std::string::npos) << x;
    EXPECT_NE(x.find("<![CDATA[The age ]]&gt; in years]]>"), std::string::npos);
    EXPECT_EQ(file("fmt.txt"), "BEST\nF\n");
}

TEST_F(ProcedureTest, LabelsReadBackUnchangedFromBothDescriptions)
{
    const char *text = "ratio */ of debt ]]> to income";
    std::string code = std::string("LABEL P = '") + text + "';\nP = AGE;\n";
    auto description = [&](const std::string &file) {
        std::string out;
        EXPECT_EQ(shell("xmllint --xpath 'string(//Output/Variable[normalize-space(Name)=\"P\"]/Description)' '" +
                            path(file) + "'",
                        &out, dir),
                  0)
            << out;
        // Leading and trailing spaces and newlines are trimmed, since the Description element
        // carries them around the text.
        size_t a = out.find_first_not_of(" \n"), b = out.find_last_not_of(" \n");
        return a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    };
    assign("CSXML", "cs.xml");
    MorvexRun r = run("CCODE XML XMLFILE", code, "AGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(description("cs.xml"), text);
    // In the C preface the same text sits in a comment that it must not end.
    EXPECT_NE(r.c.find("ratio * / of debt ]]]]><![CDATA[> to income"), std::string::npos) << r.c;

    java_files();
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    r = run("JCODE XML", code, "AGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(description("j.xml"), text);
}

TEST_F(ProcedureTest, JavaBranchWritesTheFrameAndTheTranslatorWritesTheBody)
{
    java_files();
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    // The translator must be called once and receive the package and the LENGTH statements. The
    // format list, the XML and the package line are written as well. Main checks that AGE = 5
    // gives P = 11.0 and NAME abc.
    MorvexRun r = run("JCODE XML PACKAGE='com.acme.models'",
                      "LENGTH NAME $12;\nP = AGE * 2 + 1;\nNAME = 'abc';\nT = PUT(AGE, BEST6.);\n", "AGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(logged("Morvex NOTE: Start Java code generation ........"));
    EXPECT_EQ(hs_tovpdtj_calls(), 1);
    EXPECT_STREQ(hs_tovpdtj_package(), "com.acme.models");
    EXPECT_NE(std::string(hs_tovpdtj_lengths()).find("LENGTH NAME $12;\n"), std::string::npos);
    // Only BEST is listed, although PUT uses BEST6.
    EXPECT_EQ(file("jsfmt.txt"), "BEST\n");
    std::string log;
    EXPECT_TRUE(well_formed("j.xml", &log)) << log;
    EXPECT_NE(file("j.xml").find("            com.acme.models.Score\n"), std::string::npos);
    std::string j = file("src/Score.java");
    EXPECT_NE(j.find("package com.acme.models;\n"), std::string::npos) << j;

    write("src/Main.java", "import java.util.*;\npublic class Main { public static void main(String[] a) "
                           "throws Exception { Map in = new HashMap(); in.put(\"AGE\", Double.valueOf(5));\n"
                           " Map out = new com.acme.models.Score().score(in);\n"
                           " System.out.println(out.get(\"P\") + \" \" + out.get(\"NAME\")); } }\n");
    ASSERT_TRUE(javac("src/Score.java src/SR.java src/Main.java", &log)) << log << j << file("src/SR.java");
    ASSERT_EQ(shell("java -cp '" + path("classes") + "' Main", &log, dir), 0) << log;
    EXPECT_EQ(log, "11.0 abc\n");
}

TEST_F(ProcedureTest, JavaWithoutPackageHasNoPackageLine)
{
    java_files();
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    // Without PACKAGE, the class is named plainly in j.xml and its source has no package line.
    MorvexRun r = run("JCODE XMLFILE", "P = AGE;\n", "AGE\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(file("src/Score.java").find("package"), std::string::npos);
    EXPECT_NE(file("j.xml").find("            Score\n"), std::string::npos);
    std::string log;
    EXPECT_TRUE(javac("src/Score.java src/SR.java", &log)) << log;
}

TEST_F(ProcedureTest, MissingOrFailingTranslatorIsAnError)
{
    struct Case {
        const char *what;
        int mode; // -1: not installed
        const char *message;
        bool format_list; // written unless the translation itself failed
    } cases[] = {
        {"absent", -1, "Morvex Java translator module tovpdtj not available", true},
        {"entry fails", HS_TOVPDTJ_ENTRY_FAILS, "Morvex Java translator module tovpdtj did not start", true},
        {"translation fails", HS_TOVPDTJ_TRANSLATE_FAILS,
         "Morvex Java code generation failed, attempting error termination.", false},
    };
    for (const Case &c : cases) {
        // Each case resets the host and restarts the linked module, so no translator installed by
        // an earlier case is left behind.
        hs_init();
        hs_start_module(start_linked_module);
        java_files();
        if (c.mode >= 0)
            hs_tovpdtj_install(c.mode);
        // Both files are removed before the run, so finding them afterwards shows that this run
        // wrote them.
        std::remove(path("src/Score.java").c_str());
        std::remove(path("jsfmt.txt").c_str());
        MorvexRun r = run("JCODE", "P = AGE;\n", "AGE\n");
        EXPECT_EQ(r.status, 1012) << c.what;
        EXPECT_EQ(severity(c.message), 1) << c.what;
        // What does not depend on the translator is still written.
        EXPECT_TRUE(exists("src/Score.java")) << c.what;
        EXPECT_EQ(exists("jsfmt.txt"), c.format_list) << c.what;
        EXPECT_EQ(hs_pools_alive(), 0) << c.what;
    }
}

} // namespace

namespace {

// The sample of scripts/sample: the procedure translates it, the tools
// accept what it writes, and the C and the Java give the same scores.
TEST_F(ProcedureTest, SampleScoresAreTheSameFromCAndJava)
{
    // CODELOOM_SOURCE_DIR is a string macro pasted onto the literal to form the sample directory.
    std::string sample = CODELOOM_SOURCE_DIR "/samples/credit/";
    std::string code = slurp(sample + "score.txt"), invars = slurp(sample + "invars.txt");
    ASSERT_FALSE(code.empty());
    Scores s = score_both(code, invars, slurp(sample + "rows.csv"));
    std::string log;
    EXPECT_TRUE(well_formed("cs.xml", &log)) << log;
    EXPECT_TRUE(well_formed("j.xml", &log)) << log;
    // XBETA = -2.5 + 1.05 - 0.8 + 0.4 - 0.1 = -1.95: P_DEFAULT = 1 / (1 + e^1.95)
    EXPECT_NE(s.c.find("row 1: AGE_TEXT=\"          40\" P_DEFAULT=0.124553 "), std::string::npos) << s.c;
    EXPECT_NE(s.c.find(" RISK_BAND=\"MEDIUM\" "), std::string::npos) << s.c;
    // Five rows give five lines, and the Java output must match the C output character for
    // character.
    EXPECT_EQ(std::count(s.c.begin(), s.c.end(), '\n'), 5);
    EXPECT_EQ(s.java, s.c);
}

// Every statement form the stand-in Java translator knows, on rows with
// missing values too: the Java class computes what the C computes.
TEST_F(ProcedureTest, JavaClassComputesWhatTheCComputes)
{
    // Row 1 traced (X = 3, K = 1, S = A): Y = -9 + 6 - 1 = -4, BAND is HIGH, R = 10, T = (1 + 2 +
    // 3 + 4) * 3 = 30, the loop leaves I = 5, and W = INT(5.1) + 3 + 2 + 1 + 0 = 11.
    const char *code = "LENGTH S $8 BAND $8 TXT $12 F $8 UP $8;\n"
                       "Y = -X ** 2 + 2 * X - 1;\n"
                       "IF X > 2 THEN BAND = 'HIGH';\n"
                       "ELSE IF X > 0 THEN BAND = 'MID';\n"
                       "ELSE BAND = 'LOW';\n"
                       "SELECT (K);\n"
                       "   WHEN (1, 2) R = 10;\n"
                       "   WHEN (3) DO; R = 30; Q = R / 4; END;\n"
                       "   OTHERWISE R = .;\n"
                       "END;\n"
                       "SELECT;\n"
                       "   WHEN (X < 0) SG = -1;\n"
                       "   OTHERWISE SG = 1;\n"
                       "END;\n"
                       "IF S IN ('A', 'B') THEN M = 1; ELSE M = 0;\n"
                       "IF K NOTIN (1, 3) THEN M2 = 1; ELSE M2 = 0;\n"
                       "IF NOT X = 1 AND S NE 'Z' OR K GE 7 THEN N2 = 1; ELSE N2 = 0;\n"
                       "T = 0;\n"
                       "DO I = 1 TO 4;\n"
                       "   T = T + I * X;\n"
                       "END;\n"
                       "C = 0;\n"
                       "DO WHILE (C < 3);\n"
                       "   C = C + 1;\n"
                       "END;\n"
                       "TXT = PUT(X, BEST12.);\n"
                       "F = PUT(X, 8.2);\n"
                       "UP = UPCASE(S);\n"
                       "MX = MAX(X, K, 3);\n"
                       "NM = NMISS(X, K);\n"
                       "IF X = . THEN MISS = 1; ELSE MISS = 0;\n"
                       "W = INT(X * 1.7) + ABS(-X) + SQRT(4) + EXP(0) + LOG(1);\n";
    // The rows include a missing X and K values that no WHEN names, so OTHERWISE and missing-value
    // arithmetic are covered.
    Scores s = score_both(code, "X\nK\nS\n", "X,K,S\n3,1,A\n0.5,3,b\n.,7,Z\n-2,2,B\n1,9,Z\n");
    EXPECT_EQ(std::count(s.c.begin(), s.c.end(), '\n'), 5) << s.c;
    EXPECT_NE(s.c.find("row 1: BAND=\"HIGH\" C=3 F=\"    3.00\" I=5 M=1 M2=0 MISS=0 MX=3 N2=1 NM=0 Q=. R=10 SG=1 "
                       "T=30 TXT=\"           3\" UP=\"A\" W=11 Y=-4"),
              std::string::npos)
        << s.c;
    EXPECT_EQ(s.java, s.c);
}

// Comparisons with the missing value, whose side of every number it stands
// on decides their truth: the Java class tests what the C tests.
TEST_F(ProcedureTest, ComparisonsWithTheMissingValueAgreeInCAndJava)
{
    // Missing sorts below every number, even -1e300, so X > . holds for each number. E adds (X =
    // .), 2 * (X NE .) and 4 * (X > .), giving 6 for a number and 1 for missing. 2 * X + 1 is
    // missing when X is.
    const char *code = "IF X > . THEN A = 1; ELSE A = 0;\n"
                       "IF X GT . THEN B = 1; ELSE B = 0;\n"
                       "IF X <= . THEN C = 1; ELSE C = 0;\n"
                       "IF X LE . THEN D = 1; ELSE D = 0;\n"
                       "E = (X = .) + (X NE .) * 2 + (X > .) * 4;\n"
                       "IF 2 * X + 1 = . THEN F = 1; ELSE F = 0;\n"
                       "IF (X - 1) / 2 GT . THEN G = 1; ELSE G = 0;\n";
    Scores s = score_both(code, "X\n", "X\n3\n.\n-1e300\n");
    EXPECT_EQ(s.c, "row 1: A=1 B=1 C=0 D=0 E=6 F=0 G=1\nrow 2: A=0 B=0 C=1 D=1 E=1 F=1 G=0\n"
                   "row 3: A=1 B=1 C=0 D=0 E=6 F=0 G=1\n");
    EXPECT_EQ(s.java, s.c);
}

// Every statement and expression form of the translation in one program:
// the C builds with -std=c11 -Wall -Werror (and the sanitizers, whose checks
// catch a value written past its variable: the runner gives each text output
// the bytes its description names, no more), and on rows with missing
// values, negatives, large numbers and odd texts every output is the Java
// class's, bit for bit.
const char *const every_form = R"(* Every statement and expression form: arithmetic, calls, strings, arrays,
  SELECT groups, loops and labels.;
* TARGET : P_SCORE;
LENGTH NAME $12 CODE $2 SHORT $4 WIDE $12 BAND $8 TXT $12 UP $12 LT $12 TR $12 ST $12
       NRM $6 PAD $5 OUT $12 CH1 $4 EL $4 HX $4;
LABEL P_SCORE = 'the score';
FORMAT P_SCORE BEST12.;
ARRAY COEF{3} _TEMPORARY_ (0.5 -1.25 2);
ARRAY WK[4] _TEMPORARY_;
ARRAY INS{3} X1 X2 X3;
ARRAY GEN{2} (7, 8);
ARRAY TAGS{3} $ 4 _TEMPORARY_;
ARRAY NMS{2} $ 6 NM1 NM2;
RETAIN CNT;
DROP TMPD;

/* arithmetic and numeric calls */
XB = 0.5 + 0.03 * X1 - 0.02 * X2 ** 2 + (X3 - 1) / 4;
IF X1 > 2 THEN XB = XB + 1.1;
ELSE IF X1 > 0 THEN XB = XB - 0.1;
ELSE XB = -XB;
P_SCORE = 1 / (1 + EXP(-XB));
LG = LOG(ABS(X2) + 1) + LOG10(ABS(X3) + 1) + SQRT(ABS(X1));
IT = INT(X1 * 1.7) + INT(-X2);
MX = MAX(X1, X2, X3, 3);
NM = NMISS(X1, X2, X3);
NN = N(X1, X2, X3);
MS = MISSING(X1) + (X2 = .) + (X3 ^= .);
IF NOT X1 = 1 AND X2 NE 0 OR X3 GE 7 THEN LOGIC = 1; ELSE LOGIC = 0;
IF X1 LT X2 OR X2 LE X3 AND X1 GT 0 THEN CMP = 1; ELSE CMP = 0;

/* string functions on the right, in conditions and on the left */
UP = UPCASE(NAME);
LT = LEFT(NAME);
TR = TRIM(NAME);
ST = STRIP(NAME);
CODE = SUBSTR(NAME, 2, 2);
OUT = SUBSTR(NAME, 3);
NRM = DMNORM(NAME, 4);
SHORT = PUT(X2, 8.3);
WIDE = PUT(X1, BEST12.);
TXT = PUT(X2, 8.3);
PAD = PUT(NAME, $CHAR8.);
HX = '2a2f'X;
BAND = 'UNKNOWN';
IF SUBSTR(NAME, 1, 2) = 'ab' THEN BAND = 'AB';
ELSE IF UPCASE(NAME) = 'XYZ' THEN BAND = 'XYZ';
ELSE IF TRIM(NAME) = ' ' THEN BAND = 'EMPTY';
IF NAME IN ('abc', 'XYZ') THEN K1 = 1; ELSE K1 = 0;
IF X1 NOTIN (1, 2, 3) THEN K2 = 1; ELSE K2 = 0;
IF 'M' < UPCASE(NAME) THEN K3 = 1; ELSE K3 = 0;
IF LEFT(NAME) NE STRIP(NAME) THEN K4 = 1; ELSE K4 = 0;
IF PUT(X1, 3.) = '  1' THEN K5 = 1; ELSE K5 = 0;
IF NAME = . THEN K6 = 1; ELSE K6 = 0;
IF DMNORM(NAME, 2) GE 'AB' THEN K7 = 1; ELSE K7 = 0;
IF UP = TRIM(NAME) THEN K10 = 1; ELSE K10 = 0;
FLAG = (NAME = 'abc') + (UPCASE(NAME) NE 'XYZ') * 2;
SUBSTR(OUT, 2, 2) = 'ZZ';
SUBSTR(UP, 1) = 'Q';
CALL DMNORM(LT, 5);

/* SELECT groups */
SELECT (X1);
   WHEN (1, 2) R = 10;
   WHEN (3) DO; R = 30; Q = R / 4; END;
   OTHERWISE R = .;
END;
SELECT (NAME);
   WHEN ('abc') S2 = 1;
   WHEN ('XYZ', 'Q') S2 = 2;
   OTHERWISE S2 = 3;
END;
SELECT;
   WHEN (X1 < 0) SG = -1;
   WHEN (SUBSTR(NAME, 1, 1) = 'a') SG = 2;
   OTHERWISE SG = 1;
END;

/* arrays */
T = 0;
DO I = 1 TO 3;
   WK{I} = COEF{I} * INS{I};
   T = T + WK[I];
END;
GEN{2} = GEN{1} + T;
TAGS{1} = UPCASE(NAME);
TAGS{2} = 'LONGER';
CH1 = TAGS{1};
IF TAGS{2} = 'LONG' THEN K8 = 1; ELSE K8 = 0;
NMS{1} = SUBSTR(NAME, 1, 3);
NMS{2} = TAGS{2};
EL = NMS{2};

/* loops */
C = 0;
DO WHILE (C < 3);
   C = C + 1;
END;
DO J = 1 TO 5 WHILE (SUBSTR(NAME, J, 1) NE ' ');
   C = C + J;
END;

/* labels */
IF X1 > 100 THEN GOTO BIG;
SIZE = 1;
GOTO DONE;
BIG: SIZE = 2;
DONE: ;
NOTE: K9 = 1;
TMPD = 5;
CNT + 1;
P2 = CNT + TMPD;
)";

TEST_F(ProcedureTest, EveryFormBuildsWarningFreeAndComputesWhatTheJavaComputes)
{
    const char *rows = R"(NAME,X1,X2,X3
abc,1,2,3
,.,.,.
XYZ,-2,-0.5,-1e10
odd 'q"*/\ é,1e15,123456789.123,3
Mixed Case Long Name,150,1e-300,2.5
)";
    // The C is built with c11 and the address and undefined-behaviour sanitizers. Exact mode
    // compares every output at the bit level.
    Scores s = score_both(every_form, "NAME\nX1\nX2\nX3\n", rows, "-std=c11 -fsanitize=address,undefined", true);
    EXPECT_EQ(std::count(s.c.begin(), s.c.end(), '\n'), 5) << s.c;
    EXPECT_EQ(s.java, s.c);
    // A few of the values, as the score code means them: string routines in
    // conditions, values cut to their variable, substrings written on the
    // left, character array elements, a jump to a label.
    std::istringstream lines(s.c);
    std::string row1, row5;
    std::getline(lines, row1);
    // Four getline calls leave row5 holding the fifth line.
    for (int i = 0; i < 4; i++)
        std::getline(lines, row5);
    // Row 1 has X1 = 1, so the GOTO BIG is skipped and SIZE is 1. TAGS holds 4 bytes, so LONGER
    // becomes LONG. SUBSTR(UP, 1) = 'Q' turns ABC into QBC.
    for (const char *want : {" BAND=\"AB\" ", " SHORT=\"   2\" ", " PAD=\"abc\" ", " OUT=\"c\" ", " UP=\"QBC\" ",
                             " CH1=\"ABC\" ", " EL=\"LONG\" ", " NM1=\"abc\" ", " K5=3ff0000000000000 ",
                             " SIZE=3ff0000000000000 "})
        EXPECT_NE(row1.find(want), std::string::npos) << want << " in " << row1;
    // Row 5 has X1 = 150 > 100, so control jumps to BIG and SIZE is 2. PAD and CH1 are cut to 5
    // and 4 bytes.
    for (const char *want : {" SIZE=4000000000000000 ", " PAD=\"Mixed\" ", " CH1=\"MIXE\" "})
        EXPECT_NE(row5.find(want), std::string::npos) << want << " in " << row5;
}

// The stand-in Java translator with a variable table that grows while a
// statement is read: the 17th and later variables first met on the right of
// an assignment and in a loop's bound.
TEST_F(ProcedureTest, StandInJavaTranslatorKeepsItsVariablesWhileTheirTableGrows)
{
    std::string sum, bound;
    // Forty distinct names each for the sum and the loop bound, so the translator's variable table
    // must grow while one statement is read.
    for (int i = 0; i < 40; i++) {
        sum += (i ? " + V" : "V") + std::to_string(i);
        bound += (i ? " + W" : "W") + std::to_string(i);
    }
    java_files();
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    MorvexRun r = run("JCODE", "Y = " + sum + ";\nDO I = 1 TO " + bound + ";\nEND;\n", "X\n");
    EXPECT_EQ(r.status, 0);
    std::string sr = file("src/SR.java");
    EXPECT_NE(sr.find("Y = (V0 + V1 + V2 "), std::string::npos) << sr;
    EXPECT_NE(sr.find("for (I = 1.0; I <= (W0 + W1 + "), std::string::npos) << sr;
}

// Score code nested deeper than the stand-in Java translator recurses is
// refused with the reason; a long ELSE IF chain is no nesting.
TEST_F(ProcedureTest, StandInJavaTranslatorRefusesDeepNesting)
{
    auto times = [](int n, const std::string &piece) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += piece;
        return s;
    };
    // Every case nests 3000 or 10000 levels, past the 200 levels the logged message names. The
    // ELSE IF chain that follows is 1000 statements long and must still translate.
    const std::string cases[] = {
        "Y = " + times(3000, "ABS(") + "X" + times(3000, ")") + ";\n",
        "Y = " + times(10000, "(") + "X" + times(10000, ")") + ";\n",
        "IF " + times(10000, "NOT ") + "X THEN Y = 1;\n",
        "Y = " + times(10000, "- ") + "X;\n",
        times(10000, "IF X THEN ") + "Y = 1;\n",
        times(10000, "DO; ") + "Y = 1; " + times(10000, "END; ") + "\n",
    };
    for (const std::string &code : cases) {
        SCOPED_TRACE(code.substr(0, 20));
        // Each case restarts the host and the module, so state from a refused case does not carry
        // over.
        hs_init();
        hs_start_module(start_linked_module);
        java_files();
        hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
        EXPECT_EQ(run("JCODE", code, "X\n").status, 1012);
        EXPECT_TRUE(logged("tovpdtj: score code not translated, line 1: nested more than 200 levels deep."));
    }
    std::string chain = "IF X = 0 THEN Y = 0;\n";
    for (int i = 1; i <= 1000; i++)
        chain += "ELSE IF X = " + std::to_string(i) + " THEN Y = " + std::to_string(i) + ";\n";
    hs_init();
    hs_start_module(start_linked_module);
    java_files();
    hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
    EXPECT_EQ(run("JCODE", chain, "X\n").status, 0);
    EXPECT_NE(file("src/SR.java").find("else if ((X == 1000.0)) {"), std::string::npos);
}

// A long sum is composed in work that grows with its length: four times the
// terms, about four times the bytes (its square would be sixteen times).
TEST_F(ProcedureTest, StandInJavaTranslatorComposesLongSumsInLinearWork)
{
    // Returns the number of bytes the translator composed for one sum of the given number of
    // terms.
    auto composed = [&](int terms) {
        std::string code = "Y = X";
        for (int i = 1; i < terms; i++)
            code += " + X";
        java_files();
        hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
        EXPECT_EQ(run("JCODE", code + ";\n", "X\n").status, 0);
        return hs_tovpdtj_composed();
    };
    size_t small = composed(2000), large = composed(8000);
    EXPECT_GT(small, 0u);
    // Allowing five times the bytes for four times the terms leaves slack over linear growth while
    // staying far below quadratic growth.
    EXPECT_LT(large, 5 * small) << small << " bytes for 2,000 terms, " << large << " for 8,000";
}

// A statement form the stand-in Java translator does not know fails the
// translation: the run ends with 1012 and the reason is in the log.
TEST_F(ProcedureTest, StandInJavaTranslatorRefusesWhatItDoesNotKnow)
{
    const char *forms[] = {
        "DO;\nL: Y = 1;\nEND;\nGOTO L;\n", "Y = 1;\nGOTO NOWHERE;\n", "Y = A{1};\n", "Y = FOO(X);\n", "CALL R(X);\n",
        "Y = 'A' + 1;\n",
        // what the C translation refuses too
        "IF X < . THEN Y = 1;\n", "IF X GE . THEN Y = 1;\n", "Y = 1;\nIF . = X THEN Y = 2;\n", "RETAIN N 0;\nY = 1;\n",
    };
    // Each form must end with 1012, log a line reference and a severity-1 error, and leave no
    // SR.java behind.
    for (const char *code : forms) {
        SCOPED_TRACE(code);
        hs_init();
        hs_start_module(start_linked_module);
        java_files();
        hs_tovpdtj_install(HS_TOVPDTJ_WORKS);
        std::remove(path("src/SR.java").c_str());
        MorvexRun r = run("JCODE", code, "X\n");
        EXPECT_EQ(r.status, 1012);
        EXPECT_TRUE(logged("tovpdtj: score code not translated, line "));
        EXPECT_EQ(severity("Morvex Java code generation failed, attempting error termination."), 1);
        EXPECT_FALSE(exists("src/SR.java"));
    }
}

} // namespace

namespace {

// Replaces service 31/26: it records the call and returns no track.
void *no_track(long id, void *env)
{
    hs_enter(id, 31, 26);
    (void)env;
    return nullptr;
}
// Replaces service 31/22: it records the call and returns 8, which the run treats as a failed
// start.
int no_queue_start(long id, void *track)
{
    hs_enter(id, 31, 22);
    (void)track;
    return 8;
}
// Replaces service 31/20: it records the call and returns -1, so queuing fails.
int no_queue(long id, void *track, const char *text, int len)
{
    hs_enter(id, 31, 20);
    (void)track, (void)text, (void)len;
    return -1;
}

TEST_F(ProcedureTest, SourceQueueFailuresEndWith1012)
{
    struct Case {
        int slot;
        cl_hostfn fn;
        const char *message;
    } cases[] = {
        {26, (cl_hostfn)no_track, "Morvex source track allocation failed, attempting termination."},
        {22, (cl_hostfn)no_queue_start, "Morvex source manager interface start failed, attempting termination."},
        {20, (cl_hostfn)no_queue, "Morvex queuing source code failed, attempting termination."},
    };
    // Each case restarts the host, replaces one service, and expects 1012, its message, and no
    // pool or memory left.
    for (const Case &c : cases) {
        hs_init();
        hs_start_module(start_linked_module);
        hs_set_service(31, c.slot, c.fn);
        MorvexRun r = run("CCODE", model_code, "AGE\nB\n");
        EXPECT_EQ(r.status, 1012) << c.message;
        EXPECT_TRUE(logged(c.message)) << c.message;
        EXPECT_EQ(hs_pools_alive(), 0) << c.message;
        EXPECT_EQ(hs_memmgr_live(), 0) << c.message;
    }
}

TEST_F(ProcedureTest, ScoreSyntaxErrorsLeaveStatus0AndAreMarkedInTheCode)
{
    // The missing operand is a score syntax error. It is marked inside the C, the next statement
    // is still translated, and the status stays 0.
    MorvexRun r = run("CCODE", "P = AGE * ;\nQ = AGE + 1;\n", "AGE\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("   /*** SYNTAX ERROR: >"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("csQ =  csAGE + 1.0;"), std::string::npos); // translation goes on
}

TEST_F(ProcedureTest, FailedWritesEndWith1012)
{
    // The write after 0, 3 or 25 successful ones fails. Each run must end with 1012, log the write
    // message and close every file.
    for (long n : {0L, 3L, 25L}) {
        hs_clear_output();
        hs_fail_writes_after(n);
        MorvexRun r = run("CCODE", model_code, "AGE\nB\n");
        hs_fail_writes_after(-1);
        EXPECT_EQ(r.status, 1012) << "write " << n;
        EXPECT_TRUE(logged("Morvex unable to write to output file.")) << "write " << n;
        EXPECT_EQ(hs_files_open(), 0);
    }
}

TEST_F(ProcedureTest, EndqelEndsTheScoreCode)
{
    // Statements after ENDQEL are not translated, so Q never appears.
    MorvexRun r = run("CCODE", "P = AGE;\nENDQEL;\nQ = AGE;\n", "AGE\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("csP =  csAGE;"), std::string::npos) << r.c;
    EXPECT_EQ(r.c.find("csQ"), std::string::npos);
}

TEST_F(ProcedureTest, UnassignedCscoreSendsTheCodeToThePrintFile)
{
    // With CSCORE unassigned, the C goes to the print file. The log notes this, and the AGE define
    // must be found among the printed lines.
    hs_fileref_assign("CSCORE", nullptr);
    write("inscore.txt", model_code);
    write("invars.txt", "AGE\nB\n");
    hs_fileref_assign("INSCORE", path("inscore.txt").c_str());
    hs_fileref_assign("INVARS", path("invars.txt").c_str());
    hs_job_source("PROC MORVEX CCODE;\nRUN;\n");
    hs_job_first_token();
    EXPECT_EQ(hs_run_entry(pcn_CODELOOM.ep), 0);
    EXPECT_TRUE(logged("Morvex cannot open output file, output routed to LOG."));
    bool found = false;
    for (int i = 0; i < hs_print_count(); i++)
        found |= std::string(hs_print_line(i)) == "#define csAGE       indata[0].data.fnum";
    EXPECT_TRUE(found);
}

} // namespace
