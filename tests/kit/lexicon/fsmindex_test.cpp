// Reading finite-state index files: layouts, special codes, the tag map,
// start states, the documented failures and damaged files.
#include "kit/foundation/failure.h"
#include "kit/lexicon/bidirectional_hashtable.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsmindex.h"
#include "tests/support/lexicon/file_failure.h"
#include "tests/support/lexicon/fsm_image_writer.h"
#include "tests/support/lexicon/fsm_test_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using lexicon_test::fsm_image;
using lexicon_test::load_index;
using lexicon_test::lookup;
using lexicon_test::write_fsm_image;
using strings = std::vector<std::string>;

// Exercises the finite-state index reader against generated images: a text spec goes to
// write_fsm_image, which lays out the bytes and records where each structure sits, and load_index
// builds a velnor::fsmindex from those bytes for lookups and accessor checks. Damage tests copy an
// intact image, overwrite fields at fixed header offsets or at offsets reported by at(), and
// expect the mangled helper to see a resource_mangled failure naming the file. The byte-by-byte
// tests change every byte in turn and accept only an answer or that file failure. small_lexicon is
// the shared base spec (three tags, one extra character and five words), and tests append layout
// settings to it.
const char* const small_lexicon = R"(
    special *TAGSEP* EOS *END*
    alphabet abcé
    char ж=0x90/2
    tag Noun Verb Adj=0x70/3
    word ab -> Noun Verb
    word abc -> Adj
    word bé -> Verb
    word ж -> Noun
    word a -> Verb
)";

// Expects a resource_mangled failure naming the file; returns its text.
template <class F>
std::string mangled(F&& f) {
    // A call that returns normally counts as a test failure, and so does any exception other than
    // resource_mangled; both return an empty string, so callers that only compare the result with
    // "" still catch both cases.
    try {
        f();
    } catch (const velnor::resource_mangled& e) {
        // Every file failure here must carry error number 7 and the name test.fsm, which is the
        // name the tests use when they pass none to load_index.
        EXPECT_EQ(e.error_number(), 7);
        EXPECT_STREQ(e.resource_name(), "test.fsm");
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected failure: " << e.what();
        return "";
    }
    ADD_FAILURE() << "no failure";
    return "";
}

TEST(FsmIndexRead, LoadsEveryLayoutVariant) {
    // Each entry is appended after small_lexicon, so the empty entry tests the default layout and
    // the others change only how the same words are stored; every variant must give the same codes
    // and the same lookups.
    const char* variants[] = {
        "",
        "layout wide",
        "base 100",
        "layout wide\nbase 7",
        "order fillers-first",
        "alphatables narrow",
        "optional-tables",
        "jumps one",
        "jumps two",
        "jumps absolute",
        "jumps two\nlayout wide",
        "start-via-jump",
        "dense 2",
        "dense 2\ndense-index range",
        "dense 2\ndense-index offsets\nlayout wide",
        "dense 2 keep 1\ndense-index range+offsets\njumps one",
    };
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        fsm_image img = write_fsm_image(std::string(small_lexicon) + v + "\n");
        auto index = load_index(img, "test.fsm", 7);  // short reads throughout
        EXPECT_EQ(index->tagsep_code(), img.code("*TAGSEP*"));
        EXPECT_EQ(index->eos_code(), img.code("EOS"));
        EXPECT_EQ(index->end_code(), img.code("*END*"));
        // small_lexicon declares neither TB nor *TYPE*, and absent special codes read 1.
        EXPECT_EQ(index->tb_code(), 1);
        EXPECT_EQ(index->type_code(), 1);
        EXPECT_EQ(index->number_of_tags_in_sigma(), 3u);
        // Three tags need few slots, so the map takes 53, the smallest size nearest_prime gives
        // (see BidirectionalHashtable).
        EXPECT_EQ(index->tag_map().slot_count(), 53u);
        // The tag map is keyed by the symbol's code word; the used flag shows the slot holds a
        // real entry.
        EXPECT_EQ(index->tag_map().find_code(img.symbol("Adj").word()).used, 1);
        EXPECT_EQ(lookup(*index, "ab"), (strings{"<Noun>", "<Verb>"}));
        EXPECT_EQ(lookup(*index, "abc"), (strings{"<Adj>"}));
        EXPECT_EQ(lookup(*index, "bé"), (strings{"<Verb>"}));
        EXPECT_EQ(lookup(*index, "ж"), (strings{"<Noun>"}));
        EXPECT_EQ(lookup(*index, "a"), (strings{"<Verb>"}));
        // Neither b nor abca is a stored word, so both give no analyses even though each begins
        // like one.
        EXPECT_EQ(lookup(*index, "b"), strings{});
        EXPECT_EQ(lookup(*index, "abca"), strings{});
    }
}

