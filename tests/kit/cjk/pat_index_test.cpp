// The PAT dictionary: loading, the common-prefix search and the expansion
// of conjugating entries into morphs.

#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/pat_index.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/platform/resource_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using cjk_test::pat_entry;
using cjk_test::pat_files;
using cjk_test::write_pat;
using strings = std::vector<std::string>;

// Builds an entry with pos 1 and weight 100. Type 0 is never looked up in the conjugation table,
// whose types start at 1, so default entries decode as plain morphs, while types 1 to 3 make the
// entry conjugate.
pat_entry entry(const std::string& key, int connection = 0, int type = 0, int form = 0) {
    pat_entry e;
    e.key = key;
    e.pos = 1;
    e.type = type;
    e.form = form;
    e.weight = 100;
    e.connection = connection;
    return e;
}

// Views the string's bytes as unsigned for the search calls. The pointer is valid only while the
// string lives.
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// lexicon is declared last, so it is destroyed before the index and the conjugation table it was
// built from.
struct PatIndex : ::testing::Test {
    velnor_test::resource_tree tree;
    std::string text_path;
    std::string index_path;
    std::unique_ptr<velnor::conjugation_table> conjugations;
    std::unique_ptr<velnor::pat_index> index;
    std::unique_ptr<velnor::pat_lexicon> lexicon;

    // Every test shares three conjugation types. V5 is type 1 with four forms, Z is type 2 with
    // one empty ending, and W is type 3 with an empty STEMFORM and a form A ending in u.
    PatIndex() {
        const std::string path = tree.write(
            "thai-std.cforms", cjk_test::conjugation_file({{"V5",
                                                            {{"STEMFORM", "u", "", "", false, false},
                                                             {"NEG", "anai", "", "", false, false},
                                                             {"POLITE", "imasu", "", "", false, false},
                                                             {"TE", "ite", "", "", false, false}}},
                                                           {"Z", {{"STEMFORM", "", "", "", false, false}}},
                                                           {"W",
                                                            {{"STEMFORM", "", "", "", false, false},
                                                             {"A", "u", "", "", false, false}}}},
                                                          "thai"));
        conjugations.reset(new velnor::conjugation_table(path.c_str(), "thai"));
    }

    void write(const std::string& text, const std::string& index_bytes) {
        text_path = tree.write("thai-std.pat", text);
        index_path = tree.write("thai-std.index", index_bytes);
    }

    void load(const pat_files& files) { load(files.text, files.index); }

    void load(const std::string& text, const std::string& index_bytes) {
        write(text, index_bytes);
        // The lexicon is released first, so it is never left standing over an index that the next
        // reset replaces.
        lexicon.reset();
        index.reset(new velnor::pat_index(text_path.c_str(), index_path.c_str()));
        lexicon.reset(new velnor::pat_lexicon(*index, *conjugations));
    }

    // The keys of the entries found at the text, in order.
    strings search(const std::string& text) {
        std::vector<const char*> results;
        // pat_search appends the key of each entry found as a C string, shortest key first, as the
        // tests below expect.
        lexicon->pat_search(bytes(text), text.size(), results);
        strings keys;
        for (const char* r : results)
            keys.push_back(r);
        return keys;
    }

    std::vector<velnor::morph> morphs(const std::string& text) {
        velnor::suballocator arena(1024, 2.0f);
        velnor::vector<velnor::morph*> found(arena);
        // lookup reports how many morphs it found, and that count is checked against the vector.
        // Each morph is copied by value so the results outlive arena, which ends with this call.
        const unsigned long n = lexicon->lookup(bytes(text), text.size(), found, arena);
        EXPECT_EQ(n, found.size());
        std::vector<velnor::morph> out;
        for (velnor::morph* m : found)
            out.push_back(*m);
        return out;
    }

    // Loads an index directly, without a lexicon, so only the load-time checks run. The failure
    // must name the index path or the text path, as chosen by file.
    std::string mangled(const std::string& text, const std::string& index_bytes, const std::string& file) {
        write(text, index_bytes);
        try {
            velnor::pat_index i(text_path.c_str(), index_path.c_str());
        } catch (const velnor::resource_mangled& e) {
            EXPECT_EQ(e.resource_name(), file == "index" ? index_path : text_path);
            return e.what();
        }
        return "(loaded)";
    }
};

