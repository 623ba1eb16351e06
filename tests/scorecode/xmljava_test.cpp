// The XML descriptions (checked with xmllint), the Java class frame
// (compiled with javac against stand-in runtime classes and run) and the
// format lists.
#include "writer_fixture.h"

namespace {

// Runs xmllint with --noout, which prints nothing for a sound document, so a zero exit status
// means the file parsed; xmllint's messages land in log.
bool well_formed(const std::string &file, std::string *log)
{
    return shell("xmllint --noout '" + file + "'", log) == 0;
}

// Two TARGET records are listed: P_X, which is a variable of the model, and GONE, which no
// variable matches. The expected target list has GONE before P_X, and GONE with a Name line but no
// Type line.
TEST_F(WriterTest, CsxmlIsWellFormedAndDescribesBothVectors)
{
    model();
    listed(&st->targets, "P_X");
    listed(&st->targets, "GONE"); // a TARGET name the code never uses
    assign("CSXML", "cs.xml");
    write_c_xmlstmts_file();
    EXPECT_EQ(st->outfile, nullptr);
    std::string x = read("cs.xml");
    std::string log;
    EXPECT_TRUE(well_formed(path("cs.xml"), &log)) << log << x;
    EXPECT_EQ(x.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Score>\n   <Producer>\n", 0), 0u) << x;
    EXPECT_NE(x.find("   <TargetList>\n      <Variable>\n         <Name> GONE </Name>\n      </Variable>\n"
                     "      <Variable>\n         <Name> P_X </Name>\n         <Type> numeric </Type>\n"
                     "      </Variable>\n   </TargetList>\n"),
              std::string::npos);
    // An input takes its INVARS description; in a file, only "]]>" needs care.
    EXPECT_NE(x.find("         <Name> B </Name>\n         <Type> character </Type>\n         <Description>\n"
                     "            <![CDATA[Bee */ stuff ]]]]><![CDATA[> end]]>\n"),
              std::string::npos);
    EXPECT_NE(x.find("<![CDATA[Age &amp; rate]]>"), std::string::npos);
    // The two array lengths match the model's two inputs, AGE and B, and its three outputs, P_X,
    // NAME_OUT and TMP2; TMP is automatic.
    EXPECT_NE(x.find("               <Array length=\"2\">\n"), std::string::npos);
    EXPECT_NE(x.find("               <Array length=\"3\">\n"), std::string::npos);
    // B's element is a char array of 13, one more than the length of 12 that model() gives B.
    EXPECT_NE(x.find("                     <Element index=\"1\">\n                        <Value>\n"
                     "                           <Origin> B </Origin>\n"
                     "                           <Array length=\"13\">\n"
                     "                             <Type> char </Type>\n"
                     "                          </Array>\n"),
              std::string::npos);
    // The size check keeps compare from asking for the last 9 characters of a shorter file.
    EXPECT_TRUE(x.size() > 9 && x.compare(x.size() - 9, 9, "</Score>\n") == 0);
}

// Q is both an INVARS record and an assigned output. The search starts at the Output element, so
// "listed" may appear before it but not within or after it.
TEST_F(WriterTest, OutputsNeverTakeTheInvarsDescription)
{
    invar("Q", "listed");
    var("Q", 'n', 'o', 1, 1); // assigned, so an output of the code
    count();
    assign("CSXML", "cs.xml");
    write_c_xmlstmts_file();
    std::string x = read("cs.xml");
    size_t out = x.find("   <Output>");
    ASSERT_NE(out, std::string::npos);
    EXPECT_EQ(x.find("listed", out), std::string::npos) << x;
}

TEST_F(WriterTest, JclasxmlNamesTheClassWithOrWithoutAPackage)
{
    model();
    for (const char *package : {"com.acme.models", "", "a<b>&c"}) {
        st->package = const_cast<char *>(package);
        assign("JCLASXML", "j.xml");
        write_jxml_file();
        std::string x = read("j.xml");
        std::string log;
        EXPECT_TRUE(well_formed(path("j.xml"), &log)) << log << x;
        // An empty package gives the bare name Score. "a<b>&c" is escaped with entities as
        // "a&lt;b&gt;&amp;c.Score" rather than put in CDATA. Any other package is joined to Score
        // with a dot.
        std::string name = !*package ? "Score" : package[0] == 'a' ? "a&lt;b&gt;&amp;c.Score" : std::string(package) + ".Score";
        EXPECT_NE(x.find("         <Name>\n            " + name + "\n         </Name>\n"), std::string::npos) << x;
        EXPECT_NE(x.find("   </Output>\n \n   <Java>\n"), std::string::npos);
        EXPECT_NE(x.find("   <TargetList>\n   </TargetList>\n"), std::string::npos); // no TARGET comment
    }
    // st->package pointed at the loop's literals; clearing it leaves no borrowed pointer in the
    // state after the test.
    st->package = nullptr;
}

// Neither CSXML nor JCLASXML is assigned, so each writer logs its message and writes its document
// to the print file; the Score line is therefore counted once per writer.
TEST_F(WriterTest, UnassignedXmlFilesGoToThePrintFile)
{
    model();
    write_c_xmlstmts_file();
    EXPECT_TRUE(hs_log_contains("Morvex can not open XML output file, output routed to LOG."));
    write_jxml_file();
    EXPECT_TRUE(hs_log_contains("Morvex logical file name for Java code XML file not assigned."));
    int scores = 0;
    for (int i = 0; i < hs_print_count(); i++)
        scores += std::string(hs_print_line(i)) == "<Score>";
    EXPECT_EQ(scores, 2);
}

// The Java frame with a stand-in SR class of the test's variables.
class JavaTest : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        mkdir(path("src").c_str(), 0755);
        mkdir(path("classes").c_str(), 0755);
    }
    std::string frame(const char *package)
    {
        st->package = const_cast<char *>(package);
        assign("TRELVOX", "src/Score.java");
        write_score_java_file();
        st->package = nullptr;
        return read("src/Score.java");
    }
    bool javac(const std::string &files, std::string *log)
    {
        std::string stubs = runtime_dir() + "/java";
        return shell("cd '" + dir + "' && find '" + stubs + "' -name '*.java' > stubs.txt && javac -nowarn -d classes " +
                         "@stubs.txt " + files,
                     log, dir) == 0;
    }
};

