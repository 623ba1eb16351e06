// The resource compiler refuses malformed sources with their file, line and
// reason, and leaves nothing half-written behind.
#include "tools/resource_compiler.h"

#include "tests/support/engine/english_fixture.h"
#include "tools/writers/normaliser_lexicon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using resource_compiler::compile_directory;
using resource_compiler::install;
using resource_compiler::source_error;

class temporary_directory {
public:
    temporary_directory() {
        std::string pattern = (fs::temp_directory_path() / "termkit-compiler-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        s_path = buffer.data();
    }
    ~temporary_directory() {
        std::error_code ignored;
        fs::remove_all(s_path, ignored);
    }
    const std::string& path() const { return s_path; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(s_path + "/" + name, std::ios::binary) << text;
    }
    // Every name in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const fs::directory_entry& e : fs::directory_iterator(s_path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string s_path;
};

// Compiles the directory and expects the refusal of the file with the line
// and reason; "accepted" when the compiler takes it.
void expect_refusal(const temporary_directory& sources, const std::string& file, int line, const std::string& reason) {
    try {
        compile_directory(sources.path());
        ADD_FAILURE() << "accepted";
    } catch (const source_error& e) {
        EXPECT_EQ(e.file(), sources.path() + "/" + file);
        EXPECT_EQ(e.line(), line);
        EXPECT_EQ(e.reason(), reason);
        const std::string where = e.file() + (line ? ":" + std::to_string(line) : "") + ": ";
        EXPECT_EQ(std::string(e.what()), where + reason);
    }
}

const char* const small_fsm = "special *TAGSEP* EOS\nalphabet ab\ntag N\nword ab -> N\n";
const char* const small_model = "tags Nn Vb\ninitial Nn=-1 Vb=-2\nfrom Nn: Vb=-3\nclass Nn Vb: Nn=-4 Vb=-5\n";
const char* const small_words = "dogs | Nns=dog\nran | Vbd=run\n";

TEST(ResourceCompiler, RefusesMalformedSourcesWithFileLineAndReason) {
    const std::string head = "language english\ncase-sensitive no\n";  // of a name catalog
    struct row {
        const char* file;
        std::string text;
        int line;
        const char* reason;
    } rows[] = {
        // Finite-state descriptions: the writer's complaints, the compiler's own lines.
        {"x.fsm", "alphabet ab\n\nfrobnicate\n", 3, "unknown directive frobnicate"},
        {"x.fsm", "special *TAGSEP* EOS\nalphabet ab\nword abc -> N\n", 3, "character outside the alphabet in abc"},
        {"x.fsm", "set NID 36\nset EPS 40\nalphabet ab\npath ( a | b\n", 4, "\"(\" without its closing \")\""},
        {"x.fsm", "alphabet ab\npath $LETTERS\n", 2, "$LETTERS is not defined"},
        {"x.fsm", "define\n", 1, "define needs a name and its tokens"},
        // Tagger models.
        {"x.model", "initial Nn=-1\n", 1, "the model begins with its \"tags\" line"},
        {"x.model", "tags Nn Vb\ninitial Nn=5\n", 2, "\"5\" is not a negative score"},
        {"x.model", "tags Nn Vb\nfrom Nn: Jj=-3\n", 2, "unknown tag \"Jj\""},
        {"x.model", "tags Nn Vb\nclass Nn: Vb=-3\n", 2, "tag \"Vb\" is not in the class"},
        {"x.model", "tags Nn Nn\n", 1, "tag \"Nn\" given twice"},
        {"x.model", "# nothing\n", 0, "a model without tags"},
        // Word lists.
        {"x.words", "dogs Nns=dog\n", 1, "\"WORD | TAG[=STEM]...\" expected"},
        {"x.words", "dogs | Nns=dog\n\ndogs | Nn\n", 3, "\"dogs\" is listed already (line 1)"},
        {"x.words", "runs | Vb+3s\n", 1, "tag \"Vb+3s\" holds one of []{}<>+"},
        {"x.words", "runs |\n", 1, "\"runs\" has no tag"},
        {"x.words", "run | Vb Vb\n", 1, "tag \"Vb\" given twice"},
        {"x.words", "caf\xe9 | Nn\n", 1, "malformed UTF-8"},
        {"x.words", "", 0, "a word list without words"},
        // Name catalogs, one entry per line.
        {"x.catalog", head + "IBM|IBM|COMPANY|ORG|maybe\n", 3, "query-only is yes or no, not \"maybe\""},
        {"x.catalog", "languages english\n", 1, "unknown line \"languages\""},
        {"x.catalog", "language\n", 1, "\"language\" takes one value"},
        {"x.catalog", "case-sensitive perhaps\n", 1, "case-sensitive is yes or no, not \"perhaps\""},
        {"x.catalog", "# maps\nwhite 0020 00G0\n", 2, "\"00G0\" is no code point (hexadecimal) or range a-b"},
        {"x.catalog", "break 0030-0020\n", 1, "\"0030-0020\" is no code point (hexadecimal) or range a-b"},
        {"x.catalog", head + "IBM|IBM|COMPANY\n", 3, "an entry is CANONICAL|VARIANT|CATEGORY|TYPE[|QUERY-ONLY]"},
        {"x.catalog", head + "IBM||COMPANY|ORG\n", 3, "an entry without its canonical name or its variant"},
        {"x.catalog", head + "Caf\xe9|CAFE|PLACE|city\n", 3, "malformed UTF-8"},
        // Entries the catalog format cannot hold, found when it is written.
        {"x.catalog", head + "IBM|IBM|COMPANY|ORG\nAcme|A*|COMPANY|ORG\n", 4,
         "a pattern without two literal bytes in a row, which the filters need"},
        {"x.catalog", head + "\nXY|XY?|THING|\n", 4, "a pattern with '?' needs automaton tables set by hand"},
        // The entity engine's files in sections.
        {"x.engine", "", 0, "an engine source without sections"},
        {"x.engine", "# the files\n\npq.relevance-config\n", 3,
         "text before the first section (\"=== FORM NAME...\")"},
        {"x.engine", "=== text\n<x/>\n", 1, "a section begins with \"=== FORM NAME...\""},
        {"x.engine", "=== image a\n", 1, "unknown form \"image\" (text, fsm, model or stems)"},
        {"x.engine", "=== text a\n=== text b ../a\n", 2, "\"../a\" is not a file name"},
        {"x.engine", "=== text a b\n<x/>\n=== fsm c a\n", 3, "a is made at line 1 already"},
        {"x.engine", "=== text a\n<x/>\n# the image\n=== fsm b\nalphabet ab\n\nfrobnicate\n", 7,
         "unknown directive frobnicate"},
        {"x.engine", std::string("=== fsm b\n") + small_fsm + "also c\n", 1,
         "a section names its files on its \"===\" line, not with \"also\""},
        {"x.engine", "=== model a.hmm\ntags Nn Vb\nfrom Nn: Jj=-3\n", 3, "unknown tag \"Jj\""},
        {"x.engine", "=== model a.hmm\n# no tags\n", 1, "a model without tags"},
        {"x.engine", "=== stems a-nr.stemmer\nChristmas 12/25\nXmas\n", 3, "\"WORD FORM\" expected"},
        {"x.engine", "=== stems a-nr.stemmer\nXmas 12:25\n", 2, "\"12:25\" is not UTF-8 without ':' and '#'"},
        {"x.engine", "=== stems a-nr.stemmer\n# nothing\n", 1, "a stemmer lexicon without words"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file + (": " + r.text));
        temporary_directory sources;
        sources.write(r.file, r.text);
        expect_refusal(sources, r.file, r.line, r.reason);
    }
}

TEST(ResourceCompiler, RefusesMalformedDictionariesAndTheirTables) {
    const std::string grammar = "(Noun (Nn+G) (Nn+Kata) (Nn-Ascii))\n(Verb (Verb+Act))\n(Punct (Punct+Space))\n";
    const std::string cforms = "(V5K ((STEMFORM \xe3\x81\x8f) (RENYOU \xe3\x81\x8d)))\n";
    struct row {
        const char* file;  // the file that is refused
        std::string grammar, cforms, dictionary;
        int line;
        const char* reason;
    } rows[] = {
        {"x.dictionary", grammar, cforms, "word \xe6\xb5\xb7 Nn+X\n", 1, "tag \"Nn+X\" is not in x.grammar"},
        {"x.dictionary", grammar, cforms, "\nword \xe6\x9b\xb8 Verb+Act conj=V1\n", 2,
         "conjugation type \"V1\" is not in x.cforms.utf8"},
        {"x.dictionary", grammar, cforms, "word \xe6\xb5\xb7 Nn+G weight=-1\n", 1,
         "weight \"-1\" is not a number from 0 to 60024"},
        {"x.dictionary", grammar, cforms, "connect Nn Adj 10\nword \xe6\xb5\xb7 Nn+G\n", 1,
         "no tag of x.grammar is \"Adj\" or under it"},
        {"x.dictionary", grammar, cforms, "connect EOS Nn 10\n", 1,
         "a connection goes from BOS and to EOS, not the other way"},
        {"x.dictionary", grammar, cforms, "lemma \xe6\xb5\xb7\n", 1,
         "\"default COST\", \"connect FROM TO COST\" or \"word KEY TAG ...\" expected"},
        {"x.dictionary", grammar, cforms, "default 10\n", 0, "a dictionary without words"},
        {"x.grammar", "(Noun (Nn+G)\n", cforms, "word \xe6\xb5\xb7 Nn+G\n", 1, "\"(\" without its \")\""},
        {"x.grammar", "(Noun (Nn+G))\n((Verb))\n", cforms, "word \xe6\xb5\xb7 Nn+G\n", 2,
         "a class is a list that begins with its name"},
        {"x.cforms.utf8", grammar, "\n(V5K STEMFORM)\n", "word \xe6\xb5\xb7 Nn+G\n", 2,
         "a conjugation type is (TYPE (FORM...))"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.dictionary);
        temporary_directory sources;
        sources.write("x.grammar", r.grammar);
        sources.write("x.cforms.utf8", r.cforms);
        sources.write("x.dictionary", r.dictionary);
        expect_refusal(sources, r.file, r.line, r.reason);
    }
    // Without its grammar a dictionary cannot be compiled.
    temporary_directory sources;
    sources.write("x.dictionary", "word \xe6\xb5\xb7 Nn+G\n");
    try {
        compile_directory(sources.path());
        ADD_FAILURE() << "accepted";
    } catch (const source_error& e) {
        EXPECT_EQ(e.file(), sources.path() + "/x.grammar");
        EXPECT_EQ(e.reason().compare(0, 16, "cannot be read: "), 0) << e.reason();
    }
}

TEST(ResourceCompiler, EachKindOfSourceMakesItsFiles) {
    temporary_directory sources, target;
    sources.write("english-std.segmenter.fsm", small_fsm);
    sources.write("english-std.hmm.model", small_model);
    sources.write("english-std.words", small_words);
    sources.write("japanese-std.cforms.utf8", "(\xe5\x8b\x95\xe8\xa9\x9e ((STEMFORM \xe3\x81\x8f)))\n");
    sources.write("std.wordseg-config", "<segment-whitespace><item key=\"false\"/></segment-whitespace>\n");
    install(compile_directory(sources.path()), target.path());
    EXPECT_EQ(target.names(),
              (std::vector<std::string>{"english-std.abbrev", "english-std.hmm", "english-std.multiword",
                                        "english-std.segmenter", "english-std.stemmer", "english-std.tagged-stemmer",
                                        "english-std.tagger-lexicon", "japanese-std.cforms", "std.wordseg-config"}));
    std::ifstream cforms(target.path() + "/japanese-std.cforms", std::ios::binary);
    std::ostringstream bytes;
    bytes << cforms.rdbuf();
    // EUC-JP, the encoding of Japanese conjugation tables.
    EXPECT_EQ(bytes.str(), "(\xc6\xb0\xbb\xec ((STEMFORM \xa4\xaf)))\n");
}

// An engine source's sections: each compiled by its form, written under
// each of its names; comments and the blank lines that end a section are
// not part of it.
TEST(ResourceCompiler, EngineSectionsMakeTheirFiles) {
    const std::string source = std::string("# the engine's files\n\n"
                                           "=== text a.config b.config\n"
                                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           "# not copied\n"
                                           "<title>\n  <item key=\"MR\"/>\n</title>\n"
                                           "\n# the next section\n"
                                           "=== fsm x.segmenter\n") +
                               small_fsm + "=== model x.hmm\n" + small_model +
                               "=== stems x-nr.stemmer\n# a word and its normal form\nXmas 12/25\n";
    const std::vector<resource_compiler::compiled_file> files = resource_compiler::compile_engine("x.engine", source);
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.config", "b.config", "x.segmenter", "x.hmm", "x-nr.stemmer"}));
    EXPECT_EQ(files[0].bytes, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<title>\n  <item key=\"MR\"/>\n</title>\n");
    EXPECT_EQ(files[1].bytes, files[0].bytes);
    EXPECT_EQ(files[2].bytes, resource_compiler::compile_fsm("x.engine", small_fsm));
    EXPECT_EQ(files[3].bytes, resource_compiler::compile_model("x.engine", small_model));
    EXPECT_EQ(files[4].bytes, velnor_test::normaliser_lexicon({{"Xmas", "12/25"}}));
}

// The sample's entity sources and the engine tests' installation must not
// drift apart: the sample's find records are those the engine tests check.
// Every file is the same but for the text that describes a tagger model.
TEST(ResourceCompiler, SampleEntitySourcesMakeTheEngineTestsInstallation) {
    const std::string directory = std::string(TERMKIT_SAMPLE_DIR) + "/resources";
    auto read = [&](const std::string& name) {
        std::ifstream in(directory + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(read("english.catalog"), velnor_test::english_catalog_source());
    std::map<std::string, std::string> compiled;
    for (const char* name : {"english.catalog", "english.engine"})
        for (const auto& f : resource_compiler::compile_source(directory + "/" + name, read(name), read))
            compiled[f.name] = f.bytes;
    temporary_directory fixture;
    velnor_test::write_english_installation(fixture.path());
    auto without_description = [](const std::string& model) {
        const std::size_t end = model.find('\n', 12);
        return end == std::string::npos ? model : model.substr(0, 12) + model.substr(end + 1);
    };
    std::vector<std::string> names;
    for (const auto& f : compiled)
        names.push_back(f.first);
    ASSERT_EQ(names, fixture.names());
    for (const auto& f : compiled) {
        std::ifstream in(fixture.path() + "/" + f.first, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const bool model = f.first.size() > 4 && f.first.compare(f.first.size() - 4, 4, ".hmm") == 0;
        if (model)
            EXPECT_EQ(without_description(f.second), without_description(bytes.str())) << f.first;
        else
            EXPECT_TRUE(f.second == bytes.str()) << f.first;
    }
}

TEST(ResourceCompiler, TwoSourcesOfOneFileAreRefused) {
    temporary_directory sources;
    sources.write("english-std.segmenter.fsm", small_fsm);
    sources.write("english-std.segmenter", "copied as it stands");
    expect_refusal(sources, "english-std.segmenter.fsm", 0,
                   "makes english-std.segmenter, which " + sources.path() + "/english-std.segmenter makes too");
}

TEST(ResourceCompiler, NothingHalfWrittenIsLeftBehind) {
    temporary_directory sources, target;
    sources.write("english-std.segmenter.fsm", small_fsm);
    target.write("english-std.segmenter", "the installed file");
    // A refused source stops the run before anything is written.
    sources.write("english-std.words", small_words);
    sources.write("zz.model", "tags Nn\ninitial Nn=0\n");
    EXPECT_THROW(install(compile_directory(sources.path()), target.path()), source_error);
    EXPECT_EQ(target.names(), std::vector<std::string>{"english-std.segmenter"});
    // A file that cannot be written: its temporary copy goes, the files
    // renamed before it stay, nothing is left under a temporary name.
    fs::create_directory(target.path() + "/english-std.stemmer");
    target.write("english-std.stemmer/keep", "a directory in the way");
    fs::remove(sources.path() + "/zz.model");
    try {
        install(compile_directory(sources.path()), target.path());
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(target.path() + "/english-std.stemmer: cannot be written"),
                  std::string::npos)
            << e.what();
    }
    for (const std::string& name : target.names())
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    EXPECT_TRUE(fs::is_directory(target.path() + "/english-std.stemmer"));
}

}  // namespace
