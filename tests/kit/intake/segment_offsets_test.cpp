// The byte offsets of a document's segments tile the document: read to the
// end, every byte is covered once, in order, whatever the encoding, the
// block size, the segment limit and the generator; a character cut by a
// block boundary belongs to the segment that holds it, and one cut by the
// end of the document comes out as U+FFFD at its first byte.
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/plaintext_generator.h"
#include "kit/intake/segment.h"
#include "tests/support/intake/configured_html.h"
#include "tests/support/intake/plaintext_resources.h"
#include "tests/support/intake/strict_reader.h"
#include "tests/support/intake/test_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace velnor;

namespace {

struct encoding_case {
    const char* name;
    std::u32string repertoire;  // besides ASCII
};

const encoding_case encodings[] = {
    {"utf_8", U"\u00e9\u0436\u3042\u4e2d\u20ac\U0001F600"},
    {"shift_jis", U"\u3042\u4e2d\uff71\u2212"},
    {"euc_jp", U"\u3042\u4e2d\uff71"},
    {"big5", U"\u4e2d\u6587\u3001"},
    {"gb_18030", U"\u4e2d\u00e9\u20ac\U0001F600"},
    {"euc_kr", U"\ud55c\uae00"},
    {"utf_16", U"\u00e9\u3042\U0001F600"},
    {"cp_1252", U"\u00e9\u20ac"},
};

// Random text: words of ASCII letters and of the encoding's own characters,
// with blanks and line ends.
std::u32string random_text(std::mt19937& rng, const std::u32string& repertoire, std::size_t length) {
    std::u32string out;
    while (out.size() < length) {
        switch (rng() % 8) {
        case 0: out += U' '; break;
        case 1: out += U'\n'; break;
        case 2: out += U". "; break;
        case 3:
        case 4: out += repertoire[rng() % repertoire.size()]; break;
        default: out += static_cast<char32_t>(U'a' + rng() % 26); break;
        }
    }
    return out;
}

std::string encode(const std::u32string& s, const char* encoding) {
    std::string doc;
    if (std::string(encoding) == "utf_16") {
        // Big-endian without a mark, as the reader takes it.
        auto unit = [&](char32_t u) {
            doc += static_cast<char>(u >> 8);
            doc += static_cast<char>(u & 0xFF);
        };
        for (char32_t c : s) {
            if (c > 0xFFFF) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
        }
        return doc;
    }
    unicode_to_x_converter out(encoding);
    std::vector<character> chars(s.begin(), s.end());
    const text t(chars.data(), chars.size());
    std::vector<unsigned char> bytes(out.byte_string_size(t));
    unsigned long n = out.convert_unicode_string(t, bytes.data(), false, false);
    return std::string(bytes.begin(), bytes.begin() + n);
}

// Checks that the segments' offset lists tile [0, size): each list holds
// one offset per character and the offset after the last; the next segment
// starts where the one before ends.
void expect_tiling(const std::vector<std::vector<unsigned long>>& segments, unsigned long size) {
    unsigned long at = 0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::vector<unsigned long>& o = segments[k];
        ASSERT_FALSE(o.empty()) << "segment " << k;
        EXPECT_EQ(o.front(), at) << "segment " << k << " does not start where the one before ends";
        for (std::size_t i = 1; i < o.size(); ++i)
            ASSERT_LE(o[i - 1], o[i]) << "segment " << k << " offset " << i;
        at = o.back();
    }
    EXPECT_EQ(at, size) << "the segments end before the document";
}

std::vector<std::vector<unsigned long>> plain_offsets(const std::string& document, const char* encoding,
                                                      unsigned long segment_limit) {
    velnor_test::test_platform platform;
    byte_array_byte_stream stream("", 0);
    plain_text_generator_implementation generator(platform.get(), stream,
                                                  velnor_test::standard_resources(segment_limit));
    std::vector<std::vector<unsigned long>> out;
    for (const velnor_test::segment_record& s : velnor_test::run_document(generator, stream, document, "english",
                                                                          encoding))
        out.push_back(s.byte_offsets);
    return out;
}

