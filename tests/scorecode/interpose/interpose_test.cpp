// The host process may define routines with the names of the module's own
// (bridges and helpers alike). The module must still call its own: these
// definitions in the executable would otherwise take over its calls.
#include <gtest/gtest.h>

#include <cstring>

#include "hostsim/hostsim.h"
#include "scorecode/cl_module.h"
#include "scorecode/cl_state.h"

static int intercepted;

extern "C" int xpslog(const char *, ...)
{
    intercepted++;
    return 0;
}

extern "C" int wzstndx(const char *, int, const char *, int)
{
    intercepted++;
    return -1;
}

namespace {

const void *start(cl_word **anchor, void *pidb) { return mcn_main(anchor, pidb); }

int failing_write(cl_file *, const char *, int) { return -1; }

TEST(Interposition, TheModuleCallsItsOwnRoutines)
{
    hs_init();
    hs_start_module(start);
    intercepted = 0;

    hs_option_char("DEBUG", "SYN");
    xinit(); // looks for SYN with its own wzstndx
    ASSERT_NE(hs_task()->io, nullptr);
    EXPECT_EQ(hs_task()->io->syntrace, 1);

    ASSERT_EQ(cl_state_begin(), CL_OK);
    cl_state *st = cl_st();
    st->pass2 = 1;
    st->linesize = 80;
    cl_file broken = {nullptr, failing_write};
    st->outfile = &broken;
    fmtstr("int x;");
    EXPECT_EQ(pbuf(1), CL_WRITEFAIL); // logs through its own bridge
    EXPECT_TRUE(hs_log_contains("Morvex unable to write to output file."));
    st->outfile = nullptr;

    EXPECT_EQ(intercepted, 0);
    cl_state_end();
    hs_shutdown();
}

} // namespace
