// Score code through the procedure: the C it writes is compiled with the
// test-tree stand-ins and run, and its outputs are compared with the values
// the score code means.
#include "translate_fixture.h"

namespace {

using Values = std::map<std::string, std::string>;

// One scenario: its trace label, the score code, the INVARS list (one name per line), and pairs of
// input values and the outputs expected from them; outputs left unnamed are not checked.
struct Case {
    const char *what;
    const char *score;
    const char *invars;
    std::vector<std::pair<Values, Values>> runs; // inputs -> expected outputs
};

// The inner SELECT sits in the DO group of the outer WHEN (1); for A of 3 or 7 it is never
// reached, so B may be missing there.
const char *nested_select =
    "SELECT (A);\n"
    "  WHEN (1) DO;\n"
    "    SELECT (B);\n"
    "      WHEN (2) R = 1;\n"
    "      OTHERWISE R = 2;\n"
    "    END;\n"
    "  END;\n"
    "  WHEN (3) R = 3;\n"
    "  OTHERWISE R = 4;\n"
    "END;\n";

// Worked values: 2*3**2 + -3 = 15; DO I = 1 TO 4 sums to 10; DO WHILE stops with K at 6 (0, 2, 4,
// 6); the TO ... WHILE loop stops with T at 6 (1, 3, 6).
std::vector<Case> cases()
{
    // More worked values: the temporary array gives 20 + 30 = 50; the initial values give 0.5 + 1
    // - 2 + 4 = 3.5; keywords as names give 5, 6, 12 and 11, then END = 0 as DO > 10; NMISS(B, D)
    // = 2 and N(A, C, E) = 3 give 3, or 2 when all are missing; forty X of 2 give 80.
    return {
        {"division", "Y = 1/2;\n", "", {{{}, {{"Y", "0.5"}}}}},
        {"power of a group", "Y=(X+1)**2;\n", "X\n", {{{{"X", "2"}}, {{"Y", "9"}}}}},
        {"power binds before product", "Y = 2*X**2 + -X;\n", "X\n", {{{{"X", "3"}}, {{"Y", "15"}}}}},
        {"if else chain",
         "IF X < 0 THEN Y = -1;\nELSE IF X = 0 THEN Y = 0;\nELSE Y = 1;\n", "X\n",
         {{{{"X", "-5"}}, {{"Y", "-1"}}}, {{{"X", "0"}}, {{"Y", "0"}}}, {{{"X", "3"}}, {{"Y", "1"}}}}},
        {"mnemonics and blocks",
         "IF X GT 1 AND X LE 10 THEN DO; Y = 1; Z = 2; END;\nELSE DO; Y = 3; Z = 4; END;\n", "X\n",
         {{{{"X", "5"}}, {{"Y", "1"}, {"Z", "2"}}}, {{{"X", "11"}}, {{"Y", "3"}, {"Z", "4"}}}}},
        {"not and or", "IF NOT (X EQ 1) OR X GE 5 THEN Y = 1; ELSE Y = 0;\n", "X\n",
         {{{{"X", "1"}}, {{"Y", "0"}}}, {{{"X", "2"}}, {{"Y", "1"}}}, {{{"X", "7"}}, {{"Y", "1"}}}}},
        {"not applies to the whole comparison", "IF NOT X = 1 THEN Y = 1; ELSE Y = 0;\n", "X\n",
         {{{{"X", "1"}}, {{"Y", "0"}}}, {{{"X", "2"}}, {{"Y", "1"}}}, {{{"X", "0"}}, {{"Y", "1"}}}}},
        {"nested select", nested_select, "A\nB\n",
         {{{{"A", "1"}, {"B", "2"}}, {{"R", "1"}}},
          {{{"A", "1"}, {"B", "9"}}, {{"R", "2"}}},
          {{{"A", "3"}, {"B", "."}}, {{"R", "3"}}},
          {{{"A", "7"}, {"B", "."}}, {{"R", "4"}}}}},
        {"iterative do", "S = 0;\nDO I = 1 TO 4;\n  S = S + I;\nEND;\n", "", {{{}, {{"S", "10"}}}}},
        {"do while", "K = 0;\nDO WHILE (K < 5);\n  K = K + 2;\nEND;\n", "", {{{}, {{"K", "6"}}}}},
        {"do to while", "T = 0;\nDO I = 1 TO 10 WHILE (T < 6);\n  T = T + I;\nEND;\n", "",
         {{{}, {{"T", "6"}}}}},
        {"temporary array",
         "ARRAY A[3] _TEMPORARY_;\nDO I = 1 TO 3;\n  A[I] = I * 10;\nEND;\nY = A[2] + A{3};\n", "",
         {{{}, {{"Y", "50"}}}}},
        {"array initial values",
         "ARRAY W[3] _TEMPORARY_ (0.5 1 -2);\nARRAY V{2} (3, 4);\nY = W[1] + W[2] + W[3] + V{2};\n", "",
         {{{}, {{"Y", "3.5"}}}}},
        {"statement keywords used as names",
         "LENGTH = 5;\nEND = LENGTH + 1;\nIF = END * 2;\nDO = IF - 1;\nIF DO > 10 THEN DO; END = 0; END;\n", "",
         {{{}, {{"LENGTH", "5"}, {"END", "0"}, {"IF", "12"}, {"DO", "11"}}}}},
        {"select on a string",
         "SELECT (S);\n  WHEN ('A') R = 1;\n  WHEN ('B', 'C') R = 2;\n  OTHERWISE R = 3;\nEND;\n", "S\n",
         {{{{"S", "A"}}, {{"R", "1"}}}, {{{"S", "C"}}, {{"R", "2"}}}, {{{"S", "Z"}}, {{"R", "3"}}}}},
        {"select without expression",
         "SELECT;\n  WHEN (X < 0) R = 1;\n  WHEN (X = 0, X > 100) R = 2;\n  OTHERWISE R = 3;\nEND;\n", "X\n",
         {{{{"X", "-4"}}, {{"R", "1"}}}, {{{"X", "0"}}, {{"R", "2"}}}, {{{"X", "500"}}, {{"R", "2"}}},
          {{{"X", "7"}}, {{"R", "3"}}}}},
        {"in and notin",
         "IF X IN (1, 2, 3) THEN Y = 1; ELSE Y = 0;\nIF X NOTIN (2, 4) THEN Z = 1; ELSE Z = 0;\n", "X\n",
         {{{{"X", "2"}}, {{"Y", "1"}, {"Z", "0"}}}, {{{"X", "5"}}, {{"Y", "0"}, {"Z", "1"}}}}},
        {"counted calls", "Y = NMISS(A, B, C);\nZ = N(A, B, C);\nW = MAX(A, B, C);\n", "A\nB\nC\n",
         {{{{"A", "1"}, {"B", "."}, {"C", "5"}}, {{"Y", "1"}, {"Z", "2"}, {"W", "5"}}}}},
        {"nested counted calls", "Y = MAX(NMISS(B, D), N(A, C, E), 1);\n", "A\nB\nC\nD\nE\n",
         {{{{"A", "1"}, {"B", "."}, {"C", "5"}, {"D", "."}, {"E", "7"}}, {{"Y", "3"}}},
          {{{"A", "."}, {"B", "."}, {"C", "."}, {"D", "."}, {"E", "."}}, {{"Y", "2"}}}}},
        {"missing value tests",
         "IF MISSING(X) THEN Y = 1; ELSE Y = 0;\nIF X = . THEN Z = 1; ELSE Z = 0;\nW = .;\n", "X\n",
         {{{{"X", "."}}, {{"Y", "1"}, {"Z", "1"}, {"W", "."}}}, {{{"X", "4"}}, {{"Y", "0"}, {"Z", "0"}}}}},
        {"int call", "Y = INT(X);\n", "X\n", {{{{"X", "3.7"}}, {{"Y", "3"}}}}},
        {"when with a value list",
         "SELECT (A);\n  WHEN (1, 2) R = 1;\n  WHEN (3) DO; R = 3; END;\n  OTHERWISE R = 4;\nEND;\n", "A\n",
         {{{{"A", "2"}}, {{"R", "1"}}}, {{{"A", "3"}}, {{"R", "3"}}}, {{{"A", "5"}}, {{"R", "4"}}}}},
        {"comment inside a statement", "Y = /* mid */ 4;\n", "", {{{}, {{"Y", "4"}}}}},
        {"line longer than LINESIZE",
         "Y = X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X"
         " + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X + X;\n",
         "X\n", {{{{"X", "2"}}, {{"Y", "80"}}}}},
        {"go to", "IF X > 1 THEN GO TO big;\nY = 1;\nGOTO out;\nbig: Y = 2;\nout: ;\n", "X\n",
         {{{{"X", "0"}}, {{"Y", "1"}}}, {{{"X", "5"}}, {{"Y", "2"}}}}},
    };
}

TEST_F(TranslateTest, CompiledStatementsGiveTheValuesTheScoreCodeMeans)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        hs_clear_output();
        // Each case runs the procedure once with CCODE, and the C it writes is then run for each
        // input set.
        MorvexRun r = run("CCODE", c.score, c.invars);
        EXPECT_EQ(r.status, 0);
        for (const auto &io : c.runs) {
            // execute rebuilds the program only when the C text or prefix changes; an output the
            // program did not print reads as "" through operator[] and fails the compare.
            Values out = execute(r.c, io.first);
            for (const auto &want : io.second)
                EXPECT_EQ(out[want.first], want.second) << want.first << " in\n" << r.c;
        }
    }
}

