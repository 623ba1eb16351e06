// The output line buffer: formatting into it, wrapping at LINESIZE, where
// the lines go in each pass, and the helpers that edit the line.
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host_fixture.h"

namespace {

// Sets pass2 so that flushed lines are written, and assigns a fresh temporary file to the
// reference CSCORE so that open_out can open it by that name.
class LineTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        st->pass2 = 1;
        char tmpl[] = "/tmp/codeloom-lineXXXXXX";
        // mkstemp only creates the file and reserves its name; the descriptor is closed because
        // the file is reopened through the file reference.
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
        hs_fileref_assign("CSCORE", path.c_str());
    }
    void TearDown() override
    {
        // The file is closed before it is removed, so nothing still buffered is written after the
        // removal.
        if (st->outfile)
            xxclose(st->outfile);
        st->outfile = nullptr;
        std::remove(path.c_str());
        StateTest::TearDown();
    }
    void open_out() { ASSERT_EQ(xxropen(&st->outfile, "CSCORE  ", st->outenv, CL_OPEN_OUTPUT), 0); }
    // Closing first pushes every buffered record into the file before it is read back line by
    // line.
    std::vector<std::string> close_and_read()
    {
        if (st->outfile)
            xxclose(st->outfile);
        st->outfile = nullptr;
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // Copies the text directly, bypassing fmtstr, so no indent is added; the capacity is grown
    // first so that the copy and its terminator fit.
    void set_line(const std::string &text)
    {
        cl_lineclear();
        st->linelen = 0;
        ASSERT_EQ(cl_linegrow((int)text.size()), CL_OK);
        std::memcpy(st->line, text.data(), text.size());
        st->linelen = (int)text.size();
        st->line[st->linelen] = '\0';
    }
    std::string path;
};

// ---- fmtstr -----------------------------------------------------------------

TEST_F(LineTest, FormatterDirectivesAppendToTheLine)
{
    char field[32];
    std::memset(field, ' ', 32);
    std::memcpy(field, "NAME", 4);
    // %b drops trailing blanks, %32b does the same to a 32-byte field, and %-8b pads "FREF" to
    // width 8.
    fmtstr("%b|%32b|%-8b|", "AB   ", field, "FREF");
    // Here %*s cuts "xyzzy" to 3 characters, unlike the width of printf, which only pads.
    fmtstr("%*s|%.*s|%i|%d|%c|%s", 3, "xyzzy", 2, "pqr", -12, 345, 'q', "end");
    EXPECT_EQ(line(), "AB|NAME|FREF    |xyz|pq|-12|345|q|end");
}

TEST_F(LineTest, BufferGrowsByDoublingForLongText)
{
    std::string big(5000, 'x');
    // The indent is written into the empty line before the text, giving 3 + 5000 + 1 characters.
    // The expected capacity of 8192 is the doubling step that holds them.
    st->indent = 3;
    cl_lineclear();
    ASSERT_EQ(fmtstr("%s;", big.c_str()), CL_OK);
    EXPECT_EQ(st->linecap, 8192);
    EXPECT_EQ(line(), "   " + big + ";");
    EXPECT_EQ(st->status, 0);
}

TEST_F(LineTest, GrowthFailureGives1016AndAppendsNothing)
{
    fmtstr("keep");
    // From here on, allocations of 4096 bytes or more fail, and the 3000 extra characters need a
    // larger buffer. The call returns CL_NOMEM, and the line and its capacity stay as they were.
    hs_fail_allocs_from_size(4096);
    std::string big(3000, 'y');
    EXPECT_EQ(fmtstr("%s", big.c_str()), CL_NOMEM);
    EXPECT_EQ(st->status, CL_NOMEM);
    EXPECT_EQ(line(), "keep");
    EXPECT_EQ(st->linecap, CL_LINE_START);
    hs_fail_allocs_from_size(0);
}

// ---- pbuf -------------------------------------------------------------------

// A C line of names, commas and string literals, longer than two records.
std::string long_c_line()
{
    std::string s = "  rc = call_something(alpha_value, beta_value, \"a quoted, literal text\", "
                    "gamma_value,delta_value, \"another \\\"escaped\\\" string with blanks\", "
                    "epsilon_value, zeta_value, eta_value, theta_value, iota_value);";
    return s;
}

