// The resource compiler refuses malformed sources with their file, line and
// reason, and leaves nothing half-written behind.
#include "tools/resource_compiler.h"

#include "tests/support/engine/english_fixture.h"
#include "tests/support/resources/name_catalog_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        // Name catalogs and the engine's sources.
        {"x.catalog", "language english\nIBM|IBM|COMPANY|ORG|maybe\n", 0,
         "name catalog writer: query-only is yes or no: IBM|IBM|COMPANY|ORG|maybe"},
        {"x.catalog", "languages english\n", 0, "name catalog writer: unknown line: languages english"},
        {"klingon.engine", "", 0, "there are no engine sources for the language klingon"},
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

// The sample's catalog source and the engine tests' one must not drift
// apart: the sample's find records are those the engine tests check.
TEST(ResourceCompiler, SampleCatalogIsTheEngineTestsCatalog) {
    std::ifstream in(std::string(TERMKIT_SAMPLE_DIR) + "/resources/english.catalog", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), velnor_test::english_catalog_source());
    EXPECT_EQ(resource_compiler::compile_catalog("english.catalog", text.str()),
              velnor_test::write_name_catalog(velnor_test::parse_catalog_source(velnor_test::english_catalog_source())));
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
