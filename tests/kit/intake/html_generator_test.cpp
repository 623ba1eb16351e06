/*
 * Exercises how the HTML generator settles a document's encoding and language. The static
 * find_potential_encoding classifies the leading bytes, and find_xml_encoding_declaration pulls
 * out the declared name. A strict generator runs this sniffing when it is constructed and again on
 * reset, throwing when the declaration is missing, mismatched or unreadable. A lenient generator
 * takes its encoding only from set_encoding or set_default_encoding. Fixtures keep the document
 * bytes alive for the byte stream, and later tests cover the setters' conflicts, null checks and
 * the language a segment needs.
 */
#include "kit/intake/html_generator.h"

#include "kit/foundation/failure.h"
#include "tests/support/intake/document_bytes.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velnor;
using velnor_test::byte_layout;
using velnor_test::encode_document;
using type = html_generator_implementation::encoding_type;

namespace {

const std::string declaration_utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>";

// Passes the raw bytes and their count to the static classifier; no generator is needed.
type sniff(const std::string& bytes) {
    return html_generator_implementation::find_potential_encoding(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Gives the declared name in lower case, read in the given layout, or an empty string when no name
// is found.
std::string declared(const std::string& bytes, type t) {
    return html_generator_implementation::find_xml_encoding_declaration(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), t);
}

// A strict resource-file generator over a document held by the fixture.
struct strict_document {
    velnor_test::test_platform platform;
    std::string bytes;
    byte_array_byte_stream stream;
    std::unique_ptr<html_generator_implementation> generator;

    explicit strict_document(const std::string& document, const char* name = nullptr,
                             unsigned long block_size = 4096)
        : bytes(document), stream(bytes.data(), bytes.size()) {
        // Building a strict generator sniffs the document at once, so encoding failures are thrown
        // from this constructor.
        generator.reset(new html_generator_implementation(platform.get(), stream, block_size, name));
    }

    // The first characters the generator's input delivers.
    std::u32string first_characters(unsigned long n) {
        std::u32string out;
        // Reads the input buffer directly, peeking and then stepping its position, to see
        // characters as decoded without going through read_character.
        bstream_unicode_buffer& in = generator->input_buffer();
        while (out.size() < n && generator->more()) {
            out.push_back(static_cast<char32_t>(in.peek_character().code()));
            ++in.position;
        }
        return out;
    }
};

// A strict document that cannot settle its encoding throws while being built, so constructing one
// is enough to get the message.
std::string failure_text(const std::string& document, const char* name = nullptr) {
    try {
        strict_document d(document, name);
    } catch (const failure& f) {
        return f.what();
    }
    return "(no failure)";
}

const std::string undeclared =
    "Processing in strict mode -- Encoding not declared. For file not encoded in UTF-8 or "
    "UTF-16,the file must start with encoding declaration.";

std::string mismatch(const std::string& name) {
    return "Processing in strict mode -- Encoding, \"" + name +
           "\", declared in \"<?xml ...\" in the document does not match the encoding used.";
}

}  // namespace

TEST(HtmlSniffing, FirstBytesGiveTheEncodingType) {
    // The byte-order mark, or a '<' in each layout, decides the type. A UTF-8 mark still counts as
    // ascii_compatible, and inputs shorter than four bytes, empty included, fall back to
    // ascii_compatible.
    struct {
        std::string bytes;
        type expected;
    } cases[] = {
        {std::string("\xFE\xFF\x00\x3C", 4), type::utf16_big_endian},
        {std::string("\xFF\xFE\x3C\x00", 4), type::utf16_little_endian},
        {"<?xm", type::declaration_expected},
        {std::string("\x00\x00\x00\x3C", 4), type::ucs4_1234},
        {std::string("\x3C\x00\x00\x00", 4), type::ucs4_4321},
        {std::string("\x00\x00\x3C\x00", 4), type::ucs4_2143},
        {std::string("\x00\x3C\x00\x00", 4), type::ucs4_3412},
        {std::string("\x00\x00\xFE\xFF", 4), type::ucs4_1234},
        {std::string("\x00\x00\xFF\xFE", 4), type::ucs4_2143},
        {std::string("\xFF\xFE\x00\x00", 4), type::ucs4_4321},
        {std::string("\xFE\xFF\x00\x00", 4), type::ucs4_3412},
        {"\xEF\xBB\xBF<", type::ascii_compatible},
        {std::string("\x00\x3C\x00\x3F", 4), type::utf16_big_endian},
        {std::string("\x3C\x00\x3F\x00", 4), type::utf16_little_endian},
        {"<a>x", type::ascii_compatible},
        {"<a>", type::ascii_compatible},  // fewer than four bytes
        {"", type::ascii_compatible},
    };
    for (const auto& k : cases)
        EXPECT_EQ(sniff(k.bytes), k.expected) << testing::PrintToString(k.bytes);
}

TEST(HtmlSniffing, DeclarationVariants) {
    // Names come back lower-cased, and the value may use either quote, none at all, or run to the
    // end of input. A missing '=', no space after "<?xml", an upper-case "<?XML" or an empty value
    // each give "".
    struct {
        std::string bytes;
        type layout;
        std::string name;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", type::declaration_expected, "utf-8"},
        {"<?xml version=\"1.0\" encoding = 'UTF-8' ?>", type::declaration_expected, "utf-8"},
        {"<?xml\tencoding=iso-8859-1 version=\"1.0\"?>", type::declaration_expected, "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS", type::declaration_expected, "shift_jis"},
        {"<?xml version=\"1.0\"?>", type::declaration_expected, ""},
        {"<?xml version=\"1.0\" encoding=\"\"?>", type::declaration_expected, ""},
        {"<?xml version=\"1.0\" encoding \"utf-8\"?>", type::declaration_expected, ""},
        {"<?xmlencoding=\"utf-8\"?>", type::declaration_expected, ""},
        {"<?XML version=\"1.0\" encoding=\"utf-8\"?>", type::declaration_expected, ""},
        // The declaration ends at the first '>'.
        {"<?xml version=\"1.0\"?><a encoding=\"utf-8\">", type::declaration_expected, ""},
        {"\xEF\xBB\xBF" "<?xml version=\"1.0\" encoding=\"utf-8\"?>", type::ascii_compatible, "utf-8"},
        {"<a>", type::ascii_compatible, ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(declared(k.bytes, k.layout), k.name) << k.bytes;

    // The same declaration in every wide layout, with and without a mark, must be both classified
    // and read in that layout.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UCS-4\"?>";
    struct {
        byte_layout layout;
        type sniffed;
    } wide[] = {
        {byte_layout::utf16_big_endian, type::utf16_big_endian},
        {byte_layout::utf16_little_endian, type::utf16_little_endian},
        {byte_layout::ucs4_1234, type::ucs4_1234},
        {byte_layout::ucs4_4321, type::ucs4_4321},
        {byte_layout::ucs4_2143, type::ucs4_2143},
        {byte_layout::ucs4_3412, type::ucs4_3412},
    };
    for (const auto& k : wide) {
        for (bool mark : {false, true}) {
            std::string bytes = encode_document(decl, k.layout, mark);
            EXPECT_EQ(sniff(bytes), k.sniffed) << static_cast<int>(k.layout) << mark;
            EXPECT_EQ(declared(bytes, k.sniffed), "ucs-4") << static_cast<int>(k.layout) << mark;
        }
    }
}

TEST(HtmlSniffing, CompareAndFindSubstring) {
    // compare returns -1, 0 or 1 over exactly n characters, so the trailing space of "<?xml " is
    // ignored; a first string shorter than n raises an internal assertion.
    EXPECT_EQ(html_generator_implementation::compare("<?xml ", "<?xml", 5), 0);
    EXPECT_EQ(html_generator_implementation::compare("<?xmk", "<?xml", 5), -1);
    EXPECT_EQ(html_generator_implementation::compare("<?xmm", "<?xml", 5), 1);
    EXPECT_THROW(html_generator_implementation::compare("<?x", "<?xml", 5), internal_assertion_failure);
    // find_substring gives the index of the first match at or after the start, or the string's
    // length, 12 here, when none follows.
    EXPECT_EQ(html_generator_implementation::find_substring("a encoding b", "encoding", 0), 2u);
    EXPECT_EQ(html_generator_implementation::find_substring("a encoding b", "encoding", 3), 12u);
}

TEST(HtmlStrictDocument, EncodingFoundFromTheFirstBytes) {
    // With no mark and no declaration, plain bytes are read as cp_1252. Declared names map to the
    // generator's own spelling, such as windows-1252 to cp_1252, and a UTF-16 mark alone gives
    // utf_16.
    struct {
        std::string document;
        const char* encoding;
        type sniffed;
    } cases[] = {
        {"<a>", "cp_1252", type::ascii_compatible},
        {"\xEF\xBB\xBF" + declaration_utf8, "utf_8", type::ascii_compatible},
        {"<?xml version=\"1.0\" encoding = 'UTF-8' ?><a/>", "utf_8", type::declaration_expected},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", "cp_1252", type::declaration_expected},
        {encode_document("<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>", byte_layout::utf16_big_endian,
                         true),
         "utf_16", type::utf16_big_endian},
        {encode_document("<a/>", byte_layout::utf16_little_endian, true), "utf_16",
         type::utf16_little_endian},
        {encode_document("<?xml version=\"1.0\" encoding=\"ucs-2\"?><a/>", byte_layout::utf16_big_endian,
                         false),
         "ucs_2", type::utf16_big_endian},
        {encode_document("<?xml version=\"1.0\" encoding=\"ucs-4\"?><a/>", byte_layout::ucs4_1234, true),
         "ucs_4", type::ucs4_1234},
    };
    for (const auto& k : cases) {
        strict_document d(k.document);
        EXPECT_STREQ(d.generator->final_encoding(), k.encoding) << k.document;
        EXPECT_EQ(d.generator->sniffed_type(), k.sniffed) << k.document;
    }
}

TEST(HtmlStrictDocument, CharactersAreReadInTheEncodingFound) {
    // 0xE9 read as cp_1252 is é, which comes out decomposed as e plus U+0301, so four bytes give
    // five characters.
    strict_document plain("<a>\xE9");
    EXPECT_EQ(plain.first_characters(5), U"<a>e\u0301");
    strict_document wide(encode_document("<a>", byte_layout::utf16_big_endian, true));
    EXPECT_EQ(wide.first_characters(4), U"<a>");
    // Blocks smaller than the previewed bytes.
    const std::string long_text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><list key=\"k\"/>";
    // Blocks of 8 bytes are shorter than the declaration, yet every byte of the document is
    // expected back as a character.
    strict_document small_blocks(long_text, nullptr, 8);
    std::u32string all = small_blocks.first_characters(1000);
    EXPECT_EQ(all, std::u32string(long_text.begin(), long_text.end()));
}

// A UTF-8 signature without a declaration means UTF-8: read as windows-1252
// the signature would land in the text and every other non-ASCII character
// would be garbled.
TEST(HtmlStrictDocument, Utf8SignatureWithoutDeclarationMeansUtf8) {
    // C3 A9 is é in UTF-8 and, as with cp_1252, comes out as e plus U+0301.
    strict_document d("\xEF\xBB\xBF<a>\xC3\xA9</a>");
    EXPECT_STREQ(d.generator->final_encoding(), "utf_8");
    EXPECT_EQ(d.first_characters(6), U"<a>e\u0301<");
}

// Unicode forms are read in the byte order their first characters show,
// with or without a byte-order mark, and byte offsets count the document's
// own bytes.
TEST(HtmlStrictDocument, WideDocumentsAreReadInTheirOwnByteOrder) {
    const std::string utf16 = "<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>";
    const std::string ucs4 = "<?xml version=\"1.0\" encoding=\"ucs-4\"?><a/>";
    struct {
        byte_layout layout;
        const std::string& document;
        unsigned long unit;
    } cases[] = {
        {byte_layout::utf16_big_endian, utf16, 2},
        {byte_layout::utf16_little_endian, utf16, 2},
        {byte_layout::ucs4_1234, ucs4, 4},
        {byte_layout::ucs4_4321, ucs4, 4},
    };
    for (const auto& k : cases) {
        for (bool mark : {false, true}) {
            strict_document d(encode_document(k.document, k.layout, mark));
            EXPECT_EQ(d.first_characters(6), U"<?xml ") << static_cast<int>(k.layout) << mark;
            velnor::suballocator arena(1024, 2.0f);
            velnor::vector<unsigned long> offsets(arena);
            // get_offsets with 3 gives four byte offsets, one code unit apart and starting after
            // the mark when there is one; e.g. UTF-16 with a mark gives 2, 4, 6, 8.
            d.generator->get_offsets(offsets, 3);
            const unsigned long first = mark ? k.unit : 0;
            ASSERT_EQ(offsets.size(), 4u);
            for (unsigned long i = 0; i < 4; ++i)
                EXPECT_EQ(offsets[i], first + i * k.unit) << static_cast<int>(k.layout) << mark << i;
        }
    }
    // The sniffer classifies these two byte orders, but a strict generator refuses them as
    // unreadable.
    for (byte_layout odd : {byte_layout::ucs4_2143, byte_layout::ucs4_3412}) {
        EXPECT_EQ(failure_text(encode_document(ucs4, odd, false)),
                  "Processing in strict mode -- Encoding, \"ucs_4\", in the byte order of this "
                  "document cannot be read.");
    }
}

TEST(HtmlStrictDocument, UndeclaredAndMismatchedEncodingsAreRefused) {
    // A declaration without a name and a UCS-4 document with no declaration are both undeclared; a
    // given file name is worked into the message prefix.
    EXPECT_EQ(failure_text("<?xml version=\"1.0\"?><a/>"), undeclared);
    EXPECT_EQ(failure_text(encode_document("<a/>", byte_layout::ucs4_4321, false)), undeclared);
    EXPECT_EQ(failure_text("<?xml version=\"1.0\"?>", "markup.config"),
              "Processing file, markup.config, in strict mode -- Encoding not declared. For file not "
              "encoded in UTF-8 or UTF-16,the file must start with encoding declaration.");

    // Each declared name disagrees with the layout the bytes show. The message quotes the name
    // lower-cased, and the failure carries error number 12.
    struct {
        std::string document;
        std::string declared;
    } mismatches[] = {
        {encode_document("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", byte_layout::utf16_big_endian,
                         true),
         "iso-8859-1"},
        {encode_document("<?xml version=\"1.0\" encoding=\"utf-16\"?>", byte_layout::ucs4_1234, false),
         "utf-16"},
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>", "utf-16"},
        {"<?xml version=\"1.0\" encoding=\"ucs-4\"?><a/>", "ucs-4"},
    };
    for (const auto& k : mismatches) {
        try {
            strict_document d(k.document);
            ADD_FAILURE() << k.declared;
        } catch (const encoding_not_supported& f) {
            EXPECT_EQ(std::string(f.what()), mismatch(k.declared));
            EXPECT_EQ(f.error_number(), 12);
        }
    }
    try {
        strict_document d("<?xml version=\"1.0\"?>");
    } catch (const encoding_not_declared& f) {
        EXPECT_EQ(f.error_number(), 13);
    }
    // A declared name outside the known names is the name map's refusal.
    EXPECT_THROW(strict_document d("<?xml version=\"1.0\" encoding=\"klingon\"?>"), encoding_not_supported);
}

TEST(HtmlStrictDocument, SettersInStrictMode) {
    // A strict generator keeps the encoding it sniffed and ignores both encoding setters.
    // Languages are still mapped to full names, and only set_default_language turns on honouring
    // lang attributes.
    strict_document d("<a>");
    d.generator->set_encoding("utf_8");
    d.generator->set_default_encoding("utf_16");
    EXPECT_STREQ(d.generator->final_encoding(), "cp_1252");
    EXPECT_EQ(d.generator->default_encoding(), nullptr);
    d.generator->set_language("en");
    EXPECT_STREQ(d.generator->language(), "english");
    EXPECT_FALSE(d.generator->honours_lang_attributes());
    d.generator->set_default_language("fr");
    EXPECT_STREQ(d.generator->language(), "french");
    EXPECT_TRUE(d.generator->honours_lang_attributes());
    EXPECT_TRUE(d.generator->strict());
}

TEST(HtmlStrictDocument, NullNamesAreRefused) {
    strict_document d("<a>");
    struct {
        void (html_generator_implementation::*setter)(const char*);
        const char* text;
    } cases[] = {
        {&html_generator_implementation::set_language, "Passing NULL pointer to set_language()"},
        {&html_generator_implementation::set_encoding, "Passing NULL pointer to set_encoding()"},
        {&html_generator_implementation::set_default_language,
         "Passing NULL pointer to set_default_language()"},
        {&html_generator_implementation::set_default_encoding,
         "Passing NULL pointer to set_default_encoding()"},
    };
    // Each setter is called with null through a member pointer and must throw assertion_failure
    // naming itself. Afterwards, the sniffed encoding and the empty language are unchanged.
    for (const auto& k : cases) {
        try {
            ((*d.generator).*k.setter)(nullptr);
            ADD_FAILURE() << k.text;
        } catch (const assertion_failure& f) {
            EXPECT_STREQ(f.what(), k.text);
        }
    }
    EXPECT_STREQ(d.generator->final_encoding(), "cp_1252");
    EXPECT_STREQ(d.generator->language(), "");
}

TEST(HtmlStrictDocument, ResetSniffsTheNextDocument) {
    strict_document d("<a>", "first.config");
    d.generator->set_language("de");
    std::string next = encode_document("<b/>", byte_layout::utf16_little_endian, true);
    // The stream gets new bytes before reset, since reset sniffs again from the stream; the
    // language and the file name in the message prefix are cleared as well.
    d.stream.reset(next.data(), next.size());
    d.generator->reset();
    EXPECT_STREQ(d.generator->final_encoding(), "utf_16");
    EXPECT_EQ(d.generator->sniffed_type(), type::utf16_little_endian);
    EXPECT_STREQ(d.generator->language(), "");
    EXPECT_STREQ(d.generator->message_prefix(), "Processing in strict mode -- ");
    EXPECT_EQ(d.first_characters(4), U"<b/>");

    std::string bad = "<?xml version=\"1.0\"?>";
    d.stream.reset(bad.data(), bad.size());
    // Reset applies the same strict checks as construction.
    EXPECT_THROW(d.generator->reset(), encoding_not_declared);
}

TEST(HtmlStrictDocument, EmptyDocumentHasNothingMore) {
    // An empty input has nothing to read and falls back to cp_1252, as plain bytes do.
    strict_document d("");
    EXPECT_FALSE(d.generator->more());
    EXPECT_STREQ(d.generator->final_encoding(), "cp_1252");
}

TEST(HtmlStrictDocument, HandleAndFactory) {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream("<a>", 3);
    html_generator handle(platform.get(), stream, 4096);
    EXPECT_EQ(&handle.get_platform(), &platform.get());
    EXPECT_TRUE(handle.more());
    // Deleting a null generator through delete_html_generator is accepted without throwing.
    delete_html_generator(nullptr);
    // empty_spec reports a config resource, and a copy made with the platform's allocator compares
    // equal to it.
    html_generator_implementation::empty_spec spec;
    EXPECT_EQ(spec.get_type(), resource_spec_interface::config_resource);
    std::unique_ptr<resource_spec_interface> copy(spec.make_copy(platform.get().get_memory_allocator()));
    EXPECT_TRUE(spec == *copy);
}

namespace {

// A generator that is not strict: its encoding comes from the setters.
struct lenient_document {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream{"<a>", 3};
    std::unique_ptr<html_generator_implementation> generator;
    // Only the language map is configured, and the generator starts with no encoding:
    // final_encoding returns null until a setter is called.
    lenient_document() {
        html_generator_implementation::configured_settings settings;
        settings.language_map = velnor_test::built_in_names(platform);
        generator.reset(new html_generator_implementation(platform.get(), stream, 4096, settings));
    }
};

const char both_setters[] = "It is an error to call both set_default_encoding and set_encoding methods.";
const char inconsistent[] =
    "It is an error to set inconsistent character encodings.Please set one unique encoding for a "
    "document.";

}  // namespace

TEST(HtmlEncodingSetters, EveryCombination) {
    enum setter { plain, by_default };
    struct {
        setter first;
        const char* first_name;
        setter second;
        const char* second_name;
        const char* failure;  // null when accepted
        const char* final_encoding;
        const char* default_encoding;
    } cases[] = {
        {plain, "utf_8", plain, "utf-8", nullptr, "utf_8", nullptr},
        {plain, "utf_8", plain, "cp_1252", inconsistent, "utf_8", nullptr},
        {plain, "utf_8", by_default, "utf_8", both_setters, "utf_8", nullptr},
        {plain, "utf_8", by_default, "cp_1252", both_setters, "utf_8", nullptr},
        {by_default, "cp_1252", plain, "utf_8", both_setters, nullptr, "cp_1252"},
        {by_default, "cp_1252", plain, "cp_1252", both_setters, nullptr, "cp_1252"},
        {by_default, "cp_1252", by_default, "windows-1252", nullptr, nullptr, "cp_1252"},
        {by_default, "cp_1252", by_default, "utf_8", inconsistent, nullptr, "cp_1252"},
    };
    // Each row makes two setter calls on a fresh generator. Repeating a setter with a name for the
    // same encoding is accepted, e.g. "utf-8" after "utf_8", while a different encoding gives the
    // inconsistent message. Mixing the two setters gives both_setters whatever the names. In every
    // row the first setting survives, and failures carry error number 14.
    for (const auto& k : cases) {
        lenient_document d;
        // Dispatches to set_encoding or set_default_encoding by the row's setter kind.
        auto call = [&](setter s, const char* name) {
            if (s == plain)
                d.generator->set_encoding(name);
            else
                d.generator->set_default_encoding(name);
        };
        call(k.first, k.first_name);
        // Stays "(accepted)" unless the second call throws inconsistent_encoding_setting; only
        // that second call is guarded.
        std::string what = "(accepted)";
        try {
            call(k.second, k.second_name);
        } catch (const inconsistent_encoding_setting& f) {
            what = f.what();
            EXPECT_EQ(f.error_number(), 14);
        }
        EXPECT_EQ(what, k.failure ? k.failure : "(accepted)") << k.first_name << " " << k.second_name;
        EXPECT_STREQ(d.generator->final_encoding(), k.final_encoding);
        EXPECT_STREQ(d.generator->default_encoding(), k.default_encoding);
    }
}

TEST(HtmlEncodingSetters, ResetClearsTheSettingAndUnknownNamesAreRefused) {
    lenient_document d;
    d.generator->set_encoding("utf_8");
    // In lenient mode, reset clears the chosen encoding back to null, after which a different one
    // can be set without conflict.
    d.generator->reset();
    EXPECT_EQ(d.generator->final_encoding(), nullptr);
    d.generator->set_encoding("cp_1252");
    EXPECT_STREQ(d.generator->final_encoding(), "cp_1252");
    lenient_document e;
    // An unknown name throws, and it leaves no encoding set and lang attributes unhonoured.
    EXPECT_THROW(e.generator->set_encoding("klingon"), encoding_not_supported);
    EXPECT_EQ(e.generator->final_encoding(), nullptr);
    EXPECT_FALSE(e.generator->honours_lang_attributes());
}

// Without a language no segment is made, and nothing of the document is
// taken: once the language is set, the same generator reads it whole.
TEST(HtmlGenerator, ASegmentNeedsTheDocumentsLanguage) {
    strict_document d("<a>x</a>");
    try {
        segment s(*d.generator);
        ADD_FAILURE() << "a segment was made without a language";
    } catch (const assertion_failure& e) {
        EXPECT_STREQ(e.what(),
                     "Generating segment: default language need to be set. This can be done by calling "
                     "html_generator::set_language(...)");
    }
    d.generator->set_language("english");
    const std::vector<velnor_test::read_segment> segments = velnor_test::read_all(*d.generator);
    ASSERT_EQ(segments.size(), 1u);
    ASSERT_EQ(segments[0].units.size(), 1u);
    EXPECT_EQ(segments[0].units[0].text, "x");
    // The last offset, 8, is the byte length of "<a>x</a>", so the whole document was read after
    // the failed attempt.
    EXPECT_EQ(segments[0].offsets.back(), 8u);
}
