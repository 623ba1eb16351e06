/*
 * Tests the exception hierarchy rooted at failure and the message builder used to compose their
 * texts. Each failure class carries a fixed error number, its text as given, and class-specific
 * data such as a file, encoding, language, character run or position, with empty or zero defaults
 * when that data is not passed. message collects formatted operands in a growing buffer and
 * converts to a NUL-terminated char pointer; a failure built from a message keeps the text after
 * the message is gone. A copied failure owns a single offending character, but a run of text still
 * points at the thrower's characters.
 */
#include "kit/foundation/failure.h"

#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

namespace {

using namespace velnor;

// Every failure class: its number, a thrower, and the base it is caught as.
TEST(Failure, NumbersTextsAndClasses) {
    // Each case pairs the expected error number with a lambda throwing one class and that class's
    // type name, so a single loop checks them all.
    struct Case {
        int number;
        std::function<void()> raise;
        const char* type_name;
    };
    const Case cases[] = {
        {1, [] { throw failure("plain"); }, typeid(failure).name()},
        {2, [] { throw assertion_failure("plain"); }, typeid(assertion_failure).name()},
        {3, [] { throw file_not_found("plain", "/x"); }, typeid(file_not_found).name()},
        {4, [] { throw resource_load_failure("plain", "r"); }, typeid(resource_load_failure).name()},
        {5, [] { throw resource_unspecified("plain"); }, typeid(resource_unspecified).name()},
        {6, [] { throw resource_absent("plain"); }, typeid(resource_absent).name()},
        {7, [] { throw resource_mangled("plain"); }, typeid(resource_mangled).name()},
        {8, [] { throw resource_wrong_syntax("plain"); }, typeid(resource_wrong_syntax).name()},
        {9, [] { throw resource_mismatch("plain"); }, typeid(resource_mismatch).name()},
        {10, [] { throw symbol_outside_alphabet("plain", character('q')); },
         typeid(symbol_outside_alphabet).name()},
        {11, [] { throw language_not_supported("plain", "klingon"); },
         typeid(language_not_supported).name()},
        {12, [] { throw encoding_not_supported("plain", "ebcdic"); },
         typeid(encoding_not_supported).name()},
        {13, [] { throw encoding_not_declared("plain"); }, typeid(encoding_not_declared).name()},
        {14, [] { throw inconsistent_encoding_setting("plain"); },
         typeid(inconsistent_encoding_setting).name()},
        {15, [] { throw encoding_conversion_failure("plain"); },
         typeid(encoding_conversion_failure).name()},
        {16, [] { throw unknown_format("plain"); }, typeid(unknown_format).name()},
        {17, [] { throw html_wrong_syntax("plain"); }, typeid(html_wrong_syntax).name()},
        {18, [] { throw unbalanced_markup("plain"); }, typeid(unbalanced_markup).name()},
        {1, [] { throw end_of_file("plain"); }, typeid(end_of_file).name()},
        {1, [] { throw unknown_code("plain"); }, typeid(unknown_code).name()},
        {1, [] { throw buffer_overflow("plain"); }, typeid(buffer_overflow).name()},
    };
    // Each case is caught as std::exception and cast to failure, so a class not derived from both
    // fails ASSERT_NE; the last three cases expect number 1, the same as failure itself.
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "no throw";
        } catch (const std::exception& e) {  // every failure is a standard exception
            const failure* f = dynamic_cast<const failure*>(&e);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->error_number(), c.number) << c.type_name;
            EXPECT_STREQ(e.what(), "plain") << c.type_name;  // extra data never added
            EXPECT_STREQ(typeid(e).name(), c.type_name);
        }
    }
}

