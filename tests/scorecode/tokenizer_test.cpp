// The stand-in host's tokenizer and source manager, reached through the
// module's bridge routines as the procedure reaches them.
#include "host_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostsim/hs_tokenizer.h"
#include "scorecode/cl_grammar.h"

namespace {

// One token as the test keeps it: its kind, a copy of its text taken by pointer and length, and
// the number of blanks before it.
struct Tok {
    int kind;
    std::string text;
    int blanks;
};

class TokenizerTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Each test queues its source onto this track; TearDown hands it back through xtrakdp.
        track = xtrakcp(nullptr);
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override
    {
        xtrakdp(track);
        HostTest::TearDown();
    }
    void queue(const std::string &text)
    {
        // xttpshi must answer 0 before the text is pushed; a negative answer from xttpsh fails the
        // test.
        ASSERT_EQ(xttpshi(track), 0);
        ASSERT_GE(xttpsh(track, text.data(), (int)text.size()), 0);
    }
    // The tokens of the next statement, up to and including its ';'.
    std::vector<Tok> statement(int *rc = nullptr)
    {
        std::vector<Tok> out;
        // Only an answer of 1 starts a statement; anything else (0 once the source is used up, as
        // later tests show) leaves the list empty, and the answer reaches rc when a pointer is
        // given.
        int r = xttkst(track, &parser, 1);
        if (rc)
            *rc = r;
        if (r != 1)
            return out;
        // Mode 1 is passed for the first token of the statement only, 0 for every later one.
        for (int mode = 1;; mode = 0) {
            cl_token *t = xttk(track, mode, &parser);
            // A null token or HS_TK_END also ends the loop, so source without a closing ';' cannot
            // keep it running.
            if (!t || t->kind == HS_TK_END)
                break;
            out.push_back({t->kind, std::string(t->text, (size_t)t->length), t->blanks});
            // a statement that begins with a comment is the comment run
            if (t->kind == HS_TK_EOS || (t->kind == HS_TK_COMMENT_END && out[0].kind == HS_TK_COMMENT))
                break;
        }
        return out;
    }
    void *track = nullptr;
    // Value-initialized and passed to every start and token call.
    cl_parser_head parser{};
};

TEST_F(TokenizerTest, NamesNumbersStringsAndOperators)
{
    // The expected list shows names come back upper-cased ("x2" as "X2"), doubled quotes stay
    // inside one string, "~=" reads as "^=", a lone '.' is the missing value, "12" is an integer
    // and "1.5", ".5", "1e3" are numbers.
    queue("x2 = 'It''s' || \"a\"\"b\" ** 'ab'X <= ^= ~= . 12 1.5 .5 1e3;");
    std::vector<Tok> t = statement();
    const std::vector<std::pair<int, std::string>> want = {
        {HS_TK_NAME, "X2"},       {HS_TK_SPECIAL, "="},     {HS_TK_STRING, "'It''s'"},
        {HS_TK_SPECIAL, "||"},    {HS_TK_STRING, "\"a\"\"b\""}, {HS_TK_SPECIAL, "**"},
        {HS_TK_STRING, "'ab'X"},  {HS_TK_SPECIAL, "<="},    {HS_TK_SPECIAL, "^="},
        {HS_TK_SPECIAL, "^="},    {HS_TK_MISSING, "."},     {HS_TK_INT, "12"},
        {HS_TK_NUMBER, "1.5"},    {HS_TK_NUMBER, ".5"},     {HS_TK_NUMBER, "1e3"},
        {HS_TK_EOS, ";"},
    };
    ASSERT_EQ(t.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(t[i].kind, want[i].first) << i;
        EXPECT_EQ(t[i].text, want[i].second) << i;
    }
    // blanks counts the blanks before a token: none before "x2", one before "=".
    EXPECT_EQ(t[0].blanks, 0);
    EXPECT_EQ(t[1].blanks, 1);
}

