/*
 * Tests the markup remover. It copies text while dropping elements named in a markup set, dropping
 * the content of elements in a remove set up to the next element of the same name, and dropping
 * character references up to a ';', blank or newline. It counts the markup elements and sets the
 * found flag when that count exceeds a threshold given at construction. A byte form and a
 * character form share element-name rules that are tested on their own. A meta charset can be
 * passed to a charset target through an encoding map, and random inputs are compared against a
 * byte-by-byte reading of the same rules.
 */
#include "kit/intake/langid_markup_removal.h"

#include "kit/platform/language_encoding_map.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace velnor {
namespace {

// A set of element names with storage for their characters.
class name_set {
public:
    // The list keeps each name's characters at a fixed address as more are added, so the text
    // views stored in the set stay valid.
    name_set(std::initializer_list<std::string> names) {
        for (const std::string& n : names) {
            storage.push_back(std::vector<character>(n.begin(), n.end()));
            set.insert(text(storage.back().data(), storage.back().size()));
        }
    }
    // The remover reads its names through this view; each test keeps the name_set alive alongside
    // the remover.
    langid_element_names view() const { return langid_element_names(set); }

private:
    std::list<std::vector<character> > storage;
    std::set<text> set;
};

// The input in a heap block of exactly its size, so that reading past it is
// caught by the address sanitizer.
struct exact_bytes {
    // An empty string still gets a one-byte block while size stays zero.
    explicit exact_bytes(const std::string& s) : size(s.size()), data(new unsigned char[s.size() ? s.size() : 1]) {
        for (size_t i = 0; i < s.size(); ++i)
            data[i] = static_cast<unsigned char>(s[i]);
    }
    size_t size;
    std::unique_ptr<unsigned char[]> data;
};

// What one call gives: the kept text, the markup count and the found flag.
struct removal {
    std::string text;
    unsigned long count;
    bool found;
};

// The output is never longer than the input, so in.size() + 1 slots leave one to spare;
// remove_markup returns how many it wrote.
removal remove_bytes(langid_markup_remover& remover, const std::string& in) {
    exact_bytes bytes(in);
    std::vector<unsigned char> out(in.size() + 1);
    removal r;
    r.found = false;
    unsigned long n = remover.remove_markup(bytes.data.get(), bytes.size, out.data(), r.found);
    r.text.assign(out.begin(), out.begin() + n);
    r.count = remover.markup_count();
    return r;
}

// Each output character code is narrowed to a char, so tests of this form use codes below 256
// only.
removal remove_chars(langid_markup_remover& remover, const std::u32string& in) {
    std::unique_ptr<character[]> chars(new character[in.size() ? in.size() : 1]);
    for (size_t i = 0; i < in.size(); ++i)
        chars[i] = character(in[i]);
    std::vector<character> out(in.size() + 1);
    removal r;
    r.found = false;
    unsigned long n = remover.remove_multibyte_markup(chars.get(), in.size(), out.data(), r.found);
    for (unsigned long i = 0; i < n; ++i)
        r.text.push_back(static_cast<char>(out[i].code()));
    r.count = remover.markup_count();
    return r;
}

struct byte_case {
    const char* input;
    const char* expected;
    unsigned long count;
};

TEST(LangidMarkupRemoval, BytesWithoutMarkupAndReferences) {
    // "!" covers comments and declarations, the 128-letter name is the longest that matches, and
    // script is both markup and removed; threshold 1.
    name_set markup({"p", "b", "script", "!", std::string(128, 'a')});
    name_set remove({"script"});
    langid_markup_remover remover(markup.view(), remove.view(), 1);
    const std::string long_element = "<" + std::string(130, 'A') + ">x";  // cut at 128 for the comparison
    // "<x>" is not markup and stays; "<p" at the end still counts; a lone "<" has no name and is
    // kept; blanks and '/' before a name are skipped; "AT&T rocks" loses "&T " because the
    // reference runs to the blank.
    const byte_case cases[] = {
        {"<p>Hello <b>big</b> world</p>", "Hello big world", 4},
        {"<P CLASS=x>Up</P>", "Up", 2},
        {"a<script>if (x<y) go();</script>b", "ab", 1},
        {"a<script>never closed", "a", 1},
        {"a <x> b <p", "a <x> b ", 1},
        {"fish &amp; chips", "fish  chips", 0},
        {"AT&T rocks", "ATrocks", 0},
        {"cut &amp", "cut ", 0},
        {"<!-- a -- b -->text", "text", 1},
        {"<!-- a -> b -->text", " b -->text", 1},  // a comment ends at its first "->"
        {"<!DOCTYPE html>text", "text", 1},
        {"< / p >x", "x", 1},
        {long_element.c_str(), "x", 1},
        {"", "", 0},
        {"<", "<", 0},
    };
    for (const auto& c : cases) {
        removal r = remove_bytes(remover, c.input);
        EXPECT_EQ(r.text, c.expected) << c.input;
        EXPECT_EQ(r.count, c.count) << c.input;
        // With threshold 1, found needs at least two elements.
        EXPECT_EQ(r.found, c.count > 1) << c.input;
    }
}

// The remover copies the text between a '<' or '&' and the next one in one
// run; what it gives must be what looking at each byte in turn gives, where
// '<' and '&' stand first or last, side by side, inside skipped content and
// elements, or not at all.
TEST(LangidMarkupRemoval, RunsCopiedAtOnceGiveWhatByteByByteGives) {
    name_set markup({"p", "b", "script", "!"});
    name_set remove({"script"});
    const std::set<std::string> markup_names = {"p", "b", "script", "!"};
    langid_markup_remover remover(markup.view(), remove.view(), 1);
    // Each byte in turn, as the rules read them.
    auto byte_by_byte = [&](const std::string& in) {
        // The same rules as the remover, one byte at a time, used as the reference.
        const unsigned char* b = reinterpret_cast<const unsigned char*>(in.data());
        const unsigned long n = in.size();
        // Reads the element name at position at and sets end to the index of its closing '>' or to
        // n.
        auto name_at = [&](unsigned long at, unsigned long& end) {
            character buffer[langid_markup_remover::name_buffer_size];
            text name;
            end = langid_markup_remover::extract_markup_element(b, at, n, buffer, name);
            std::string s;
            for (unsigned long k = 0; k < name.length(); ++k) s += static_cast<char>(name[k].code());
            return s;
        };
        removal r{"", 0, false};
        unsigned long i = 0;
        while (i < n) {
            if (b[i] == '<') {
                unsigned long end;
                const std::string name = name_at(i, end);
                // A '<' that starts no markup name is copied, and scanning goes on at the next
                // byte.
                if (!markup_names.count(name)) {
                    r.text += '<';
                    ++i;
                    continue;
                }
                ++r.count;
                // Skips the whole element, including its '>' when there is one.
                unsigned long next = end < n ? end + 1 : n;
                // Skipped content runs to the next element named script, opening or closing, since
                // names drop the '/'; without one it runs to the end.
                if (name == "script") {
                    unsigned long j = next;
                    next = n;
                    for (; j < n; ++j) {
                        unsigned long other_end;
                        if (b[j] == '<' && name_at(j, other_end) == name) {
                            next = other_end < n ? other_end + 1 : n;
                            break;
                        }
                    }
                }
                i = next;
            } else if (b[i] == '&') {
                // A reference ends at ';', blank or newline, which is dropped too; without one it
                // runs to the end.
                unsigned long j = i + 1;
                while (j < n && b[j] != ';' && b[j] != ' ' && b[j] != '\n') ++j;
                i = j < n ? j + 1 : n;
            } else {
                r.text += static_cast<char>(b[i++]);
            }
        }
        r.found = r.count > 1;
        return r;
    };
    // Pieces put '<' and '&' first, last, side by side and inside script and comments; the last
    // piece adds bytes above 0x7F.
    const char* const pieces[] = {"<p>", "</p>", "<b>", "<x>", "<", "&", "&amp;", "& ", "text ", "a",
                                  "<script>", "</script>", "<!-- c -->", ";", ">", "\n", "caf\xC3\xA9"};
    // A fixed seed makes every failing input reproducible; each input has up to 24 pieces.
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string in;
        for (size_t k = rng() % 25; k > 0; --k) in += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        const removal want = byte_by_byte(in);
        const removal got = remove_bytes(remover, in);
        EXPECT_EQ(got.text, want.text) << in;
        EXPECT_EQ(got.count, want.count) << in;
        EXPECT_EQ(got.found, want.found) << in;
    }
}