TEST(FsmIndexRead, SpecialCodesAndOtherSymbol) {
    {
        // Without EOS the EOS code is the TB code; absent codes read 1.
        auto index = load_index(write_fsm_image("special *TAGSEP* TB *LEFT* *RIGHT-NOT*\n"));
        // The image is written again from identical text only to look up codes; this relies on
        // write_fsm_image giving the same codes for the same spec.
        fsm_image img = write_fsm_image("special *TAGSEP* TB *LEFT* *RIGHT-NOT*\n");
        EXPECT_EQ(index->eos_code(), img.code("TB"));
        EXPECT_EQ(index->tb_code(), img.code("TB"));
        EXPECT_EQ(index->left_code(), img.code("*LEFT*"));
        EXPECT_EQ(index->right_not_code(), img.code("*RIGHT-NOT*"));
        EXPECT_EQ(index->right_code(), 1);
        EXPECT_EQ(index->left_not_code(), 1);
        EXPECT_EQ(index->end_code(), 1);
        // With no *TYPE* symbol, the other-symbol code and its filler count both stay 0.
        EXPECT_EQ(index->othersymbol_code(), 0);
        EXPECT_EQ(index->othersymbol_fillers(), 0u);
        EXPECT_EQ(index->number_of_tags_in_sigma(), 0u);
        EXPECT_EQ(index->tag_map().slot_count(), 53u);  // an empty TAGMODE block
    }
    {
        // *TYPE* without an OTHERSYMBOL tag: D of start state 12 and
        // largest filler count + 1.
        auto index = load_index(write_fsm_image("special *TAGSEP* *TYPE*\ntag A=0x80/2\nset LIMIT 44\n"
                                                "machine analyzer\n"));
        // 44 is the LIMIT value set for start state 12, and the filler count is A's 2 fillers plus
        // one, giving 3.
        EXPECT_EQ(index->othersymbol_code(), 44);
        EXPECT_EQ(index->othersymbol_fillers(), 3u);
    }
    {
        // An explicit OTHERSYMBOL tag supplies both values directly: its code byte 0x84 and its 5
        // fillers.
        auto index = load_index(write_fsm_image("special *TAGSEP* *TYPE*\ntag A OTHERSYMBOL=0x84/5\n"));
        EXPECT_EQ(index->othersymbol_code(), 0x84);
        EXPECT_EQ(index->othersymbol_fillers(), 5u);
    }
    {
        // Special symbols carry only their code byte; fillers are dropped.
        auto index = load_index(write_fsm_image("special *TAGSEP*=0x60/1 *TYPE*\nmachine 12\n"));
        // The /1 filler is not added, so the code is the bare byte 0x60.
        EXPECT_EQ(index->tagsep_code(), 0x60);
    }
}

TEST(FsmIndexRead, TagMapKeepsFirstNameAndFirstCode) {
    // A is listed twice and 0x88 is used twice; the map must keep A's first code and the first
    // name given for 0x88.
    auto index = load_index(write_fsm_image("special *TAGSEP*\ntag A=0x80 A=0x84 B=0x88 C=0x88\n"));
    auto name = lexicon_test::word_chars("A");
    // A symbol code is its code byte shifted up eight bits with the filler count in the low byte,
    // so A=0x80 with no fillers gives 0x8000; the second A=0x84 would have given 0x8400.
    EXPECT_EQ(index->tag_map().find_symbol(lexicon_test::as_text(name)).code, 0x8000u);
    const auto& e = index->tag_map().find_code(0x8800);
    ASSERT_TRUE(e.used);
    EXPECT_EQ(lexicon_test::show(e.name), "B");
    EXPECT_EQ(index->tag_map().slot_count(), 53u);  // 10 x 4 tags
    // Tags T0 to T5 with 0 to 5 fillers: six tags ask for 60 slots, more than 53, so the map moves
    // to the next listed prime.
    auto many = std::string("special *TAGSEP*\ntag");
    for (int i = 0; i < 6; ++i)
        many += " T" + std::to_string(i) + "=0x80/" + std::to_string(i);
    EXPECT_EQ(load_index(write_fsm_image(many + "\n"))->tag_map().slot_count(), 97u);  // 60 -> 97
}