TEST_F(TranslateTest, StringComparisonsNameTheirOperator)
{
    // Each mnemonic and symbol gives the comparison it names, for strings too.
    const std::vector<std::pair<const char *, const char *>> ops = {
        {"S = 'ABC'", "1"},  {"S EQ 'ABC'", "1"}, {"S NE 'ABC'", "0"}, {"S ^= 'ABD'", "1"},
        {"S < 'B'", "1"},    {"S LT 'AB'", "0"},  {"S > 'AB'", "1"},   {"S GT 'B'", "0"},
        {"S <= 'ABC'", "1"}, {"S LE 'AA'", "0"},  {"S >= 'ABD'", "0"}, {"S GE 'ABC'", "1"},
        {"NOT S = 'ABC'", "0"},
    };
    // With S = "ABC", "< 'B'" holds as 'A' sorts first, "LT 'AB'" fails as the longer text sorts
    // after its prefix, and ">= 'ABD'" fails as 'C' < 'D'.
    for (const auto &op : ops) {
        SCOPED_TRACE(op.first);
        // LENGTH S $8 makes S character, so every comparison is between texts.
        std::string code = std::string("LENGTH S $8;\nIF ") + op.first + " THEN Y = 1; ELSE Y = 0;\n";
        MorvexRun r = run("CCODE", code, "S\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(execute(r.c, {{"S", "ABC"}})["Y"], op.second) << r.c;
    }
}

TEST_F(TranslateTest, TwoCharacterVariablesCompareAsStrings)
{
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $8;\n"
                      "IF S = T THEN E = 1; ELSE E = 0;\n"
                      "IF S < T THEN L = 1; ELSE L = 0;\n"
                      "IF S NE T THEN N = 1; ELSE N = 0;\n",
                      "S\nT\n");
    EXPECT_EQ(r.status, 0);
    // Equal texts: only the equality test holds.
    Values out = execute(r.c, {{"S", "ABC"}, {"T", "ABC"}});
    EXPECT_EQ(out["E"], "1") << r.c;
    EXPECT_EQ(out["L"], "0");
    EXPECT_EQ(out["N"], "0");
    // "ABC" against "ABD": unequal and less, so E is 0 and L and N are 1.
    out = execute(r.c, {{"S", "ABC"}, {"T", "ABD"}});
    EXPECT_EQ(out["E"], "0");
    EXPECT_EQ(out["L"], "1");
    EXPECT_EQ(out["N"], "1");
}

