// HTML documents through the HTML generators: strict (the resource-file
// form), unconfigured (the strict factory without configuration) and
// configured (over a cached HTML configuration, strict or not), over the
// 22 encodings, several read block sizes and segment sizes. Input: a byte
// for the form, one for the encoding, one for the block size, one for the
// segment size, then the document.
// Contract: a document is read to its end or refused with a kit failure,
// and the segments of a document read to its end tile its bytes.
#include "kit/intake/html_generator.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "tests/fuzz/fuzz_documents.h"
#include "tests/support/intake/test_platform.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/memory_accessor.h"

#include <map>
#include <memory>

namespace {

using velnor_test::config_encoding;
using velnor_test::config_markup;

const unsigned long block_sizes[] = {1, 3, 16, 4096};
const char* const segment_sizes[] = {"40", "200", "131072"};

// A platform whose cache holds an HTML configuration with the given
// segment size and names for every encoding; one per size, kept across
// inputs as a host keeps its platform.
struct configured_kit {
    velnor_test::memory_accessor accessor;
    velnor::new_delete_memory_allocator memory;
    velnor::file_configuration configuration{"default"};
    std::unique_ptr<velnor::platform_implementation> platform;

    explicit configured_kit(const char* segment_size) {
        config_markup html;
        html.open("embedded-markup").item("b").item("i").close()
            .open("empty-markup").item("br").item("img").close()
            .open("multimedia-markup").item("script").item("style").close()
            .open("remove-markup").item("font").close()
            .open("remove-region").item("noscript").close()
            .open("segment-markup").item("p", "priority", "2").item("h1", "priority", "1").close()
            .open("optional-end-tag").list("p").item("p").item("div").close().list("li").item("li").close().close()
            .open("maximum-segment-size").item(segment_size).close()
            .open("maximum-markup-depth").item("8").close();
        config_markup names;
        names.open("language-list").list("english").item("en").item("english").close()
            .list("japanese").item("ja").item("japanese").close().close();
        names.open("encoding-list");
        for (const char* e : fuzz::encodings)
            names.list(e).item(e).close();
        names.close();
        using velnor_test::memory_accessor;
        accessor.put(memory_accessor::name_of(configuration.html_config(), nullptr, nullptr),
                     html.bytes(config_encoding::cp_1252));
        accessor.put(memory_accessor::name_of(configuration.language_encoding_config(), nullptr, nullptr),
                     names.bytes(config_encoding::cp_1252));
        platform.reset(new velnor::platform_implementation(memory, accessor, velnor::single_threading_option));
    }
};

configured_kit& kit_for(unsigned size) {
    static std::map<unsigned, std::unique_ptr<configured_kit>> kits;
    std::unique_ptr<configured_kit>& k = kits[size];
    if (!k)
        k.reset(new configured_kit(segment_sizes[size]));
    return *k;
}

struct generator_deleter {
    void operator()(velnor::html_generator_interface* g) const { velnor::delete_html_generator(g); }
};

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned form = in.byte() % 5;
    const char* encoding = encodings[in.byte() % 22];
    const unsigned long block = block_sizes[in.byte() % 4];
    const unsigned size = in.byte() % 3;
    const std::string document = in.rest();
    static velnor_test::test_platform plain;
    velnor::byte_array_byte_stream stream("", 0);
    std::unique_ptr<velnor::html_generator_interface, generator_deleter> generator;
    switch (form) {
    case 0:
        generator.reset(new velnor::html_generator_implementation(plain.get(), stream, block, "fuzz.html"));
        break;
    case 1:
        generator.reset(velnor::make_html_generator(plain.get(), stream, block));
        break;
    default: {
        configured_kit& kit = kit_for(size);
        const bool strict = form == 2;
        const bool ignore_lang = form == 3;
        generator.reset(velnor::make_html_generator(kit.configuration, *kit.platform, stream, block, strict,
                                                    ignore_lang));
    }
    }
    read_document(*generator, stream, document, "english", encoding, "html");
}

void write_seeds() {
    const std::string page =
        "<html lang=\"en\"><head><meta charset=\"utf-8\"><title>A page</title>"
        "<style>p { color: red }</style><script>if (a < b) x = '</p>';</script></head>\n"
        "<body><h1>Heading &amp; more</h1><p>First <b>bold</b> and <i>italic</i> text&nbsp;here.\n"
        "<p lang=\"fr\">Deuxi&egrave;me paragraphe &#233;t&#xE9;.<br>Line<!-- a comment -->"
        "<ul><li>one<li>two</ul><noscript>hidden</noscript><font size=2>small</font>"
        "<div>x &lt; y &#8364; &#128;</div></body></html>\n";
    const std::string strict_file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config>\n"
                                    "  <list key=\"p\"><item key=\"a\"/><item key=\"b\" value=\"&quot;x&quot;\"/></list>\n"
                                    "  <!-- comment -->\n</config>\n";
    auto head = [](unsigned form, unsigned encoding, unsigned block, unsigned size) {
        return byte(form) + byte(encoding) + byte(block) + byte(size);
    };
    seed("strict-file", head(0, 0, 3, 2) + strict_file);
    seed("strict-file-small-blocks", head(0, 0, 1, 2) + strict_file);
    seed("unconfigured-page", head(1, 1, 3, 2) + page);
    seed("configured-page", head(2, 0, 3, 1) + page);
    seed("configured-page-small-segments", head(3, 0, 2, 0) + page);
    seed("configured-lang", head(4, 0, 0, 2) + page);
    // Multi-byte and wide documents.
    seed("shift-jis", head(3, 2, 2, 0) + "<p>\x82\xA0\x82\xA2\x82\xA4</p><p>\x93\xFA\x96\x7B\x8C\xEA</p>");
    seed("utf16-marked", head(3, 7, 2, 0) +
                             raw("\xFE\xFF\x00<\x00p\x00>\x00H\x00i\x00<\x00/\x00p\x00>\x30\x42"));
    seed("ucs4-marked", head(1, 9, 1, 2) + raw("\x00\x00\xFE\xFF\x00\x00\x00<\x00\x00\x00p\x00\x00\x00>"
                                               "\x00\x00\x00x\x00\x01\xF6\x00"));
    seed("utf8-signature", head(2, 0, 1, 0) + "\xEF\xBB\xBF<p>caf\xC3\xA9 \xE2\x82\xAC</p><p>\xF0\x9F\x98\x80</p>");
}

}  // namespace fuzz