TEST(FsmIndexRead, BidirectionalHashtable) {
    // Sizes come from a fixed prime list: 0 rounds up to 53, 54 to 97, a listed prime maps to
    // itself, and any request above 1610612741 is clamped to it.
    EXPECT_EQ(velnor::bidirectional_hashtable::nearest_prime(0), 53u);
    EXPECT_EQ(velnor::bidirectional_hashtable::nearest_prime(54), 97u);
    EXPECT_EQ(velnor::bidirectional_hashtable::nearest_prime(1610612741ul), 1610612741ul);
    EXPECT_EQ(velnor::bidirectional_hashtable::nearest_prime(4000000000ul), 1610612741ul);
    // h = 16h + c with the high nibble folded back in, 64-bit wide.
    auto ab = lexicon_test::word_chars("ab");
    // For ab, h is 97 after a, then 16 × 97 + 98 = 1650; no high nibble is set yet, so nothing is
    // folded.
    EXPECT_EQ(velnor::bidirectional_hashtable::hash_text(lexicon_test::as_text(ab)), 16u * 97 + 98);
    auto long_name = lexicon_test::word_chars("abcdefgh");
    // Eight characters shift the first character into bits 28 to 35, so this reference loop
    // reaches the fold that two characters never do.
    unsigned long h = 0;
    for (char c : std::string("abcdefgh")) {
        h = (h << 4) + static_cast<unsigned char>(c);
        unsigned long g = h & 0xF0000000ul;
        if (g) {
            // The high nibble is mixed back into bits 4 to 7 and then cleared, so h stays below
            // 2^28 after each character.
            h ^= g >> 24;
            h ^= g;
        }
    }
    EXPECT_EQ(velnor::bidirectional_hashtable::hash_text(lexicon_test::as_text(long_name)), h);

    velnor::bidirectional_hashtable table(lexicon_test::test_allocator());
    // initialize(0) gets the minimal 53 slots, so 53 inserts fill the table exactly.
    table.initialize(0);
    std::vector<std::vector<velnor::character>> names;
    for (int i = 0; i < 53; ++i)
        names.push_back(lexicon_test::word_chars("t" + std::to_string(i)));
    for (int i = 0; i < 53; ++i)
        table.insert(1000 + i, lexicon_test::as_text(names[i]));
    for (int i = 0; i < 53; ++i) {
        EXPECT_EQ(table.find_symbol(lexicon_test::as_text(names[i])).code, 1000u + i);
        EXPECT_EQ(lexicon_test::show(table.find_code(1000 + i).name), "t" + std::to_string(i));
    }
    auto extra = lexicon_test::word_chars("x");
    // A 54th insert into the full 53-slot table must throw hashtable_vector_overflow with error
    // number 1 rather than grow the table.
    try {
        table.insert(5, lexicon_test::as_text(extra));
        FAIL() << "no overflow";
    } catch (const velnor::hashtable_vector_overflow& e) {
        EXPECT_STREQ(e.what(), "Hashtable vector overflow");
        EXPECT_EQ(e.error_number(), 1);
    }
}

TEST(FsmIndexRead, StartStateFunctionTable) {
    // One start-state block serves codes 1, 12 and 27, a second serves code 30, and the function
    // table declares 30 entries.
    auto index = load_index(write_fsm_image("special *TAGSEP*\nmachine 1 12 27\nmachine 30\nfunction-count 30\n"));
    EXPECT_TRUE(index->start_state_code_valid(0));  // reads the count byte, 30
    EXPECT_TRUE(index->start_state_code_valid(12));
    EXPECT_TRUE(index->start_state_code_valid(30));
    // 28 lies between declared codes and 31 is past the function count, so neither is a valid
    // code.
    EXPECT_FALSE(index->start_state_code_valid(28));
    EXPECT_FALSE(index->start_state_code_valid(31));
    // Codes that share a block return the same object, so identity is compared, not contents.
    EXPECT_EQ(&index->start_state(12), &index->start_state(27));
    EXPECT_NE(&index->start_state(12), &index->start_state(30));
    // A function the file lacks is the file's failure.
    EXPECT_EQ(mangled([&] { index->start_state(28); }), "The index has no start state for start-state code 28");
    // Code 0 names block 30 through the count byte: beyond the two blocks.
    EXPECT_NE(mangled([&] { index->start_state(0); }), "");
}