TEST_F(TranslateTest, CharacterAssignmentsAndSubstringsOnBothSides)
{
    // Worked: SUBSTR("ABCDE", 2, 3) = "BCD"; positions 2 and 3 of "HELLO" become "AX", giving
    // "HAXLO"; S, declared $8, still matches 'ABCDE' in the IN list.
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $3 R $5 U $8;\n"
                      "T = SUBSTR(S, 2, 3);\n"
                      "R = 'HELLO';\n"
                      "SUBSTR(R, 2, 2) = 'AX';\n"
                      "U = S;\n"
                      "IF S IN ('XY', 'ABCDE') THEN K = 1; ELSE K = 0;\n",
                      "S\n");
    EXPECT_EQ(r.status, 0);
    // Outputs come back with trailing blanks removed, so T and U compare without padding.
    Values out = execute(r.c, {{"S", "ABCDE"}});
    EXPECT_EQ(out["T"], "BCD") << r.c;
    EXPECT_EQ(out["R"], "HAXLO") << r.c;
    EXPECT_EQ(out["U"], "ABCDE") << r.c;
    EXPECT_EQ(out["K"], "1") << r.c;
}

TEST_F(TranslateTest, PutWritesTheFormatItNames)
{
    MorvexRun r = run("CCODE",
                      "LENGTH A B C D $40 E $40 T $8;\n"
                      "A = PUT(X, BEST12.2);\n"
                      "B = PUT(X, BEST100.);\n"
                      "C = PUT(X, 8.3);\n"
                      "D = PUT(X, BEST.);\n"
                      "E = PUT(T, $CHAR8.);\n",
                      "X\nT\n");
    EXPECT_EQ(r.status, 0);
    // The C carries each format as a name, width and decimals: BEST100. is written with width 32,
    // and a plain "8.3" becomes format "F".
    EXPECT_NE(r.c.find("\"BEST\",12.,2."), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("\"BEST\", 32.,0."), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("\"F\",8.,3."), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("\"BEST\",0,0."), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("cput("), std::string::npos) << r.c;
    Values out = execute(r.c, {{"X", "2.5"}, {"T", "ABCDEFGHIJ"}});
    // The widths that reached the runtime: 12, 32 (the largest), 8 with 3
    // decimals, the default 12, and 8 characters of the text.
    EXPECT_EQ(out["A"], std::string(9, ' ') + "2.5");
    // 2.5 right-aligned in 32 leaves 29 blanks; "   2.500" is 8 wide with 3 decimals.
    EXPECT_EQ(out["B"], std::string(29, ' ') + "2.5");
    EXPECT_EQ(out["C"], "   2.500");
    EXPECT_EQ(out["D"], std::string(9, ' ') + "2.5");
    EXPECT_EQ(out["E"], "ABCDEFGH");
}

// The missing value is smaller than every number: "> ." holds for a value
// present, "<= ." for a missing one, in a condition and as a value alike.
// A missing value as a whole value stays the missing value.
TEST_F(TranslateTest, ComparisonsWithTheMissingValue)
{
    // One condition and its expected truth for each value of X.
    struct Case {
        const char *cond;
        const char *missing, *present; // its truth for X missing, X = 3
    } cases[] = {
        {"X = .", "1", "0"},      {"X EQ .", "1", "0"},     {"X <= .", "1", "0"},
        {"X LE .", "1", "0"},     {"X NE .", "0", "1"},     {"X ^= .", "0", "1"},
        {"X > .", "0", "1"},      {"X GT .", "0", "1"},     {"NOT X > .", "1", "0"},
        {"X > . AND X < 5", "0", "1"}, {"X = 3 OR X GT .", "0", "1"},
        // The whole left operand is tested, not its last term.
        {"X + 1 = .", "1", "0"},  {"2 * X > .", "0", "1"},  {"1 - X / 2 NE .", "0", "1"},
        {"-X = .", "1", "0"},     {"X ** 2 = .", "1", "0"}, {"(X + 1) * 2 GT .", "0", "1"},
    };
    // Each condition is compiled three ways: as an IF, as the value V = (cond), and alongside W =
    // . as a whole value.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cond);
        std::string cond = c.cond;
        MorvexRun r = run("CCODE", "IF " + cond + " THEN Y = 1; ELSE Y = 0;\nV = (" + cond + ");\nW = .;\n", "X\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(hs_syntax_errors(), 0) << r.c;
        // The generated assignment keeps two blanks after "="; the search matches that text
        // exactly.
        EXPECT_NE(r.c.find("csW =  MISSING;"), std::string::npos) << r.c;
        for (const char *x : {".", "3"}) {
            const char *want = *x == '.' ? c.missing : c.present;
            Values out = execute(r.c, {{"X", x}});
            EXPECT_EQ(out["Y"], want) << "X=" << x << " in\n" << r.c;
            EXPECT_EQ(out["V"], want) << "X=" << x << " in\n" << r.c;
            EXPECT_EQ(out["W"], ".");
        }
    }
}

