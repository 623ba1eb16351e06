// PROC options, macro variables and the input-variable list.
#include "translate_fixture.h"

#include "scorecode/cl_translate.h"

namespace {

using Values = std::map<std::string, std::string>;

bool has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

TEST_F(TranslateTest, VarprefixNovarprefixAndTheirLimit)
{
    MorvexRun r = run("CCODE VARPREFIX=pq", "Y = X + 1;\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "pqY =  pqX + 1.0;")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "4"}}, "pq")["Y"], "5");

    r = run("CCODE NOVARPREFIX", "Y = X + 1;\n", "X\n");
    EXPECT_TRUE(has(r.c, "#define Y ")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "4"}}, "")["Y"], "5");

    std::string forty(40, 'p');
    r = run("CCODE VARPREFIX=" + forty, "Y = 2;\n");
    EXPECT_TRUE(has(r.c, "#define " + std::string(32, 'p') + "Y ")) << r.c;
}

TEST_F(TranslateTest, OutvarsKeepsOnlyTheListedOutputs)
{
    MorvexRun r = run("CCODE", "Z = X * 2;\nY = Z + 1;\n", "X\n", "OUTVARS= Y;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "#define csY       outdata[0].data.fnum")) << r.c;
    EXPECT_FALSE(has(r.c, "#define csZ")) << r.c;
    EXPECT_TRUE(has(r.c, "double csZ;")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "3"}})["Y"], "7");
}

TEST_F(TranslateTest, ParmlistWritesNumericOutputsThroughPointers)
{
    MorvexRun r = run("CCODE PARMLIST", "Y = X + 1;\nIF Y > 2 THEN Y = 0;\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.c, "csparm.h")) << r.c;
    EXPECT_TRUE(has(r.c, "double *csY")) << r.c;
    EXPECT_TRUE(has(r.c, "*csY =  csX + 1.0;")) << r.c;
    EXPECT_TRUE(has(r.c, "if ( *csY> 2.0)")) << r.c;
}

TEST_F(TranslateTest, MacroVariablesSetPrefixAndLargestFormatWidth)
{
    hs_macro_set("GM_CPREFIX", "score_");
    hs_macro_set("GM_CMAXNORLEN", "20");
    MorvexRun r = run("CCODE", "LENGTH S $40;\nS = PUT(X, BEST100.);\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "#define scoS ")) << r.c;
    EXPECT_TRUE(has(r.c, "\"BEST\", 20.,0.")) << r.c;

    hs_macro_set("GM_CPREFIX", "");
    r = run("CCODE", "Y = 1;\n");
    EXPECT_TRUE(has(r.c, "#define Y ")) << r.c;
}

TEST_F(TranslateTest, ProcedureStatusesOfTheRun)
{
    // No code type.
    EXPECT_EQ(run("", "Y = 1;\n").status, CL_FAILRUN);
    // A score program without a single name.
    EXPECT_EQ(run("CCODE", ";\n").status, CL_FAILRUN);
    // A syntax error in the PROC statement.
    hs_clear_output();
    EXPECT_EQ(run("CCODE = =", "Y = 1;\n").status, CL_SYNTAX);
    EXPECT_TRUE(hs_log_contains("*** MORVEX PROC STATEMENT SYNTAX ERROR."));
    // ENDQEL ends the score code.
    MorvexRun r = run("CCODE", "Y = 1;\nENDQEL;\nZ = 2;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "csY")) << r.c;
    EXPECT_FALSE(has(r.c, "csZ")) << r.c;
}

TEST_F(TranslateTest, InputVariableThatTheCodeAssignsIsNoInput)
{
    MorvexRun r = run("CCODE", "DROP T;\nT = X + 1;\nY = T * 2;\n", "X\nT\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.c, "#define csT")) << r.c;
    EXPECT_TRUE(has(r.c, "double csT;")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "1"}})["Y"], "4");
}

class OptionsState : public StateTest {
protected:
    void TearDown() override
    {
        StateTest::TearDown();
    }
};

TEST_F(OptionsState, InvarsNamesAreUpperCasedAndDescriptionsEscaped)
{
    char tmpl[] = "/tmp/invarsXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    std::string text = "age Age & rate <x>\nincome\nAGE later text\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    hs_fileref_assign("INVARS", tmpl);
    st->pass1 = 1;
    ASSERT_EQ(get_invars(), 0);
    cl_symbol key;
    std::memset(&key, 0, sizeof key);
    std::memset(key.name, ' ', 32);
    std::memcpy(key.name, "AGE", 3);
    auto *age = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(age, nullptr);
    ASSERT_NE(age->description, nullptr);
    EXPECT_STREQ(age->description, "later text");
    std::memcpy(key.name, "INCOME", 6);
    auto *income = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(income, nullptr);
    EXPECT_EQ(income->description, nullptr);
    std::remove(tmpl);

    // The first description, before the later line replaced it.
    text = "age Age & rate <x>\n";
    fd = open(tmpl, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    ASSERT_EQ(get_invars(), 0);
    std::memcpy(key.name, "AGE   ", 6);
    age = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(age, nullptr);
    EXPECT_STREQ(age->description, "Age &amp; rate &lt;x&gt;");
    std::remove(tmpl);

    hs_fileref_assign("INVARS", nullptr);
    EXPECT_NE(get_invars(), 0);
}

TEST_F(OptionsState, Db2UdfMacroVariableAsTextOrNumber)
{
    hs_macro_set("GM_CDB2UDF", "N");
    cl_read_macros();
    EXPECT_EQ(st->udf, 0);
    hs_macro_set("GM_CDB2UDF", "Y");
    cl_read_macros();
    EXPECT_EQ(st->udf, 1);
    st->udf = 0;
    hs_macro_set("GM_CDB2UDF", "1");
    cl_read_macros();
    EXPECT_EQ(st->udf, 1);
    EXPECT_EQ(hs_macro_values_live(), 0);
}

} // namespace