// Every key that begins the text is found, shortest first. "abe" stops after ab, and a text
// shorter than every key, or an empty one, finds nothing.
TEST_F(PatIndex, FindsEveryKeyThatIsAPrefixOfTheText) {
    load(write_pat({entry("ab"), entry("abc"), entry("abd")}));
    EXPECT_EQ(search("abdx"), (strings{"ab", "abd"}));
    EXPECT_EQ(search("abc"), (strings{"ab", "abc"}));
    EXPECT_EQ(search("abe"), (strings{"ab"}));
    EXPECT_EQ(search("ab"), (strings{"ab"}));
    EXPECT_EQ(search("a"), strings{});
    EXPECT_EQ(search(""), strings{});
    EXPECT_EQ(search("b"), strings{});
}

// The walk over the first byte is taken from a table kept per byte value:
// texts starting with every byte value find what a plain prefix test finds,
// for keys of one byte, keys sharing their first byte and multi-byte keys.
TEST_F(PatIndex, TheFirstBytesWalkFromTheTableFindsEveryPrefixKey) {
    // The keys cover one-byte ASCII, a lone high byte, UTF-8 keys that share a first byte or a
    // whole prefix, and a key starting at 0xFF, the top of the first-byte table.
    const strings keys = {"a", "ab", "b", "z", "\xE4", "\xE3\x81\x82", "\xE3\x81\x82\xE3\x81\x84",
                          "\xE3\x82\xA2", "\xFF\x01"};
    std::vector<pat_entry> entries;
    for (const std::string& k : keys)
        entries.push_back(entry(k));
    load(write_pat(entries));
    strings texts = {"", "ab", "abc", "\xE3\x81\x82\xE3\x81\x84x", "\xE3\x81", "\xE3\x82\xA2", "\xFF\x01\x02"};
    // Each byte value from 1 to 255 is tried alone and followed by b, so the table is walked from
    // every nonzero first byte.
    for (int b = 1; b < 256; ++b) {
        texts.push_back(std::string(1, static_cast<char>(b)));
        texts.push_back(std::string(1, static_cast<char>(b)) + "b");
    }
    for (const std::string& t : texts) {
        strings expected;
        for (const std::string& k : keys)
            if (t.compare(0, k.size(), k) == 0)
                expected.push_back(k);
        // Prefixes of one text never share a length, so ordering by length fixes the expected
        // order completely.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::string& x, const std::string& y) { return x.size() < y.size(); });
        EXPECT_EQ(search(t), expected) << "text of " << t.size() << " bytes, first " << (t.empty() ? -1 : static_cast<unsigned char>(t[0]));
    }
}

// A node met twice on the way down (its own zero pointer) adds its entries
// once.
TEST_F(PatIndex, EachNodesEntriesAreAddedOnce) {
    // ab1 and abc both extend ab, so ab lies on both paths; each text still lists ab just once.
    load(write_pat({entry("ab"), entry("ab1"), entry("abc")}));
    EXPECT_EQ(search("ab1x"), (strings{"ab", "ab1"}));
    EXPECT_EQ(search("abcd"), (strings{"ab", "abc"}));
}

