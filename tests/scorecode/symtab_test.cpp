// Symbol table, declaration texts and SELECT groups.
#include <cstring>

#include "host_fixture.h"

namespace {

// Copies all CL_NAME_KEYLEN bytes of the key, so trailing blanks count in a comparison and "X"
// alone never equals a stored key.
std::string key_of(const cl_symbol *s) { return std::string(s->name, CL_NAME_KEYLEN); }
// Blank-pads a name to CL_NAME_KEYLEN bytes; callers pass only names no longer than the key, since
// the length is a plain subtraction.
std::string padded(const std::string &n) { return n + std::string(CL_NAME_KEYLEN - n.size(), ' '); }

TEST_F(StateTest, FindOrInsertKeepsTheBlankPaddedKeyAtByte18)
{
    int created = 0;
    // The scratch record is remembered first so the test can see that a new name takes that very
    // record into the tree and that a fresh one replaces it.
    cl_symbol *scratch = st->scratch;
    cl_symbol *x = cl_findsym("X", 1, &created);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(x, scratch); // the scratch record went into the tree
    EXPECT_NE(st->scratch, scratch);
    // Reads the key at byte offset 18 of the record for 32 bytes, pinning the record layout rather
    // than trusting the field.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(x) + 18, 32), padded("X"));
    EXPECT_STREQ(x->name, padded("X").c_str()); // also readable as a C text
    // The new scratch record is zeroed.
    static const char zero[CL_SYMBOL_SIZE] = {};
    // The replacement scratch record must be all zero bytes across CL_SYMBOL_SIZE.
    EXPECT_EQ(std::memcmp(st->scratch, zero, CL_SYMBOL_SIZE), 0);

    // Live count taken after the first insert: a second lookup of "X" must find the same record,
    // report nothing created and take nothing from the pool.
    long live = hs_pool_live(st->sympool);
    EXPECT_EQ(cl_findsym("X", 1, &created), x);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(hs_pool_live(st->sympool), live); // nothing taken for a known name
    EXPECT_EQ(st->symbols.count, 1);

    // A name longer than the key is cut to 32 bytes.
    std::string longname(40, 'L');
    // Of the 40 'L' bytes only the first 32 are kept, so a lookup by the 32-byte prefix finds the
    // same record and an unknown name gives null.
    cl_symbol *l = cl_findsym(longname.c_str(), 40, &created);
    EXPECT_EQ(key_of(l), std::string(32, 'L'));
    EXPECT_EQ(cl_lookup(longname.c_str(), 32), l);
    EXPECT_EQ(cl_lookup("NOPE", 4), nullptr);
}

TEST_F(StateTest, PrintedNamesCarryThePrefixWhenOneWasMade)
{
    // A null created pointer is accepted when the caller does not need to know.
    cl_symbol *x = cl_findsym("X", 1, nullptr);
    cl_symbol *y = cl_findsym("LONGERNAME", 10, nullptr);
    // With the fixture's prefix "cs", the alternative name is the prefix plus the name without its
    // padding.
    ASSERT_EQ(setaltname(x), CL_OK);
    EXPECT_STREQ(x->altname, "csX");
    EXPECT_STREQ(fndname("X"), "csX");
    EXPECT_EQ(symname(x), x->altname);
    // Without a prefixed name the stored (blank-padded) name is printed.
    EXPECT_EQ(symname(y), y->name);
    EXPECT_EQ(fndname("MISSING"), nullptr);
    EXPECT_EQ(fndname(nullptr), nullptr);
    EXPECT_EQ(symname(nullptr), nullptr);

    // Printed through the formatter, both read without padding.
    fmtstr("%b=%b;", symname(x), symname(y));
    // "%b" drops the trailing blanks, so y's stored padded name prints as plain "LONGERNAME".
    EXPECT_EQ(line(), "csX=LONGERNAME;");

    // Five bytes copy the terminator too, while prefixlen counts only the four visible characters.
    std::memcpy(st->prefix, "pre_", 5);
    st->prefixlen = 4;
    ASSERT_EQ(setaltname(y), CL_OK);
    EXPECT_STREQ(fndname("LONGERNAME"), "pre_LONGERNAME");
}

TEST_F(StateTest, AllocationFailuresSetStatus1016)
{
    cl_symbol *x = cl_findsym("X", 1, nullptr);
    // A limit of 0 refuses the very next allocation; -1 (later) lifts the limit again.
    hs_fail_allocs_after(0);
    EXPECT_EQ(setaltname(x), CL_NOMEM);
    EXPECT_EQ(x->altname, nullptr);
    EXPECT_EQ(st->status, CL_NOMEM);

    // The name still goes in; only its replacement scratch record is missing.
    st->status = 0;
    int created = 0;
    // Still refused: the name goes in using the scratch record already on hand, so a record and
    // created=1 come back, but the replacement fails, leaving scratch null and status CL_NOMEM.
    cl_symbol *y = cl_findsym("Y", 1, &created);
    EXPECT_NE(y, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(st->status, CL_NOMEM);
    EXPECT_EQ(st->scratch, nullptr);
    st->status = 0;
    // With no scratch record left, a new name cannot be inserted at all and null comes back.
    EXPECT_EQ(cl_findsym("Z", 1, nullptr), nullptr);
    EXPECT_EQ(st->status, CL_NOMEM);
    hs_fail_allocs_after(-1);
    st->status = 0;
    EXPECT_NE(cl_findsym("Z", 1, nullptr), nullptr);
    EXPECT_EQ(st->status, 0);
    EXPECT_NE(st->scratch, nullptr);
}

TEST_F(StateTest, ReferencesCountInPassOneAndScopesChangeOnlyThere)
{
    // Each case gives the pass flags and the refs and scope expected after one cnt_ref and
    // setscope(s, 'o'): refs count unless pass2 is set; scope changes only with pass1 set.
    struct Case { int pass1, pass2, refs; int scope; } cases[] = {
        {1, 0, 1, 'o'},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        // The same record "V" comes back each round, so refs and scope are reset before each case.
        cl_symbol *s = cl_findsym("V", 1, nullptr);
        s->refs = 0;
        s->scope = 0;
        st->pass1 = (int16_t)c.pass1;
        st->pass2 = (int16_t)c.pass2;
        cnt_ref(s);
        setscope(s, 'o');
        EXPECT_EQ(s->refs, c.refs) << c.pass1 << c.pass2;
        EXPECT_EQ(s->scope, c.scope) << c.pass1 << c.pass2;
    }
    // Null symbols are accepted by both calls.
    cnt_ref(nullptr);
    setscope(nullptr, 'a');
}

TEST_F(StateTest, SelectGroupsNestAndGiveTheirMemoryBack)
{
    long base = hs_pool_live(st->textpool);
    // The length, 5, matches the text "A + B"; the inner token's is 1 for "C".
    cl_token outer = {0, 0, 5, "A + B", 0, 0};
    cl_token inner = {0, 0, 1, "C", 0, 0};
    ASSERT_EQ(opensel(&outer), CL_OK);
    ASSERT_EQ(opensel(&inner), CL_OK);
    ASSERT_NE(st->selstack, nullptr);
    EXPECT_STREQ(st->selstack->group->text, "C");
    EXPECT_EQ(st->selstack->group->size, 2);
    EXPECT_EQ(st->selstack->group->open, 0);
    EXPECT_EQ(st->selstack->group->when_written, 0);
    EXPECT_STREQ(st->selstack->next->group->text, "A + B");
    // Each closesel pops the top group and shows the one beneath; after both, the text pool is
    // back at its starting count, so closing frees what opening took.
    closesel();
    EXPECT_STREQ(st->selstack->group->text, "A + B");
    closesel();
    EXPECT_EQ(st->selstack, nullptr);
    closesel(); // nothing open: harmless
    EXPECT_EQ(hs_pool_live(st->textpool), base);
}

TEST_F(StateTest, SelectGroupAllocationFailureLeavesNothingBehind)
{
    long base = hs_pool_live(st->textpool);
    cl_token tok = {0, 0, 1, "X", 0, 0};
    // ok = 0, 1 and 2 allow that many allocations before the refusal, so each allocation step
    // inside opensel fails once in turn, and every failure must leave no group on the stack and no
    // text-pool memory live.
    for (int ok = 0; ok < 3; ok++) {
        hs_fail_allocs_after(ok);
        st->status = 0;
        EXPECT_EQ(opensel(&tok), CL_NOMEM);
        EXPECT_EQ(st->status, CL_NOMEM);
        EXPECT_EQ(st->selstack, nullptr);
        EXPECT_EQ(hs_pool_live(st->textpool), base);
    }
    hs_fail_allocs_after(-1);
}

// ztreord hands back one declaration per call until it gives null, so the loop drains the tree in
// its stored order.
std::vector<std::string> decl_texts(cl_state *st)
{
    std::vector<std::string> out;
    while (cl_decl *d = static_cast<cl_decl *>(ztreord(&st->decls)))
        out.emplace_back(d->text);
    return out;
}

TEST_F(StateTest, DeclarationTextsComeBackInTheOrderSaved)
{
    EXPECT_EQ(st->declpool, nullptr); // made on first use
    std::vector<std::string> want;
    // Three hundred entries carry the sequence past 255, where ordering by key bytes needs the
    // big-endian key.
    for (int i = 1; i <= 300; i++) { // past 255, where byte order needs the big-endian key
        std::string text = "double a" + std::to_string(i) + "[2];";
        // Each text is saved with three leading blanks and a length three larger; what comes back
        // lacks them, so the blanks are dropped on saving.
        ASSERT_EQ(cl_savedecl(("   " + text).c_str(), (int)text.size() + 3), CL_OK);
        want.push_back(text);
    }
    EXPECT_NE(st->declpool, nullptr);
    EXPECT_EQ(st->ndecls, 300);
    EXPECT_EQ(decl_texts(st), want);
}

TEST_F(StateTest, DeclarationPoolFailureGives1016)
{
    hs_fail_allocs_after(0);
    EXPECT_EQ(cl_savedecl("x", 1), CL_NOMEM);
    EXPECT_EQ(st->status, CL_NOMEM);
    EXPECT_EQ(st->declpool, nullptr);
    // One allocation allowed: the pool is created, the node is refused, and the pool is left with
    // no live entries.
    hs_fail_allocs_after(1); // pool made, node refused
    st->status = 0;
    EXPECT_EQ(cl_savedecl("x", 1), CL_NOMEM);
    EXPECT_EQ(st->status, CL_NOMEM);
    EXPECT_EQ(hs_pool_live(st->declpool), 0);
    hs_fail_allocs_after(-1);
}

} // namespace