TEST_F(TokenizerTest, DottedNamesKeepTheirWrittenCaseForValues)
{
    queue("PACKAGE=com.Example.scoring;");
    cl_token *t = nullptr;
    ASSERT_EQ(xttkst(track, &parser, 1), 1);
    // Mode 1 reads "PACKAGE", the next call '=', and the third the dotted value.
    xttk(track, 1, &parser);
    xttk(track, 0, &parser);
    t = xttk(track, 0, &parser);
    EXPECT_EQ(t->kind, HS_TK_COMPOUND);
    EXPECT_EQ(std::string(t->text, (size_t)t->length), "COM.EXAMPLE.SCORING");
    char buf[64];
    // The token text itself is upper case; xtoknam gives the value as written, and with an 8-byte
    // buffer only seven characters come back.
    int n = xtoknam(t, buf, (int)sizeof buf, 100);
    EXPECT_EQ(std::string(buf, (size_t)n), "com.Example.scoring");
    n = xtoknam(t, buf, 8, 100);
    EXPECT_EQ(std::string(buf, (size_t)n), "com.Exa");
}

TEST_F(TokenizerTest, FormatsAndTheFormatOptionInsidePut)
{
    // The first statement holds formats with width and decimals, with '$', and a bare "BEST.";
    // "$8" with no dot is no format and splits into '$' and an integer.
    queue("A = BEST12.2 $CHAR8. BEST. $8;\nS = PUT(X, 8.3) + SQRT(2.5);\nS = PUT(X, 8.3);\n");
    std::vector<Tok> t = statement();
    ASSERT_GE(t.size(), 7u);
    EXPECT_EQ(t[2].kind, HS_TK_FORMAT);
    EXPECT_EQ(t[2].text, "BEST12.2");
    EXPECT_EQ(t[3].kind, HS_TK_FORMAT);
    EXPECT_EQ(t[3].text, "$CHAR8.");
    EXPECT_EQ(t[4].kind, HS_TK_FORMAT);
    EXPECT_EQ(t[4].text, "BEST.");
    EXPECT_EQ(t[5].kind, HS_TK_SPECIAL);
    EXPECT_EQ(t[5].text, "$");
    EXPECT_EQ(t[6].kind, HS_TK_INT);

    // With the format option on, "8.3" as PUT's second argument is a format while "2.5" inside
    // SQRT stays a number; turned off, the same "8.3" reads as a number.
    xttksp(track, HS_TKOPT_FORMAT, 1);
    t = statement();
    ASSERT_GE(t.size(), 12u);
    EXPECT_EQ(t[6].kind, HS_TK_FORMAT) << t[6].text;      // 8.3 inside PUT
    EXPECT_EQ(t[11].kind, HS_TK_NUMBER) << t[11].text;    // 2.5 inside SQRT
    xttksp(track, HS_TKOPT_FORMAT, 0);
    t = statement();
    ASSERT_GE(t.size(), 7u);
    EXPECT_EQ(t[6].kind, HS_TK_NUMBER);
}

TEST_F(TokenizerTest, CommentRunsLabelsAndTheEndOfTheSource)
{
    queue("/* c1 */ X = 1;\n* star  text;\nL1: Y = 2 /* in */;\n");
    // An argument of 1 makes comments come back as statements of their own; -1 (later) skips them.
    xttscmt(track, 1);
    std::vector<Tok> t = statement();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, HS_TK_COMMENT);
    EXPECT_EQ(t[0].text, "/* c1 */");
    EXPECT_EQ(t[1].kind, HS_TK_COMMENT_END);
    // The statement that followed the comment on the same line comes next.
    t = statement();
    EXPECT_EQ(t[0].text, "X");
    t = statement();
    // A star comment comes back word by word with blank counts ("text" after two blanks), ended by
    // HS_TK_COMMENT_END whose text is the ';'.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, "*");
    EXPECT_EQ(t[1].text, "star");
    EXPECT_EQ(t[2].text, "text");
    EXPECT_EQ(t[2].blanks, 2);
    EXPECT_EQ(t[3].kind, HS_TK_COMMENT_END);
    EXPECT_EQ(t[3].text, ";");
    t = statement();
    char label[33] = {};
    // The label is written blank-padded to 32 bytes; the 33rd byte of the zeroed buffer stays a
    // terminator.
    xttklab(track, label);
    EXPECT_EQ(std::string(label, 32), "L1" + std::string(30, ' '));
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0].text, "Y");
    int rc = -1;
    // Past the last statement xttkst answers 0.
    statement(&rc);
    EXPECT_EQ(rc, 0);

    // Comments off: skipped entirely.
    queue("/* c1 */ X = 1;\n* gone;\nY;\n");
    xttscmt(track, -1);
    t = statement();
    EXPECT_EQ(t[0].text, "X");
    t = statement();
    EXPECT_EQ(t[0].text, "Y");
}

