// Plain-text documents through the plain-text generator, over the 22
// encodings, several segment sizes and paragraph counts. Input: a byte for
// the encoding, one for the segment size, one for the paragraph count and
// the language, then the document.
// Contract: a document is read to its end or refused with a kit failure,
// and the segments of a document read to its end tile its bytes.
#include "kit/intake/plaintext_generator.h"
#include "tests/fuzz/fuzz_documents.h"
#include "tests/support/intake/plaintext_resources.h"
#include "tests/support/intake/test_platform.h"

#include <memory>

namespace {

const unsigned long segment_sizes[] = {1, 7, 40, 200, 131072};
const unsigned paragraph_counts[] = {0, 1, 3};
const char* const languages[] = {"english", "french", "japanese", "thai"};

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const char* encoding = encodings[in.byte() % 22];
    const unsigned long size = segment_sizes[in.byte() % 5];
    const unsigned mode = in.byte();
    const std::string document = in.rest();
    static velnor_test::test_platform platform;
    velnor::byte_array_byte_stream stream("", 0);
    velnor::plain_text_generator_implementation generator(
        platform.get(), stream, velnor_test::standard_resources(size, paragraph_counts[mode % 3]));
    read_document(generator, stream, document, languages[(mode / 3) % 4], encoding, "plaintext");
}

void write_seeds() {
    auto head = [](unsigned encoding, unsigned size, unsigned paragraphs, unsigned language) {
        return byte(encoding) + byte(size) + byte(paragraphs + 3 * language);
    };
    const std::string text = "The Lord of the Rings\n\nAlpha one. Beta two.\r\n  Indented line\r\n"
                             "* first item\n- second item\n\nlower case after a blank\n"
                             "A line with a very long run of words that goes on past any small budget of "
                             "characters without a break\n\n\n";
    seed("english", head(0, 4, 2, 0) + text);
    seed("english-small-segments", head(0, 2, 0, 0) + text);
    seed("tiny-segments", head(0, 0, 1, 1) + "Un deux.\n\nTrois quatre.\n");
    seed("utf8-multibyte", head(0, 1, 2, 1) + "caf\xC3\xA9 \xE2\x80\xA2 item\n\xF0\x9F\x98\x80 end\xC3");
    seed("shift-jis", head(2, 2, 2, 2) + "\x82\xA0\x82\xA2\n\n\x93\xFA\x96\x7B\x8C\xEA\x82\xC5\x82\xB7\x81\x42\n");
    seed("utf16-le", head(7, 2, 2, 0) + raw("\xFF\xFE" "A\x00 \x00l\x00i\x00n\x00" "e\x00\n\x00\n\x00" "B\x00."));
    seed("ucs4", head(9, 1, 0, 0) + raw("\x00\x00\xFE\xFF\x00\x00\x00" "a\x00\x00\x00\n\x00\x01\xF6\x00"));
    seed("gb18030", head(20, 2, 2, 0) + "\xD6\xD0\xCE\xC4\n\x81\x30\x81\x30\n");
    seed("tis620", head(21, 3, 2, 3) + "\xC0\xD2\xC9\xD2\xE4\xB7\xC2\n\n");
}

}  // namespace fuzz