TEST(FsmIndexRead, ModeBlocksAndImmunity) {
    // Builds a SIGMA mode block with two symbols: x without fillers and y with one.
    auto index = load_index(write_fsm_image(R"(
        special *TAGSEP* EOS
        alphabet ab
        tag N
        mode SIGMA x=0x90 y=0x94/1
    )"));
    EXPECT_EQ(index->mode_block_symbol_count("SIGMA"), 2u);
    auto y = lexicon_test::word_chars("y");
    // y's code byte 0x94 shifted up eight bits, plus one filler, gives 0x9401.
    EXPECT_EQ(index->find_symbol_code(lexicon_test::as_text(y), index->find_mode_block("SIGMA")), 0x9401u);
    auto z = lexicon_test::word_chars("z");
    // A name that is not in the block gives all ones rather than raising a failure.
    EXPECT_EQ(index->find_symbol_code(lexicon_test::as_text(z), index->find_mode_block("SIGMA")), 0xFFFFFFFFu);
    // The spec has no *TYPE* diacritic, and the lookup reads 1, as absent special codes do.
    EXPECT_EQ(index->find_diacritic_dictcode("*TYPE*"), 1);
    // Block names must match in full; SIGM, a prefix of SIGMA, is not found and raises the file
    // failure.
    EXPECT_EQ(mangled([&] { index->find_mode_block("SIGM"); }), "Failed to find mode block \"SIGM\" in the index");
    EXPECT_TRUE(index->symbol_immune(index->tagsep_code()));
    // In SIGMA, x's code 0x90 reads as immune and y's 0x94, written with a filler, does not.
    EXPECT_FALSE(index->symbol_immune_mode_table("SIGMA", 0x94));
    EXPECT_TRUE(index->symbol_immune_mode_table("SIGMA", 0x90));
}

TEST(FsmIndexRead, FailureTable) {
    const std::string good = "special *TAGSEP*\nalphabet a\ntag N\nword a -> N\n";
    // The good image is the base for the truncations and the byte patch; fsm_at is the offset
    // where the FSM block begins.
    fsm_image img = write_fsm_image(good);
    std::size_t fsm_at = img.at("fsm");

    // The header is 92 bytes, so 91 bytes fail in the header read; one byte short of the FSM block
    // fails in the table block, and one byte short of the file fails in the FSM block.
    EXPECT_EQ(mangled([&] { load_index(img.truncated(91)); }),
              "Reached end-of-stream trying to read in the 92-byte index header");
    EXPECT_EQ(mangled([&] { load_index(img.truncated(fsm_at - 1)); }),
              "Reached end-of-stream reading index table block");
    EXPECT_EQ(mangled([&] { load_index(img.truncated(img.bytes.size() - 1)); }),
              "Reached end-of-stream reading FSM block");
    {
        fsm_image bad = img;
        // Byte 4 holds the file type; an unexpected value is reported with the byte itself in the
        // message.
        bad.put8(4, 2);
        EXPECT_EQ(mangled([&] { load_index(bad); }), std::string("The file type byte (\x02) is not correct"));
    }
    // TAGMODE is required once tags exist, while *DIACRITICS* is required even in a spec with no
    // tags at all.
    EXPECT_EQ(mangled([&] { load_index(write_fsm_image(good + "omit-mode TAGMODE\n")); }),
              "Failed to find mode block \"TAGMODE\" in the index");
    EXPECT_EQ(mangled([&] { load_index(write_fsm_image("omit-mode *DIACRITICS*\n")); }),
              "Failed to find mode block \"*DIACRITICS*\" in the index");
    EXPECT_EQ(mangled([&] { load_index(write_fsm_image(good + "misalign-start-block\n")); }),
              "fsmindex start state block data are not aligned in memory.  This seems to be a bug in the "
              "Interlisp compressor; please use kolv to compress this FSM, instead of the Interlisp version.");
    // OTHERSYMBOL taken from a start state for code 12 that is not there.
    EXPECT_EQ(mangled([&] { load_index(write_fsm_image("special *TAGSEP* *TYPE*\nmachine 1\n")); }),
              "The index has no start state for start-state code 12");
    // A character written with the *TAGSEP* code byte and a filler: a file
    // built without an immune *TAGSEP* is the file's failure.
    EXPECT_EQ(mangled([&] { load_index(write_fsm_image("special *TAGSEP*=0x30\nchar x=0x30/1\n")); }),
              "indexes made from strict FSMs with tags are used with a special lookup algorithm which "
              "requires *TAGSEP* to be made immune.  Please use the -tagsep-immune option with Kolvarize "
              "when building this index.");
    // The same through a tag, and not checked at all with *TYPE*.
    EXPECT_THROW(load_index(write_fsm_image("special *TAGSEP*=0x30\ntag T=0x30/2\n")), velnor::resource_mangled);
    EXPECT_NO_THROW(load_index(write_fsm_image("special *TAGSEP*=0x30 *TYPE*\ntag T=0x30/2\nmachine 12\n")));
    // Without *TYPE*, the same tag code is also accepted when EPS is set as it is here.
    EXPECT_NO_THROW(load_index(write_fsm_image("special *TAGSEP*=0x30\ntag T=0x30/2\nset EPS 0x24\n")));
}

TEST(FsmIndexRead, ReadsEachBlockWithOneRead) {
    fsm_image img = write_fsm_image(small_lexicon);
    lexicon_test::image_stream stream(img.bytes);
    // The index is built directly on a stream that counts its read calls; the header, the table
    // block and the FSM block must each take exactly one.
    velnor::fsmindex index(lexicon_test::test_allocator(), stream, "x", velnor::character(1), velnor::character(2));
    EXPECT_EQ(stream.reads(), 3u);
}

TEST(FsmIndexRead, NarrowFilesLeaveUnflaggedTablesAlone) {
    // Code tables written without bit 1 of byte 34 are taken as they stand.
    fsm_image img = write_fsm_image(std::string(small_lexicon) + "alphatables narrow\njumps one\n");
    // Confirms the writer really left bit 1 of header byte 34 clear, so the test covers the
    // unflagged case.
    EXPECT_EQ(img.bytes[34] & 2, 0);
    auto index = load_index(img);
    EXPECT_FALSE(index->word_wide_alphatables());
    EXPECT_EQ(lookup(*index, "abc"), (strings{"<Adj>"}));
}

// --- Damaged files ---

// Hostile files: each is refused at load with the file failure naming the
// file, never read past its end nor let into the walks.
TEST(FsmIndexDamage, HostileFilesAreRefusedAtLoad) {
    const fsm_image img = write_fsm_image(std::string(small_lexicon) + "word {U.1.2}b -> Noun\njumps one\n");
    // Each entry pairs a label for the trace with a mutation; the fixed offsets are header fields:
    // 18 is the table block end, 68 the 32-bit FSM block length and 27 the first label byte.
    struct hostile {
        const char* what;
        std::function<void(fsm_image&)> damage;
    } table[] = {
        {"truncated header", [](fsm_image& i) { i = i.truncated(40); }},
        {"table block end past the file", [](fsm_image& i) { i.put16(18, 0xFFF0); }},
        {"FSM block length past the file", [](fsm_image& i) { i.put32(68, 0x7FFFFFFF); }},
        {"mode count past the table block", [&](fsm_image& i) { i.put16(img.at("mode-table") - 2, 0x4000); }},
        {"dictionary count past the table block", [&](fsm_image& i) { i.put16(img.at("dict-table") - 2, 0x7000); }},
        {"start state past the FSM block", [&](fsm_image& i) { i.put32(img.at("start-block.0") + 8, 0x00FFFFFF); }},
        {"pointer past the FSM block", [&](fsm_image& i) { i.put8(img.at("pointer-table-1"), 0x7F); }},
        {"string past the string space", [&](fsm_image& i) { i.put16(img.at("string-space") + 2, 0x7FFF); }},
        {"first label byte 29", [](fsm_image& i) { i.put8(27, 29); }},
        {"first label byte 30", [](fsm_image& i) { i.put8(27, 30); }},
        {"first label byte 31", [](fsm_image& i) { i.put8(27, 31); }},
    };
    // The undamaged image must load first, so every refusal in the loop comes from its own damage.
    ASSERT_NO_THROW(load_index(img));
    for (const hostile& h : table) {
        SCOPED_TRACE(h.what);
        // A fresh copy for each entry keeps damages from piling up.
        fsm_image bad = img;
        h.damage(bad);
        EXPECT_NE(mangled([&] { load_index(bad); }), "");
    }
}

TEST(FsmIndexDamage, LocationsOutsideTheTableBlock) {
    fsm_image img = write_fsm_image(std::string(small_lexicon) + "jumps two\n");
    // end is the table block end from header offset 18; each location field is set to 0, to that
    // end and to 0xFFFF.
    std::uint16_t end = img.get16(18);
    struct field {
        const char* name;
        std::size_t offset;
    } fields[] = {{"pointer table 1", 12}, {"pointer table 2", 14}, {"charsets", 20}, {"mode table", 30},
                  {"start vector", 42},    {"dictionary", 56},      {"functions", 62}, {"string space", 90}};
    for (const field& f : fields) {
        for (std::uint16_t value : {std::uint16_t(0), std::uint16_t(end), std::uint16_t(0xFFFF)}) {
            if (f.offset == 12 && value == end)
                continue;  // the empty pointer table 1 may stand at the end
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(value));
            fsm_image bad = img;
            bad.put16(f.offset, value);
            std::string what = mangled([&] { load_index(bad); });
            // Only the file name is required in the message, since different fields fail with
            // different wording.
            EXPECT_NE(what.find("test.fsm"), std::string::npos) << what;
        }
    }
    // Locations inside structures.
    struct inner {
        const char* structure;
        std::size_t offset;
    } inners[] = {{"mode-block.TAGMODE", 4},    {"mode-block.TAGMODE", 8}, {"mode-block.TAGMODE", 0},
                  {"mode-block.*DIACRITICS*", 6}, {"charset.0", 8},          {"charset.0", 6},
                  {"start-vector", 0},          {"string-space", 0}};
    for (const inner& in : inners) {
        SCOPED_TRACE(in.structure);
        fsm_image bad = img;
        // 0xFFF0 written at each of these offsets inside a structure must be refused at load.
        bad.put16(img.at(in.structure) + in.offset, 0xFFF0);
        EXPECT_NE(mangled([&] { load_index(bad); }), "");
    }
    {
        fsm_image bad = img;  // the FSM block position of the start state
        // 0x10000 written as the start state's FSM position must be refused for this small
        // machine.
        bad.put32(img.at("start-block.0") + 8, 0x10000);
        EXPECT_NE(mangled([&] { load_index(bad); }), "");
    }
    {
        fsm_image bad = img;  // a function-table entry beyond the one block
        bad.put8(img.at("function-table") + 12, 3);
        EXPECT_NE(mangled([&] { load_index(bad); }), "");
    }
    {
        fsm_image bad = img;  // an FSM block length far beyond the file
        // Both a length near the 32-bit limit and 0x01000010 (loaded with 5 as the third argument)
        // must end as the ordinary short read of the FSM block.
        bad.put32(68, 0xFFFFFFF0u);
        EXPECT_EQ(mangled([&] { load_index(bad); }), "Reached end-of-stream reading FSM block");
        bad.put32(68, 0x01000010u);
        EXPECT_EQ(mangled([&] { load_index(bad, "test.fsm", 5); }), "Reached end-of-stream reading FSM block");
    }
    {
        fsm_image bad = img;  // pointer width that does not fit the layout
        // Header byte 58 holds the pointer width; 4 does not fit this layout and must be refused.
        bad.put8(58, 4);
        EXPECT_NE(mangled([&] { load_index(bad); }), "");
    }
}