// Found by the score-code fuzz target: a form feed or vertical tab inside a
// "* ...;" comment is a blank between its words, as it is between tokens;
// the comment reader used to stop on it without taking it, for ever.
TEST_F(TokenizerTest, FormFeedAndVerticalTabSeparateTheWordsOfAStarComment)
{
    // "c" follows a form feed and a blank, hence its count of 2.
    queue("* a\vb\f c;\nY;\n");
    xttscmt(track, 1);
    std::vector<Tok> t = statement();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1].text, "a");
    EXPECT_EQ(t[2].text, "b");
    EXPECT_EQ(t[3].text, "c");
    EXPECT_EQ(t[3].blanks, 2);
    EXPECT_EQ(t[4].kind, HS_TK_COMMENT_END);
    t = statement();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].text, "Y");
}

TEST_F(TokenizerTest, IncludeReadsTheFileReferenceEachTimeItIsQueued)
{
    // mkstemp fills in the XXXXXX, and the file it makes is assigned to the file reference
    // INSCORE.
    char tmpl[] = "/tmp/inscoreXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    const char text[] = "A = 1;\nB = 2;\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    hs_fileref_assign("INSCORE", tmpl);
    for (int pass = 0; pass < 2; pass++) {
        // Both passes must read A, B and then the end, so each queued %INCLUDE reads the file
        // again from the start.
        xttpshe(track);
        queue("%INCLUDE INSCORE/NOSOURCE2;");
        EXPECT_EQ(statement()[0].text, "A");
        EXPECT_EQ(statement()[0].text, "B");
        int rc = -1;
        statement(&rc);
        EXPECT_EQ(rc, 0);
    }
    std::remove(tmpl);
}

TEST_F(TokenizerTest, VerticalTabAndFormFeedAreWhiteSpaceEverywhere)
{
    // A star comment whose words are separated (or ended) by a vertical tab
    // or a form feed; then the same characters between tokens.
    queue("*\va\fb\v;\fX\v=\f1;\n*\v;\nY = 2;\n");
    // The source holds a star comment whose words are split by \v and \f and ended by \v before
    // ';', then a statement with the same characters between tokens, then "*\v;", a comment with
    // no words.
    xttscmt(track, 1);
    std::vector<Tok> t = statement();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].text, "a");
    EXPECT_EQ(t[2].text, "b");
    EXPECT_EQ(t[3].kind, HS_TK_COMMENT_END);
    t = statement();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, "X");
    EXPECT_EQ(t[1].text, "=");
    EXPECT_EQ(t[2].text, "1");
    t = statement(); // a comment of no words
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].kind, HS_TK_COMMENT_END);
    EXPECT_EQ(statement()[0].text, "Y");
}

TEST_F(TokenizerTest, LongTokensAndLongLinesAreReadWhole)
{
    // A 600-byte name, a 5000-byte string and 700 digits, all on one line of the included file.
    std::string name(600, 'n'), digits(700, '7'), text(5000, 'q');
    std::string code = name + " = '" + text + "' + " + digits + "; Z = 1;";
    // one line of the score code file far longer than any buffer
    char tmpl[] = "/tmp/inscoreXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, code.data(), code.size()), (ssize_t)code.size());
    close(fd);
    hs_fileref_assign("INSCORE", tmpl);
    queue("%INCLUDE INSCORE;");
    std::vector<Tok> t = statement();
    std::remove(tmpl);
    // Six tokens: the name, '=', the whole string with its quotes, '+', the digits and ';'.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].text, std::string(600, 'N'));
    EXPECT_EQ(t[2].text, "'" + text + "'");
    EXPECT_EQ(t[4].text, digits);
    EXPECT_EQ(statement()[0].text, "Z");
}