// Whether position i of s lies inside a string literal, counted by double
// quotes as the wrapping counts them (an escaped quote counts too).
std::vector<bool> inside_string(const std::string &s)
{
    // The quote characters themselves are marked as outside, so a break just after a closing quote
    // is allowed.
    std::vector<bool> in(s.size(), false);
    bool q = false;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '"') {
            q = !q;
            continue;
        }
        in[i] = q;
    }
    return in;
}

TEST_F(LineTest, ModeOneWrapsAt80WithBackslashesNeverInsideAString)
{
    open_out();
    std::string text = long_c_line();
    ASSERT_GT(text.size(), 150u);
    set_line(text);
    // pbuf returns the mode it was given when every record is written.
    EXPECT_EQ(pbuf(1), 1);
    std::vector<std::string> rec = close_and_read();
    ASSERT_GE(rec.size(), 2u);
    std::string joined;
    std::vector<bool> in = inside_string(text);
    for (size_t i = 0; i < rec.size(); i++) {
        SCOPED_TRACE(rec[i]);
        EXPECT_LE(rec[i].size(), 80u);
        if (i + 1 < rec.size()) {
            // Each record but the last ends in a backslash continuation, and the 80-character
            // limit counts that backslash.
            ASSERT_EQ(rec[i].back(), '\\');
            std::string piece = rec[i].substr(0, rec[i].size() - 1);
            char brk = piece.back();
            EXPECT_TRUE(brk == ' ' || brk == ',' || brk == '"') << brk;
            joined += piece;
            // A break may fall at a blank, a comma or a quote, but never strictly inside a
            // literal.
            EXPECT_FALSE(in[joined.size() - 1] && brk != '"'); // not cut inside a literal
            EXPECT_FALSE(joined.size() < text.size() && in[joined.size()] && text[joined.size() - 1] != '"');
        } else {
            joined += rec[i];
        }
    }
    // Joining the pieces without their backslashes gives back the original text: mode 1 loses no
    // character.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(line(), "");
}

TEST_F(LineTest, ModeZeroWrapsAt78WithTheIndentAndLosesNoText)
{
    open_out();
    st->indent = 4;
    // In mode 0, continuation records start with the 4-blank indent, the width is 78, and the
    // blank at each break is dropped, so the comparison below ignores blanks.
    std::string text = "    " + long_c_line().substr(2);
    set_line(text);
    EXPECT_EQ(pbuf(0), 0);
    std::vector<std::string> rec = close_and_read();
    ASSERT_GE(rec.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < rec.size(); i++) {
        SCOPED_TRACE(rec[i]);
        EXPECT_LE(rec[i].size(), 78u);
        std::string piece = rec[i];
        if (i > 0) {
            ASSERT_EQ(piece.substr(0, 4), "    ");
            piece = piece.substr(4);
        }
        joined += piece;
    }
    // Only the blanks at which the line was broken are gone.
    std::string squeezed;
    for (char c : text)
        if (c != ' ')
            squeezed += c;
    std::string got;
    for (char c : joined)
        if (c != ' ')
            got += c;
    EXPECT_EQ(got, squeezed);
    // After the flush, the line holds the indent ready for the next statement.
    EXPECT_EQ(std::string(st->line, st->linelen), "    "); // next line starts indented
}

TEST_F(LineTest, NoBreakAfterColumn20CutsHardAtTheWidth)
{
    open_out();
    // The only blanks sit at columns 2 and 4, before column 20, so the line is cut hard. The first
    // record is 79 characters plus a backslash, the next holds 79 more, and the last holds the
    // remaining 46.
    std::string text = "a b " + std::string(200, 'x');
    set_line(text);
    pbuf(1);
    std::vector<std::string> rec = close_and_read();
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[0].size(), 80u);
    EXPECT_EQ(rec[0], text.substr(0, 79) + "\\");
    EXPECT_EQ(rec[1], text.substr(79, 79) + "\\");
    EXPECT_EQ(rec[2], text.substr(158));
}