TEST(LangidMarkupRemoval, ACommentIsMarkupOnlyWhenTheSetSaysSo) {
    name_set markup({"p"});
    name_set none({});
    // "!" is not in the markup set, so the comment is copied as text.
    langid_markup_remover remover(markup.view(), none.view(), 0);
    removal r = remove_bytes(remover, "<!-- x -->y");
    EXPECT_EQ(r.text, "<!-- x -->y");
    EXPECT_EQ(r.count, 0u);
    EXPECT_FALSE(r.found);
    r = remove_bytes(remover, "<p>y");
    EXPECT_EQ(r.count, 1u);
    EXPECT_TRUE(r.found);  // threshold 0
}

TEST(LangidMarkupRemoval, ElementNames) {
    // Shared buffer for the extracted name characters.
    character buffer[langid_markup_remover::name_buffer_size];
    const struct {
        const char* input;
        const char* name;
        unsigned long end;
    } cases[] = {
        {"<Meta charset=x>", "meta", 15},
        {"</TD>", "td", 4},
        {"<\xC6gir>", "\xE6gir", 5},
        {"<!-- a -- b -->", "!", 14},
        {"<!--", "!", 4},
        {"<!x>", "!", 3},
        {"<p", "p", 2},
        {"< \t/<b>", "b", 6},
    };
    for (const auto& c : cases) {
        exact_bytes bytes(c.input);
        text name;
        unsigned long end = langid_markup_remover::extract_markup_element(bytes.data.get(), 0, bytes.size, buffer, name);
        std::string got;
        for (unsigned long i = 0; i < name.length(); ++i)
            got.push_back(static_cast<char>(name[i].code()));
        EXPECT_EQ(got, c.name) << c.input;
        EXPECT_EQ(end, c.end) << c.input;
    }
    // The character form lowers U+0152 as well; the byte form reads bytes
    // as U+0000..U+00FF only.
    const character oe[] = {character('<'), character(0x152), character('>')};
    text name;
    // The result is 2, the index of '>'.
    EXPECT_EQ(langid_markup_remover::extract_multibyte_markup_element(oe, 0, 3, buffer, name), 2u);
    ASSERT_EQ(name.length(), 1u);
    EXPECT_EQ(name[0].code(), 0x153u);

    // A 200-letter name still ends at the '>' before the last byte, but only 128 characters of it
    // are kept.
    std::string long_name = "<" + std::string(200, 'Z') + " x>";
    exact_bytes bytes(long_name);
    EXPECT_EQ(langid_markup_remover::extract_markup_element(bytes.data.get(), 0, bytes.size, buffer, name),
              long_name.size() - 1);
    EXPECT_EQ(name.length(), 128u);
}

