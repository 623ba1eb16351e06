// The DB2 UDF wrapper, compiled with the score function against stand-in
// DB2 headers and called like DB2 would.
#include "writer_fixture.h"

namespace {

// Each name is space-padded to the full key width with no terminator, so cl_udf_wanted sees keys
// laid out as the model stores them; near misses such as "DISTANCE2", "_WARN" and "XP_X" must be
// rejected.
TEST(UdfNames, OnlyOutputsOfInterestGetAUdf)
{
    struct Case {
        const char *name;
        int wanted;
    } cases[] = {{"P_BAD", 1},     {"I_X", 1},        {"D_X", 1},          {"U_X", 1},
                 {"EP_X", 1},      {"EL_X", 1},       {"GM_X", 1},         {"_WARN_", 1},
                 {"_NODE_", 1},    {"DISTANCE", 1},   {"_SEGMNT_", 1},     {"_SEGMENT_", 1},
                 {"SOM_SEGMENT", 1}, {"SCORECARD_BIN", 1}, {"TMP", 0},     {"P", 0},
                 {"DISTANCE2", 0}, {"XP_X", 0},       {"_WARN", 0}};
    for (const Case &c : cases) {
        char key[CL_NAME_KEYLEN];
        // Padding comes first, so the memcpy copies only the name's characters and each name must
        // fit within CL_NAME_KEYLEN.
        std::memset(key, ' ', sizeof key);
        std::memcpy(key, c.name, std::strlen(c.name));
        EXPECT_EQ(cl_udf_wanted(key), c.wanted) << c.name;
    }
}

TEST_F(WriterTest, OneUdfPerOutputOfInterestAndNullInGivesNullOut)
{
    model();
    // AGE feeds TMP and TMP to P_X, while B is the only character input; P_X is the only output
    // here that passes cl_udf_wanted.
    std::string c = c_file("csTMP = csAGE * 2;\ncsP_X = csTMP + 1;\ncsTMP2 = csP_X;\n"
                           "strncpyn(csNAME_OUT, 8, csB);\n");
    assign("DB2UDFC", "udf.c");
    ASSERT_EQ(write_c_udf_file(), 0);
    // The writer must close and clear its output file once it has written it.
    EXPECT_EQ(st->outfile, nullptr);
    std::string u = read("udf.c");
    // TMP, TMP2 and NAME_OUT get no entry point of their own.
    EXPECT_EQ(count_of(u, "void SQL_API_FN udf_"), 1u) << u;
    EXPECT_NE(u.find("void SQL_API_FN udf_P_X(\n"
                     "      SQLUDF_DOUBLE*  db_AGE,\n"
                     "      SQLUDF_VARCHAR* db_B,\n"
                     "      SQLUDF_DOUBLE*  db_outvar,\n"
                     "      SQLUDF_NULLIND* db_AGE_nullind,\n"
                     "      SQLUDF_NULLIND* db_B_nullind,\n"
                     "      SQLUDF_NULLIND* db_outvar_nullind,\n"
                     "      /*** UDF always-present (trailing) input arguments ***/\n"
                     "SQLUDF_TRAIL_ARGS_ALL)\n"),
              std::string::npos);
    EXPECT_NE(u.find(" *    CREATE FUNCTION <db_functionname>(DOUBLE,  \\ \n *" + std::string(39, ' ') +
                     "VARCHAR(13)    ) \\ \n"),
              std::string::npos);
    EXPECT_NE(u.find(" *    <db_functionname>( AGE,  \\ \n *" + std::string(24, ' ') + "B ) \n"),
              std::string::npos);
    // The first parameter of load_indata_vec follows the opening; the others
    // line up under it.
    EXPECT_NE(u.find("\nPARM* load_indata_vec( PARM* indata,\n" + std::string(23, ' ') + "SQLUDF_DOUBLE*  db_AGE,\n" +
                     std::string(23, ' ') + "SQLUDF_VARCHAR* db_B,\n" + std::string(23, ' ') +
                     "SQLUDF_NULLIND* db_AGE_nullind,\n"),
              std::string::npos)
        << u;
    EXPECT_NE(u.find("#define csInSize 2\n#define csOutSize 3\n"), std::string::npos);
    EXPECT_NE(u.find("   char udf_B[13];\n"), std::string::npos);
    // The buffer size is one more than the 8 passed to strncpyn.
    EXPECT_NE(u.find("   char udf_NAME_OUT[9];\n"), std::string::npos);
    // Every input got scope 'i' for the wrapper.
    EXPECT_EQ(cl_lookup("AGE", 3)->scope, 'i');

    // The prototype spells the generated parameters in their order: values, then null indicators,
    // then a single pointer passed as 0 for the trailing arguments.
    write("main.c", R"(#include <stdio.h>
#include <sqludf.h>
void udf_P_X(double *age, char *b, double *out, short *agei, short *bi, short *outi, char *state);
int main(void) {
    double age = 20, out = -5;
    char b[] = "hey";
    short agei = 0, bi = 0, outi = 7;
    udf_P_X(&age, b, &out, &agei, &bi, &outi, 0);
    printf("%g %d\n", out, outi);
    agei = -1;
    udf_P_X(&age, b, &out, &agei, &bi, &outi, 0);
    printf("%g %d\n", out, outi);
    return 0;
})");
    std::string log;
    // The wrapper, the score code and the runtime are linked into one program, so any symbol the
    // wrapper leaves unresolved fails the build.
    ASSERT_TRUE(cc("score.c udf.c main.c '" + runtime_dir() + "/csrt.c'", "prog", &log))
        << log << u;
    // An implicit-declaration warning would mean the wrapper calls a function it never declares.
    EXPECT_EQ(log.find("warning: implicit"), std::string::npos) << log;
    ASSERT_EQ(shell(path("prog"), &log, dir), 0) << log;
    // With AGE 20, TMP is 40 and P_X is 41, so the output indicator is 0. A negative AGE indicator
    // makes the output 0 with indicator -1.
    EXPECT_EQ(log, "41 0\n0 -1\n");
}

TEST_F(WriterTest, ModelWithoutCharacterInputsLoadsOnlyNumbers)
{
    // The model has one numeric input and one numeric output, so no VARCHAR parameter or char
    // buffer should appear.
    invar("AGE");
    var("AGE", 'n', 0, 2);
    var("P_Y", 'n', 'o', 1, 1);
    count();
    assign("DB2UDFC", "udf.c");
    ASSERT_EQ(write_c_udf_file(), 0);
    std::string u = read("udf.c");
    EXPECT_EQ(u.find("char udf_"), std::string::npos);
    EXPECT_EQ(u.find("SQLUDF_VARCHAR* db_"), std::string::npos);
    EXPECT_NE(u.find(" *    CREATE FUNCTION <db_functionname>(DOUBLE    ) \\ \n"), std::string::npos) << u;
    // A negative null indicator is loaded as MISSING rather than as the passed value.
    EXPECT_NE(u.find("if (*db_AGE_nullind < 0)\n      csAGE = MISSING;\n   else\n      csAGE = *db_AGE;\n"),
              std::string::npos);
}

TEST_F(WriterTest, UnassignedUdfFileReturnsTheHostStatus)
{
    model();
    // Without a DB2UDFC assignment, the status is returned quietly, with no host message printed.
    EXPECT_EQ((unsigned)write_c_udf_file(), CL_RC_NOTASSIGNED);
    EXPECT_EQ(hs_print_count(), 0);
}

} // namespace