// 300 entries of key k carry connections 0 to 299. kkk finds all of them in file order, then kk,
// with no cap on the count, while a is not a prefix and is not found.
TEST_F(PatIndex, EntriesOfOneKeyComeInFileOrderAndResultsAreNotCapped) {
    std::vector<pat_entry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(entry("k", i));
    entries.push_back(entry("a"));
    entries.push_back(entry("kk", 999));
    load(write_pat(entries));
    std::vector<velnor::morph> found = morphs("kkk");
    ASSERT_EQ(found.size(), 301u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(found[i].connection, i);
    EXPECT_EQ(found[300].connection, 999);
    EXPECT_EQ(found[300].length, 2u);
}

// With one key the tree is just the root, whose one_child points back to itself. A text shorter
// than the key finds nothing.
TEST_F(PatIndex, ASingleLeafHangsOnTheRoot) {
    load(write_pat({entry("xyz")}));
    EXPECT_EQ(index->handle().root->one_child, index->handle().root);
    EXPECT_EQ(search("xyz!"), strings{"xyz"});
    EXPECT_EQ(search("xy"), strings{});
    // An empty index holds no tree; a null index path loads none.
    load(write_pat({entry("xyz")}).text, "");
    EXPECT_EQ(search("xyz"), strings{});
    // Without an index path the tree is again the lone self-linked root.
    velnor::pat_index text_only(text_path.c_str(), nullptr);
    EXPECT_EQ(text_only.handle().root->one_child, text_only.handle().root);
}

TEST_F(PatIndex, OffsetsWithoutEntriesAreSkipped) {
    const std::string text = cjk_test::pat_entry_bytes(entry("ab"));
    // Root -> node(17): zero leaf "no entry" then ab; one leaf only "no entry".
    load(text, cjk_test::pat_node_bytes(17) + cjk_test::pat_leaf_bytes({0x3FFFFFFF, 0}) +
                   cjk_test::pat_leaf_bytes({0x3FFFFFFF}));
    // The root carries no entry offset, shown as -1. Only ab is found through the node's offsets.
    EXPECT_EQ(index->handle().root->offset, -1);
    EXPECT_EQ(search("abc"), strings{"ab"});
}

// low sets pos, weight and connection to 0, and high sets each to 60024, checking that values at
// both of these points read back unchanged.
TEST_F(PatIndex, EntriesDecodeIntoMorphs) {
    pat_entry low = entry("lo");
    low.pos = 0;
    low.weight = 0;
    low.connection = 0;
    pat_entry high = entry("hi");
    high.pos = 60024;
    high.weight = 60024;
    high.connection = 60024;
    high.base = "base";
    load(write_pat({low, high}));
    std::vector<velnor::morph> l = morphs("lo");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].pos, 0u);
    EXPECT_EQ(l[0].weight, 0);
    // A plain entry is marked found, its stem covers the whole two-byte key, and with no base
    // given its base form is empty.
    EXPECT_EQ(l[0].is_found, 1);
    EXPECT_EQ(l[0].stem_length, 2u);
    EXPECT_STREQ(l[0].base_form, "");
    std::vector<velnor::morph> h = morphs("hi");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].pos, 60024u);
    EXPECT_EQ(h[0].weight, 60024);
    EXPECT_EQ(h[0].connection, 60024);
    EXPECT_STREQ(h[0].base_form, "base");
}

TEST_F(PatIndex, ConjugatingEntriesExpandIntoTheFormsThatFollow) {
    load(write_pat({entry("kak", 40, 1, 0), entry("ka", 10, 1, 3), entry("k", 70, 2, 0)}));
    std::vector<velnor::morph> found = morphs("kakimasu");
    // k: type 2 has one form with an empty ending; ka: a fixed form keeps its
    // length but no stem; kak: only POLITE (form 3) follows, and the running
    // connection counts the forms before it.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].connection, 70);
    EXPECT_EQ(found[0].length, 1u);
    EXPECT_EQ(found[0].conjugation_form, 1);
    EXPECT_EQ(found[1].length, 2u);
    EXPECT_EQ(found[1].stem_length, 0u);
    EXPECT_EQ(found[1].conjugation_form, 3);
    EXPECT_EQ(found[2].conjugation_form, 3);
    EXPECT_EQ(found[2].length, 8u);
    EXPECT_EQ(found[2].stem_length, 3u);
    // kak + imasu is 3 + 5 = 8 bytes. POLITE is form 3, so two forms come before it and its
    // connection is 40 + 2 = 42.
    EXPECT_EQ(found[2].connection, 42);
    // A stem that no ending follows is no morph.
    EXPECT_EQ(morphs("kak").size(), 2u);
    // Two endings that follow give two morphs, the second a copy.
    load(write_pat({entry("x", 5, 3, 0)}));
    // x has type W. STEMFORM with its empty ending gives length 1 and connection 5. Form A's u
    // gives length 2 and connection 5 + 1 = 6, with the stem still 1 byte.
    found = morphs("xu");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].conjugation_form, 1);
    EXPECT_EQ(found[0].length, 1u);
    EXPECT_EQ(found[0].connection, 5);
    EXPECT_EQ(found[1].conjugation_form, 2);
    EXPECT_EQ(found[1].length, 2u);
    EXPECT_EQ(found[1].connection, 6);
    EXPECT_EQ(found[1].stem_length, 1u);
}

