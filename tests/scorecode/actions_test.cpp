// The action routine on its own: entries handed over as the parser does.
#include "host_fixture.h"

#include <cstring>

#include "scorecode/cl_translate.h"

namespace {

// A fixture over StateTest for driving the action routine by hand: each test starts in pass one
// with the action state reset, and entry() builds one parser entry and its token and passes both
// to cspars, as the parser does.
class ActionTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        st->pass1 = 1;
        // Run after pass1 is set, so each test starts from the same action state whatever earlier
        // tests left behind.
        cl_actions_reset();
    }
    // A negative parm means the entry carries no parameter: entry(29, -1) hands over {29, 0, 0}
    // and entry(27, 1) hands over {27, 1, 1}. The token keeps only a pointer to text, with its
    // length from strlen, so text must be NUL-terminated and must outlive the call; the tests pass
    // string literals. Literals use kind 3 and commas kind 8.
    void entry(int action, int parm, const char *text = "", int kind = 1, int blanks = 0)
    {
        tok.kind = (int16_t)kind;
        tok.blanks = (int16_t)blanks;
        tok.text = text;
        tok.length = (int32_t)std::strlen(text);
        cl_entry e = {(int16_t)action, (int16_t)(parm >= 0 ? 1 : 0), (int16_t)(parm >= 0 ? parm : 0)};
        cspars(nullptr, &tok, &e);
    }
    // Zero-initialised once and overwritten by each entry, so fields that entry() does not set
    // keep their zero values.
    cl_token tok{};
};

TEST_F(ActionTest, DescriptionIsKeptAsWritten)
{
    // Made safe only where it is written (a C comment, a CDATA section).
    entry(29, -1, "Y");
    entry(38, -1, "'the */ score ]]> x'", 3);
    ASSERT_NE(st->target, nullptr);
    ASSERT_NE(st->target->description, nullptr);
    EXPECT_STREQ(st->target->description, "the */ score ]]> x");
}

// Index -1 and index 43 both give a single blank. Index 28 reads elseif_pending, so the same index
// gives "else if (" or "if (".
TEST_F(ActionTest, SubstTable)
{
    EXPECT_STREQ(subst(0), "");
    EXPECT_STREQ(subst(4), " = ");
    EXPECT_STREQ(subst(24), " ||");
    EXPECT_STREQ(subst(36), "for (");
    EXPECT_STREQ(subst(41), " strlteq(");
    EXPECT_STREQ(subst(43), " ");
    EXPECT_STREQ(subst(-1), " ");
    st->elseif_pending = 1;
    EXPECT_STREQ(subst(28), "else if (");
    st->elseif_pending = 0;
    EXPECT_STREQ(subst(28), "if (");
}

// Each counted call leaves a place holder that its own close fills in. NMISS closes first with two
// arguments, A and B, and MAX then closes with two, the nmiss call and C, so both place holders
// read "2" and neither overwrites the other.
TEST_F(ActionTest, NestedCountedCallsPatchTheirOwnPlaceHolders)
{
    entry(5, -1, "MAX");
    entry(7, -1);
    entry(27, 0);
    entry(5, -1, "NMISS");
    entry(7, -1);
    entry(27, 0);
    entry(4, -1, "A");
    entry(27, 1);
    entry(3, -1, ",", 8);
    entry(4, -1, "B");
    entry(15, -1);
    entry(27, 1);
    entry(3, -1, ",", 8);
    entry(4, -1, "C");
    entry(15, -1);
    // the count starts at the second blank after each parenthesis
    EXPECT_EQ(line(), " nmax( 2     , nmiss( 2     ,csA,csB),csC)");
}

