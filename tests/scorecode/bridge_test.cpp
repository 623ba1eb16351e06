// Each bridge reaches its host routine through the service vectors, clears
// its vector's flag byte and hands over ((vector * 2048) + slot) * 1024.
#include <cstring>
#include <functional>

#include "host_fixture.h"

namespace {

// xpslf takes a va_list, so this variadic wrapper builds one around the format, whose length is
// taken with strlen.
int call_xpslf(cl_fmtenv *env, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int rc = xpslf(env, fmt, (int)std::strlen(fmt), ap);
    va_end(ap);
    return rc;
}

// One service: its name for the trace, the vector and slot that make up its call identifier, and a
// call that reaches the bridge with just enough arguments.
struct BridgeCase {
    const char *name;
    int vector, slot;
    std::function<void()> call;
};

std::vector<BridgeCase> bridge_cases()
{
    // Static so that the capture-less lambdas below can use its address.
    static cl_token tok = {1, 0, 1, "X", 0, 0};
    return {
        {"vir2g", 0, 76, [] { vir2g(nullptr, nullptr, nullptr, nullptr, 6144); }},
        {"viidb2g", 0, 81, [] { cl_callback e = nullptr; viidb2g(nullptr, &e); }},
        {"wiloadv", 0, 85, [] { void *m; wiloadv(&m, "tovpdtj ", 0x4000, 1, 0, nullptr); }},
        {"wmrpc", 0, 118, [] { cl_pool *p = nullptr; wmrpc(&p, 64, 64, 0, nullptr); xmpoold(p); }},
        {"wzrlchr", 0, 320, [] { double d; wzrlchr("12", 2, 0, &d); }},
        {"wztxdotr", 0, 402, [] { wztxdotr(nullptr, nullptr); }},
        {"wzsxoff", 4, 35, [] { cl_charcursor c = {"ab", 2, 0}; wzsxoff(&c, 0); }},
        {"wzsxpck", 4, 36, [] { uint16_t codes[2]; wzsxpck("ab", 2, codes); }},
        {"wzsxupk", 4, 61, [] { uint16_t codes[2] = {'a', 'b'}; char b[2]; wzsxupk(codes, 2, b, 2); }},
        {"ztrebld", 10, 2, [] { cl_tree t = {}; cl_symbol s = {}; ztrebld(&t, &s, 32, 18); }},
        {"ztrefnd", 10, 4, [] { cl_tree t = {}; cl_symbol s = {}; ztrefnd(&t, &s, 32, 18); }},
        {"wztxcnm", 21, 7, [] { char n[16]; int l; wztxcnm(20, 6, n, &l); }},
        {"xexit", 30, 4, [] { hs_run([](void *) { xexit(3); }, nullptr); }},
        {"xmpoold", 30, 35, [] { cl_pool *p = nullptr; wmrpc(&p, 64, 64, 0, nullptr); xmpoold(p); }},
        {"xoptigt", 30, 40, [] { xoptigt("LINESIZE", nullptr); }},
        {"xoptcgt", 30, 41, [] { int l; xoptcgt("DEBUG", &l); }},
        {"xpslog", 30, 89, [] { xpslog("%3zNote %i", 1); }},
        {"xpslprn", 30, 100, [] { xpslprn(nullptr, "%*s", 1, "x"); }},
        {"xppage", 30, 105, [] { xppage(0); }},
        {"xpselec", 30, 108, [] { xpselec(0, -2); }},
        {"xpmflsh", 30, 113, [] { xpmflsh(nullptr); }},
        {"xplogl", 30, 116, [] { xplogl(); }},
        {"xpmsgl", 30, 117, [] { xpmsgl(); }},
        {"xpoutl", 30, 118, [] { xpoutl(); }},
        {"xpprnl", 30, 119, [] { xpprnl(); }},
        {"xprrlog", 30, 130, [] { xprrlog(0, 4); }},
        {"xpgreb", 30, 131, [] { xpgreb(nullptr); }},
        {"xpopen", 30, 132, [] { xpopen(nullptr); }},
        {"xpslf", 30, 134, [] { char b[8]; cl_fmtenv e = {b, 8, 0}; call_xpslf(&e, "%i", 7); }},
        {"xxrexsl", 30, 199, [] { xxrexsl("CSCORE  ", nullptr); }},
        {"xxrinfo", 30, 204, [] { char a[256]; xxrinfo(nullptr, "CSCORE  ", 256, a); }},
        {"xxropen", 30, 207, [] { cl_file *f; xxropen(&f, "CSCORE  ", nullptr, CL_OPEN_OUTPUT); }},
        {"xxclose", 30, 210, [] { xxclose(nullptr); }},
        {"xtoknam", 31, 7, [] { char b[32]; xtoknam(&tok, b, 32, 1); }},
        {"xtoknum", 31, 8, [] { double d; xtoknum(&tok, &d); }},
        {"xtsces", 31, 17, [] { xtsces(); }},
        {"xttpsh", 31, 20, [] { xttpsh(nullptr, "x;", 2); }},
        {"xttpshe", 31, 21, [] { xttpshe(nullptr); }},
        {"xttpshi", 31, 22, [] { xttpshi(nullptr); }},
        {"xtrakcp", 31, 26, [] { xtrakcp(nullptr); }},
        {"xtrakdp", 31, 27, [] { xtrakdp(nullptr); }},
        {"xttksp", 31, 38, [] { xttksp(nullptr, 14, 1); }},
        {"xjsymfr", 31, 94, [] { xjsymfr(nullptr, nullptr); }},
        {"xhqrel", 31, 103, [] { xhqrel(nullptr, -2, 5); }},
        {"xttk", 31, 121, [] { xttk(nullptr, 1, nullptr); }},
        {"xtanch", 31, 137, [] { xtanch(nullptr); }},
        {"xttkdr", 31, 171, [] { xttkdr(nullptr, nullptr); }},
        {"xttssq", 31, 180, [] { xttssq(nullptr, -1); }},
        {"xttscmt", 31, 187, [] { xttscmt(nullptr, 1); }},
        {"xttkst", 31, 189, [] { xttkst(nullptr, nullptr, 1); }},
        {"xttklab", 31, 193, [] { char l[32]; xttklab(nullptr, l); }},
        {"xsstmti", 31, 246, [] { xsstmti(nullptr, nullptr, nullptr, 0, 6144); }},
        {"xsstmt", 31, 247, [] { xsstmt(nullptr); }},
        {"xsstmte", 31, 248, [] { xsstmte(nullptr); }},
        {"xsfixsym", 31, 309, [] { xsfixsym(19, 98, 505, nullptr); }},
        {"xjsymgc", 40, 28, [] { char *v; int l; xjsymgc(nullptr, "X", 1, &v, &l, 78); }},
        {"xjsymgn", 40, 29, [] { double d; xjsymgn(nullptr, "X", 1, &d, 78); }},
        {"xebug", 197, 6, [] { xebug("check %i", 1); }},
    };
}

// The flag byte is set to 0xff before each call, so clearing it shows up. For xexit, vector 30
// slot 4 gives (30 * 2048 + 4) * 1024 = 62918656.
TEST_F(HostTest, EachBridgeDeliversItsCallIdentifierAndClearsItsVectorByte)
{
    auto cases = bridge_cases();
    // Must equal the number of entries in bridge_cases, 58; adding a service means updating both.
    ASSERT_EQ(cases.size(), 58u); // every service of the table
    for (const BridgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        hs_vector_flags()[c.vector] = 0xff;
        long before = hs_call_count(c.vector, c.slot);
        c.call();
        EXPECT_GT(hs_call_count(c.vector, c.slot), before);
        EXPECT_EQ(hs_last_callid(c.vector, c.slot), ((c.vector * 2048L) + c.slot) * 1024L);
        EXPECT_EQ(hs_vector_flags()[c.vector], 0);
    }
    // Checked once after the loop, so the count covers every one of the 58 calls.
    EXPECT_EQ(hs_callid_mismatches(), 0);
}

// The literals are worked out by hand rather than with CL_CALLID: (31 * 2048 + 309) * 1024 =
// 65328128 and (31 * 2048 + 121) * 1024 = 65135616.
TEST_F(HostTest, ParserAndTokenizerIdentifiersAreTheHostsOwn)
{
    xsfixsym(19, 98, 505, nullptr);
    EXPECT_EQ(hs_last_callid(31, 309), 65328128L);
    xttk(nullptr, 1, nullptr);
    EXPECT_EQ(hs_last_callid(31, 121), 65135616L);
}

TEST_F(HostTest, ABridgeReachesWhateverRoutineTheHostPutsInItsSlot)
{
    static long seen;
    seen = 0;
    // The unary + turns the capture-less lambda into a plain function pointer. seen is static so
    // the lambda can write to it without capturing.
    hs_set_service(31, 247, reinterpret_cast<cl_hostfn>(+[](long id, void *) -> int {
        seen = id;
        return 42;
    }));
    // The replacement's return value, 42, comes back to the bridge's caller unchanged.
    EXPECT_EQ(xsstmt(nullptr), 42);
    EXPECT_EQ(seen, CL_CALLID(31, 247));
}

TEST_F(HostTest, ExitReturnsTheStatusToTheHostThatStartedTheRun)
{
    for (int status : {0, 4, 1012, 1016}) {
        // Static because the routine passed to hs_run cannot capture.
        static int want;
        want = status;
        EXPECT_EQ(hs_run([](void *) { xexit(want); }, nullptr), status);
    }
    // A run inside a run returns to the inner caller first.
    static int inner;
    inner = 0;
    int outer = hs_run([](void *) {
        inner = hs_run([](void *) { xexit(4); }, nullptr);
        xexit(1012);
    }, nullptr);
    EXPECT_EQ(inner, 4);
    EXPECT_EQ(outer, 1012);
    // A body that returns without calling xexit gives HS_NO_EXIT.
    EXPECT_EQ(hs_run([](void *) {}, nullptr), HS_NO_EXIT);
}

} // namespace