TEST_F(JavaTest, FrameCompilesAndReturnsTheValuesPutIn)
{
    model();
    std::string j = frame("");
    EXPECT_EQ(j.find("package"), std::string::npos) << j; // no package line without PACKAGE=
    EXPECT_NE(j.find("           outputVariables = new HashMap( 28, .75F );\n"), std::string::npos);
    EXPECT_NE(j.find("      tmpVar = indata.get(\"AGE\");\n"), std::string::npos);
    EXPECT_NE(j.find("      outputVariables.put(\"P_X\",((Object)new Double(dscode.P_X)));\n"), std::string::npos);
    EXPECT_NE(j.find("      outputVariables.put(\"NAME_OUT\",((Object)dscode.NAME_OUT));\n"), std::string::npos);

    // SR is written by hand in com.qel.sr with a public field for each model variable; its run()
    // sets P_X to AGE + 1 and NAME_OUT to B.
    write("src/SR.java", R"(package com.qel.sr;
public class SR {
    public double AGE, P_X, TMP2;
    public String B, NAME_OUT;
    public SR(SRFormats f) { }
    public void initialize() { }
    public void run() { P_X = AGE + 1; TMP2 = P_X; NAME_OUT = B; }
}
)");
    write("src/Main.java", R"(import java.util.*;
public class Main {
    public static void main(String[] args) throws Exception {
        Score s = new Score();
        Map in = new HashMap();
        in.put("AGE", Double.valueOf(20));
        in.put("B", "hello");
        Map out = s.score(in);
        System.out.println(out.get("P_X") + " " + out.get("NAME_OUT") + " " + out.size());
        Map empty = s.score(new HashMap());
        System.out.println(empty.get("P_X") + " [" + empty.get("NAME_OUT") + "]");
        in.put("AGE", "twenty");
        try {
            s.score(in);
        } catch (com.qel.analytics.grenmoor.trelvox.util.TrelvoxException e) {
            System.out.println(e.getMessage());
        }
    }
}
)");
    std::string log;
    ASSERT_TRUE(javac("src/Score.java src/SR.java src/Main.java", &log)) << log << j;
    ASSERT_EQ(shell("java -cp '" + path("classes") + "' Main", &log, dir), 0) << log;
    // An AGE of 20 gives P_X 21.0, and the map holds 3 entries, one per output. An empty input map
    // gives NaN and a single blank. A string AGE raises TrelvoxException, whose message is the
    // third line.
    EXPECT_EQ(log, "21.0 hello 3\nNaN [ ]\nInvalid input data type for Double \"AGE\".\n");
}