// The descriptor comes from morvexg and is freed with cl_hostfree at the end. Its tables are
// indexed by the CL_GT_ constants minus one.
TEST_F(ActionTest, GrammarDescriptorTemplate)
{
    auto *g = (const cl_grammar_desc *)morvexg();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->head[0], 1);
    EXPECT_EQ(g->head[1], 99);
    EXPECT_EQ(g->head[2], 98);
    EXPECT_EQ(g->head[3], 1199);
    EXPECT_EQ(g->mid[0], 127);
    EXPECT_EQ(g->mid[1], 63);
    EXPECT_EQ(g->mid[2], 142);
    EXPECT_EQ(g->tail, 19);
    for (int i = 0; i < 15; i++)
        EXPECT_NE(g->tables[i], nullptr) << i;
    // The vocabulary: 98 entries of a length byte and the text, 505 bytes.
    const auto *vocab = (const unsigned char *)g->tables[CL_GT_VOCABULARY - 1];
    const auto *offs = (const int16_t *)g->tables[CL_GT_VOCAB_OFFSETS - 1];
    // Each offset points at an entry's length byte, and the text follows it: vocab + offs[0] + 1
    // is the start of "ENDJB".
    EXPECT_EQ(std::string((const char *)vocab + offs[0] + 1, vocab[offs[0]]), "ENDJB");
    EXPECT_EQ(std::string((const char *)vocab + offs[97] + 1, vocab[offs[97]]), "$$$");
    // The last entry ends exactly at CL_GRAMMAR_VOCAB_BYTES, so the 98 entries are packed with no
    // bytes after them.
    EXPECT_EQ(offs[97] + 1 + vocab[offs[97]], CL_GRAMMAR_VOCAB_BYTES);
    // Entry 24 is action 13 with 28; entry 78 action 49; entry 17 has no parameter.
    const auto *act = (const int16_t *)g->tables[CL_GT_ENTRY_ACTION - 1];
    const auto *off = (const int16_t *)g->tables[CL_GT_ENTRY_PARMOFF - 1];
    const auto *lists = (const int16_t *)g->tables[CL_GT_PARMLISTS - 1];
    EXPECT_EQ(act[24], 13);
    EXPECT_EQ(lists[off[24]], 1);
    EXPECT_EQ(lists[off[24] + 1], 28);
    EXPECT_EQ(act[78], 49);
    // An offset of -1 marks an entry without a parameter list.
    EXPECT_EQ(off[17], -1);
    EXPECT_EQ(act[95], 1);
    EXPECT_EQ(lists[off[95] + 1], 2000);
    cl_hostfree((void *)g);
}

} // namespace

namespace {

// The comments in the text are scanned (xttscmt), so the "TARGET" in both the starred line and the
// C comment reach pass one. The run prints nothing, yet it records SCORE as a target with scope
// 't' and enters Y as a symbol.
TEST_F(ActionTest, PassOneRecordsTargetsFromCommentsAndWritesNothing)
{
    void *track = xtrakcp(nullptr);
    ASSERT_NE(track, nullptr);
    const char text[] = "* TARGET : score;\n/* TARGET: other */\nY = 1;\n";
    ASSERT_EQ(xttpshi(track), 0);
    ASSERT_GE(xttpsh(track, text, (int)sizeof text - 1), 0);
    xttscmt(track, 1);
    void *grammar = morvexg();
    void *parser = xsstmti(grammar, (cl_callback)mytok, (cl_callback)cspars, 0, 6144);
    ASSERT_NE(parser, nullptr);
    st->track = track;
    int count = 0;
    EXPECT_EQ(process_input(parser, &count), 0);
    EXPECT_EQ(hs_print_count(), 0);
    // The search key is a 32-byte name padded with blanks and upper-cased, matching the 32 and 18
    // passed to ztrefnd.
    cl_symbol key;
    std::memset(&key, 0, sizeof key);
    std::memset(key.name, ' ', 32);
    std::memcpy(key.name, "SCORE", 5);
    auto *t = (cl_symbol *)ztrefnd(&st->targets, &key, 32, 18);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->scope, 't');
    EXPECT_NE(cl_lookup("Y", 1), nullptr);
    // The parser is ended before the track it reads from, and the grammar is freed last.
    xsstmte(parser);
    xtrakdp(track);
    cl_hostfree(grammar);
}

} // namespace