TEST(Failure, DefaultTextAndAllocatorForms) {
    new_delete_memory_allocator heap(true);
    // The fixed text used whenever no description is given, with or without an allocator.
    const char* none = "velnor::failure exception: no description of the error was given";
    EXPECT_STREQ(failure().what(), none);
    EXPECT_EQ(failure().error_number(), UNKNOWN_ERROR);
    EXPECT_STREQ(failure(heap).what(), none);
    EXPECT_STREQ(failure(heap, "given").what(), "given");
    EXPECT_STREQ(resource_mangled(heap, "m").what(), "m");
    // Without the extra argument, language and encoding come back as empty strings rather than
    // null.
    EXPECT_STREQ(language_not_supported(heap, "m").language(), "");
    EXPECT_STREQ(encoding_not_supported(heap, "m").encoding(), "");
    file_not_found f(heap, "Could not open file \"/a b\"", "/a b");
    EXPECT_STREQ(f.file(), "/a b");
    EXPECT_EQ(f.error_number(), FILE_NOT_FOUND_ERROR);
    // A null description gives an empty text, not the default one.
    EXPECT_STREQ(failure(static_cast<const char*>(nullptr)).what(), "");
}

TEST(Failure, ResourceFailuresCaughtThroughTheirBase) {
    try {
        throw resource_absent("x");
    } catch (const resource_load_failure& e) {
        EXPECT_EQ(e.error_number(), 6);
        EXPECT_STREQ(e.resource_name(), "");
        EXPECT_STREQ(e.what(), "x");
    }
    resource_wrong_syntax named("bad", "english-std.hmm");
    EXPECT_STREQ(named.resource_name(), "english-std.hmm");
}

TEST(Failure, CarriedData) {
    encoding_conversion_failure bare("m");
    // Without a character or encoding, the offending character has code 0 and the encoding is
    // empty.
    EXPECT_EQ(bare.offending_character().code(), 0u);
    EXPECT_STREQ(bare.encoding(), "");
    encoding_conversion_failure full("m", character(0x20AC), "cp_1252");
    EXPECT_EQ(full.offending_character().code(), 0x20ACu);
    EXPECT_STREQ(full.encoding(), "cp_1252");
    // Positions default to 0 when not given.
    EXPECT_EQ(html_wrong_syntax("m").position(), 0u);
    EXPECT_EQ(html_wrong_syntax("m", 42).position(), 42u);
    EXPECT_EQ(unbalanced_markup("m", 7).position(), 7u);
    EXPECT_STREQ(unknown_format("m", "rtf").name(), "rtf");
    EXPECT_STREQ(unknown_format("m").name(), "");
    EXPECT_STREQ(language_not_supported("m", "klingon").language(), "klingon");
    EXPECT_STREQ(encoding_not_supported("m", "x").encoding(), "x");
}

TEST(Failure, CopiesOwnTheirTextAndCharacter) {
    std::unique_ptr<symbol_outside_alphabet> original(
        new symbol_outside_alphabet("outside", character(0x3A9)));
    // The copy is made and the original destroyed before the checks, so they pass only if the copy
    // holds its own text and character.
    symbol_outside_alphabet copy(*original);
    original.reset();
    ASSERT_EQ(copy.symbols().length(), 1u);
    EXPECT_EQ(copy.symbols()[0].code(), 0x3A9u);
    EXPECT_STREQ(copy.what(), "outside");

    character run[] = {'a', 'b'};
    symbol_outside_alphabet over_text("outside", text(run, 2));
    symbol_outside_alphabet text_copy(over_text);
    // A text run is not copied: the copy still points at the caller's array, which must stay alive
    // while the failure is in use.
    EXPECT_EQ(text_copy.symbols().characters(), run);  // the thrower's text
}

TEST(Failure, TextSurvivesTheMessage) {
    std::unique_ptr<failure> f;
    {
        // The message is destroyed before what() is read, so the check passes only if
        // file_not_found copied the text.
        message m(4096);
        m << "Could not open file \"" << "/tmp/x" << "\"";
        f.reset(new file_not_found(m, "/tmp/x"));
    }
    EXPECT_STREQ(f->what(), "Could not open file \"/tmp/x\"");
}