TEST_F(JavaTest, PackagedFrameCompilesInItsPackage)
{
    model();
    std::string j = frame("com.acme.models");
    EXPECT_EQ(j.find("package com.acme.models;\n"), j.find("package"));
    write("src/SR.java", "package com.qel.sr;\npublic class SR { public double AGE, P_X, TMP2; "
                         "public String B, NAME_OUT; public SR(SRFormats f) { } public void initialize() { } "
                         "public void run() { } }\n");
    std::string log;
    ASSERT_TRUE(javac("src/Score.java src/SR.java", &log)) << log << j;
    struct stat sb;
    // javac -d puts a packaged class under its package's directories, so this file exists only if
    // Score.java declares com.acme.models.
    EXPECT_EQ(stat(path("classes/com/acme/models/Score.class").c_str(), &sb), 0);
}

// Three inputs and 40 outputs: the capacity stays 28, while every output still gets its own put
// and every input its own get.
TEST_F(WriterTest, CapacityOfTheOutputMapIsAlways28)
{
    for (int i = 0; i < 3; i++)
        invar(("IN" + std::to_string(i)).c_str()), var(("IN" + std::to_string(i)).c_str(), 'n', 0, 2);
    for (int i = 0; i < 40; i++)
        var(("P_" + std::to_string(i)).c_str(), 'n', 'o', 1, 1);
    count();
    assign("TRELVOX", "Score.java");
    write_score_java_file();
    std::string j = read("Score.java");
    EXPECT_NE(j.find("new HashMap( 28, .75F );"), std::string::npos);
    EXPECT_EQ(count_of(j, "outputVariables.put("), 40u);
    EXPECT_EQ(count_of(j, "indata.get("), 3u);
}

TEST_F(WriterTest, FormatListHoldsEachFormatOnceInNameOrder)
{
    for (const char *f : {"BEST", "$CHAR", "F", "BEST"})
        listed(&st->formats, f, nullptr, '\0');
    std::string full(32, 'W');
    listed(&st->formats, full.c_str(), nullptr, '\0');
    assign("CSFMT", "fmt.txt");
    write_formats_file("CSFMT   ");
    // The list is in byte order, so "$CHAR" comes before "BEST". BEST appears once, and the
    // 32-character name is written whole.
    EXPECT_EQ(read("fmt.txt"), "$CHAR\nBEST\nF\n" + full + "\n");

    // No format used: an empty list.
    st->formats = cl_tree{};
    // With the formats tree emptied, the file is still created but holds nothing.
    assign("JSFMT", "none.txt");
    write_formats_file("JSFMT   ");
    EXPECT_EQ(read("none.txt"), "");
}

} // namespace
