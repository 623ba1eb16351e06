// Runtime support: I/O start-up, the ordered tree walk, pool wrappers and
// the blank-padded string routines.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "host_fixture.h"

namespace {

// ---- xinit ---------------------------------------------------------------

struct DebugCase {
    std::string option;
    int syn, sem;
};

// Each pass sets the DEBUG option, runs xinit and reads the trace flags from the task's I/O block.
// Matching ignores case and accepts a comma list. "SY N" sets neither flag, so an embedded blank
// breaks the word.
TEST_F(HostTest, XinitHangsTheIoBlockAndSetsTraceFlagsFromDebug)
{
    const DebugCase cases[] = {
        {"", 0, 0},
        {"    ", 0, 0},
        {"syn", 1, 0},
        {"Sem", 0, 1},
        {"SYN,SEM", 1, 1},
        {"SY N", 0, 0},
        {std::string(250, 'x') + "sem", 0, 1}, // longer than the 200-byte local area
    };
    for (const DebugCase &c : cases) {
        SCOPED_TRACE(c.option);
        hs_option_char("DEBUG", c.option.c_str());
        xinit();
        cl_ioblock *io = hs_task()->io;
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(io->syntrace, c.syn);
        EXPECT_EQ(io->semtrace, c.sem);
        EXPECT_NE(io->logline, nullptr);
        EXPECT_NE(io->prnline, nullptr);
        EXPECT_NE(io->msgline, nullptr);
        EXPECT_EQ(hs_memmgr_live(), 1); // the block stays, any work area is gone
        // Free the block and clear the task's pointer so the next case's xinit builds a new block
        // instead of reusing this one.
        cl_hostfree(io);
        hs_task()->io = nullptr;
    }
    EXPECT_GT(hs_call_count(30, 132), 0); // print services started
    EXPECT_GT(hs_call_count(30, 108), 0); // output selected
}

// ---- ordered walk -----------------------------------------------------------

struct alignas(8) Rec {
    // The links come first so a record's start can be cast to cl_tree_links, as the overflow test
    // does when it chains records by hand.
    char links[CL_TREE_LINKS];
    char key[CL_NAME_KEYLEN];
};

class WalkTest : public HostTest {
protected:
    // The key is blank-padded, or cut to CL_NAME_KEYLEN. The result is whatever ztrebld returns:
    // the new record, or the record already holding that key.
    Rec *add(const std::string &name)
    {
        recs.emplace_back(new Rec());
        Rec *r = recs.back().get();
        std::memset(r->key, ' ', sizeof r->key);
        std::memcpy(r->key, name.data(), std::min(name.size(), sizeof r->key));
        return static_cast<Rec *>(ztrebld(&tree, r, CL_NAME_KEYLEN, CL_NAME_KEYPOS));
    }
    // Calls ztreord until it returns null, trimming trailing blanks with wzstrip so names compare
    // against plain strings.
    std::vector<std::string> walk_all()
    {
        std::vector<std::string> out;
        while (Rec *r = static_cast<Rec *>(ztreord(&tree)))
            out.emplace_back(std::string(r->key, wzstrip(r->key, CL_NAME_KEYLEN)));
        return out;
    }
    // Idle means no walk marker, no saved walk block and no live block in the walk pool.
    void expect_idle()
    {
        EXPECT_EQ(tree.marker, 0);
        EXPECT_EQ(tree.walk, nullptr);
        EXPECT_EQ(hs_pool_live(hs_walk_pool()), 0);
    }
    cl_tree tree = {};
    // recs owns every record; the tree keeps raw pointers into them, so records must outlive any
    // walk.
    std::vector<std::unique_ptr<Rec>> recs;
};

TEST_F(WalkTest, WalksInByteOrderAndFreesItsBlock)
{
    for (const char *n : {"b", "B", "a", "\xe9t\xe9", "_X", "A1", "A", "z"})
        add(n);
    // Order is by unsigned byte with blank padding. 'A' (0x41) < '_' (0x5F) < 'a' (0x61) < 0xE9,
    // and "A" precedes "A1" because its padding blank (0x20) sorts below '1' (0x31).
    std::vector<std::string> want = {"A", "A1", "B", "_X", "a", "b", "z", "\xe9t\xe9"};
    EXPECT_EQ(walk_all(), want);
    expect_idle();
    EXPECT_EQ(hs_last_alloc_flags(), 8196 | CL_POOL_ALLOC_EXTRA);
    // A finished walk leaves the tree ready for the next one.
    EXPECT_EQ(walk_all(), want);
    expect_idle();
}

TEST_F(WalkTest, EmptyOrNullTreeGivesNullWithoutAllocating)
{
    // Count allocations first, so the test proves neither an empty tree nor a null tree starts a
    // walk block.
    long calls = hs_alloc_calls();
    EXPECT_EQ(ztreord(&tree), nullptr);
    EXPECT_EQ(ztreord(nullptr), nullptr);
    EXPECT_EQ(hs_alloc_calls(), calls);
    expect_idle();
}

TEST_F(WalkTest, SurvivesTenThousandSortedInserts)
{
    char name[16];
    for (int i = 0; i < 10000; i++) {
        // The zero-padded names make byte order equal numeric order, so each insert goes to the
        // far right. An unbalanced tree would reach depth 10000; the height bound of 20 shows
        // rebalancing (log2 10000 is about 13.3).
        std::snprintf(name, sizeof name, "V%05d", i);
        ASSERT_NE(add(name), nullptr);
    }
    EXPECT_EQ(tree.count, 10000);
    int height = hs_tree_check(&tree, CL_NAME_KEYLEN, CL_NAME_KEYPOS);
    EXPECT_GT(height, 0);
    EXPECT_LE(height, 20);
    std::vector<std::string> got = walk_all();
    ASSERT_EQ(got.size(), 10000u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    expect_idle();
}

TEST_F(WalkTest, DuplicateKeyGivesTheRecordAlreadyThere)
{
    Rec *first = add("DUP");
    Rec *second = add("DUP");
    // Both calls return the same pointer and the count stays 1, so the second record is never
    // linked.
    EXPECT_EQ(first, second);
    EXPECT_EQ(tree.count, 1);
}

TEST_F(WalkTest, WalkStoppedEarlyIsEndedAndStartsAfresh)
{
    for (const char *n : {"C", "A", "B", "D"})
        add(n);
    // Taking one record sets the walking marker and holds one block in the walk pool until the
    // walk ends or ztreofx is called.
    Rec *r = static_cast<Rec *>(ztreord(&tree));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tree.marker, CL_TREE_WALKING);
    EXPECT_EQ(hs_pool_live(hs_walk_pool()), 1);
    ztreord(&tree);
    ztreofx(&tree);
    expect_idle();
    ztreofx(&tree); // nothing in progress: harmless
    expect_idle();
    // After ztreofx the next ztreord starts at the smallest key again, not after "B".
    EXPECT_EQ(walk_all(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(WalkTest, StackOverflowIsReportedAndTheWalkEnded)
{
    // A chain of left children deeper than the walk's stack; a balanced host
    // tree never gets there, so the chain is linked by hand.
    std::vector<Rec> chain(1000);
    // Zeroing each record leaves only left links set, giving a 1000-deep left chain ending in
    // null.
    for (size_t i = 0; i < chain.size(); i++) {
        std::memset(&chain[i], 0, sizeof(Rec));
        reinterpret_cast<cl_tree_links *>(&chain[i])->left = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    }
    tree.root = &chain[0];
    // The overflow is logged as a bug line and the walk is ended, so the tree is idle rather than
    // stuck mid-walk.
    EXPECT_EQ(ztreord(&tree), nullptr);
    ASSERT_EQ(hs_bug_count(), 1);
    EXPECT_STREQ(hs_bug_line(0), "ZTREORD: overflow stack");
    expect_idle();
    // chain is a local vector, so the root is cleared before its records go away.
    tree.root = nullptr;
}

TEST_F(WalkTest, FailedBlockAllocationGivesNullAndLeavesTheTreeAlone)
{
    add("A");
    // With 0 the next allocation fails; -1 turns failures off again. ztreord gives null without
    // marking the tree, so a later walk still works.
    hs_fail_allocs_after(0);
    EXPECT_EQ(ztreord(&tree), nullptr);
    hs_fail_allocs_after(-1);
    expect_idle();
    EXPECT_EQ(walk_all(), std::vector<std::string>{"A"});
}

// ---- pools -----------------------------------------------------------------

TEST_F(HostTest, PoolWrappersAddTheHostFlagsAndGiveMemoryBack)
{
    cl_pool *pool = nullptr;
    ASSERT_EQ(wmrpc(&pool, 1024, 1024, 16386, nullptr), 0);
    void *p = vmalcp_handler(pool, 40, 8192);
    ASSERT_NE(p, nullptr);
    // The wrapper adds its own bits to the caller's flags: 8192 was passed, 8192 | 0x108000
    // reached the allocator.
    EXPECT_EQ(hs_last_alloc_flags(), 8192 | 0x108000);
    EXPECT_EQ(hs_pool_live(pool), 1);
    vmfree_handler(pool, p, 40, 8192);
    EXPECT_EQ(hs_pool_live(pool), 0);
    // A null pool gives null without an allocation.
    EXPECT_EQ(vmalcp_handler(nullptr, 40, 8192), nullptr);
    hs_fail_allocs_after(0);
    EXPECT_EQ(vmalcp_handler(pool, 40, 8192), nullptr);
    hs_fail_allocs_after(-1);
    // Deleting the pool leaves no pools alive, showing the wrapper's blocks were given back.
    xmpoold(pool);
    EXPECT_EQ(hs_pools_alive(), 0);
}

// ---- string routines ---------------------------------------------------------

TEST_F(HostTest, SmallIntegerAndFillRoutines)
{
    EXPECT_EQ(min(-3, 2), -3);
    EXPECT_EQ(max(-3, 2), 2);
    // vzatl returns 1 when every byte of the field equals the character, and so also for an empty
    // field.
    EXPECT_EQ(vzatl(' ', "   ", 3), 1);
    EXPECT_EQ(vzatl(' ', " x ", 3), 0);
    EXPECT_EQ(vzatl('x', "", 0), 1);

    char f[6];
    // vzmp truncates a long source and blank-pads a short one; a zero source length gives an
    // all-blank field.
    vzmp("abcdefgh", 8, f, 6);
    EXPECT_EQ(std::string(f, 6), "abcdef");
    vzmp("ab", 2, f, 6);
    EXPECT_EQ(std::string(f, 6), "ab    ");
    vzmp("zz", 0, f, 6);
    EXPECT_EQ(std::string(f, 6), "      ");
    char o[8] = "abcdef";
    // Copying o[0..5] onto o[1..6] gives "aabcdef", so the move behaves like memmove, not a
    // forward byte copy.
    vzmp(o, 6, o + 1, 6); // overlapping
    EXPECT_EQ(std::string(o, 7), "aabcdef");
}

TEST_F(HostTest, DecimalConversions)
{
    char b[32];
    struct { int32_t v; const char *want; } ci[] = {
        {0, "0"}, {12345, "12345"}, {-7, "-7"}, {INT32_MIN, "-2147483648"}};
    for (auto &c : ci) {
        int n = wzcichr(c.v, b);
        EXPECT_EQ(std::string(b, n), c.want);
    }
    // Values are right-justified in len bytes. When digits plus sign do not fit, the field is
    // filled with '*' and CL_RC_OVERFLOW is returned; -42 needs 3 bytes, so len 2 overflows.
    struct { int64_t v; int len; int rc; const char *want; } cl[] = {
        {12345, 3, CL_RC_OVERFLOW, "***"},
        {12345, 5, 0, "12345"},
        {42, 5, 0, "   42"},
        {-42, 5, 0, "  -42"},
        {-42, 2, CL_RC_OVERFLOW, "**"},
        {INT64_MIN, 20, 0, "-9223372036854775808"},
        {0, 1, 0, "0"},
    };
    for (auto &c : cl) {
        SCOPED_TRACE(c.want);
        std::memset(b, '?', sizeof b);
        EXPECT_EQ(wzclchr(c.v, b, c.len), c.rc);
        EXPECT_EQ(std::string(b, c.len), c.want);
        EXPECT_EQ(b[c.len], '?'); // nothing past the field
    }
}

TEST_F(HostTest, CompareAsIfBlankPadded)
{
    // The sign gives the order and the size is the 1-based position of the first difference. "AB"
    // vs "AB C" first differs at position 4, where a padding blank meets 'C', so the result is -4.
    struct { const char *a; int al; const char *b; int bl; int want; } cases[] = {
        {"AB", 2, "AB  ", 4, 0},
        {"AB", 2, "AC", 2, -2},
        {"AC", 2, "AB", 2, 2},
        {"AB", 2, "AB C", 4, -4},
        {"AB\x01", 3, "AB", 2, -3}, // 0x01 sorts before the padding blank
        {"", 0, "  ", 2, 0},
        {"\xe9", 1, "e", 1, 1},     // bytes compare unsigned
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.a, c.al) + "|" + std::string(c.b, c.bl));
        EXPECT_EQ(wzstcom(c.a, c.al, c.b, c.bl), c.want);
    }
}

TEST_F(HostTest, MoveAndConcatenateIntoFields)
{
    char f[10];
    std::memset(f, '?', sizeof f);
    // A positive length blank-pads and returns the bytes copied (3). A negative length asks for a
    // NUL-terminated result fitting in that many bytes.
    EXPECT_EQ(wzstmov("abc", 3, f, 5), 3);
    EXPECT_EQ(std::string(f, 6), "abc  ?");
    EXPECT_EQ(wzstmov("abcdefgh", 8, f, -5), 4); // 4 bytes and a NUL
    EXPECT_STREQ(f, "abcd");
    // A null source gives an all-blank field, or an empty string for a negative length, and
    // returns 0.
    EXPECT_EQ(wzstmov(nullptr, 3, f, 4), 0);
    EXPECT_EQ(std::string(f, 4), "    ");
    EXPECT_EQ(wzstmov(nullptr, 3, f, -4), 0);
    EXPECT_STREQ(f, "");
    char o[8] = "abcdef";
    wzstmov(o + 1, 5, o, 5); // overlapping
    EXPECT_EQ(std::string(o, 5), "bcdef");

    std::memset(f, '?', sizeof f);
    // Arguments are target, length, separator, count, then count pointer/length pairs. "ab.cd.ef"
    // is 8 bytes, padded to 9, and 8 is returned. Separator -1 means none; "abcdef" is cut to 5.
    // Length -6 yields 5 bytes and a NUL.
    EXPECT_EQ(wzstcat(f, 9, '.', 3, "ab", 2, "cd", 2, "ef", 2), 8);
    EXPECT_EQ(std::string(f, 10), "ab.cd.ef ?");
    EXPECT_EQ(wzstcat(f, 5, -1, 2, "abc", 3, "def", 3), 5);
    EXPECT_EQ(std::string(f, 5), "abcde");
    EXPECT_EQ(wzstcat(f, -6, ',', 2, "abc", 3, "def", 3), 5);
    EXPECT_STREQ(f, "abc,d");
}

TEST_F(HostTest, SearchAndLengthRoutines)
{
    EXPECT_EQ(wzstlen("abc"), 3);
    EXPECT_EQ(wzstlen(nullptr), 0);
    EXPECT_EQ(wzstrip("ab  ", 4), 2);
    EXPECT_EQ(wzstrip("    ", 4), 0);
    // wzstpos gives the zero-based index of the first match: 'c' in "abcabc" is 2. It gives -1
    // when nothing matches or the text is null.
    EXPECT_EQ(wzstpos("abcabc", 6, 'c'), 2);
    EXPECT_EQ(wzstpos("abc", 3, 'x'), -1);
    EXPECT_EQ(wzstpos(nullptr, 3, 'a'), -1);
    // A substring length of 0 means measure it up to its NUL. An empty substring then matches at
    // 0, and one longer than the text never matches.
    struct { const char *t; int len; const char *sub; int sl; int want; } ndx[] = {
        {"xxSYNxx", 7, "SYN", 3, 2},
        {"xxSYNxx", 4, "SYN", 3, -1}, // only the first len bytes count
        {"xxSYNxx", 7, "SYN", 0, 2},  // NUL-terminated length
        {"abc", 3, "", 0, 0},
        {"abc", 0, "a", 1, -1},
        {"abc", 3, "abcd", 4, -1},
    };
    for (auto &c : ndx)
        EXPECT_EQ(wzstndx(c.t, c.len, c.sub, c.sl), c.want) << c.t << " " << c.sub;
}

TEST_F(HostTest, TranslateThroughTheHostTables)
{
    char out[8];
    EXPECT_EQ(wztxxlt(CL_XLATE_UPPER, "aBz1", out, 4), 0);
    EXPECT_EQ(std::string(out, 4), "ABZ1");
    EXPECT_EQ(wztxxlt(CL_XLATE_LOWER, "aBz1", out, 4), 0);
    EXPECT_EQ(std::string(out, 4), "abz1");
    // A table number the host does not know gives CL_RC_BADTABLE instead of a translation.
    EXPECT_EQ(wztxxlt(5, "a", out, 1), CL_RC_BADTABLE);
    // In a double-byte session the bytes of a two-byte character stay.
    hs_set_dbcs(1);
    // The two-byte character "\x81b" is copied as is, while 'a' and 'c' are upper-cased.
    EXPECT_EQ(wztxxlt(CL_XLATE_UPPER, "a\x81" "bc", out, 4), 0);
    EXPECT_EQ(std::string(out, 4), "A\x81" "bC");
    // Turn double-byte mode off so later tests translate byte by byte.
    hs_set_dbcs(0);
}

} // namespace