TEST_F(TokenizerTest, IncludeRefusesAFileBeingReadAndDeepNesting)
{
    char tmpl[] = "/tmp/incdirXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // A failed ASSERT inside the lambda returns only from the lambda; the later include checks
    // would then fail instead.
    auto file = [&](const std::string &name, const std::string &text) {
        std::string p = dir + "/" + name;
        FILE *f = std::fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    // SELF includes itself; A and B include each other; D0 .. D19 nest.
    file("self", "S = 1;\n%INCLUDE SELF;\nS = 2;\n");
    // A includes B and B includes A, each before its own assignment.
    file("a", "%INCLUDE B;\nA = 1;\n");
    file("b", "%INCLUDE A;\nB = 1;\n");
    for (int i = 0; i < 20; i++)
        file("d" + std::to_string(i), i < 19 ? "%INCLUDE D" + std::to_string(i + 1) + ";\n" : "DEEP = 1;\n");
    hs_fileref_assign("SELF", (dir + "/self").c_str());
    hs_fileref_assign("A", (dir + "/a").c_str());
    hs_fileref_assign("B", (dir + "/b").c_str());
    for (int i = 0; i < 20; i++)
        hs_fileref_assign(("D" + std::to_string(i)).c_str(), (dir + "/d" + std::to_string(i)).c_str());

    // Queues one statement and joins the first token of each statement read until xttkst answers
    // anything but 1.
    auto names = [&](const char *queued) {
        queue(queued);
        std::string seen;
        for (int rc = 1;;) {
            std::vector<Tok> t = statement(&rc);
            if (rc != 1)
                break;
            seen += t[0].text + " ";
        }
        return seen;
    };
    // SELF's second include is refused, so its two assignments give "S S ".
    EXPECT_EQ(names("%INCLUDE SELF;"), "S S ");
    EXPECT_TRUE(hs_log_contains("Cannot include file reference SELF: it is being read already."));
    // A reads B, whose include of A is refused, so B's assignment comes out before A's.
    EXPECT_EQ(names("%INCLUDE A;"), "B A ");
    EXPECT_TRUE(hs_log_contains("Cannot include file reference A: it is being read already."));
    // D0 to D15 open, D16 is refused, and since every level before D19 holds only its include, no
    // statement is seen.
    EXPECT_EQ(names("%INCLUDE D0;"), "");
    EXPECT_TRUE(hs_log_contains("Cannot include file reference D16: includes nest deeper than 16."));
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(TokenizerTest, JobTrackEndsTheProcedureAtRun)
{
    // hs_job_first_token returns the first token of the job, "PROC".
    hs_job_source("PROC MORVEX CCODE;\nOUTVARS Y;\nRUN;\nPROC OTHER;\n");
    cl_token *t = hs_job_first_token();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->text, (size_t)t->length), "PROC");
    // Null track and parser make these calls work on the job's own source.
    xttkdr(nullptr, nullptr);
    EXPECT_EQ(xttkst(nullptr, nullptr, 1), 1);
    t = xttk(nullptr, 1, nullptr);
    EXPECT_EQ(std::string(t->text, (size_t)t->length), "OUTVARS");
    xttkdr(nullptr, nullptr);
    // After OUTVARS, the next statement is RUN, and xttkst answers 99 for 2 and for 3.
    EXPECT_EQ(xttkst(nullptr, nullptr, 2), 99);
    EXPECT_EQ(xttkst(nullptr, nullptr, 3), 99);
}

TEST_F(TokenizerTest, HostRejectsADescriptorWithoutItsTemplate)
{
    // A zero-initialized descriptor: the host refuses it in wztxdotr and gives no statement handle
    // from xsstmti.
    cl_grammar_desc bad{};
    EXPECT_NE(wztxdotr(&bad, bad.tables), 0);
    void *cb = (void *)&bad;
    EXPECT_EQ(xsstmti(&bad, (cl_callback)cb, (cl_callback)cb, 0, 6144), nullptr);
}

} // namespace