TEST_F(PatIndex, AnUnknownConjugationTypeIsRefusedWhereItIsUsed) {
    // The entry loads; type 9, beyond the three types, is refused only when lookup expands it.
    load(write_pat({entry("k", 0, 9, 0)}));
    try {
        morphs("k");
        FAIL();
    } catch (const velnor::resource_mangled& e) {
        EXPECT_STREQ(e.what(), "Conjugation type 9 is outside the conjugation table");
    }
}

// A damaged text can hold a key that does not belong where the tree puts it
// (日本 read as 春本); the search finds only keys that begin the text all the
// same. A key on the way that differs ends the search, as any difference does.
TEST_F(PatIndex, AKeyThatDoesNotBeginTheTextIsNotFoundWhereverTheTreeLeads) {
    const pat_files files = write_pat({entry("日"), entry("日本"), entry("日本語")});
    const strings expected[] = {{}, {"日"}, {"日", "日本"}};
    for (int damaged : {1, 2}) {
        // with_byte changes the byte just after the start of the chosen entry. Damaging 日本 leaves
        // only 日 found; damaging 日本語 leaves 日 and 日本.
        load(cjk_test::with_byte(files.text, files.offsets[damaged] + 1, 0x98), files.index);
        EXPECT_EQ(search("日本語です"), expected[damaged]) << damaged;
    }
}

TEST_F(PatIndex, ExactSearch) {
    // abc appears twice; exact search takes both of those entries and leaves out the prefix ab.
    load(write_pat({entry("ab"), entry("abc"), entry("abc", 2)}));
    std::vector<const char*> results;
    lexicon->pat_search_exact("abc", results);
    EXPECT_EQ(results.size(), 2u);
    // The vector still holds two results here, so finding it empty afterwards shows that the call
    // clears it before searching.
    lexicon->pat_search_exact("abd", results);
    EXPECT_TRUE(results.empty());
}

// Bits count from the top bit of byte 0. 0x80 gives bit 0 = 1 and bit 1 = 0, and 0x01 gives bit 15
// = 1. Bit 16 lies past the two-byte key and reads 0. Position -1 reads 1 for a non-empty key but
// 0 for length 0, and comparing zero bytes gives equality.
TEST(PatBits, BitsPastTheEndAreZeroAndNegativePositionsOne) {
    const unsigned char key[] = {0x80, 0x01};
    EXPECT_EQ(velnor::pat_bits(key, 0, 2), 1);
    EXPECT_EQ(velnor::pat_bits(key, 1, 2), 0);
    EXPECT_EQ(velnor::pat_bits(key, 15, 2), 1);
    EXPECT_EQ(velnor::pat_bits(key, 16, 2), 0);
    EXPECT_EQ(velnor::pat_bits(key, -1, 2), 1);
    EXPECT_EQ(velnor::pat_bits(key, -1, 0), 0);
    EXPECT_EQ(velnor::pat_memcmp(key, key + 1, 0), 0);
    EXPECT_NE(velnor::pat_memcmp(key, key + 1, 1), 0);
}