TEST(LangidMarkupRemoval, LowercaseComparisonAndZeroBytes) {
    const character meta[] = {character('M'), character('e'), character('T'), character('a')};
    // Only the text side is lowered; lengths must match exactly.
    EXPECT_TRUE(langid_markup_remover::is_lowercase_equal(text(meta, 4), "meta"));
    EXPECT_FALSE(langid_markup_remover::is_lowercase_equal(text(meta, 3), "meta"));
    EXPECT_FALSE(langid_markup_remover::is_lowercase_equal(text(meta, 4), "mete"));
    const unsigned char utf16[] = {'a', 0, 'b', 0};
    // A zero byte marks a fixed-width multibyte input; with length 1 only 'a' is seen.
    EXPECT_TRUE(langid_markup_remover::is_multibyte_fixed_encoding(utf16, 4));
    EXPECT_FALSE(langid_markup_remover::is_multibyte_fixed_encoding(utf16, 1));
}

TEST(LangidMarkupRemoval, CharactersEndSkippedContentAtAnyMarkupElement) {
    name_set markup({"p", "script"});
    name_set remove({"script"});
    langid_markup_remover remover(markup.view(), remove.view(), 1);
    removal r = remove_chars(remover, U"a<script>x<y z<p>b</p>");
    EXPECT_EQ(r.text, "a<b");  // the '<' of "y" is kept, the rest of the script goes up to <p>
    EXPECT_EQ(r.count, 2u);
    r = remove_chars(remover, U"<p>caf\u00E9 &eacute; <q></p>");
    // "&eacute;" goes with its ';', "<q>" is not markup and stays; <p> and </p> make 2, above the
    // threshold of 1.
    EXPECT_EQ(r.text, "caf\xE9  <q>");
    EXPECT_EQ(r.count, 2u);
    EXPECT_TRUE(r.found);
}

