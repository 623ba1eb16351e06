// Fixtures that bring up the stand-in host, start the module in it and,
// for the routines that need one, the procedure's state block.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "scorecode/cl_module.h"
#include "scorecode/cl_state.h"

// The stand-in host's runtime of generated code: headers and helper routines
// of the C score function and its DB2 wrapper, the Java stand-in types.
inline std::string runtime_dir() { return CODELOOM_SOURCE_DIR "/hostsim/runtime"; }

inline const void *start_linked_module(cl_word **anchor, void *pidb)
{
    return mcn_main(anchor, pidb);
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hs_init();
        hs_start_module(start_linked_module);
    }
    void TearDown() override
    {
        EXPECT_EQ(hs_callid_mismatches(), 0);
        EXPECT_EQ(hs_bad_frees(), 0);
        hs_shutdown();
    }
};

class StateTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_EQ(cl_state_begin(), CL_OK);
        st = cl_st();
        st->linesize = 80;
    }
    void TearDown() override
    {
        cl_state_end();
        EXPECT_EQ(hs_pools_alive(), 0);
        EXPECT_EQ(hs_memmgr_live(), 0);
        HostTest::TearDown();
    }
    std::string line() const { return std::string(st->line, (size_t)st->linelen); }
    std::vector<std::string> printed() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < hs_print_count(); i++)
            out.emplace_back(hs_print_line(i));
        return out;
    }
    cl_state *st = nullptr;
};
