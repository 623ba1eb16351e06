#include "kit/analysis/equivalence_class_table.h"
#include "kit/analysis/hmm_network.h"

#include "kit/foundation/byte_stream.h"
#include "tests/support/analysis/hmm_model_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

using velnor::character;
using velnor::equivalence_class_table;
using velnor::text;

// Texts over characters that live as long as the holder.
class names {
public:
    names() : s_sub(1024, 2.0f) {}
    text operator()(const std::string& s) {
        s_store.emplace_back(s.begin(), s.end());
        return text(s_store.back().data(), s_store.back().size());
    }
    velnor::vector<text> list(std::initializer_list<const char*> items) {
        velnor::vector<text> v(s_sub);
        for (const char* s : items)
            v.push_back((*this)(s));
        return v;
    }

private:
    velnor::suballocator s_sub;
    std::deque<std::vector<character>> s_store;
};

TEST(EquivalenceClassTable, HashesNamesAndClasses) {
    const std::vector<character> wide = {0xFFFFFFFF, 0xFFFFFFFF};
    struct row {
        std::vector<character> name;
        unsigned long hash;
    } rows[] = {
        {{'A'}, 65},
        {{'N', 'n'}, 78 * 16 + 110},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 144358056},  // bits 28-31 folded back
        // 0xFFFFFFFF, then 0x0FFFFF0F * 16 + 0xFFFFFFFF = 0x1FFFFF0EF with
        // bits 28-31 folded: bit 32 is never masked.
        {wide, 0x10FFFF01Ful},
    };
    for (const row& r : rows)
        EXPECT_EQ(velnor::hash_text(text(r.name.data(), r.name.size())), r.hash);

    names n;
    EXPECT_EQ(velnor::hash_class()(n.list({"A", "Nn"})), 65u + 1358u);
    EXPECT_TRUE(velnor::equivalent_class()(n.list({"A", "Nn"}), n.list({"A", "Nn"})));
    EXPECT_FALSE(velnor::equivalent_class()(n.list({"A", "Nn"}), n.list({"Nn", "A"})));
    EXPECT_FALSE(velnor::equivalent_class()(n.list({"A"}), n.list({"A", "A"})));
}

TEST(EquivalenceClassTable, ScoresSimilarityOfSortedLists) {
    names n;
    struct row {
        velnor::vector<text> word, key;
        long score;
    } rows[] = {
        {n.list({"A", "B"}), n.list({"A", "B", "C"}), 4 + 4 - 20},
        {n.list({"A", "B"}), n.list({"A"}), 4 - 3},
        // Text order puts shorter names first: A, B, Nn.
        {n.list({"A", "Nn"}), n.list({"B"}), -3 - 20 - 3},
        {n.list({"Nn"}), n.list({"A", "Nn"}), -20 + 4},
        {n.list({}), n.list({"A"}), -20},
        {n.list({"A"}), n.list({"A", "A"}), 4 - 20},  // a repeated key name counts twice
    };
    for (const row& r : rows)
        EXPECT_EQ(velnor::score_set_similarity(r.word, r.key), r.score);
}

// The nearest class is the first, in the map's iteration order (buckets
// ascending, hash modulo 193), with the highest score; class numbers and
// insertion order do not break ties.
TEST(EquivalenceClassTable, FindsTheNearestClassWithItsTieRule) {
    struct row {
        const char* what;
        std::vector<std::vector<const char*>> keys;  // class i is keys[i]
        std::vector<const char*> word;
        std::uint32_t expected;
    } rows[] = {
        {"exact key", {{"A", "B", "C"}, {"A"}}, {"A", "B", "C"}, 0},
        // {A,B}: [A][B][C] scores 4 + 4 - 20 = -12, [A] scores 4 - 3 = 1.
        {"higher score wins", {{"A", "B", "C"}, {"A"}}, {"A", "B"}, 1},
        // {A,B,C}: [A] scores 4 - 3 - 3 = -2, [A][B] scores 4 + 4 - 3 = 5.
        {"strictly higher replaces", {{"A"}, {"A", "B"}}, {"A", "B", "C"}, 1},
        // {C} scores -23 against both. [A] hashes to bucket 65, [B] to 66.
        {"tie, bucket order equals class order", {{"A"}, {"B"}}, {"C"}, 0},
        {"tie, bucket order against class order", {{"B"}, {"A"}}, {"C"}, 1},
        // [Nn] hashes to 1358, bucket 1358 mod 193 = 7, before [A] at 65.
        {"tie, bucket by modulo", {{"A"}, {"Nn"}}, {"C"}, 1},
        {"empty table", {}, {"A"}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        names n;
        equivalence_class_table table;
        for (std::uint32_t i = 0; i < r.keys.size(); ++i) {
            velnor::vector<text> key(table.get_suballocator());
            for (const char* s : r.keys[i])
                key.push_back(n(s));
            table.insert(key, i);
        }
        velnor::vector<text> word(table.get_suballocator());
        for (const char* s : r.word)
            word.push_back(n(s));
        EXPECT_EQ(table.find(word), r.expected);
    }
}

TEST(EquivalenceClassTable, KeepsTheFirstEntryOfAKey) {
    names n;
    equivalence_class_table table;
    table.insert(n.list({"A"}), 0);
    table.insert(n.list({"A"}), 5);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(n.list({"A"})), 0u);
}

// A word's set is sorted and freed of repeats before the lookup; class
// strings are sorted when read.
TEST(EquivalenceClassTable, ClassOfAWordsTags) {
    velnor_test::hmm_model m;
    m.tags = {"A", "B", "C", "Nn"};
    m.initial = {-1, -1, -1, -1};
    m.transitions = {{}, {}, {}, {}};
    m.classes = {{"[A][B][C]", {{"A", -1}}},
                 {"[Nn]", {{"Nn", -1}}},
                 {"[B][A]", {{"A", -1}}},
                 {"[A][A]", {{"A", -1}}}};
    const std::string file = velnor_test::write_hmm_model(m);
    velnor::new_delete_memory_allocator allocator;
    velnor::byte_array_byte_stream stream(file.data(), file.size());
    velnor::hmm_network net(allocator, stream, "id");

    struct row {
        std::initializer_list<const char*> word;
        std::uint16_t expected;
    } rows[] = {
        {{"A", "B"}, 2},            // [B][A] was read as A, B
        {{"B", "A", "A", "B"}, 2},  // order and repeats do not matter
        {{"C", "B", "A"}, 0},
        {{}, 0},                    // no tags: class 0
        {{"Nn", "Nn"}, 1},
        // Repeats of a class string stay in its key, so {A} is not [A][A]
        // exactly; its nearest class is [B][A] (4 - 20 = -16) against
        // [A][A] (4 - 20 = -16), [A][B][C] (-36) and [Nn] (-23). [A][B]
        // hashes to 131 and [A][A] to 130, so [A][A] comes first.
        {{"A"}, 3},
    };
    for (const row& r : rows) {
        names n;
        EXPECT_EQ(net.convert_confusion_set_to_class(n.list(r.word)), r.expected);
    }
}

}  // namespace