// Forms that no action translates as they mean are syntax errors, never C
// that computes something else: a comparison with the missing value that
// would be constant ("< .", ">= ."), the missing value on the left of a
// comparison or in a chain of comparisons, an initial value of RETAIN. The
// next statement is translated.
TEST_F(TranslateTest, FormsWithoutATranslationAreSyntaxErrors)
{
    const char *refused[] = {
        "IF X < . THEN Y = 1;",     "IF X LT . THEN Y = 1;",     "IF X >= . THEN Y = 1;", "IF X GE . THEN Y = 1;",
        "Y = (X < .);",             "IF . < X THEN Y = 1;",      "IF . = X THEN Y = 1;",  "IF . NE X THEN Y = 1;",
        "IF . GT X THEN Y = 1;",    "IF X + . < X THEN Y = 1;",  "IF X > . > 0 THEN Y = 1;",
        "IF X GT . = 1 THEN Y = 1;", "RETAIN Y 0;",              "RETAIN Y Q 1.5;",
    };
    for (const char *stmt : refused) {
        SCOPED_TRACE(stmt);
        MorvexRun r = run("CCODE", std::string(stmt) + "\nZ = 1;\n", "X\n");
        EXPECT_EQ(r.status, 0);
        // Exactly one syntax error per form, and the host's status word reads 4.
        EXPECT_EQ(hs_syntax_errors(), 1) << r.c;
        EXPECT_EQ(hs_status_word(), 4);
        EXPECT_NE(r.c.find("/*** SYNTAX ERROR: >"), std::string::npos) << r.c;
        // The marked C still builds, and the statement after the refused one runs.
        EXPECT_EQ(execute(r.c, {{"X", "3"}})["Z"], "1");
    }
    // RETAIN with names only stays a declaration.
    MorvexRun r = run("CCODE", "RETAIN Y Q;\nZ = 1;\n", "X\n");
    // Names without values in RETAIN raise no syntax error.
    EXPECT_EQ(hs_syntax_errors(), 0) << r.c;
}

TEST_F(TranslateTest, SyntaxErrorIsMarkedAndTranslationGoesOn)
{
    // The second line, "Z = = 2", is the faulty statement.
    MorvexRun r = run("CCODE", "Y = 1;\nZ = = 2;\nW = 3;\n");
    EXPECT_EQ(r.status, 0);
    // The marker must stand on a line of its own, framed by lines holding only blanks, with the
    // offending text between '>' and '<'.
    std::regex marker("\n *\n */\\*\\*\\* SYNTAX ERROR: >[^\\n]*< \\*\\*\\*/\n *\n");
    EXPECT_TRUE(std::regex_search(r.c, marker)) << r.c;
    // The statements on either side of the error still compute.
    Values out = execute(r.c, {});
    EXPECT_EQ(out["Y"], "1");
    EXPECT_EQ(out["W"], "3");
}

} // namespace

