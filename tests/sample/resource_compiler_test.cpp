// The resource compiler refuses malformed sources with their file, line and
// reason, and leaves nothing half-written behind.
#include "tools/resource_compiler.h"

#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"
#include "tests/support/engine/english_fixture.h"
#include "tools/writers/normaliser_lexicon.h"
#include "tools/writers/utf8.h"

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
const char* const small_model = "tags Nn Vb Nns Vbd\ninitial Nn=-1 Vb=-2\nfrom Nn: Vb=-3\nclass Nn Vb: Nn=-4 Vb=-5\n";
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
        {"x.fsm", "alphabet ab\ncharset X letter:U+0100-U+0050\n", 2, "\"letter:U+0100-U+0050\" is an empty range"},
        {"x.fsm", "alphabet ab\ncharset X shape:U+0041-U+005A\n", 2,
         "unknown class \"shape\" (letter, digit, upper or lower)"},
        {"x.fsm", "alphabet ab\ncharset X ab not:ab\n", 2, "charset X has no characters"},
        // Tagger models.
        {"x.model", "initial Nn=-1\n", 1, "the model begins with its \"tags\" line"},
        {"x.model", "tags Nn Vb\ninitial Nn=5\n", 2, "\"5\" is not a negative score"},
        {"x.model", "tags Nn Vb\nfrom Nn: Jj=-3\n", 2, "unknown tag \"Jj\""},
        {"x.model", "tags Nn Vb\nclass Nn: Vb=-3\n", 2, "tag \"Vb\" is not in the class"},
        {"x.model", "tags Nn Nn\n", 1, "tag \"Nn\" given twice"},
        {"x.model", "tags Nn Nns=x\n", 1, "a tag name holds no '=': \"Nns=x\""},
        {"x.model", "# nothing\n", 0, "a model without tags"},
        // Word lists.
        {"x.words", "dogs Nns=dog\n", 1, "\"WORD | TAG[=STEM]...\" expected"},
        {"x.words", "dogs | Nns=dog\n\ndogs | Nn\n", 3, "\"dogs\" is listed already (line 1)"},
        {"x.words", "runs | Vb+3s\n", 1, "tag \"Vb+3s\" holds one of []{}<>+"},
        {"x.words", "runs |\n", 1, "\"runs\" has no tag"},
        {"x.words", "run | Vb Vb\n", 1, "tag \"Vb\" given twice"},
        {"x.words", "caf\xe9 | Nn\n", 1, "malformed UTF-8"},
        {"x.words", "", 0, "a word list without words"},
        {"x.words", "*e*d | Vbd=*\n", 1, "an ending is * and letters: \"*e*d\""},
        {"x.words", "*ed | Vbd=ed\n", 1, "the stem of an ending is * and letters: \"ed\""},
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
        {"x.dictionary", grammar, cforms, "word \xe6\x9b\xb8 Verb+Act conj=V5K base=\xe6\x9b\xb8\xe3\x81\x8f=x\n", 1,
         "\"base=\xe6\x9b\xb8\xe3\x81\x8f=x\" is not base=BASE: a base cannot contain '=', which ends its key"},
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

// Text as the kit reads a document of the language: the characters of its
// bytes in the encoding, normalised as the generators do.
std::vector<velnor::character> as_read(const std::string& bytes, const char* encoding, const char* language) {
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::bstream_unicode_buffer source(stream, 4096, nullptr, 0, encoding);
    source.set_language(language);
    std::vector<velnor::character> out;
    while (source.refill_more()) {
        out.insert(out.end(), source.characters(), source.characters() + source.character_count);
        source.position = source.character_count;
    }
    return out;
}

// A lexicon result as UTF-8, a tag as its name alone.
std::string utf8_of(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i)
        if (t[i].code() < 0xFFFFFFFEu)
            writers::append_utf8(out, t[i].code());
    return out;
}

// The results of a lexicon of the installation for a key, joined by blanks.
std::string look_up(velnor::platform& platform, const velnor::lexicon_spec& spec,
                    const std::vector<velnor::character>& key) {
    auto& kit = dynamic_cast<velnor::platform_implementation&>(platform.get_implementation());
    velnor::lexicon& lexicon = kit.get_lexicon(spec, "english", nullptr, false);
    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<velnor::text> results(arena);
    lexicon.lookup(velnor::text(key.data(), key.size()), results.end(), arena);
    kit.release_lexicon(lexicon);
    std::string out;
    for (const velnor::text& t : results)
        out += (out.empty() ? "" : " ") + utf8_of(t);
    return out;
}

