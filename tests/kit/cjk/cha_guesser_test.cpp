// Words guessed from the bytes at a position.

#include "kit/cjk/cha_guesser.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/failure.h"
#include "tests/support/cjk/cjk_installation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using cjk_test::cjk_installation;
using velnor::cha_guesser;

// One guessed morph reduced to what the expectations compare: its tag name, its byte length, its
// stem length and its unknown and space flags, in the order the brace lists below give them.
struct guessed {
    std::string tag;
    unsigned long length;
    unsigned long stem_length;
    int unknown;
    int space;
    bool operator==(const guessed& o) const {
        return tag == o.tag && length == o.length && stem_length == o.stem_length && unknown == o.unknown &&
               space == o.space;
    }
};

// Lets gtest print a mismatch as, for example, "{Nn-Ascii 4 4 u0 s0}" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const guessed& g) {
    return os << "{" << g.tag << " " << g.length << " " << g.stem_length << " u" << g.unknown << " s" << g.space
              << "}";
}

// Two installations, Japanese and Thai, so the same calls can be compared across languages; the
// getters below fetch each installation's tag and matrix tables from its platform by the
// configuration's specs.
struct Guesser : ::testing::Test {
    cjk_installation japanese{cjk_test::small_resources("japanese")};
    cjk_installation thai{cjk_test::small_resources("thai")};

    static const velnor::tag_table& tags(cjk_installation& i) {
        return i.platform().get_tag_table(i.configuration().tag_table_spec(), i.language(), nullptr);
    }
    static const velnor::matrix_table& matrix(cjk_installation& i) {
        return i.platform().get_matrix_table(i.configuration().matrix_spec(), i.configuration().matrix_table_spec(),
                                             i.language(), nullptr);
    }

    // Selects which of the guesser's three entry points ask calls.
    enum kind { katakana, ascii, guess };

    // What one call appends at the bytes, or nothing.
    std::vector<guessed> ask(cjk_installation& i, kind k, const std::string& bytes, unsigned long left = ~0ul) {
        // A new guesser and arena on each call, so no morphs from an earlier case are counted
        // again.
        cha_guesser g(tags(i), matrix(i), i.language());
        velnor::suballocator arena(1024, 2.0f);
        velnor::vector<velnor::morph*> morphs(arena);
        const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
        // The default ~0ul means the whole string; a smaller value stops the guesser early, as in
        // "ab cd" with 1, which gives a 1-byte word.
        if (left == ~0ul)
            left = bytes.size();
        const unsigned long n = k == katakana ? g.lookup_katakana_words(b, left, morphs, arena)
                                : k == ascii  ? g.lookup_ascii_words(b, left, morphs, arena)
                                              : g.guess_word(b, left, morphs, arena);
        // The vector starts empty, so the count returned must equal the morphs appended.
        EXPECT_EQ(n, morphs.size());
        std::vector<guessed> out;
        for (const velnor::morph* m : morphs) {
            // Every guessed morph must carry weight 3000, be marked not found and have no base
            // form; its connection must be the matrix's undefined-entry row for its tag, or for
            // Nn+G if it is unknown.
            EXPECT_EQ(m->weight, 3000);
            EXPECT_EQ(m->is_found, 0);
            EXPECT_EQ(m->base_form, nullptr);
            EXPECT_EQ(m->connection, static_cast<std::int32_t>(matrix(i).check_table_for_undef(
                                         m->is_unknown ? tags(i).get_nn_g_index() : m->pos)));
            out.push_back({tags(i).at(m->pos).name, m->length, m->stem_length, m->is_unknown, m->is_space});
        }
        return out;
    }
};

using words = std::vector<guessed>;

TEST_F(Guesser, AsciiWords) {
    // "xy-z9" gives 4 bytes and "abc123" gives 3, so a hyphen may join letters but a digit ends
    // the word; "-ab" and "12.5kg" give nothing, because neither may start one.
    EXPECT_EQ(ask(japanese, ascii, "xy-z9"), (words{{"Nn-Ascii", 4, 4, 0, 0}}));
    EXPECT_EQ(ask(japanese, ascii, "abc123"), (words{{"Nn-Ascii", 3, 3, 0, 0}}));
    EXPECT_EQ(ask(japanese, ascii, "-ab"), words{});
    EXPECT_EQ(ask(japanese, ascii, "`a"), (words{{"Nn-Ascii", 2, 2, 0, 0}}));
    EXPECT_EQ(ask(japanese, ascii, "12.5kg"), words{});
    EXPECT_EQ(ask(japanese, ascii, "e\xCC\x81t\xE6\x97\xA5"), (words{{"Nn-Ascii", 4, 4, 0, 0}}));
    EXPECT_EQ(ask(japanese, ascii, "e\xCC"), (words{{"Nn-Ascii", 1, 1, 0, 0}}));
    EXPECT_EQ(ask(japanese, ascii, "ab cd", 1), (words{{"Nn-Ascii", 1, 1, 0, 0}}));
}

