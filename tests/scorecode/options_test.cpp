// PROC options, macro variables and the input-variable list.
#include "translate_fixture.h"

#include "scorecode/cl_translate.h"

namespace {

using Values = std::map<std::string, std::string>;

// Substring search in the generated C; an empty piece always matches.
bool has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

TEST_F(TranslateTest, VarprefixNovarprefixAndTheirLimit)
{
    // The third argument is the input-variable list, one name per line. VARPREFIX replaces the
    // default prefix on every generated name, so X becomes pqX.
    MorvexRun r = run("CCODE VARPREFIX=pq", "Y = X + 1;\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "pqY =  pqX + 1.0;")) << r.c;
    // execute runs the generated C with X = 4 and is told the prefix so it can map names back; 4 +
    // 1 gives 5.
    EXPECT_EQ(execute(r.c, {{"X", "4"}}, "pq")["Y"], "5");

    r = run("CCODE NOVARPREFIX", "Y = X + 1;\n", "X\n");
    // With NOVARPREFIX the variables become macros named exactly as in the score code.
    EXPECT_TRUE(has(r.c, "#define Y ")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "4"}}, "")["Y"], "5");

    // A 40-character prefix is cut to its first 32 characters, as the #define shows.
    std::string forty(40, 'p');
    r = run("CCODE VARPREFIX=" + forty, "Y = 2;\n");
    EXPECT_TRUE(has(r.c, "#define " + std::string(32, 'p') + "Y ")) << r.c;
}