namespace {

TEST_F(TranslateTest, CommentsLabelsAndKeywordsUsedAsNames)
{
    MorvexRun r = run("CCODE",
                      "/* leading note */\n"
                      "* star comment with */ inside;\n"
                      "IN = 2;\n"
                      "Y = IN * 3; /* after */\n"
                      "IF Y > 10 THEN GOTO done;\n"
                      "Y = 0;\n"
                      "done: Z = 1;\n"
                      "LABEL Y = 'the score';\n"
                      "RETAIN K;\n"
                      "FORMAT Y BEST12.;\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.c.find("/* leading note */") != std::string::npos) << r.c;
    // The star comment's own "*/" cannot end the generated comment early.
    EXPECT_TRUE(r.c.find("/* star comment with * / inside*/") != std::string::npos) << r.c;
    // The label is written upper case and followed by an empty statement ';'.
    EXPECT_TRUE(r.c.find("DONE: ;") != std::string::npos) << r.c;
    Values out = execute(r.c, {});
    EXPECT_EQ(out["IN"], "2");
    // IN = 2 gives Y = 6, not above 10, so the GOTO is not taken and Y is set to 0.
    EXPECT_EQ(out["Y"], "0");
    EXPECT_EQ(out["Z"], "1");
}

TEST_F(TranslateTest, CallStatements)
{
    MorvexRun r = run("CCODE", "LENGTH S $8;\nCALL DMNORM(S, 8);\nCALL LOGIT(X);\nT = DMNORM(S, 8);\n", "S\nX\n");
    EXPECT_EQ(r.status, 0);
    // CALL DMNORM writes the in-place routine with S alone, and the integer literal 8 becomes 8.0.
    EXPECT_TRUE(r.c.find("dmnormip(csS, 8.0);") != std::string::npos) << r.c;
    EXPECT_TRUE(r.c.find(" logit(csX);") != std::string::npos) << r.c;
    // As a value, DMNORM writes the routine that copies into T; T has no LENGTH and goes with 32.
    EXPECT_TRUE(r.c.find("dmnormcp(csS, 8.0, csT, 32);") != std::string::npos) << r.c;
}

TEST_F(TranslateTest, LongFormatTokenAndWhenWithoutSelect)
{
    // A format name far longer than the format buffer, and a WHEN that has no
    // SELECT group to name: no overrun, no null name, the run goes on.
    MorvexRun r = run("CCODE",
                      "LENGTH S $40;\n"
                      "S = PUT(X, ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ12.3);\n"
                      "WHEN (1) Y = 1;\n"
                      "W = 5;\n",
                      "X\n");
    EXPECT_EQ(r.status, 0);
    // The 36-letter format name reaches the C whole, with width 12 and 3 decimals.
    EXPECT_TRUE(r.c.find("\"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ\",12.,3.") != std::string::npos) << r.c;
    // The WHEN with no SELECT does not stop the following assignment from being written.
    EXPECT_TRUE(r.c.find("csW =  5.0;") != std::string::npos) << r.c;
}

} // namespace

namespace {

TEST_F(TranslateTest, MalformedStatementsAreMarkedNeverFatal)
{
    // Each form is broken in a different place: missing operands, unbalanced brackets, surplus
    // ENDs, keywords with nothing after them, an unknown character.
    const char *bad[] = {
        "IF THEN;",          "DO I = ;",           "SELECT;",          "END; END; END;",
        "A[ = 1;",           "X = ((((1;",         "Y = PUT(;",        "SUBSTR(S) = ;",
        "ARRAY;",            "WHEN;",              "Y = MAX(NMISS(;",
        "LENGTH $ 8;",       "Y = 1 2 3;",         "IN (1,2);",        "GO;",
        "Y = X ** ** 2;",    "DO WHILE;",          "OTHERWISE;",       "Y = #;",
    };
    for (const char *stmt : bad) {
        SCOPED_TRACE(stmt);
        // Z = 1 follows each bad statement; its assignment must still appear in the C.
        MorvexRun r = run("CCODE", std::string(stmt) + "\nZ = 1;\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.c.find("csZ =  1.0;"), std::string::npos) << r.c;
    }
    // An END that closes no block is refused: no stray brace, the code builds.
    MorvexRun e = run("CCODE", "Y = 1;\nEND;\nZ = 1;\n");
    // The C still builds and Z is computed.
    EXPECT_EQ(execute(e.c, {})["Z"], "1") << e.c;
    // A comment inside the skipped rest of a failed statement stays a comment.
    MorvexRun c = run("CCODE", "Y = = /* skipped */ 1;\nZ = 1;\n");
    // The skipped text holds a comment; the program still builds and Z is computed.
    EXPECT_EQ(execute(c.c, {})["Z"], "1");
    // A string left open runs to the end of the source.
    MorvexRun r = run("CCODE", "Z = 1;\nY = 'open;\nW = 2;\n");
    // The string opened on the second line runs to the end, so W = 2 is part of it and a syntax
    // error is marked.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("SYNTAX ERROR"), std::string::npos) << r.c;
}

} // namespace

namespace {

// Every semantic entry of the grammar's table is reached from score code and
// the PROC statement: the parser's semantic trace names each one.
TEST_F(TranslateTest, EverySemanticEntryRunsFromScoreCode)
{
    // With DEBUG=SEM the parser logs "semantic entry N:" for every entry it runs.
    hs_option_char("DEBUG", "SEM");
    hs_clear_output();
    // CSXML and DB2UDFC receive the files that the XML and UDF_DB2 options write.
    hs_fileref_assign("CSXML", path("cs.xml").c_str());
    hs_fileref_assign("DB2UDFC", path("udf.c").c_str());
    // (PARMLIST with UDF_DB2 ends the run with 1012 after the C is written.)
    run("PARMLIST CBTABLE XMLOPT1 XML XMLFILE PACKAGE=com.acme VARPREFIX=zz NOVARPREFIX "
                      "VARPREFIX=cs JCODE CCODE INVARS X OUTVARS Y K UDF_DB2",
                      "LENGTH S $8 T $8;\n"
                      "LABEL Y = 'desc';\n"
                      "FORMAT Y BEST12.;\n"
                      "ARRAY A{3} _TEMPORARY_ (1 2 3);\n"
                      "ARRAY C{2} $ 4 _TEMPORARY_;\n"
                      "RETAIN K;\n"
                      "DROP D;\n"
                      "T = 'ABC';\n"
                      "Y = -X + 1.5E1 ** 2;\n"
                      "K + 1;\n"
                      "IF X GE 1 AND X LE 5 OR X NE . THEN Y = A{2};\n"
                      "ELSE Y = 0;\n"
                      "IF NOT (X > 1) THEN Y = 2;\n"
                      "IF X < 2 THEN Y = 3; IF X <= 2 THEN Y = 4; IF X >= 2 THEN Y = 5;\n"
                      "IF S IN ('A', 'B') THEN Y = 7;\n"
                      "IF X NOTIN (1, 2) THEN Y = 8;\n"
                      "S = PUT(X, BEST12.);\n"
                      "SUBSTR(S, 1) = 'Z';\n"
                      "SUBSTR(T, 1, 2) = 'Q';\n"
                      "SELECT (X); WHEN (1) DO; Y = 1; END; OTHERWISE Y = 2; END;\n"
                      "DO I = 1 TO 3; Y = Y + I; END;\n"
                      "CALL ROUTINE(X);\n"
                      "GOTO done;\n"
                      "done: Y = Y;\n",
                      "X\n");
    // Entries 0 to 95 must each appear in the log at least once; the status of this run is not
    // checked.
    for (int e = 0; e < 96; e++) {
        std::string mark = "semantic entry " + std::to_string(e) + ":";
        EXPECT_TRUE(hs_log_contains(mark.c_str())) << "entry " << e << " never ran";
    }
}

// What the actions write, compiled and run.
TEST_F(TranslateTest, ActionsFromScoreCode)
{
    // c_has lists pieces of text the C must contain; runs lists the inputs and expected outputs,
    // as in the table above.
    struct Case {
        const char *what;
        const char *score;
        const char *invars;
        std::vector<const char *> c_has;
        std::vector<std::pair<Values, Values>> runs;
    } cases[] = {
        {"not equal is the equality test negated",
         "LENGTH S $8;\nIF S NE 'A' THEN K = 1; ELSE K = 0;\nIF X ^= . THEN M = 1; ELSE M = 0;\n", "S\nX\n",
         {"!streq(csS,\"A\")", "!ismiss(csX)"},
         {{{{"S", "B"}, {"X", "."}}, {{"K", "1"}, {"M", "0"}}}, {{{"S", "A"}, {"X", "4"}}, {{"K", "0"}, {"M", "1"}}}}},
        {"a NOTIN list keeps its '!' in front when the name goes",
         "IF X NOTIN (1, 2) THEN K = 1; ELSE K = 0;\nIF S NOTIN ('A', 'B') THEN M = 1; ELSE M = 0;\n", "S\nX\n",
         {"!(csX==1.0 ", "!( streq(csS,\"A\") || streq(csS, \"B\"))"},
         {{{{"X", "2"}, {"S", "B"}}, {{"K", "0"}, {"M", "0"}}}, {{{"X", "3"}, {"S", "C"}}, {{"K", "1"}, {"M", "1"}}}}},
        {"a number with an exponent is written in lower case", "Y = 1.5E1 + 2E-1;\n", "", {"1.5e1 + 2e-1"},
         {{{}, {{"Y", "15.2"}}}}},
        {"a character array declares its element length and one more",
         "ARRAY C{2} $ 4 _TEMPORARY_;\nY = 1;\n", "", {"char   csC[2][ 4+1] = {\"\"}"}, {{{}, {{"Y", "1"}}}}},
        {"a quoted string makes even an automatic target character",
         "DROP T;\nT = 'ABC';\nU = T;\n", "", {"   char   csT[33];\n", " strncpyn( csT, 32,\"ABC\");"},
         {{{}, {{"U", "ABC"}}}}},
        {"an automatic variable read before it is assigned is missing", "DROP T;\nT = T + 1;\nU = T;\n", "",
         {"   csT = MISSING; (void)csT;\n"}, {{{}, {{"U", "."}}}}},
        {"a comparison with the missing value tests for it also in an assignment", "Y = (X = .);\nZ = (X ^= .);\n",
         "X\n", {"ismiss(csX)"}, {{{{"X", "."}}, {{"Y", "1"}, {"Z", "0"}}}, {{{"X", "3"}}, {{"Y", "0"}, {"Z", "1"}}}}},
        {"an array element compared with the missing value",
         "ARRAY A{2} _TEMPORARY_ (5);\nIF A{2} = . THEN Y = 1; ELSE Y = 0;\n", "",
         {"ismiss(csA[(int)(2.0)-1])"}, {{{}, {{"Y", "1"}}}}},
        {"the array's elements are the variables it names",
         "ARRAY V{3} X1 X2 X3;\nS = 0;\nDO I = 1 TO 3;\n  S = S + V{I};\nEND;\nV{2} = 7;\n", "X1\nX2\nX3\n",
         {"double *csV[3] = {&csX1, &csX2, &csX3};"},
         {{{{"X1", "1"}, {"X2", "2"}, {"X3", "3"}}, {{"S", "6"}}}}},
        {"an array without element names has NAME1, NAME2, ...",
         "ARRAY W{3};\nDO I = 1 TO 3;\n  W{I} = I * I;\nEND;\n", "", {"double *csW[3] = {&csW1, &csW2, &csW3};"},
         {{{}, {{"W1", "1"}, {"W2", "4"}, {"W3", "9"}}}}},
        {"array elements start missing or with their initial values",
         "ARRAY Z{3} (1.5 -2);\nT = Z{1} + Z{2};\nU = Z{3};\nARRAY Q{2} _TEMPORARY_;\nR = Q{2};\n", "", {},
         {{{}, {{"T", "-0.5"}, {"U", "."}, {"Z3", "."}, {"R", "."}}}}},
        {"a power of an array element", "ARRAY A{2} _TEMPORARY_ (3 4);\nY1 = A{2} ** 2;\n", "",
         {"pow(csA[(int)(2.0)-1], 2.0)"}, {{{}, {{"Y1", "16"}}}}},
        {"a hexadecimal literal is the text of its bytes",
         "LENGTH C $8;\nC = '414243'X;\nD = '4a4B'x;\nIF C = '414243'X THEN K = 1; ELSE K = 0;\n", "",
         {"strncpyn( csC, 8,\"ABC\")"}, {{{}, {{"C", "ABC"}, {"D", "JK"}, {"K", "1"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MorvexRun r = run("CCODE", c.score, c.invars);
        EXPECT_EQ(r.status, 0);
        // Each piece is searched as exact text, blanks included.
        for (const char *piece : c.c_has)
            EXPECT_NE(r.c.find(piece), std::string::npos) << piece << " not in\n" << r.c;
        for (const auto &io : c.runs) {
            Values out = execute(r.c, io.first);
            for (const auto &want : io.second)
                EXPECT_EQ(out[want.first], want.second) << want.first << " in\n" << r.c;
        }
    }
}

// Statements whose C is easy to get wrong: long lines with "**" and counted
// calls, nested counted calls, array elements, hexadecimal literals, labels
// with comment and CDATA breakers. The C compiles with -Wall -Werror.
TEST_F(TranslateTest, TrickyStatementsCompileCleanlyAndCompute)
{
    // Thirty "X + " terms make every case's statement long.
    std::string sum;
    for (int i = 0; i < 30; i++)
        sum += "X + ";
    // Worked for the cases below: 30*2 + 2**2 = 64; with X = -1, -30 + 1 = -29 and MAX gives 1;
    // (30 + 1)**2 = 961; 60 + 4 + 8 + 9 = 81; 90 + NMISS(3, ., 3) = 91 beats MAX(3, 9, 1) = 9; P =
    // 1 + 4 = 5, Q = 5 * 3 = 15, Y = 225 - 5 = 220.
    struct Case {
        const char *what;
        std::string score;
        std::vector<std::pair<Values, Values>> runs;
    } cases[] = {
        {"a long counted call with a power", "Y = MAX(" + sum + "X ** 2, 1);\n",
         {{{{"X", "2"}}, {{"Y", "64"}}}, {{{"X", "-1"}}, {{"Y", "1"}}}}},
        {"a power of a long group", "Y = (" + sum + "X ** 2) ** 2;\n", {{{{"X", "1"}}, {{"Y", "961"}}}}},
        {"powers on a long line", "Y = " + sum + "X ** 2 + X ** 3 + (X + 1) ** 2;\n",
         {{{{"X", "2"}}, {{"Y", "81"}}}}},
        {"nested counted calls on a long line",
         "Y = MAX(" + sum + "NMISS(X, ., X), MAX(X, X ** 2, N(X, ., .)), X);\n", {{{{"X", "3"}}, {{"Y", "91"}}}}},
        {"array elements in expressions",
         "ARRAY A{3} _TEMPORARY_ (1 2 3);\nARRAY V{2} P Q;\nP = A{1} + A{2} ** 2;\nQ = V{1} * A{3};\n"
         "Y = V{2} ** 2 - V{1};\n",
         {{{}, {{"P", "5"}, {"Q", "15"}, {"Y", "220"}}}}},
        {"hexadecimal literals", "LENGTH C $4;\nC = '2a2f'X;\nIF C = '2A2F'X THEN K = 1; ELSE K = 0;\n",
         {{{}, {{"C", "*/"}, {"K", "1"}}}}},
        {"labels that break comments and CDATA",
         "LABEL Y = 'ratio */ of debt ]]> to income' Z = 'end */';\nY = X;\nZ = 1;\n", {{{{"X", "4"}}, {{"Y", "4"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // CCODE XML writes the XML as well, so the labels with comment and CDATA closers pass
        // through both writers.
        MorvexRun r = run("CCODE XML", c.score, "X\n");
        EXPECT_EQ(r.status, 0);
        for (const auto &io : c.runs) {
            Values out = execute(r.c, io.first);
            for (const auto &want : io.second)
                EXPECT_EQ(out[want.first], want.second) << want.first << " in\n" << r.c;
        }
    }
}

} // namespace

namespace {

TEST_F(TranslateTest, AnArrayOfTooManyElementsIsReported)
{
    // 100001 elements, one more than the limit.
    MorvexRun r = run("CCODE", "ARRAY A{100001} _TEMPORARY_;\nY = 1;\n");
    EXPECT_EQ(r.status, 0);
    // The log names the array with its prefix, "csA".
    EXPECT_TRUE(hs_log_contains("Morvex: ARRAY csA has more than 100000 elements.")) << r.c;
}

} // namespace

namespace {

// Statements whose own first text opens with a blank (a call that took the
// place of "name =", a GOTO) start at the statement's column, not under the
// body of an IF above them; a label that no GOTO names stays as a comment;
// a number the code only sets is used once. The harness builds with -Wall
// -Werror, which would refuse misleading indentation, unused labels and
// variables set but never read.
TEST_F(TranslateTest, StatementsLineUpAndBuildWithoutWarnings)
{
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $3 U $8;\n"
                      "IF X > 0 THEN Y = 1;\n"
                      "T = PUT(X, 5.1);\n"
                      "IF X > 0 THEN Y = 2;\n"
                      "U = UPCASE(S);\n"
                      "IF X > 0 THEN Y = 3;\n"
                      "GOTO L;\n"
                      "L: IF X > 1 THEN U = SUBSTR(U, 2);\n"
                      "ELSE Z = 1; GOTO M;\n"
                      "M: W = 1;\n"
                      "UNUSED: V = 2;\n"
                      "DROP D;\n"
                      "D = 5;\n",
                      "X\nS\n");
    EXPECT_EQ(r.status, 0);
    // The pieces fix the indentation: an IF body at four blanks, the statements after it back at
    // three; a label no GOTO names is kept only as a comment; D, only set, is marked as used with
    // a cast to void.
    for (const char *piece : {"\n    csY =  1.0;\n   nput(csX,\"F\",5.,1., csT, 3);\n",
                              "\n    csY =  2.0;\n   upcase(csS, csU, 8);\n", "\n    csY =  3.0;\n   goto L;\n",
                              "\n   L: ; if ( csX> 1.0)\n    substr(csU, 2.0, csU, 8);\n",
                              "\n   else  csZ =  1.0;\n   goto M;\n", "\n   M: ; csW =  1.0;\n",
                              "\n   /* UNUSED: */ csV =  2.0;\n", "\n   csD = MISSING; (void)csD;\n"})
        EXPECT_NE(r.c.find(piece), std::string::npos) << piece << " not in\n" << r.c;
    // The build uses -Wall -Werror, so any misleading indentation, unused label or variable set
    // but unread fails it.
    Values out = execute(r.c, {{"X", "2"}, {"S", "abcdef"}});
    EXPECT_EQ(out["T"], "  2") << r.c; // "  2.0" cut to the variable's 3
    EXPECT_EQ(out["U"], "BCDEF");
    EXPECT_EQ(out["W"], "1");
}

// The string routines answer their value inside an expression (conditions,
// arguments, either side of a comparison) and write into the target, cut to
// its length, as the whole value of an assignment.
TEST_F(TranslateTest, StringRoutinesAnswerTheirValueInsideExpressions)
{
    // S is character of length 8, T 8, U 2 and P 3; the lengths decide where values are cut.
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $8 U $2 P $3;\n"
                      "IF SUBSTR(S, 1, 2) = 'ab' THEN K1 = 1; ELSE K1 = 0;\n"
                      "IF UPCASE(S) = 'ABC' THEN K2 = 1; ELSE K2 = 0;\n"
                      "IF TRIM(S) = 'abc' AND LEFT(S) NE 'x' THEN K3 = 1; ELSE K3 = 0;\n"
                      "IF 'ABC' = UPCASE(S) THEN K4 = 1; ELSE K4 = 0;\n"
                      "IF UPCASE(S) = T THEN K5 = 1; ELSE K5 = 0;\n"
                      "IF T < STRIP(S) THEN K6 = 1; ELSE K6 = 0;\n"
                      "IF DMNORM(S, 2) = 'AB' THEN K7 = 1; ELSE K7 = 0;\n"
                      "IF PUT(X, 3.) = '  1' THEN K8 = 1; ELSE K8 = 0;\n"
                      "U = UPCASE(SUBSTR(S, 2, 3));\n"
                      "P = PUT(S, $CHAR8.);\n"
                      "J = 0;\n"
                      "DO WHILE (SUBSTR(S, J + 1, 1) NE ' ' AND J < 8);\n"
                      "   J = J + 1;\n"
                      "END;\n",
                      "S\nT\nX\n");
    EXPECT_EQ(r.status, 0);
    // A string routine inside a comparison is written as the value it returns, and integer
    // arguments become 1.0 and 2.0.
    EXPECT_NE(r.c.find("if ( streq(substr(csS, 1.0, 2.0),\"ab\"))"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("if ( streq(\"ABC\", upcase(csS)))"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("upcase( substr(csS, 2.0, 3.0), csU, 2);"), std::string::npos) << r.c;
    // With S = "abc": SUBSTR(S, 1, 2) = "ab", UPCASE gives "ABC", TRIM gives "abc", and PUT(1, 3.)
    // gives "  1".
    Values out = execute(r.c, {{"S", "abc"}, {"T", "ABC"}, {"X", "1"}});
    for (const char *k : {"K1", "K2", "K3", "K4", "K5", "K7", "K8"})
        EXPECT_EQ(out[k], "1") << k << " in\n" << r.c;
    // "ABC" sorts before "abc" by byte value, so T < STRIP(S) holds.
    EXPECT_EQ(out["K6"], "1");
    EXPECT_EQ(out["U"], "BC");
    EXPECT_EQ(out["P"], "abc");
    // U is "BC" from UPCASE("bc"); P is "abc" cut to 3; the DO WHILE stops at the first blank
    // after "abc", leaving J at 3.
    EXPECT_EQ(out["J"], "3");
    // With "xyz" and "zzz" every test fails, K6 included, as "zzz" sorts after "xyz".
    out = execute(r.c, {{"S", "xyz"}, {"T", "zzz"}, {"X", "2"}});
    for (const char *k : {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8"})
        EXPECT_EQ(out[k], "0") << k << " in\n" << r.c;
}

// Elements of character arrays are texts: copied into with their length,
// read, compared and written by the string routines.
TEST_F(TranslateTest, CharacterArrayElementsAreTexts)
{
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $8;\n"
                      "ARRAY C{2} $ 4 _TEMPORARY_;\n"
                      "ARRAY V{2} $ 6 V1 V2;\n"
                      "C{1} = 'ABCDEFG';\n"
                      "V{2} = UPCASE(S);\n"
                      "C{2} = V{2};\n"
                      "T = C{1};\n"
                      "IF C{1} = 'ABCD' THEN K1 = 1; ELSE K1 = 0;\n"
                      "IF S = V{2} THEN K2 = 1; ELSE K2 = 0;\n"
                      "I = 2;\n"
                      "IF C{I} = SUBSTR(V{I}, 1, 4) THEN K3 = 1; ELSE K3 = 0;\n",
                      "S\n");
    EXPECT_EQ(r.status, 0);
    // A character array named after variables is an array of pointers to them.
    EXPECT_NE(r.c.find("char   *csV[2] = {csV1, csV2};"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("strncpyn( csC[(int)(1.0)-1], 4,\"ABCDEFG\");"), std::string::npos) << r.c;
    // Worked: C{1} keeps "ABCD" of 'ABCDEFG', V{2} keeps "HELLO " of "HELLO THERE", and C{2} keeps
    // "HELL" of that.
    Values out = execute(r.c, {{"S", "hello there"}});
    EXPECT_EQ(out["V2"], "HELLO") << r.c; // cut to 6: "HELLO "
    EXPECT_EQ(out["T"], "ABCD");
    EXPECT_EQ(out["K1"], "1");
    EXPECT_EQ(out["K2"], "0");
    EXPECT_EQ(out["K3"], "1"); // the copy into C{2} took its 4: "HELL"
}

// A comparison as the whole value of an assignment is a truth, whatever its
// operands: the first text read is no value to copy into the target.
TEST_F(TranslateTest, AComparisonOfTextsAsTheValueOfAnAssignment)
{
    MorvexRun r = run("CCODE",
                      "LENGTH S $8 T $8;\n"
                      "Y1 = (S = 'A');\n"
                      "Y2 = S = 'A';\n"
                      "Y3 = (UPCASE(S) = 'A') + (S NE T);\n"
                      "Y4 = ('A' = S);\n"
                      "Y5 = (SUBSTR(S, 1, 1) < T);\n"
                      "Z = S;\n",
                      "S\nT\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.c.find("csY1 =  (streq(csS,\"A\"));"), std::string::npos) << r.c;
    // Each comparison is written as a truth, and NE is equality negated; only Z, a plain text
    // value, is copied into its target.
    EXPECT_NE(r.c.find("csY3 =  ( streq(upcase(csS),\"A\")) + (!streq(csS,csT));"), std::string::npos) << r.c;
    EXPECT_NE(r.c.find("csZ =  strncpyn( csZ, 32, csS);"), std::string::npos) << r.c;
    // With S = "a" and T = "b": the equality tests fail, Y3 = 1 + 1 = 2 (UPCASE matches 'A' and S
    // differs from T), and "a" < "b" gives Y5 = 1.
    Values out = execute(r.c, {{"S", "a"}, {"T", "b"}});
    for (const char *k : {"Y1", "Y2", "Y4"})
        EXPECT_EQ(out[k], "0") << k;
    EXPECT_EQ(out["Y3"], "2");
    EXPECT_EQ(out["Y5"], "1");
    // With both "A": Y3 = 1 + 0 = 1, and "A" < "A" fails, so Y5 = 0.
    out = execute(r.c, {{"S", "A"}, {"T", "A"}});
    for (const char *k : {"Y1", "Y2", "Y3", "Y4"})
        EXPECT_EQ(out[k], "1") << k;
    EXPECT_EQ(out["Y5"], "0");
    EXPECT_EQ(out["Z"], "A");
}

// Calls nested deeper than the translation keeps them refuse the statement
// with the reason, in the log and in the code; the rest is translated.
TEST_F(TranslateTest, CallsNestedTooDeepAreRefused)
{
    // Wraps X in n calls of ABS, e.g. n = 2 gives "ABS(ABS(X))".
    auto nested = [](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += "ABS(";
        s += "X";
        for (int i = 0; i < n; i++)
            s += ")";
        return s;
    };
    // 24 levels are one too many; the 23 levels of W are still accepted.
    MorvexRun r = run("CCODE", "Y = " + nested(24) + ";\nZ = 1;\nW = " + nested(23) + ";\n", "X\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(hs_log_contains("Morvex: calls nested more than 23 deep, statement not translated."));
    EXPECT_NE(r.c.find("/*** SYNTAX ERROR: >Calls nested more than 23 deep< ***/"), std::string::npos) << r.c;
    // The refused statement writes no assignment to Y at all.
    EXPECT_EQ(r.c.find("csY ="), std::string::npos) << r.c;
    Values out = execute(r.c, {{"X", "-2"}});
    EXPECT_EQ(out["Z"], "1");
    // W = |-2| = 2 shows the 23-deep nesting computes.
    EXPECT_EQ(out["W"], "2");
}

} // namespace