TEST(FsmIndexDamage, SharedStructuresAreConvertedOnce) {
    // Two start states over one block, and a second charset block reusing
    // the first one's code table.
    fsm_image img = write_fsm_image("special *TAGSEP*\nalphabet ab\ntag N\nword ab -> N\nmachine 27\n");
    // Copies the first start-vector entry over the second, so codes 12 and 27 point at one block,
    // which must be converted once and shared.
    img.put16(img.at("start-vector") + 2, img.get16(img.at("start-vector")));
    auto index = load_index(img);
    EXPECT_EQ(&index->start_state(12), &index->start_state(27));
    // The lookup starts from start-state code 27 to show that the shared block still works through
    // the second code.
    EXPECT_EQ(lookup(*index, "ab", 100, 27), (strings{"<N>"}));

    // A second charset block reusing the first one's code table: both read
    // the same converted codes.
    fsm_image shared = write_fsm_image("special *TAGSEP*\nalphabet a\nchar \xC4\xA1\ntag N\nword a -> N\n");
    std::size_t first = shared.at("charset.0"), second = shared.at("charset.1");
    shared.put8(second + 1, 'a');
    shared.put8(second + 5, 'a');
    shared.put16(second + 6, 1);
    // The second charset block gets 'a' at offsets 1 and 5, 1 at offset 6, and the first block's
    // code-table location at offset 8.
    shared.put16(second + 8, shared.get16(first + 8));
    auto reused = load_index(shared);
    EXPECT_EQ(lookup(*reused, "a"), (strings{"<N>"}));
    EXPECT_EQ(lookup(*reused, "\xC5\xA1"), (strings{"<N>"}));  // U+0161 codes as 'a'

    // Uneven overlap: the second start-state location points two bytes into
    // the first block.
    fsm_image uneven = write_fsm_image("special *TAGSEP*\nmachine 12\nmachine 27\n");
    // Moving the second entry 4 past the first makes the blocks overlap only in part, which must
    // be refused.
    uneven.put16(uneven.at("start-vector") + 2, uneven.get16(uneven.at("start-vector")) + 4);
    EXPECT_NE(mangled([&] { load_index(uneven); }), "");
}

