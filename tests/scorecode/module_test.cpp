// Module entry: control blocks, mcn_main and loading the library by path.
#include <dlfcn.h>

#include <cstring>

#include "host_fixture.h"

namespace {

// The block's fields are compared to fixed literals, so any change to their contents must be made
// here as well. The program list must hold one entry followed by a null terminator.
TEST(ModuleBlocks, ModuleControlBlockFields)
{
    EXPECT_STREQ(vi_mcn.tag, "QEL_Image_Information=");
    EXPECT_EQ(vi_mcn.modconmagic, 0xb0bdebedu);
    EXPECT_EQ(vi_mcn.compat_flags, 8u);
    EXPECT_STREQ(vi_mcn.portver, "9.01");
    EXPECT_STREQ(vi_mcn.portverl, "9.01.01M3P030508");
    EXPECT_STREQ(vi_mcn.builddate, "Mar 11 2008");
    EXPECT_STREQ(vi_mcn.releasenum, "001");
    ASSERT_NE(vi_mcn.notice, nullptr);
    // pgmcons is compared by address, so it must be the mcn_pcns array itself and not a copy with
    // equal contents.
    ASSERT_EQ(vi_mcn.pgmcons, mcn_pcns);
    EXPECT_EQ(mcn_pcns[0], &pcn_CODELOOM);
    EXPECT_EQ(mcn_pcns[1], nullptr);
}

TEST(ModuleBlocks, ProgramControlBlockFields)
{
    const WIPGMCON &p = pcn_CODELOOM;
    EXPECT_EQ(p.stacksize, -65536);
    EXPECT_EQ(p.isa, 1024);
    EXPECT_EQ(p.osa, 1024);
    // The name is compared as exactly 8 bytes, so the test does not rely on it being
    // null-terminated.
    EXPECT_EQ(std::string(p.name, 8), "codeloom");
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.ep, &codeloom);
    EXPECT_EQ(p.imgtype, 3);
    EXPECT_EQ(p.support, 9683);
    EXPECT_EQ(p.brgstacksize, 15);
}

// mcn_main is called twice with different anchors. This shows that each call overwrites the three
// globals instead of keeping the first values, and that both calls return the one static block.
TEST(ModuleEntry, KeepsLatestAnchorsAndReturnsSameBlock)
{
    cl_word gcb1[CL_GCB_WORDS] = {};
    cl_word gcb2[CL_GCB_WORDS] = {};
    int tk1 = 0, tk2 = 0, pidb1 = 0, pidb2 = 0;
    // Only the CL_GCB_TKHANDLE slot is filled. The checks below expect mcn_main to copy the handle
    // found there into Exported_TKHandle.
    gcb1[CL_GCB_TKHANDLE] = &tk1;
    gcb2[CL_GCB_TKHANDLE] = &tk2;
    cl_word *anchor1 = gcb1, *anchor2 = gcb2;

    const VIMODCON *a = mcn_main(&anchor1, &pidb1);
    EXPECT_EQ(v_global_gcb_anchor, &anchor1);
    EXPECT_EQ(v_global_pidb_anchor, &pidb1);
    EXPECT_EQ(Exported_TKHandle, &tk1);
    const VIMODCON *b = mcn_main(&anchor2, &pidb2);
    EXPECT_EQ(a, &vi_mcn);
    EXPECT_EQ(b, &vi_mcn);
    EXPECT_EQ(v_global_gcb_anchor, &anchor2);
    EXPECT_EQ(v_global_pidb_anchor, &pidb2);
    EXPECT_EQ(Exported_TKHandle, &tk2);
}

TEST_F(HostTest, LoadedByPathTheHostFindsTheProcedureEntry)
{
    void *handle = nullptr;
    // The block comes from the library opened here. For that reason, the entry point below is
    // checked against dlsym on the same handle rather than against &codeloom.
    auto *block = static_cast<const VIMODCON *>(hs_load_module(CODELOOM_LIBRARY_PATH, &handle));
    // When the block is null, dlerror supplies the loader's reason.
    ASSERT_NE(block, nullptr) << dlerror();
    EXPECT_EQ(block->modconmagic, 0xb0bdebedu);
    const WIPGMCON *pcn = block->pgmcons[0];
    ASSERT_NE(pcn, nullptr);
    EXPECT_EQ(std::string(pcn->name, 8), "codeloom");
    EXPECT_EQ(pcn->ep, reinterpret_cast<void (*)(void)>(dlsym(handle, "codeloom")));
    hs_unload_module(handle);
}

TEST_F(HostTest, EveryBridgeAnswersToItsAliasAtTheSameAddress)
{
    void *handle = dlopen(CODELOOM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    struct Alias { const char *name; int vector, slot; };
// CL_SERVICES is an X-macro. Each of its rows becomes one Alias initializer, with the name turned
// into a string.
#define CL_ALIAS_ROW(name, vector, slot) {#name, vector, slot},
    const Alias aliases[] = {CL_SERVICES(CL_ALIAS_ROW)};
    // This count fixes the service table at 58 rows, so adding or removing a service means
    // changing this number.
    EXPECT_EQ(sizeof aliases / sizeof aliases[0], 58u);
    for (const Alias &a : aliases) {
        // For example, a row (foo, 30, 4) is looked up as foo and as foo_DEST_30_4, and both names
        // must resolve to one address.
        std::string alias = std::string(a.name) + "_DEST_" + std::to_string(a.vector) + "_" +
                            std::to_string(a.slot);
        void *bridge = dlsym(handle, a.name);
        EXPECT_NE(bridge, nullptr) << a.name;
        EXPECT_EQ(dlsym(handle, alias.c_str()), bridge) << alias;
    }
    dlclose(handle);
}

TEST_F(HostTest, ProcedureEndsThroughTheExitServiceWithItsStatus)
{
    // No job source: the PROC statement cannot be read, a syntax error (4).
    EXPECT_EQ(hs_run_entry(pcn_CODELOOM.ep), CL_SYNTAX);
    // The run must call the service at vector 30, slot 4 exactly once, and every pool must be
    // freed afterwards.
    EXPECT_EQ(hs_call_count(30, 4), 1);
    EXPECT_EQ(hs_pools_alive(), 0);

    // Allocations after the second one fail. The run must then end with CL_NOMEM and leave no pool
    // behind.
    hs_fail_allocs_after(2); // I/O block and state block only
    EXPECT_EQ(hs_run_entry(pcn_CODELOOM.ep), CL_NOMEM);
    // Passing -1 switches allocation failures off again, so later tests are not affected.
    hs_fail_allocs_after(-1);
    EXPECT_EQ(hs_pools_alive(), 0);
}

} // namespace