TEST_F(Guesser, KatakanaRunsForJapaneseOnly) {
    // Twelve bytes are four 3-byte katakana; the run stops at the middle dot, which cannot start a
    // run either, as "・テ" shows.
    EXPECT_EQ(ask(japanese, katakana, "カタカナ・テ"), (words{{"Nn+Kata", 12, 12, 0, 0}}));
    EXPECT_EQ(ask(japanese, katakana, "・テ"), words{});
    EXPECT_EQ(ask(japanese, katakana, "ヾ"), (words{{"Nn+Kata", 3, 3, 0, 0}}));
    EXPECT_EQ(ask(japanese, katakana, "ヿ"), words{});
    // With 5 bytes allowed, only one whole 3-byte character fits.
    EXPECT_EQ(ask(japanese, katakana, "カタ", 5), (words{{"Nn+Kata", 3, 3, 0, 0}}));
}

TEST_F(Guesser, GuessedWords) {
    // guess_word takes all of "12.5kg" as one 6-byte Nn-Ascii word and stops at "(".
    EXPECT_EQ(ask(japanese, guess, "12.5kg"), (words{{"Nn-Ascii", 6, 6, 0, 0}}));
    EXPECT_EQ(ask(japanese, guess, "12.5kg(x"), (words{{"Nn-Ascii", 6, 6, 0, 0}}));
    // Three spaces become one Punct+Space morph with stem length 0 and the space flag set.
    EXPECT_EQ(ask(japanese, guess, "   x"), (words{{"Punct+Space", 3, 0, 0, 1}}));
    // Any other start becomes an unknown Nn+G covering one character, cut to the bytes allowed; an
    // empty string gives nothing.
    EXPECT_EQ(ask(japanese, guess, "(x"), (words{{"Nn+G", 1, 1, 1, 0}}));
    EXPECT_EQ(ask(japanese, guess, "\x80\x80"), (words{{"Nn+G", 1, 1, 1, 0}}));
    EXPECT_EQ(ask(japanese, guess, "\xF0\x9F\x98\x80", 2), (words{{"Nn+G", 2, 2, 1, 0}}));
    EXPECT_EQ(ask(japanese, guess, "日本"), (words{{"Nn+G", 3, 3, 1, 0}}));
    EXPECT_EQ(ask(japanese, guess, ""), words{});
    // A Thai unknown character carries "Nn+Unk" with the row of "Nn+G".
    EXPECT_EQ(ask(thai, guess, "\xE0\xB8\x81"), (words{{"Nn+Unk", 3, 3, 1, 0}}));
}

TEST_F(Guesser, LanguageTypes) {
    // Only the four named languages map to their own type; "korean" and null both give other.
    EXPECT_EQ(cha_guesser::get_language_type("simplified-chinese"), cha_guesser::simplified_chinese);
    EXPECT_EQ(cha_guesser::get_language_type("traditional-chinese"), cha_guesser::traditional_chinese);
    EXPECT_EQ(cha_guesser::get_language_type("japanese"), cha_guesser::japanese);
    EXPECT_EQ(cha_guesser::get_language_type("thai"), cha_guesser::thai);
    EXPECT_EQ(cha_guesser::get_language_type("korean"), cha_guesser::other);
    EXPECT_EQ(cha_guesser::get_language_type(nullptr), cha_guesser::other);
}

// Tag 4 is Nn-Ascii; erasing its connection row makes the guesser's constructor throw an
// assertion_failure that names pos 4, so FAIL runs only if construction succeeds.
TEST(GuesserSetUp, ATagWithoutAGenericRowIsRefused) {
    cjk_test::cjk_resources r = cjk_test::small_resources("japanese");
    ASSERT_EQ(r.tag("Nn-Ascii"), 4);
    r.connections.erase(r.connections.begin() + 4);
    cjk_installation i(r);
    const velnor::tag_table& t = i.platform().get_tag_table(i.configuration().tag_table_spec(), "japanese", nullptr);
    const velnor::matrix_table& m = i.platform().get_matrix_table(
        i.configuration().matrix_spec(), i.configuration().matrix_table_spec(), "japanese", nullptr);
    try {
        cha_guesser g(t, m, "japanese");
        FAIL();
    } catch (const velnor::assertion_failure& e) {
        EXPECT_STREQ(e.what(), "No connection entry found for pos 4");
    }
}

}  // namespace