// Word lists are compiled in the normal form the language's documents are
// read in (decomposed, for English), so a word with accents is found as a
// document spells it, in either encoding and whichever form the source
// wrote it in; a character above U+FFFF, which no index holds, is found
// through its two UTF-16 units and comes back whole in a stem.
TEST(ResourceCompiler, WordsAreFoundAsTheLanguagesDocumentsSpellThem) {
    const std::string deseret = "\xf0\x90\x90\x93\xf0\x90\x90\xaf";  // U+10413 U+1042F
    temporary_directory sources, target;
    sources.write("english-std.words",
                  "caf\xc3\xa9 | Nn\n"                           // composed in the source
                  "cafe\xcc\x81s | Nns=caf\xc3\xa9\n"            // decomposed
                  "na\xc3\xafve | Adj\n"
                  "r\xc3\xb4le | Nn=role\n"                       // a stem without the word's accent
                  "role | Nn\n"
                  "Zo\xc3\xab | Nn-Prop\n" +
                      deseret + "s | Nns=" + deseret + "\n");
    install(compile_directory(sources.path()), target.path());
    velnor::file_accessor accessor(target.path().c_str());
    velnor::platform platform(accessor, velnor::multithreading_option);
    velnor::file_configuration configuration("std");
    struct row {
        std::string word;  // UTF-8
        const char* tags;
        const char* stem;  // of the word with its first tag
    } rows[] = {
        {"caf\xc3\xa9", "Nn", "caf\xc3\xa9"},
        {"caf\xc3\xa9s", "Nns", "caf\xc3\xa9"},
        {"na\xc3\xafve", "Adj", "na\xc3\xafve"},
        {"r\xc3\xb4le", "Nn", "role"},
        {"role", "Nn", "role"},
        {"Zo\xc3\xab", "Nn-Prop", "Zo\xc3\xab"},
        {deseret + "s", "Nns", deseret.c_str()},
    };
    for (const row& r : rows)
        for (const char* encoding : {"utf_8", "cp_1252"}) {
            std::string bytes = r.word;
            if (std::string(encoding) == "cp_1252") {
                if (r.word.find('\xf0') != std::string::npos)
                    continue;  // no such character in cp_1252
                // The letters of these words are Latin-1: C3 xx is byte xx + 0x40.
                bytes.clear();
                for (std::size_t i = 0; i < r.word.size(); ++i) {
                    const unsigned char b = static_cast<unsigned char>(r.word[i]);
                    if (b == 0xC3)
                        bytes += static_cast<char>(0x40 + static_cast<unsigned char>(r.word[++i]));
                    else
                        bytes += r.word[i];
                }
            }
            SCOPED_TRACE(r.word + " in " + encoding);
            const std::vector<velnor::character> word = as_read(bytes, encoding, "english");
            EXPECT_EQ(word, as_read(r.word, "utf_8", "english"));
            EXPECT_EQ(look_up(platform, configuration.tagger_lexicon(), word), r.tags);
            std::vector<velnor::character> key = word;
            key.push_back(velnor::character(0xFFFFFFFEu));
            for (const char* t = r.tags; *t && *t != ' '; ++t)
                key.push_back(velnor::character(static_cast<unsigned char>(*t)));
            key.push_back(velnor::character(0xFFFFFFFFu));
            EXPECT_EQ(look_up(platform, configuration.tagged_stemmer(), key),
                      utf8_of(velnor::text(as_read(r.stem, "utf_8", "english").data(),
                                           as_read(r.stem, "utf_8", "english").size())));
        }
}

// Endings give stems to the words the list does not hold, by the tag they
// are read with: a listed word keeps its own stems, an ending one letter
// longer decides over the shorter, and a beginning has two letters at least.
TEST(ResourceCompiler, EndingsStemTheWordsTheListDoesNotHold) {
    temporary_directory sources, target;
    sources.write("english-std.words",
                  "walked | Vbd=walk\nbled | Vbd=bleed Adj\ncaf\xc3\xa9s | Nns=caf\xc3\xa9\n"
                  "*ed | Vbd=*\n*ied | Vbd=*y\n*eed | Vbd=*ee\n*s | Nns=*\n*ies | Nns=*y\n*est | Adj=*\n");
    install(compile_directory(sources.path()), target.path());
    velnor::file_accessor accessor(target.path().c_str());
    velnor::platform platform(accessor, velnor::multithreading_option);
    velnor::file_configuration configuration("std");
    struct row {
        const char* word;
        const char* tag;
        const char* stems;
    } rows[] = {
        {"jumped", "Vbd", "jump"},
        {"walked", "Vbd", "walk"},
        {"bled", "Vbd", "bleed"},              // listed: not "bl"
        {"carried", "Vbd", "carry"},           // *ied, not *ed
        {"agreed", "Vbd", "agree"},            // *eed, not *ed
        {"freed", "Vbd", "free"},
        {"ed", "Vbd", ""},                     // no beginning
        {"red", "Vbd", ""},                    // a beginning of one letter
        {"jumped", "Nns", ""},                 // no ending of that tag
        {"bled", "Adj", "bled"},               // listed with the tag
        {"boats", "Nns", "boat"},
        {"carries", "Nns", "carry carrie"},    // *ies is two letters longer: both
        {"caf\xc3\xa9s", "Nns", "caf\xc3\xa9"},
        {"na\xc3\xafvest", "Adj", "na\xc3\xafv"},  // beginnings may hold accents
        {"Boats", "Nns", ""},                  // upper-case letters begin none
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.word) + " " + r.tag);
        std::vector<velnor::character> key = as_read(r.word, "utf_8", "english");
        key.push_back(velnor::character(0xFFFFFFFEu));
        for (const char* t = r.tag; *t; ++t)
            key.push_back(velnor::character(static_cast<unsigned char>(*t)));
        key.push_back(velnor::character(0xFFFFFFFFu));
        std::string wanted;
        std::istringstream stems(r.stems);
        for (std::string stem; stems >> stem;) {
            const std::vector<velnor::character> c = as_read(stem, "utf_8", "english");
            wanted += (wanted.empty() ? "" : " ") + utf8_of(velnor::text(c.data(), c.size()));
        }
        EXPECT_EQ(look_up(platform, configuration.tagged_stemmer(), key), wanted);
    }
}