TEST_F(LineTest, WrapsAndEndsForAnyLinesize)
{
    const std::string text = "x = alpha, beta gamma \"q r s\" " + std::string(60, 'z');
    // The sizes include negative, zero and tiny values, and an indent of 32 that is wider than
    // several of them. The test checks only that pbuf returns and that no non-blank character is
    // lost.
    for (int linesize : {-5, 0, 1, 2, 3, 7, 21, 33, 80, 1000}) {
        for (int mode : {0, 1}) {
            for (int indent : {0, 32}) {
                SCOPED_TRACE(std::to_string(linesize) + " mode " + std::to_string(mode) +
                             " indent " + std::to_string(indent));
                open_out();
                st->linesize = linesize;
                st->indent = indent;
                set_line(text);
                pbuf(mode);
                std::vector<std::string> rec = close_and_read();
                size_t chars = 0;
                for (const std::string &r : rec)
                    for (char c : r)
                        chars += c != ' ' && c != '\\';
                size_t want = 0;
                for (char c : text)
                    want += c != ' ';
                EXPECT_EQ(chars, want);
            }
        }
    }
}

TEST_F(LineTest, ModeTwoWritesALongLineWhole)
{
    open_out();
    // Mode 2 never wraps: the whole line becomes a single record.
    std::string text(1000, 'w'); // far beyond the 258-byte record
    set_line(text);
    EXPECT_EQ(pbuf(2), 2);
    std::vector<std::string> rec = close_and_read();
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0], text);
}

TEST_F(LineTest, PassOneWritesNothing)
{
    open_out();
    // In pass 1, pbuf writes nothing, neither to the output file nor to the print file.
    st->pass1 = 1;
    st->pass2 = 0;
    for (int mode : {0, 1, 2}) {
        set_line(long_c_line());
        pbuf(mode);
    }
    EXPECT_TRUE(close_and_read().empty());
    set_line("to the print file?");
    pbuf(1);
    EXPECT_EQ(hs_print_count(), 0);
}

TEST_F(LineTest, WithoutAnOutputFileLinesGoToThePrintFile)
{
    set_line("int x;");
    pbuf(1);
    set_line("");
    // An empty line writes nothing.
    pbuf(1); // an empty line writes nothing
    EXPECT_EQ(printed(), std::vector<std::string>{"int x;"});
}

TEST_F(LineTest, WriteFailureIsLoggedAndStopsTheFlush)
{
    open_out();
    // The first write succeeds and the second fails, so exactly one record reaches the file. The
    // failure is logged with severity 1 and the line is cleared.
    hs_fail_writes_after(1);
    set_line(long_c_line());
    EXPECT_EQ(pbuf(1), CL_WRITEFAIL);
    hs_fail_writes_after(-1);
    EXPECT_EQ(close_and_read().size(), 1u);
    EXPECT_TRUE(hs_log_contains("Morvex unable to write to output file."));
    ASSERT_GE(hs_log_count(), 1);
    EXPECT_EQ(hs_log_line(hs_log_count() - 1)->severity, 1);
    EXPECT_EQ(line(), "");
}

TEST_F(LineTest, DeclarationModeSavesPiecesInPassOneOnly)
{
    open_out();
    // In declaration mode, pass 1 saves each line into the decls tree with its leading indent
    // stripped, and pass 2 writes nothing to the file.
    st->declmode = 1;
    st->pass1 = 1;
    st->pass2 = 0;
    set_line("   double arr[3];");
    pbuf(1);
    st->pass1 = 0;
    st->pass2 = 1;
    set_line("   double arr[3];");
    pbuf(1);
    EXPECT_TRUE(close_and_read().empty());
    EXPECT_EQ(st->ndecls, 1);
    cl_decl *d = static_cast<cl_decl *>(ztreord(&st->decls));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->text, "double arr[3];");
    ztreofx(&st->decls);

    // A long declaration wraps at LINESIZE - 6 and each piece is saved alone.
    st->pass1 = 1;
    st->pass2 = 0;
    // The 144-character declaration is wider than LINESIZE - 6 = 74, so it is split into pieces.
    set_line("   double big[3] = {" + std::string(60, '1') + ", " + std::string(60, '2') + "};");
    pbuf(1);
    std::vector<std::string> texts;
    while (cl_decl *p = static_cast<cl_decl *>(ztreord(&st->decls)))
        texts.emplace_back(p->text);
    ASSERT_EQ(texts.size(), 3u);
    for (size_t i = 1; i < texts.size(); i++) {
        EXPECT_LE(texts[i].size(), 76u);
        EXPECT_NE(texts[i][0], ' ');
    }
    // No blank after column 20 within the width: a hard cut at 74.
    EXPECT_EQ(texts[1], "double big[3] = {" + std::string(55, '1') + "\\");
    // The second piece starts with the 5 ones that the hard cut left over, so no digit is lost.
    EXPECT_EQ(texts[2], "11111, " + std::string(60, '2') + "};");
}