// Records every declared charset and stops wanting one once a charset is set.
class recording_target : public langid_charset_target {
public:
    bool wants_declared_charset() const override { return wants; }
    bool covers_encoding(const char* canonical) const override { return covered.count(canonical) != 0; }
    void set_declared_encoding(const char* charset) override {
        declared.push_back(charset);
        wants = false;  // the encoding is fixed from now on
    }

    bool wants = true;
    std::set<std::string> covered;
    std::vector<std::string> declared;
};

TEST(LangidMarkupRemoval, AMetaCharsetFixesTheEncoding) {
    default_language_encoding_map names;
    name_set markup({"meta", "p"});
    name_set none({});
    const char* doc =
        "<META http-equiv=Content-Type content=\"text/html; charset=Shift-JIS\">"
        "<meta content='text/html; charset=euc-jp'><p>x";

    recording_target target;
    target.covered = {"shift_jis", "euc_jp"};
    // Threshold 0, with the encoding map and the target to receive a meta charset.
    langid_markup_remover remover(markup.view(), none.view(), 0, &names, &target);
    removal r = remove_bytes(remover, doc);
    EXPECT_EQ(r.text, "x");
    // Two meta elements and one p make 3.
    EXPECT_EQ(r.count, 3u);
    // covered holds shift_jis, so the map must turn Shift-JIS into that canonical name before
    // covers_encoding, while set_declared_encoding gets the lowercased spelling; after that wants
    // is false and the euc-jp meta is ignored.
    EXPECT_EQ(target.declared, std::vector<std::string>({"shift-jis"}));  // as found; only the first counts

    // A charset that the tables do not know, or that no language list
    // covers, leaves the encoding open; so does a target that wants none.
    const char* unknown[] = {"<meta content='text/html; charset=x-mac-roman'>",
                             "<meta content='text/html; charset=koi8_r'>"};
    for (const char* d : unknown) {
        recording_target open;
        open.covered = {"shift_jis"};
        langid_markup_remover r2(markup.view(), none.view(), 0, &names, &open);
        remove_bytes(r2, d);
        EXPECT_TRUE(open.declared.empty()) << d;
    }
    recording_target closed;
    closed.wants = false;
    closed.covered = {"shift_jis"};
    langid_markup_remover r3(markup.view(), none.view(), 0, &names, &closed);
    // With wants false from the start, neither meta reaches the target.
    remove_bytes(r3, doc);
    EXPECT_TRUE(closed.declared.empty());
}

}  // namespace
}  // namespace velnor