TEST(FsmIndexDamage, EveryTruncationFailsCleanly) {
    fsm_image img = write_fsm_image(std::string(small_lexicon) + "jumps one\ndense 2\n");
    // Every prefix shorter than the full image, down to zero bytes, must raise the file failure.
    for (std::size_t n = 0; n < img.bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(mangled([&] { load_index(img.truncated(n)); }), "");
    }
}

// Every byte of an image changed in turn: the reader and the lookups either
// answer or raise the file failure naming the file, and never step outside
// the image (the sanitizers watch this test).
TEST(FsmIndexDamage, CorruptedBytesNeverEscapeTheImage) {
    const char* settings[] = {"jumps one\ndense 2\n", "layout wide\njumps two\ndense 2\ndense-index range+offsets\n",
                              "order fillers-first\njumps absolute\nstart-via-jump\n"};
    // Besides stored words, x is not a word and <Noun>a starts with a tag, so lookups also take
    // failing paths.
    const char* words[] = {"ab", "abc", "bé", "ж", "a", "x", "<Noun>a"};
    unsigned long refused = 0, answered = 0;
    for (const char* s : settings) {
        fsm_image img = write_fsm_image(std::string(small_lexicon) + s + "word {U.1.2}b{U.1.1}c -> Noun\n");
        for (std::size_t at = 0; at < img.bytes.size(); ++at) {
            // Adding 0xFF wraps to subtracting one, so each byte is tried one up, one down and
            // with its top bit flipped.
            for (std::uint8_t delta : {std::uint8_t(1), std::uint8_t(0x80), std::uint8_t(0xFF)}) {
                fsm_image bad = img;
                bad.bytes[at] = static_cast<std::uint8_t>(bad.bytes[at] + delta);
                SCOPED_TRACE(std::string(s) + " byte " + std::to_string(at) + " + " + std::to_string(delta));
                std::unique_ptr<velnor::fsmindex> index;
                // A load that raised the file failure counts once as refused and is not looked up.
                if (!lexicon_test::answers_or_file_failure([&] { index = load_index(bad); })) {
                    ++refused;
                    continue;
                }
                for (const char* w : words)
                    (lexicon_test::answers_or_file_failure([&] { lookup(*index, w); }) ? answered : refused) += 1;
            }
        }
    }
    // Both counters must move: some damage has to be refused and some damaged indexes must still
    // answer.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(answered, 0u);
}

