// hostsim_run as a program: broken score programs leave exit status 0, and
// the log names each refused statement with its line, and the last line
// the status word beside the exit status; the output directory is made when
// missing, and a directory or file that cannot be made or opened is named.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int exit = -1;
    std::vector<std::string> log; // the standard error stream, by line
};

class HostsimRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hostsim-runXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        write("invars.txt", "A\nX\n");
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }

    std::string path(const std::string &name) const { return dir + "/" + name; }
    void write(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }

    Outcome run(const std::string &args) const
    {
        std::string cmd = "'" HOSTSIM_RUN_PATH "' " + args + " > '" + path("stdout.txt") + "' 2> '" +
                          path("stderr.txt") + "'";
        int rc = std::system(cmd.c_str());
        Outcome o;
        o.exit = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        std::ifstream in(path("stderr.txt"));
        for (std::string line; std::getline(in, line);)
            o.log.push_back(line);
        return o;
    }
    // `options` go before the files (e.g. --options "JCODE XML").
    Outcome run_score(const std::string &score, const std::string &outdir, const std::string &options = "") const
    {
        write("score.txt", score);
        return run(options + " '" + path("score.txt") + "' '" + path("invars.txt") + "' '" + path(outdir) + "'");
    }
    static std::vector<std::string> syntax_errors(const Outcome &o)
    {
        std::vector<std::string> out;
        for (const std::string &l : o.log)
            if (l.find("Syntax error") != std::string::npos)
                out.push_back(l);
        return out;
    }
    static bool has(const Outcome &o, const std::string &line)
    {
        for (const std::string &l : o.log)
            if (l == line)
                return true;
        return false;
    }
    static std::string joined(const Outcome &o)
    {
        std::string s;
        for (const std::string &l : o.log)
            s += l + "\n";
        return s;
    }

    std::string dir;
};