// The HTML generator of a configuration with the given segment limit.
struct html_kit {
    velnor_test::configured_html_kit kit;

    explicit html_kit(unsigned long segment_limit) : kit(limit_file(segment_limit)) {}

    static velnor_test::config_markup limit_file(unsigned long segment_limit) {
        velnor_test::config_markup html;
        html.open("maximum-segment-size").item(std::to_string(segment_limit)).close();
        return html;
    }

    std::vector<std::vector<unsigned long>> offsets(const std::string& document, const char* encoding,
                                                    unsigned long block_size) {
        byte_array_byte_stream stream(document.data(), document.size());
        velnor_test::html_generator_ptr g = kit.generator(stream, block_size);
        g->set_language("english");
        g->set_encoding(encoding);
        std::vector<std::vector<unsigned long>> out;
        for (const velnor_test::read_segment& s :
             velnor_test::read_all(dynamic_cast<html_generator_implementation&>(*g)))
            out.push_back(s.offsets);
        return out;
    }
};

TEST(SegmentOffsets, TileGeneratedDocumentsInEveryEncoding) {
    std::mt19937 rng(5);
    html_kit html40(40), html400(400);
    for (const encoding_case& e : encodings) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(e.name) + " round " + std::to_string(round));
            const std::u32string t = random_text(rng, e.repertoire, round ? 2600 : 300);
            const std::string plain = encode(t, e.name);
            const std::string marked = encode(U"<p>" + t + U"</p><div>" + random_text(rng, e.repertoire, 50) +
                                                  U"</div>",
                                              e.name);
            // Small documents through small blocks; long ones across the
            // plain-text generator's 4,096-byte blocks.
            for (unsigned long limit : {40ul, 1000ul}) {
                SCOPED_TRACE("plain text, segment limit " + std::to_string(limit));
                expect_tiling(plain_offsets(plain, e.name, limit), plain.size());
            }
            for (unsigned long block : round ? std::vector<unsigned long>{4096} : std::vector<unsigned long>{7, 64}) {
                SCOPED_TRACE("html, block " + std::to_string(block));
                expect_tiling(html40.offsets(marked, e.name, block), marked.size());
                expect_tiling(html400.offsets(marked, e.name, block), marked.size());
            }
        }
    }
}

TEST(SegmentOffsets, ACharacterCutByABlockBoundaryBelongsToTheSegmentThatHoldsIt) {
    // 4,098 bytes of UTF-8: a two-byte character across the first block's
    // end, in a plain-text document that the segment limit cuts there.
    const std::string document = std::string(4095, 'a') + "\xC3\xA9" + "b";
    const auto segments = plain_offsets(document, "utf_8", 4095);
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[0].back(), 4095u);
    expect_tiling(segments, document.size());
}

TEST(SegmentOffsets, ACharacterCutByTheEndComesOutAsAReplacementAtItsFirstByte) {
    struct cut {
        const char* encoding;
        std::string document;
    } cases[] = {
        {"utf_8", "ab\xC3"},
        {"utf_8", "ab\xE2\x82"},
        {"shift_jis", "ab\x82"},
        {"utf_16", std::string("\0a\0b\x30", 5)},
    };
    html_kit html(1000);
    for (const cut& c : cases) {
        SCOPED_TRACE(c.encoding);
        velnor_test::test_platform platform;
        byte_array_byte_stream stream("", 0);
        plain_text_generator_implementation generator(platform.get(), stream, velnor_test::standard_resources());
        const auto segments = velnor_test::run_document(generator, stream, c.document, "english", c.encoding);
        ASSERT_EQ(segments.size(), 1u);
        ASSERT_EQ(segments[0].paragraphs.size(), 1u);
        EXPECT_EQ(segments[0].paragraphs[0].text, "ab\xEF\xBF\xBD");
        EXPECT_EQ(segments[0].byte_offsets,
                  (std::vector<unsigned long>{0, c.document.size() == 5 ? 2ul : 1ul,
                                              c.document.size() == 5 ? 4ul : 2ul, c.document.size()}));
        expect_tiling(html.offsets(c.document, c.encoding, 2), c.document.size());
    }
}

}  // namespace