TEST_F(TranslateTest, OutvarsKeepsOnlyTheListedOutputs)
{
    // Z is computed but not listed in OUTVARS. It therefore gets no output slot and becomes a
    // local double, while Y takes output slot 0. With X = 3, Z = 6 and Y = 7.
    MorvexRun r = run("CCODE", "Z = X * 2;\nY = Z + 1;\n", "X\n", "OUTVARS= Y;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "#define csY       outdata[0].data.fnum")) << r.c;
    EXPECT_FALSE(has(r.c, "#define csZ")) << r.c;
    EXPECT_TRUE(has(r.c, "double csZ;")) << r.c;
    EXPECT_EQ(execute(r.c, {{"X", "3"}})["Y"], "7");
}

TEST_F(TranslateTest, ParmlistWritesNumericOutputsThroughPointers)
{
    // PARMLIST passes variables as function parameters instead of through the csparm.h data
    // blocks. Numeric outputs are therefore written through pointers, in assignments and in
    // conditions alike.
    MorvexRun r = run("CCODE PARMLIST", "Y = X + 1;\nIF Y > 2 THEN Y = 0;\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(has(r.c, "csparm.h")) << r.c;
    EXPECT_TRUE(has(r.c, "double *csY")) << r.c;
    EXPECT_TRUE(has(r.c, "*csY =  csX + 1.0;")) << r.c;
    EXPECT_TRUE(has(r.c, "if ( *csY> 2.0)")) << r.c;

    // This program mixes a character output, a dropped T and numeric outputs. The prototype in
    // main shows the parameter order s, x, y, z, with no parameter for T. With x = 2.5, Y = 3.5 >
    // 2 sets S to BIG, and Z = T * 2 = 7.
    r = run("CCODE PARMLIST", "LENGTH S $4;\nY = X + 1;\nIF Y > 2 THEN S = 'BIG';\nDROP T;\nT = Y; Z = T * 2;\n",
            "X\n");
    std::string out = run_with_main(r.c, "void score(char *s, double x, double *y, double *z);\n"
                                          "int main(void) { char s[5] = \"\"; double y = 0, z = 0;\n"
                                          "  score(s, 2.5, &y, &z); printf(\"%s %g %g\\n\", s, y, z); return 0; }\n");
    EXPECT_EQ(out, "BIG 3.5 7\n") << r.c;
}

TEST_F(TranslateTest, MacroVariablesSetPrefixAndLargestFormatWidth)
{
    // GM_CPREFIX set to score_ gives the prefix sco in the generated names. GM_CMAXNORLEN caps
    // format widths, so BEST100. is written with width 20.
    hs_macro_set("GM_CPREFIX", "score_");
    hs_macro_set("GM_CMAXNORLEN", "20");
    MorvexRun r = run("CCODE", "LENGTH S $40;\nS = PUT(X, BEST100.);\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.c, "#define scoS ")) << r.c;
    EXPECT_TRUE(has(r.c, "\"BEST\", 20.,0.")) << r.c;

    // An empty GM_CPREFIX leaves names unprefixed, as NOVARPREFIX does.
    hs_macro_set("GM_CPREFIX", "");
    r = run("CCODE", "Y = 1;\n");
    EXPECT_TRUE(has(r.c, "#define Y ")) << r.c;
}

TEST_F(TranslateTest, ProcedureStatusesOfTheRun)
{
    // No code type.
    EXPECT_EQ(run("", "Y = 1;\n").status, CL_FAILRUN);
    // Java: pass 1 runs; without the host's Java translator module (not
    // installed here) the run is an error.
    hs_clear_output();
    // JCODE without the translator module ends in CL_FAILRUN, yet the log shows that Java
    // generation had started.
    EXPECT_EQ(run("JCODE PACKAGE='com.example'", "Y = 1;\n").status, CL_FAILRUN);
    EXPECT_TRUE(hs_log_contains("Morvex NOTE: Start Java code generation ........"));
    // A score program without a single name.
    EXPECT_EQ(run("CCODE", ";\n").status, CL_FAILRUN);
    // A syntax error in the PROC statement.
    hs_clear_output();
    // "= =" is not valid PROC syntax, so the run ends with CL_SYNTAX rather than CL_FAILRUN and
    // logs the syntax message.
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
    // T is in the input list but is assigned by the code, so it is treated as a local double and
    // not read as an input. X = 1 gives T = 2 and Y = 4.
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
    // mkstemp replaces the XXXXXX and creates the file, which gives a unique path to assign to
    // INVARS.
    char tmpl[] = "/tmp/invarsXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // Each record is a name followed by an optional description. AGE appears twice in different
    // case: names are stored upper-cased, and the later line's description replaces the earlier
    // one.
    std::string text = "age Age & rate <x>\nincome\nAGE later text\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    hs_fileref_assign("INVARS", tmpl);
    // The list is read with pass1 set.
    st->pass1 = 1;
    ASSERT_EQ(get_invars(), 0);
    cl_symbol key;
    std::memset(&key, 0, sizeof key);
    // Lookup keys are blank-padded to 32 bytes, the same way stored names are.
    std::memset(key.name, ' ', 32);
    std::memcpy(key.name, "AGE", 3);
    auto *age = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(age, nullptr);
    ASSERT_NE(age->description, nullptr);
    EXPECT_STREQ(age->description, "later text");
    std::memcpy(key.name, "INCOME", 6);
    auto *income = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(income, nullptr);
    // A name with nothing after it keeps a null description, not an empty string.
    EXPECT_EQ(income->description, nullptr);
    std::remove(tmpl);

    // The first description, before the later line replaced it.
    text = "age Age & rate <x>\n";
    // The same path is reused. O_TRUNC empties the file, so only the one line is read.
    fd = open(tmpl, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    ASSERT_EQ(get_invars(), 0);
    // Copying six bytes overwrites the INCOME left in the key, which leaves AGE blank-padded.
    std::memcpy(key.name, "AGE   ", 6);
    age = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(age, nullptr);
    // &, < and > in a description are stored as XML entities.
    EXPECT_STREQ(age->description, "Age &amp; rate &lt;x&gt;");
    std::remove(tmpl);

    // A record far longer than 1,024 bytes keeps its whole description, and
    // the records after it are read as well.
    std::string longtext(3000, 'd');
    // The 3000-character description ends in <, so its stored form ends in &lt;. The record after
    // the long one must still be found.
    text = "wide " + longtext + "<\nnext x\n";
    fd = open(tmpl, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);
    // Comparing the live allocation count before and after shows that get_invars frees any larger
    // buffer it took for the long record.
    long live = hs_memmgr_live();
    ASSERT_EQ(get_invars(), 0);
    EXPECT_EQ(hs_memmgr_live(), live); // the larger record buffer was given back
    std::memcpy(key.name, "WIDE  ", 6);
    auto *wide = (cl_symbol *)ztrefnd(&st->invars, &key, 32, 18);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::string(wide->description), longtext + "&lt;");
    std::memcpy(key.name, "NEXT  ", 6);
    EXPECT_NE(ztrefnd(&st->invars, &key, 32, 18), nullptr);
    std::remove(tmpl);

    // With no file assigned to INVARS, get_invars returns nonzero.
    hs_fileref_assign("INVARS", nullptr);
    EXPECT_NE(get_invars(), 0);
}

TEST_F(OptionsState, Db2UdfMacroVariableAsTextOrNumber)
{
    // N gives 0, while Y and 1 both give 1. udf is reset to 0 before the numeric case, so the
    // final 1 shows the value was read and not left over. The last check shows no macro value
    // stays allocated.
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

// Finds or creates a symbol and sets the fields that inputvar and outparm look at. The created
// flag is ignored, kind is always 'n', and scope and type are stored as given.
cl_symbol *make(const char *name, int scope, int type, int refs, int assigned)
{
    int created = 0;
    cl_symbol *s = cl_findsym(name, (int)std::strlen(name), &created);
    s->scope = (uint8_t)scope;
    s->type = (uint8_t)type;
    s->refs = refs;
    s->assigned = assigned;
    s->kind = 'n';
    return s;
}

void add_invar(cl_state *st, const char *name)
{
    // Each record is taken from the symbol pool, zeroed and blank-padded so it compares like a
    // lookup key in the invars tree.
    auto *rec = (cl_symbol *)vmalcp_handler(st->sympool, CL_SYMBOL_SIZE, 8192);
    std::memset(rec, 0, CL_SYMBOL_SIZE);
    std::memset(rec->name, ' ', 32);
    std::memcpy(rec->name, name, std::strlen(name));
    ztrebld(&st->invars, rec, 32, 18);
}

// AGE, RATE and TMP are in the input list; OTHER and NAME are not. TMP, with scope 'a', counts as
// an input only when it is unassigned and referenced more than once. outparm holds for the
// numeric, assigned OTHER and RATE, but not for character NAME, unassigned AGE or an unknown name.
TEST_F(OptionsState, InputVariableAndOutputParameterPredicates)
{
    add_invar(st, "AGE");
    add_invar(st, "RATE");
    add_invar(st, "TMP");
    cl_symbol *age = make("AGE", 0, 'n', 1, 0);
    cl_symbol *rate = make("RATE", 'u', 'n', 2, 1);
    cl_symbol *tmp = make("TMP", 'a', 'n', 3, 1);
    cl_symbol *other = make("OTHER", 'o', 'n', 1, 1);
    cl_symbol *name = make("NAME", 'o', 'c', 1, 1);
    EXPECT_TRUE(inputvar(age));
    EXPECT_TRUE(inputvar(rate));
    EXPECT_FALSE(inputvar(tmp)); // automatic and assigned
    tmp->assigned = 0;
    EXPECT_TRUE(inputvar(tmp));
    tmp->refs = 1;
    EXPECT_FALSE(inputvar(tmp)); // automatic, referenced once
    EXPECT_FALSE(inputvar(other));
    EXPECT_FALSE(inputvar(nullptr));

    EXPECT_TRUE(outparm("OTHER"));
    EXPECT_TRUE(outparm("RATE"));
    EXPECT_FALSE(outparm("NAME"));
    EXPECT_FALSE(outparm("AGE"));
    EXPECT_FALSE(outparm("UNKNOWN"));

    // setsymtypec returns 1 and sets type 'c' for OTHER the first time. A second call on OTHER,
    // and a call on RATE, give 0.
    EXPECT_EQ(setsymtypec("OTHER"), 1);
    EXPECT_EQ(other->type, 'c');
    EXPECT_EQ(setsymtypec("OTHER"), 0);
    EXPECT_EQ(setsymtypec("RATE"), 0);
    (void)name;
}

TEST_F(OptionsState, OutputVariablesAreCopiedForTheUdfWriter)
{
    // The symbols are made out of name order. Only A and B, the scope-'o' non-array symbols, are
    // copied: C has scope 'a' and ARR is an array. ztreord walks the copies in name order, so A
    // comes out first.
    make("B", 'o', 'n', 1, 1);
    make("A", 'o', 'c', 1, 1);
    make("C", 'a', 'n', 2, 1);
    cl_symbol *arr = make("ARR", 'o', 'n', 1, 1);
    arr->array = 1;
    ASSERT_EQ(cp_outvars(), 0);
    std::vector<std::string> names;
    cl_symbol *s;
    while ((s = (cl_symbol *)ztreord(&st->outvars)) != nullptr)
        names.emplace_back(s->name, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(OptionsState, ProcOptionActionsSetTheirFlags)
{
    cl_token t{};
    // Builds one token and one semantic entry and calls cspars directly, so each option action
    // runs without a PROC statement being parsed. Text starting with a quote gets token kind 3;
    // any other text gets kind 1.
    auto act = [&](int action, int parm, const char *text) {
        t.kind = text[0] == '\'' ? 3 : 1;
        t.text = text;
        t.length = (int32_t)std::strlen(text);
        cl_entry e = {(int16_t)action, 1, (int16_t)parm};
        cspars(nullptr, &t, &e);
    };
    // Action 36 with parameters 1 to 5 turns on five separate flags, which are checked together
    // below.
    for (int p = 1; p <= 5; p++)
        act(36, p, "X");
    EXPECT_TRUE(st->opt_parmlist && st->opt_cbtable && st->opt_xmlopt1 && st->opt_xml && st->opt_xmlfile);
    EXPECT_EQ(st->closed, 1);
    // The quotes around the package text are removed when it is stored.
    act(37, 0, "'com.example.scoring'");
    ASSERT_NE(st->package, nullptr);
    EXPECT_STREQ(st->package, "com.example.scoring");
    act(39, 2, "JCODE");
    EXPECT_EQ(st->codetype, 2);
    act(46, 1, "UDF_DB2");
    EXPECT_EQ(st->udf, 1);
    act(44, 0, "NOVARPREFIX");
    EXPECT_EQ(st->opt_prefix, 0);
    // AGE is added twice and SCORE once, yet each list ends with one entry, so a duplicate is not
    // added again.
    act(42, 1, "AGE");
    act(42, 1, "AGE");
    act(42, 2, "SCORE");
    EXPECT_EQ(st->invarlist.count, 1);
    EXPECT_EQ(st->outvarlist.count, 1);
}

TEST_F(TranslateTest, MissingInvarsEndsTheRunWithTheHostStatus)
{
    // Score code and job source exist but INVARS is unassigned. The status then comes from the
    // host: neither 0 nor CL_FAILRUN.
    write("inscore.txt", "Y = 1;\n");
    hs_fileref_assign("INSCORE", path("inscore.txt").c_str());
    hs_fileref_assign("INVARS", nullptr);
    hs_job_source("PROC MORVEX CCODE;\nRUN;\n");
    hs_job_first_token();
    hs_clear_output();
    int status = hs_run_entry(pcn_CODELOOM.ep);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, CL_FAILRUN);
    EXPECT_TRUE(hs_log_contains("Morvex cannot open the input variable names file."));
}

} // namespace

namespace {

TEST_F(TranslateTest, DebugOptionTracesTheParser)
{
    // DEBUG with syn and sem traces the parser, writing its semantic entries, shifts and
    // reductions to the log.
    hs_option_char("DEBUG", "syn sem");
    hs_clear_output();
    MorvexRun r = run("CCODE", "Y = 1;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(hs_log_contains("semantic entry 0: action 14")) << r.c;
    EXPECT_TRUE(hs_log_contains("shift Y")) << r.c;
    EXPECT_TRUE(hs_log_contains("reduce by rule"));
}

} // namespace
