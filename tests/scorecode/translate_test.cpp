// Score code through the procedure: the C it writes is compiled and run.
#include "translate_fixture.h"

namespace {

TEST_F(TranslateTest, ArithmeticAssignment)
{
    MorvexRun r = run("CCODE", "Y = 1/2;\n");
    EXPECT_EQ(r.status, 0);
    auto out = execute(r.c, {});
    EXPECT_EQ(out["Y"], "0.5") << r.c;
}

} // namespace