namespace {

// Forms of the actions that the statement grammar does not reach on its own,
// driven entry by entry as the parser would.
class ActionFormTest : public ActionTest {
protected:
    // Makes or finds NAME as a character variable of length 8 with the given assigned flag.
    // setaltname runs after the fields are set, and the tests below show the result printed as
    // csNAME.
    cl_symbol *chr(const char *name, int assigned)
    {
        int created = 0;
        cl_symbol *s = cl_findsym(name, (int)std::strlen(name), &created);
        s->type = 'c';
        s->kind = 'n';
        s->used_as_name = 'n';
        s->length = 8;
        s->scope = 'o';
        s->assigned = assigned;
        setaltname(s);
        return s;
    }
    // "NAME =" as the grammar writes it for an assignment.
    void head(const char *name)
    {
        // Entry 13 with parameter 4 writes the " = " that subst(4) gives.
        entry(14, -1);
        entry(23, -1, name);
        entry(4, -1, name);
        entry(13, 4, "=");
    }
};

TEST_F(ActionFormTest, CopyFromAnAssignedCharacterVariableStaysOpenUntilTheStatementEnds)
{
    chr("U", 1);
    chr("T", 1);
    chr("S", 0);
    // Pass two is where lines are built and printed.
    st->pass1 = 0;
    st->pass2 = 1;
    head("U");
    entry(4, -1, "T", 1, 1);
    EXPECT_EQ(line(), "csU =  strncpyn( csU, 8, csT");
    EXPECT_EQ(st->strncpyn_open, 1);
    // The ";" closes the open strncpyn with ")" and prints the whole statement as one line.
    entry(10, -1, ";");
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], "csU =  strncpyn( csU, 8, csT);");
    // A source never assigned is closed at once.
    head("U");
    entry(4, -1, "S", 1, 1);
    EXPECT_EQ(line(), "csU =  strncpyn( csU, 8, csS)");
    EXPECT_EQ(st->strncpyn_open, 0);
}

TEST_F(ActionFormTest, SameSymbolInAComparisonContextOpensACopyIntoItself)
{
    chr("S", 0);
    head("S");
    // Entry 22 with 1 sets up the comparison context, which turns a source equal to the target
    // into a copy that stays open.
    entry(22, 1);
    entry(4, -1, "S", 1, 1);
    EXPECT_EQ(line(), "csS =  strncpyn( csS, 8, ");
    EXPECT_EQ(st->strncpyn_open, 1);
}

// The nested SUBSTR line keeps only blanks where "csT =" stood; T stays a character variable.
TEST_F(ActionFormTest, StringFunctionTakesTheAssignmentHeadAtAnyCallDepth)
{
    chr("T", 0);
    head("T");
    entry(5, -1, "INDEX");
    entry(7, -1);
    EXPECT_EQ(line(), "csT =  index(");
    entry(5, -1, "SUBSTR");
    entry(7, -1);
    // inside the outer call only "name =" goes; the call text stays
    EXPECT_EQ(line(), "       index( substr(");
    EXPECT_EQ(cl_lookup("T", 1)->type, 'c');
}

TEST_F(ActionFormTest, LiteralWhereANumberWasExpectedEndsTheLineFirst)
{
    int created = 0;
    cl_symbol *x = cl_findsym("X", 1, &created);
    x->type = 'n';
    x->kind = 'n';
    setaltname(x);
    st->pass1 = 0;
    st->pass2 = 1;
    head("X");
    entry(5, -1, "INPUT");
    entry(7, -1);
    entry(15, -1);
    // Entry 34 followed by a literal prints the pending "csX =  input " line first, and the
    // literal starts the next line with its single quotes turned into double quotes.
    cl_lineback(1); // as if the call were still open: "csX =  input("
    entry(34, -1);
    entry(17, -1, "'12'", 3);
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0], "csX =  input ");
    EXPECT_EQ(line(), "\"12\")");
    EXPECT_EQ(st->numlit_pending, 0);
}

} // namespace