// Each broken statement is logged once (the procedure reads the code twice),
// with the line it could not be read at; the run still ends with status 0.
TEST_F(HostsimRunTest, BrokenScoreProgramsAreLoggedWithTheirLines)
{
    const std::string E = "ERROR: Syntax error at line ";
    struct Case {
        const char *name;
        const char *score;
        std::vector<std::string> errors;
        const char *status;
    } cases[] = {
        {"unterminated string", "A = 1;\nB = 'abc;\nC = 2;\nD = 3;\n",
         {E + "2 of the score code: B = 'abc; C = 2; D = 3; -- the string starting at line 2 is not "
              "terminated: the rest of the score code was read into it"},
         "status 0, status word 4: 1 syntax error in the score code"},
        {"unknown statement", "A = 1;\nB = 2;\nFROBNICATE X Y;\nC = 3;\n",
         {E + "3 of the score code: FROBNICATE X Y -- unexpected X"},
         "status 0, status word 4: 1 syntax error in the score code"},
        {"missing semicolon", "A = 1;\nB = 2\nC = 3;\nD = 4;\n",
         {E + "3 of the score code: B = 2 C = 3 -- unexpected C (the statement begins at line 2)"},
         "status 0, status word 4: 1 syntax error in the score code"},
        {"unbalanced parenthesis", "A = 1;\nB = (2 + 3;\nC = 3;\n",
         {E + "2 of the score code: B = (2 + 3 -- unexpected end of statement"},
         "status 0, status word 4: 1 syntax error in the score code"},
        {"stray END", "A = 1;\nEND;\nC = 3;\n",
         {E + "2 of the score code: END -- no DO or SELECT block is open"},
         "status 0, status word 4: 1 syntax error in the score code"},
        {"source ends inside a statement", "A = 1;\nB = 2 +\n",
         {E + "2 of the score code: B = 2 + -- unexpected end of the score code"},
         "status 0, status word 4: 1 syntax error in the score code"},
        // END closes the blocks of DO and SELECT, in any statement, across
        // lines; END as a name is no block word; the END of a refused DO
        // has no block to close.
        {"blocks",
         "END = 1;\nIF A > 1 THEN DO;\n  B = 1;\nEND;\nSELECT (A);\n  WHEN (1) DO; C = 1; END;\n"
         "  OTHERWISE C = 2;\nEND;\nEND;\nDO I = ;\nEND;\nD = 1;\n",
         {E + "9 of the score code: END -- no DO or SELECT block is open",
          E + "10 of the score code: DO I = -- unexpected end of statement",
          E + "11 of the score code: END -- no DO or SELECT block is open"},
         "status 0, status word 4: 3 syntax errors in the score code"},
        {"two statements on one line", "A = 1; B = ; C = 2; D = ;\n",
         {E + "1 of the score code: B = -- unexpected end of statement",
          E + "1 of the score code: D = -- unexpected end of statement"},
         "status 0, status word 4: 2 syntax errors in the score code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run_score(c.score, "out");
        EXPECT_EQ(o.exit, 0) << joined(o);
        EXPECT_EQ(syntax_errors(o), c.errors) << joined(o);
        EXPECT_TRUE(has(o, std::string("MORVEX C run ended with ") + c.status)) << joined(o);
    }
}

// The good sample: no syntax error, status word 0 in both runs.
TEST_F(HostsimRunTest, TheSampleEndsWithStatusWord0InBothRuns)
{
    const std::string credit = CODELOOM_SOURCE_DIR "/samples/credit/";
    Outcome o = run("--java --package com.example.credit '" + credit + "score.txt' '" + credit + "invars.txt' '" +
                    path("out") + "'");
    EXPECT_EQ(o.exit, 0) << joined(o);
    EXPECT_TRUE(syntax_errors(o).empty()) << joined(o);
    EXPECT_TRUE(has(o, "MORVEX C run ended with status 0, status word 0")) << joined(o);
    EXPECT_TRUE(has(o, "MORVEX Java run ended with status 0, status word 0")) << joined(o);
}

// Options that ask for Java make a Java run without --java: the stand-in
// translator is there and the Java files are written.
TEST_F(HostsimRunTest, JcodeInTheOptionsMakesAJavaRun)
{
    Outcome o = run_score("A = X + 1;\n", "out", "--options \"jcode XML PACKAGE='t'\"");
    EXPECT_EQ(o.exit, 0) << joined(o);
    EXPECT_TRUE(has(o, "MORVEX Java run ended with status 0, status word 0")) << joined(o);
    struct stat sb;
    for (const char *name : {"Score.java", "SR.java", "jclasxml.xml"})
        EXPECT_EQ(stat(path(std::string("out/") + name).c_str(), &sb), 0) << name << "\n" << joined(o);
    EXPECT_NE(stat(path("out/cscore.c").c_str(), &sb), 0);
}

// The module's messages carry their mark already: it is not written twice.
TEST_F(HostsimRunTest, ModuleMessagesKeepTheirOneMark)
{
    Outcome o = run_score("A = MIN(X, 1);\n", "out", "--options \"JCODE XML\"");
    EXPECT_NE(o.exit, 0) << joined(o);
    EXPECT_TRUE(has(o, "ERROR: Morvex Java code generation failed, attempting error termination.")) << joined(o);
    for (const std::string &l : o.log)
        EXPECT_EQ(l.find("ERROR: ERROR:"), std::string::npos) << l;
}

TEST_F(HostsimRunTest, OutputDirectoryIsMadeOrNamedWhenItCannotBe)
{
    // Missing parents are made.
    Outcome made = run_score("A = 1;\n", "new/deeper/out");
    EXPECT_EQ(made.exit, 0) << joined(made);
    struct stat sb;
    EXPECT_EQ(stat(path("new/deeper/out/cscore.c").c_str(), &sb), 0) << joined(made);

    // A file where a directory has to be.
    write("plain", "");
    Outcome blocked = run_score("A = 1;\n", "plain/out");
    EXPECT_NE(blocked.exit, 0);
    EXPECT_TRUE(has(blocked, "hostsim_run: cannot make the output directory " + path("plain") + ": Not a directory"))
        << joined(blocked);

    // A file of the directory that cannot be opened.
    ASSERT_EQ(mkdir(path("taken").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("taken/cscore.c").c_str(), 0755), 0);
    Outcome unopened = run_score("A = 1;\n", "taken");
    EXPECT_NE(unopened.exit, 0);
    EXPECT_TRUE(has(unopened, "ERROR: Cannot open " + path("taken/cscore.c") +
                                  " (file reference CSCORE) for output: Is a directory"))
        << joined(unopened);
}

} // namespace