// Lookups follow a full jump by reading it in place and leave every other
// jump to jump_target: at every jump of intact and damaged machines, of each
// kind of jump and layout, both give the same target or the same failure.
TEST(FsmIndexDamage, FollowedJumpsAgreeWithJumpTarget) {
    const char* settings[] = {"jumps one\n", "jumps two\n", "jumps absolute\n", "layout wide\njumps absolute\n",
                              "layout wide\njumps two\n", "order fillers-first\njumps absolute\nstart-via-jump\n"};
    // Both calls are reduced to text (the target as a number, or the failure message), so equal
    // strings mean the same target or the same failure.
    auto outcome = [](const std::function<std::uint32_t()>& f) {
        try {
            return std::to_string(f());
        } catch (const velnor::resource_mangled& e) {
            return std::string(e.what());
        }
    };
    unsigned long jumps = 0;
    for (const char* s : settings) {
        const fsm_image img = write_fsm_image(std::string(small_lexicon) + s + "word {U.1.2}b{U.1.1}c -> Noun\n");
        const std::size_t fsm = img.at("fsm");
        const auto intact = load_index(img);
        const std::size_t end = fsm + intact->fsm_length();
        for (std::size_t at = fsm; at < end; ++at) {
            // The intact machine, each byte changed, and a full jump in the
            // block's last bytes, its target running past the end.
            for (int change : {0, 1, 0x80, -1}) {
                // The unchanged image is tried only once, at the first byte, and the -1 case only
                // where at lies within the block's last four bytes.
                if ((change == 0 && at != fsm) || (change == -1 && at + 3 < end))
                    continue;
                fsm_image bad = img;
                // The -1 case writes the byte from ja() instead of adding to the existing byte.
                if (change == -1)
                    bad.bytes[at] = intact->ja();
                else
                    bad.bytes[at] = static_cast<std::uint8_t>(bad.bytes[at] + change);
                std::unique_ptr<velnor::fsmindex> index;
                if (!lexicon_test::answers_or_file_failure([&] { index = load_index(bad); }))
                    continue;
                // Every byte of each loaded machine is scanned, and is_jump picks the bytes whose
                // two results are compared.
                for (std::uint32_t p = 0; p < index->fsm_length(); ++p) {
                    if (!index->is_jump(index->fsm_byte(p)))
                        continue;
                    SCOPED_TRACE(std::string(s) + " byte " + std::to_string(at) + " change " + std::to_string(change) +
                                 ", jump at " + std::to_string(p));
                    ++jumps;
                    EXPECT_EQ(outcome([&] { return index->follow(p); }),
                              outcome([&] { return index->jump_target(p); }));
                }
            }
        }
    }
    // Guards against a vacuous pass: at least one jump must have been compared.
    EXPECT_GT(jumps, 0u);
}

}  // namespace