// ---- lower-casing -------------------------------------------------------------

TEST_F(LineTest, LowerCasingLeavesQuotedTextAlone)
{
    // A quote protects the text up to its matching quote. The unmatched apostrophe in "DON'T STOP"
    // protects the rest of the line, and a double quote shelters an apostrophe inside it.
    struct Case { std::string in, want; } cases[] = {
        {"IF X = 'ABC' THEN Y", "if x = 'ABC' then y"},
        {"A \"Q'S\" B", "a \"Q'S\" b"},
        {"DON'T STOP", "don'T STOP"},
        {"", ""},
    };
    for (const Case &c : cases) {
        std::string t = c.in;
        lower_case_str(t.data(), (int)t.size());
        EXPECT_EQ(t, c.want);
    }
    hs_set_dbcs(1);
    // With double-byte characters on, the lead byte \x81 keeps the byte after it unchanged, while
    // the D that follows is still lower-cased.
    std::string t = "AB\x81" "CD"; // \x81 C is one two-byte character
    lower_case_str(t.data(), (int)t.size());
    EXPECT_EQ(t, "ab\x81" "Cd");
    hs_set_dbcs(0);
}

// Text longer than 200 characters is converted through a work area that is freed afterwards, so
// only the state block stays allocated. When that allocation fails, only the first 200 characters
// are converted.
TEST_F(LineTest, LowerCasingLongTextUsesAWorkAreaOrConvertsTheFirst200)
{
    std::string t(300, 'Q');
    lower_case_str(t.data(), (int)t.size());
    EXPECT_EQ(t, std::string(300, 'q'));
    EXPECT_EQ(hs_memmgr_live(), 1); // only the state block

    hs_fail_allocs_after(0);
    t.assign(300, 'Q');
    lower_case_str(t.data(), (int)t.size());
    hs_fail_allocs_after(-1);
    EXPECT_EQ(t, std::string(200, 'q') + std::string(100, 'Q'));
}

TEST_F(LineTest, PrtbuflowLowerCasesAndFlushes)
{
    set_line("/* A COMMENT 'KEPT' */");
    prtbuflow();
    EXPECT_EQ(printed(), std::vector<std::string>{"/* a comment 'KEPT' */"});
}

// ---- quoted strings -------------------------------------------------------------

// Reads a C string literal back into the text it stands for.
std::string c_literal_value(const std::string &lit)
{
    EXPECT_GE(lit.size(), 2u);
    EXPECT_EQ(lit.front(), '"');
    EXPECT_EQ(lit.back(), '"');
    std::string out;
    for (size_t i = 1; i + 1 < lit.size(); i++) {
        char c = lit[i];
        EXPECT_NE(c, '"') << "unescaped quote in " << lit;
        if (c == '\\') {
            c = lit[++i];
            EXPECT_TRUE(c == '\\' || c == '"' || c == '\'') << lit;
        }
        out += c;
    }
    return out;
}