// Reads a message through its char* conversion, which appends a NUL each time it is used, as a
// later test shows.
std::string converted(message& m) { return std::string(static_cast<char*>(m)); }

TEST(Message, FormatsEachOperandKind) {
    char pointer_text[64];
    int anchor = 0;
    // The expected pointer text comes from the same %p formatting, whatever form it takes on this
    // platform.
    std::snprintf(pointer_text, sizeof pointer_text, "%p", static_cast<const void*>(&anchor));
    struct Case {
        std::function<void(message&)> insert;
        std::string expected;
    };
    // Unsigned char strings and single unsigned chars are copied byte for byte, without UTF-8
    // encoding.
    const unsigned char raw[] = {'r', 0xC4, 0};
    character run[] = {'h', 0xE9, 0x10000};
    // Characters up to 0xFFFF are written as UTF-8 of one to three bytes and anything from 0x10000
    // up as its decimal number, so 0x10000 gives 65536; a char operand such as '.' is written as
    // its number, 46.
    const Case cases[] = {
        {[](message& m) { m << "abc"; }, "abc"},
        {[&](message& m) { m << raw; }, "r\xC4"},
        {[](message& m) { m << static_cast<unsigned char>(0xFF); }, "\xFF"},
        {[](message& m) { m << 4294967295u; }, "4294967295"},
        {[](message& m) { m << 18446744073709551615ul; }, "18446744073709551615"},
        {[](message& m) { m << -42; }, "-42"},
        {[&](message& m) { m << static_cast<const void*>(&anchor); }, pointer_text},
        {[](message& m) { m << character('A'); }, "A"},
        {[](message& m) { m << character(0xE9); }, "\xC3\xA9"},
        {[](message& m) { m << character(0x7FF); }, "\xDF\xBF"},
        {[](message& m) { m << character(0x20AC); }, "\xE2\x82\xAC"},
        {[](message& m) { m << character(0xFFFF); }, "\xEF\xBF\xBF"},
        {[](message& m) { m << character(0x10000); }, "65536"},
        {[](message& m) { m << character(0xFFFFFFFEu); }, "4294967294"},
        {[&](message& m) { m << text(run, 3); }, "h\xC3\xA9" "65536"},
        {[](message& m) { m << "line " << 3 << ", column " << 7u << '.'; }, "line 3, column 7" "46"},
    };
    for (const Case& c : cases) {
        message m(4096);
        c.insert(m);
        EXPECT_EQ(converted(m), c.expected);
    }
}

TEST(Message, EachConversionAddsOneNul) {
    message empty(4096);
    EXPECT_EQ(converted(empty), "");
    message m(4096);
    m << "ab";
    // Each conversion appends one NUL, so after two conversions the two bytes after "ab" are both
    // NUL.
    char* first = m;
    EXPECT_STREQ(first, "ab");
    char* second = m;
    EXPECT_STREQ(second, "ab");
    EXPECT_EQ(second[2], '\0');
    EXPECT_EQ(second[3], '\0');
    m << "cd";  // after the NULs: invisible
    EXPECT_STREQ(static_cast<char*>(m), "ab");
}

TEST(Message, LongTextsGrow) {
    // Numbers 0 to 499 with commas come to 1890 characters from a 16-byte start, so the buffer
    // must grow repeatedly and keep all earlier text.
    message m(16);
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        m << i << ",";
        expected += std::to_string(i) + ",";
    }
    EXPECT_EQ(converted(m), expected);
}

TEST(StreamOutput, CharactersAndTexts) {
    std::ostringstream os;
    character run[] = {'x', 0xE9, 0x1F600};
    os << character(0x20AC) << text(run, 3);
    // Standard streams follow the same rule: 0x20AC as three UTF-8 bytes, 0xE9 as two, and 0x1F600
    // as its decimal value 128512.
    EXPECT_EQ(os.str(), "\xE2\x82\xACx\xC3\xA9" "128512");
}

}  // namespace