namespace {

TEST(FsmByteOrder, WordsAndArrays) {
    const unsigned char be[] = {0x12, 0x34, 0x56, 0x78};
    // Bytes are read high byte first, so 0x12 then 0x34 give 0x1234 on any host.
    EXPECT_EQ(velnor::bigendian_word(be), 0x1234);
    EXPECT_EQ(velnor::bigendian_longword(be), 0x12345678u);
    unsigned char words[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Swaps the first two 16-bit words in place: 1,2,3,4 becomes 2,1,4,3, and bytes 5 to 8 are
    // untouched.
    velnor::swap_word_array(words, 2);
    EXPECT_EQ(std::vector<int>(words, words + 8), (std::vector<int>{2, 1, 4, 3, 5, 6, 7, 8}));
    // Reverses the first two 32-bit groups of the already swapped array: 2,1,4,3 becomes 3,4,1,2
    // and 5,6,7,8 becomes 8,7,6,5.
    velnor::swap_longword_array(words, 2);
    EXPECT_EQ(std::vector<int>(words, words + 8), (std::vector<int>{3, 4, 1, 2, 8, 7, 6, 5}));
    const std::uint16_t one = 1;
    // little_endian must agree with where a 1 lands in the bytes of a 16-bit value.
    EXPECT_EQ(velnor::little_endian(), *reinterpret_cast<const unsigned char*>(&one) == 1);

    velnor::fsmindex::index_start_state_block block{};
    block.raw[8] = 1;
    block.raw[34] = 2;
    // swap reverses the 32-bit field at offset 8, so byte 8 moves to 11, and the 16-bit field at
    // 34, so byte 34 moves to 35; the result is checked only on little-endian hosts.
    block.swap();
    if (velnor::little_endian()) {
        EXPECT_EQ(block.raw[11], 1);
        EXPECT_EQ(block.raw[35], 2);
    }
}

}  // namespace