TEST_F(LineTest, QuotedStringsBecomeCStringLiterals)
{
    // A doubled delimiter inside the token collapses to one character, and backslashes and both
    // quote kinds come out escaped in the C literal.
    struct Case { std::string token, value; } cases[] = {
        {"'It''s'", "It's"},
        {"'plain'", "plain"},
        {"''", ""},
        {"'a\\b'", "a\\b"},
        {"'say \"hi\"'", "say \"hi\""},
        {"\"He said \"\"x\"\"\"", "He said \"x\""},
        {"\"it's\"", "it's"},
        {"''''", "'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token);
        cl_lineclear();
        ASSERT_EQ(fmtstr_qs(c.token.data(), (int)c.token.size()), CL_OK);
        EXPECT_EQ(c_literal_value(line()), c.value);
    }
    cl_lineclear();
    fmtstr_qs("'It''s'", 7);
    // An apostrophe is written as \' even inside a double-quoted C literal.
    EXPECT_EQ(line(), "\"It\\'s\"");
}

TEST_F(LineTest, OtherTokensAreCopiedAsTheyAre)
{
    // A token that is not a closed quoted string, such as a lone quote or a quote at one end only,
    // is copied unchanged.
    for (std::string t : {"abc", "'", "'open", "x'"}) {
        cl_lineclear();
        fmtstr_qs(t.data(), (int)t.size());
        EXPECT_EQ(line(), t);
    }
}

TEST_F(LineTest, QuotedStringGrowsTheBufferFirst)
{
    // The 42-character token becomes 2 quotes plus 40 escaped backslashes, 82 characters in all.
    // The buffer is grown to fit them before anything is written.
    set_line(std::string(CL_LINE_START - 10, 'p'));
    std::string tok = "'" + std::string(40, '\\') + "'";
    ASSERT_EQ(fmtstr_qs(tok.data(), (int)tok.size()), CL_OK);
    EXPECT_EQ(st->linelen, CL_LINE_START - 10 + 82);
    EXPECT_GT(st->linecap, CL_LINE_START);
}

TEST_F(LineTest, HugeQuotedStringIsRefusedNotMiscounted)
{
    // Twice its length does not fit an int: refused with 1016, nothing
    // appended (the pages between the quotes are never touched).
    size_t n = (size_t)INT_MAX / 2 + 16;
    void *mem = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    char *text = static_cast<char *>(mem);
    text[0] = '\'';
    text[n - 1] = '\'';
    fmtstr("keep");
    EXPECT_EQ(fmtstr_qs(text, (int)n), CL_NOMEM);
    EXPECT_EQ(st->status, CL_NOMEM);
    EXPECT_EQ(line(), "keep");
    munmap(mem, n);
}

// ---- insertion and trimming -------------------------------------------------------

TEST_F(LineTest, InsertsInFrontOfTheLeftOperand)
{
    // The text goes after the last "(" or "!" and after a trailing "&& " or "|| ", skipping
    // blanks, so that it lands in front of the left operand.
    struct Case { std::string line, want; } cases[] = {
        {"   if (x == ", "   if (streq(x == "},
        {"   if (!x", "   if (!streq(x"},
        {"   if ( (x", "   if ( (streq(x"},
        {"   if (!(x", "   if (!(streq(x"},
        {"   if (a && b", "   if (a && streq(b"},
        {"   if (a || if (b", "   if (a || if (streq(b"},
        {"   x", "   streq(x"},   // no marker: in front of the text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        set_line(c.line);
        st->status = 0;
        EXPECT_EQ(ifinsertstr("streq("), CL_OK);
        EXPECT_EQ(line(), c.want);
        EXPECT_EQ(st->status, 0);
    }
}

TEST_F(LineTest, InsertionIntoALineShorterThanThreeCharactersIsRefused)
{
    // A line shorter than 3 characters is refused with CL_NOROOM, which is also stored in status,
    // and the line is left unchanged.
    for (std::string text : {"", "x", "ab"}) {
        set_line(text);
        st->status = 0;
        EXPECT_EQ(ifinsertstr("streq("), CL_NOROOM);
        EXPECT_EQ(st->status, CL_NOROOM);
        EXPECT_EQ(line(), text);
    }
}

TEST_F(LineTest, InsertionGrowsAFullBufferAndOnlyFailsWhenGrowthDoes)
{
    // The 4 + (CL_LINE_START - 6) characters fill the starting buffer, so the insertion has to
    // grow it first, and then succeeds.
    std::string full = "if (" + std::string(CL_LINE_START - 6, 'v');
    set_line(full);
    ASSERT_EQ(st->linecap, CL_LINE_START);
    EXPECT_EQ(ifinsertstr("strgteq("), CL_OK);
    EXPECT_EQ(line(), "if (strgteq(" + full.substr(4));
    EXPECT_EQ(st->status, 0);

    set_line(std::string(st->linecap - 4, 'w'));
    // When the buffer cannot grow, the failure is reported as CL_NOROOM, not CL_NOMEM, and the
    // line is not touched.
    hs_fail_allocs_after(0);
    std::string before = line();
    EXPECT_EQ(ifinsertstr("strlteq("), CL_NOROOM);
    hs_fail_allocs_after(-1);
    EXPECT_EQ(st->status, CL_NOROOM);
    EXPECT_EQ(line(), before);
}

TEST_F(LineTest, MovingTheLineEndBackStopsAtZero)
{
    set_line("ab");
    // Moving back past the start clamps the length at 0, and a negative count leaves the line as
    // it is.
    cl_lineback(3);
    EXPECT_EQ(st->linelen, 0);
    set_line("abcdef");
    cl_lineback(2);
    EXPECT_EQ(line(), "abcd");
    cl_lineback(-4);
    EXPECT_EQ(line(), "abcd");
}

} // namespace