TEST_F(PatIndex, MissingFilesAreFailuresNotExits) {
    // A missing index gives resource_absent naming its path. A missing text gives a load failure
    // carrying an error number. A directory given as the text can be opened but not mapped.
    write("", "");
    const std::string absent = tree.root() + "/absent";
    try {
        velnor::pat_index i(text_path.c_str(), absent.c_str());
        FAIL();
    } catch (const velnor::resource_absent& e) {
        EXPECT_EQ(e.what(), "Could not open file \"" + absent + "\"");
        EXPECT_EQ(e.resource_name(), absent);
    }
    try {
        velnor::pat_index i(absent.c_str(), index_path.c_str());
        FAIL();
    } catch (const velnor::resource_load_failure& e) {
        EXPECT_EQ(e.what(), "Could not open file \"" + absent + "\"");
        EXPECT_EQ(e.error_number(), 4);
    }
    try {
        velnor::pat_index i(tree.root().c_str(), index_path.c_str());
        FAIL();
    } catch (const velnor::resource_load_failure& e) {
        EXPECT_EQ(e.what(), "Could not map file \"" + tree.root() + "\"");
    }
}

TEST_F(PatIndex, DamagedFilesAreRefusedAtLoad) {
    const pat_files good = write_pat({entry("ab"), entry("abc"), entry("abd")});
    const std::string text = good.text;
    const std::string ab = cjk_test::pat_entry_bytes(entry("ab"));
    const std::string two_keys = cjk_test::pat_entry_bytes(entry("日本")) + cjk_test::pat_entry_bytes(entry("日未"));
    // second_key is the offset of 日未, right after the 日本 entry, so one leaf can point at two
    // entries whose keys differ.
    const std::uint32_t second_key = static_cast<std::uint32_t>(cjk_test::pat_entry_bytes(entry("日本")).size());
    struct {
        std::string text;
        std::string index;
        const char* file;
        std::string message;
    } cases[] = {
        {text, good.index, "index", "(loaded)"},
        {text, cjk_test::cut_to(good.index, good.index.size() - 1), "index",
         "PAT index ends early at byte " + std::to_string(good.index.size() - 1)},
        {text, cjk_test::cut_to(good.index, 1), "index", "PAT index ends early at byte 1"},
        {text, cjk_test::cut_to(good.index, 2), "index", "PAT index ends early at byte 2"},
        // A top-level check bit of -1 is not above the root's.
        {text, cjk_test::pat_node_bytes(-1) + good.index.substr(2), "index", "PAT index is malformed at byte 0"},
        // A child testing an earlier bit than its parent.
        {text, cjk_test::pat_node_bytes(17) + cjk_test::pat_node_bytes(16) + good.index.substr(4), "index",
         "PAT index is malformed at byte 2"},
        {text, cjk_test::pat_leaf_bytes({static_cast<std::uint32_t>(text.size())}), "text",
         "Dictionary entry at offset " + std::to_string(text.size()) + " is malformed"},
        {ab.substr(0, ab.size() - 1), cjk_test::pat_leaf_bytes({0}), "text", "Dictionary entry at offset 0 is malformed"},
        {cjk_test::with_byte(ab, ab.size() - 1, 10), cjk_test::pat_leaf_bytes({0}), "text",
         "Dictionary entry at offset 0 is malformed"},
        {std::string(1, '\0') + ab.substr(2), cjk_test::pat_leaf_bytes({0}), "text",
         "Dictionary entry at offset 0 is malformed"},
        {cjk_test::pat_entry_bytes(entry(std::string(4095, 'k'))), cjk_test::pat_leaf_bytes({0}), "text", "(loaded)"},
        {std::string(4096, 'k') + ab.substr(2), cjk_test::pat_leaf_bytes({0}), "text",
         "Dictionary entry at offset 0 is malformed"},
        // The entries of a node are those of one key: the search compares the
        // first one's key with the text and takes the others on trust.
        {two_keys, cjk_test::pat_leaf_bytes({0, second_key}), "index", "PAT index is malformed at byte 4"},
    };
    // Index faults report the byte where reading stopped: cuts at size - 1, 1 and 2, a check bit
    // of -1 at byte 0, and a two-byte node testing bit 16 under bit 17 at byte 2. Text faults
    // report the entry's offset: an offset at the text's end, an entry missing its last byte, a
    // last byte of 10, a zero byte in place of the first two, and a 4096-byte key, where 4095
    // bytes loads.
    for (const auto& c : cases)
        EXPECT_EQ(mangled(c.text, c.index, c.file), c.message) << c.message;
}

}  // namespace