// A word list's tags are those of the tagger that reads its lexicon: the
// tags of its model beside it, or the kit's English tags when it has none.
// A refused entry, whatever its kind, stops the run before the
// installation directory is even made.
TEST(ResourceCompiler, RefusesTagsTheTaggerDoesNotHaveAndStemsWithEquals) {
    const std::string model = "tags Nn Nns Vbd Jj\n";
    const std::string in_model = "is not in english-std.hmm.model";
    const std::string not_standard =
        "is not a standard tag (a list of other tags needs its model, english-std.hmm.model)";
    const std::string equals = "is not TAG=STEM: a stem cannot contain '=', which ends its tag";
    struct row {
        std::string model;  // english-std.hmm.model, none when empty
        std::string words;  // english-std.words
        int line;
        std::string reason;
    } rows[] = {
        {model, "glorp | Nnn\n", 1, "tag \"Nnn\" " + in_model},
        {model, "dogs | Nns=dog\nzarble | Xyz\n", 2, "tag \"Xyz\" " + in_model},
        {model, "quux | Nns=glorp=x\n", 1, "\"Nns=glorp=x\" " + equals},
        {model, "runs | Nns=run Vbz=run\n", 1, "tag \"Vbz\" " + in_model},  // a standard tag, not the model's
        {model, "dogs | Nns=dog\n\nNew York | Nn-Prop\n", 3, "tag \"Nn-Prop\" " + in_model},
        {model, "dogs | Nns=dog\n*ied | Vbx=*y\n", 2, "tag \"Vbx\" " + in_model},
        {model, "dogs | Nns=dog\n*ied | Vbd=*y=ie\n", 2, "\"Vbd=*y=ie\" " + equals},
        {model, "New York | Nn=new=york\n", 1, "\"Nn=new=york\" " + equals},
        {"", "glorp | Nnn\n", 1, "tag \"Nnn\" " + not_standard},
        {"", "zarble | Xyz\n", 1, "tag \"Xyz\" " + not_standard},
        {"", "quux | Nns=glorp=x\n", 1, "\"Nns=glorp=x\" " + equals},
        {"", "big | Jj\n", 1, "tag \"Jj\" " + not_standard},
        {"", "New York | Nn-Prop\n*ied | Vbd=*y\nold | Adj Nnp\n", 3, "tag \"Nnp\" " + not_standard},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.model + r.words);
        temporary_directory sources, target;
        if (!r.model.empty())
            sources.write("english-std.hmm.model", r.model);
        sources.write("english-std.words", r.words);
        const std::string installation = target.path() + "/installation";
        try {
            install(compile_directory(sources.path()), installation);
            ADD_FAILURE() << "installed";
        } catch (const source_error& e) {
            EXPECT_EQ(e.file(), sources.path() + "/english-std.words");
            EXPECT_EQ(e.line(), r.line);
            EXPECT_EQ(e.reason(), r.reason);
        }
        EXPECT_FALSE(fs::exists(installation));
    }
    // The model's tags, not the standard ones, are the list's.
    temporary_directory sources;
    sources.write("english-std.hmm.model", model);
    sources.write("english-std.words", "big | Jj\nbigger | Jj=big\n*est | Jj=*\n");
    EXPECT_NO_THROW(compile_directory(sources.path()));
}

// A character the finite-state format cannot hold is refused with its
// line, not written into a broken index.
TEST(ResourceCompiler, RefusesCharactersNoIndexHolds) {
    temporary_directory sources;
    sources.write("english-std.words", "ok | Nn\n\xef\xbc\xa1 | Nn\n");  // U+FF21
    expect_refusal(sources, "english-std.words", 2, "U+FF21 cannot stand in a finite-state lexicon");
    temporary_directory ranges;
    ranges.write("x.fsm", "alphabet ab\ncharset X letter:U+0000-U+FFFF\n");
    expect_refusal(ranges, "x.fsm", 2, "\"letter:U+0000-U+FFFF\" goes past U+FEFF, the last character an index holds");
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
