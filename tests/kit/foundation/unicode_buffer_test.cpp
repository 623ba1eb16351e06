/*
 * Drives bstream_unicode_buffer, which reads bytes from a byte stream (or characters from a
 * character stream) in blocks, converts each block through a named encoding, and keeps the byte
 * offset where every character starts. The helpers read the way generators do: peek_character
 * gives the character at position, the caller advances position, and end_of_file is thrown once
 * input runs out. get_offsets then gives one offset per consumed character plus the offset just
 * past them. Most tests compare these results with a single conversion of the whole input. Further
 * tests cover a preview buffer read before the stream, switching encoding or language midway,
 * reset, refused encoding names, and the character-stream form.
 */
#include "kit/foundation/bstream_unicode_buffer.h"

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/suballocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using velnor::bstream_unicode_buffer;
using velnor::character;
using bytes_t = std::vector<unsigned char>;
using cps_t = std::vector<uint32_t>;
using offs_t = std::vector<unsigned long>;

// Owns the bytes of a document and the stream over them.
struct document {
    explicit document(bytes_t b)
        : bytes(std::move(b)),
          stream(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}
    // bytes is declared before stream because the stream is built from bytes.data() in the
    // initialiser list, and members initialise in declaration order.
    bytes_t bytes;
    velnor::byte_array_byte_stream stream;
};

bytes_t ascii(size_t n, char c = 'a') { return bytes_t(n, static_cast<unsigned char>(c)); }

// a is taken by value, so the sum appends to a copy. Tests use it to join inputs and to repeat a
// piece many times.
bytes_t operator+(bytes_t a, const bytes_t& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Consumes characters the way the generators do.
cps_t take(bstream_unicode_buffer& b, size_t n) {
    cps_t r;
    for (size_t i = 0; i < n; ++i) {
        r.push_back(b.peek_character().code());
        ++b.position;
    }
    return r;
}

// Ends on the end_of_file that peek_character throws once the input is used up, keeping every
// character read before it.
cps_t take_all(bstream_unicode_buffer& b) {
    cps_t r;
    try {
        for (;;) {
            r.push_back(b.peek_character().code());
            ++b.position;
        }
    } catch (const velnor::end_of_file&) {
    }
    return r;
}

// The tests expect n + 1 entries: the start of each of the last n consumed characters, then the
// offset just past them.
offs_t offsets(bstream_unicode_buffer& b, unsigned long n) {
    velnor::suballocator arena(4096, 1.5f);
    velnor::vector<unsigned long> out(arena);
    b.get_offsets(out, n);
    return offs_t(out.begin(), out.end());
}

// Half-open range: from is included and to is not.
offs_t iota(unsigned long from, unsigned long to) {
    offs_t r;
    for (unsigned long i = from; i < to; ++i) r.push_back(i);
    return r;
}

// 5000 ASCII bytes in 4096-byte blocks. The first refill yields 4096 characters with offsets 0 to
// 4095, then 4096. With position set back to 0, the next refill reads the last 904 bytes, whose
// offsets run from 4096 to 4999 and close at 5000. A third refill finds nothing.
TEST(UnicodeBuffer, BlocksAndOffsets) {
    document doc(ascii(5000));
    bstream_unicode_buffer b(doc.stream, 4096, nullptr, 0, "utf_8");
    ASSERT_TRUE(b.refill_more());
    EXPECT_EQ(b.character_count, 4096u);
    b.position = 4096;
    offs_t first = offsets(b, 4096);
    ASSERT_EQ(first.size(), 4097u);
    EXPECT_EQ(offs_t(first.begin(), first.begin() + 4096), iota(0, 4096));
    EXPECT_EQ(first[4096], 4096u);
    b.position = 0;
    ASSERT_TRUE(b.refill_more());
    EXPECT_EQ(b.character_count, 904u);
    b.position = 904;
    offs_t last = offsets(b, 904);
    EXPECT_EQ(last.front(), 4096u);
    EXPECT_EQ(last[903], 4999u);
    EXPECT_EQ(last[904], 5000u);
    EXPECT_FALSE(b.refill_more());
}

// Reading one character into the second block does not lose the first block's offsets. A request
// for 4096 still starts at 0, and the next request continues at 4096.
TEST(UnicodeBuffer, OffsetsAfterTheFirstBlockPointIntoTheNext) {
    document doc(ascii(5000));
    bstream_unicode_buffer b(doc.stream, 4096, nullptr, 0, "utf_8");
    take(b, 4096);
    take(b, 1);  // reads the second block
    offs_t o = offsets(b, 4096);
    EXPECT_EQ(offs_t(o.begin(), o.begin() + 4096), iota(0, 4096));
    EXPECT_EQ(o[4096], 4096u);
    EXPECT_EQ(offsets(b, 2), (offs_t{4096, 4097, 4098}));
}

struct encoding_row {
    const char* encoding;
    bytes_t bytes;
    cps_t chars;
    offs_t offsets;
};

// Whole documents through small blocks: characters cut by block ends come
// once, with the offset of their first byte; marks only at the start. (A
// first block must hold more than a mark for the mark to be seen.)
TEST(UnicodeBuffer, EncodingsThroughSmallBlocks) {
    // Each row lists the expected code points and the byte where each begins. In the utf_8 row the
    // first three bytes yield nothing, so the first offset is 3, and two characters share offset
    // 7. Characters that expand from one source character share its offset.
    const encoding_row rows[] = {
        {"utf_8", {0xEF, 0xBB, 0xBF, 0x41, 0xE2, 0x82, 0xAC, 0xC3, 0xA9, 0x42},
         {0x41, 0x20AC, 0x65, 0x301, 0x42}, {3, 4, 7, 7, 9}},
        {"utf_16", {0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0xFF, 0xFE},
         {0x41, 0x1F600, 0xFEFF}, {2, 4, 8}},
        {"ucs_2", {0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE9}, {0x41, 0x65, 0x301}, {2, 4, 4}},
        {"ucs_4", {0x00, 0x00, 0x00, 0x41, 0x00, 0x01, 0xF6, 0x00}, {0x41, 0x1F600}, {0, 4}},
        // The buffer's language is English until one is set: the table
        // leaves half-width and full-width forms as they stand.
        {"shift_jis", {0xB6, 0xDE, 0x41, 0x93, 0xFA, 0x96, 0x7B, 0x82, 0x60},
         {0xFF76, 0xFF9E, 0x41, 0x65E5, 0x672C, 0xFF21}, {0, 1, 2, 3, 5, 7}},
        {"euc_jp", {0xC6, 0xFC, 0x41, 0xCB, 0xDC}, {0x65E5, 0x41, 0x672C}, {0, 2, 3}},
        {"big5", {0x41, 0xA4, 0xA4, 0xA4, 0xE5}, {0x41, 0x4E2D, 0x6587}, {0, 1, 3}},
        {"gb_18030", {0x41, 0x94, 0x39, 0xFC, 0x36, 0xD6, 0xD0}, {0x41, 0x1F600, 0x4E2D}, {0, 1, 5}},
        {"cp_1252", {0x41, 0xE9, 0x80}, {0x41, 0x65, 0x301, 0x20AC}, {0, 1, 1, 2}},
        {"iso_8859_7", {0xE1, 0xC0}, {0x3B1, 0x3B9, 0x308, 0x301}, {0, 1, 1, 1}},
        {"koi8_r", {0xF0, 0xCA}, {0x41F, 0x438, 0x306}, {0, 1, 1}},
    };
    // Blocks of 5, 6 and 7 bytes cut these documents of at most 10 bytes at different points. 4096
    // holds each whole document in one block.
    for (unsigned long block : {5ul, 6ul, 7ul, 4096ul}) {
        for (const encoding_row& r : rows) {
            document doc(r.bytes);
            bstream_unicode_buffer b(doc.stream, block, nullptr, 0, r.encoding);
            cps_t got = take_all(b);
            EXPECT_EQ(got, r.chars) << r.encoding << " block " << block;
            offs_t o = offsets(b, got.size());
            offs_t expected = r.offsets;
            // The closing entry is the offset past the last character, here the document length.
            expected.push_back(r.bytes.size());
            EXPECT_EQ(o, expected) << r.encoding << " block " << block;
        }
    }
}

// The offsets queue is sized for a character a byte and grows while a block
// that gives more (decomposed letters) is converted, also while offsets of
// earlier blocks wait: whatever the block size and however long offsets
// wait, characters and offsets are those of one conversion of the whole.
TEST(UnicodeBuffer, BlocksThatGiveMoreCharactersThanBytes) {
    struct row {
        const char* encoding;
        const char* language;
        bytes_t piece;
    } rows[] = {
        {"cp_1252", "english", {0x41, 0xE9, 0xE8, 0x20, 0xC5}},
        {"iso_8859_7", nullptr, {0xC0, 0xE1, 0x41, 0xC0}},
        {"utf_8", nullptr, {0xC3, 0xA9, 0xC7, 0x96, 0x61}},
        {"utf_8", "english", {0xC7, 0x96, 0xC7, 0x96, 0x20}},
        {"utf_8", "japanese", {0xE3, 0x8D, 0xBF, 0x41}},  // a square word of four letters
    };
    for (const row& r : rows) {
        bytes_t all;
        for (int i = 0; i < 400; ++i) all = all + r.piece;
        // The reference converter gets the same encoding and language as the buffer. Only the
        // first n characters and offsets that convert_byte_string reports are kept.
        velnor::x_to_unicode_converter whole(r.encoding);
        if (r.language) whole.set_language(r.language);
        std::vector<character> chars(whole.unicode_string_size(all.size()));
        std::vector<unsigned> offs(chars.size());
        const unsigned long n = whole.convert_byte_string(all.data(), all.size(), chars.data(), offs.data(), true);
        cps_t want_chars;
        for (unsigned long i = 0; i < n; ++i) want_chars.push_back(chars[i].code());
        offs_t want_offsets(offs.begin(), offs.begin() + n);
        want_offsets.push_back(all.size());
        // Steps of 1, 97 and 100000 characters mean the offsets of several blocks may wait before
        // they are collected, or be collected all at once.
        for (unsigned long block : {7ul, 64ul, 4096ul}) {
            for (unsigned long step : {1ul, 97ul, 100000ul}) {
                SCOPED_TRACE(std::string(r.encoding) + " block " + std::to_string(block) + " step " +
                             std::to_string(step));
                document doc(all);
                bstream_unicode_buffer b(doc.stream, block, nullptr, 0, r.encoding);
                if (r.language) b.set_language(r.language);
                cps_t got_chars;
                offs_t got_offsets;
                while (got_chars.size() < want_chars.size()) {
                    const cps_t taken = take(b, std::min<size_t>(step, want_chars.size() - got_chars.size()));
                    got_chars.insert(got_chars.end(), taken.begin(), taken.end());
                    offs_t o = offsets(b, taken.size());
                    // Each request returns one entry past its characters. That closing entry is
                    // dropped except after the last step, so the joined list lines up with the
                    // whole conversion's offsets plus the input length.
                    got_offsets.insert(got_offsets.end(), o.begin(), o.end() - 1);
                    if (got_chars.size() == want_chars.size()) got_offsets.push_back(o.back());
                }
                EXPECT_EQ(got_chars, want_chars);
                EXPECT_EQ(got_offsets, want_offsets);
            }
        }
    }
}

// Blocks of a byte or two whose one character decomposes into more
// characters than the block has bytes: the room for their offsets grows
// before they are written.
TEST(UnicodeBuffer, TinyBlocksThatDecomposeIntoMoreCharacters) {
    const encoding_row rows[] = {
        {"utf_16", {0x01, 0xD5, 0x00, 0x41}, {0x55, 0x308, 0x304, 0x41}, {0, 0, 0, 2}},
        {"iso_8859_7", {0xC0, 0x41}, {0x3B9, 0x308, 0x301, 0x41}, {0, 0, 0, 1}},
        {"utf_8", {0xC7, 0x95, 0x41}, {0x55, 0x308, 0x304, 0x41}, {0, 0, 0, 2}},
    };
    for (const encoding_row& r : rows) {
        for (unsigned long block : {1ul, 2ul}) {
            document doc(r.bytes);
            bstream_unicode_buffer b(doc.stream, block, nullptr, 0, r.encoding);
            // Set before any read, so even the first one- or two-byte block is converted with this
            // language.
            b.set_language("english");
            cps_t got = take_all(b);
            EXPECT_EQ(got, r.chars) << r.encoding << " block " << block;
            offs_t expected = r.offsets;
            expected.push_back(r.bytes.size());
            EXPECT_EQ(offsets(b, got.size()), expected) << r.encoding << " block " << block;
        }
    }
}

// Full blocks of a multi-byte encoding go character by character.
TEST(UnicodeBuffer, CharacterCutByAFullBlock) {
    for (const char* enc : {"shift_jis", "utf_8"}) {
        bytes_t cut = enc[0] == 's' ? bytes_t{0x93, 0xFA} : bytes_t{0xE2, 0x82, 0xAC};
        uint32_t expected = enc[0] == 's' ? 0x65E5 : 0x20AC;
        // 4095 ASCII bytes followed by a multi-byte character make the first 4096-byte block end
        // inside that character. It must come once, at offset 4095, and the next character must
        // start right after its bytes.
        document doc(ascii(4095) + cut + ascii(10, 'b'));
        bstream_unicode_buffer b(doc.stream, 4096, nullptr, 0, enc);
        cps_t got = take_all(b);
        ASSERT_EQ(got.size(), 4096u + 10) << enc;
        EXPECT_EQ(got[4095], expected) << enc;
        offs_t o = offsets(b, got.size());
        EXPECT_EQ(o[4095], 4095u) << enc;
        EXPECT_EQ(o[4096], 4095u + cut.size()) << enc;
        EXPECT_EQ(o.back(), doc.bytes.size()) << enc;
    }
}

// A block that yields nothing is not the end of the input.
TEST(UnicodeBuffer, BlocksWithoutCharactersDoNotEndTheInput) {
    // A 3-byte first block holds only the mark and yields no characters, yet refill_more reports
    // true and reading reaches the character after it.
    document mark({0xEF, 0xBB, 0xBF, 0x41});
    bstream_unicode_buffer b(mark.stream, 3, nullptr, 0, "utf_8");
    EXPECT_TRUE(b.refill_more());
    EXPECT_EQ(take_all(b), (cps_t{0x41}));

    // With one-byte blocks a four-byte character spans four blocks. The first three yield nothing,
    // and it then comes whole at offset 0.
    document cut({0xF0, 0x9F, 0x98, 0x80, 0x41});
    bstream_unicode_buffer c(cut.stream, 1, nullptr, 0, "utf_8");
    EXPECT_EQ(take_all(c), (cps_t{0x1F600, 0x41}));
}

// The ten preview bytes are converted as a first block of their own, before any stream bytes.
// Offsets run on across both, so the stream's two bytes sit at 10 and 11. The two-byte sequence at
// 6 gives two characters that share offset 6.
TEST(UnicodeBuffer, PreviewComesFirstAsABlockOfItsOwn) {
    bytes_t preview = {'<', 'h', 't', 'm', 'l', '>', 0xC3, 0xA9, ' ', 'x'};
    document rest(bytes_t{'y', 'z'});
    bstream_unicode_buffer b(rest.stream, 4096, preview.data(), preview.size(), "utf_8");
    ASSERT_TRUE(b.refill_more());
    EXPECT_EQ(b.character_count, 10u);
    b.position = 10;
    ASSERT_TRUE(b.refill_more());
    EXPECT_EQ(b.character_count, 2u);
    b.position = 2;
    EXPECT_EQ(offsets(b, 12), (offs_t{0, 1, 2, 3, 4, 5, 6, 6, 8, 9, 10, 11, 12}));

    // Preview bytes longer than a block come in block-sized pieces.
    document none(bytes_t{});
    bstream_unicode_buffer small(none.stream, 4, preview.data(), preview.size(), "utf_8");
    // Ten preview bytes in 4-byte blocks still give all ten characters, and the empty stream adds
    // none.
    EXPECT_EQ(take_all(small).size(), 10u);
}

// An empty stream gives no block, and peek_character throws end_of_file with this message. Offsets
// for zero characters are just the closing 0.
TEST(UnicodeBuffer, EndOfInput) {
    document empty(bytes_t{});
    bstream_unicode_buffer b(empty.stream, 16, nullptr, 0, "utf_8");
    EXPECT_FALSE(b.refill_more());
    try {
        b.peek_character();
        FAIL() << "no end";
    } catch (const velnor::end_of_file& f) {
        EXPECT_STREQ(f.what(), "velnor::bstream_unicode_buffer: end of input stream");
    }
    EXPECT_EQ(offsets(b, 0), (offs_t{0}));
}

TEST(UnicodeBuffer, LanguageChoosesTheForm) {
    bytes_t text = {0xEF, 0xBC, 0xA1, 0x65, 0xCC, 0x81};
    struct row {
        const char* language;
        const char* mode;
        cps_t chars;
    };
    // A null entry leaves that setting at the buffer's default. The first row shows the default
    // output for comparison.
    const row rows[] = {
        {nullptr, nullptr, {0xFF21, 0x65, 0x301}},
        {"korean", "NFKC", {0x41, 0xE9}},
        {"japanese", "NFD", {0x41, 0xE9}},
        {"traditional-chinese", nullptr, {0x41, 0xE9}},
        {"thai", "NFD", {0xFF21, 0xE9}},
    };
    for (const row& r : rows) {
        document doc(text);
        bstream_unicode_buffer b(doc.stream, 64, nullptr, 0, "utf_8");
        if (r.mode) b.set_normalization_mode(r.mode);
        if (r.language) {
            // The buffer keeps its own copy of the name.
            std::string language = r.language;
            b.set_language(language.c_str());
            language.assign(language.size(), 'x');
        }
        EXPECT_EQ(take_all(b), r.chars) << (r.language ? r.language : r.mode ? r.mode : "default");
    }
}

// Greek letters that decompose to three characters each fill more than
// twice the block.
TEST(UnicodeBuffer, WorstExpansionFitsTheCharacterArray) {
    document doc(bytes_t(4096, 0xC0));
    bstream_unicode_buffer b(doc.stream, 4096, nullptr, 0, "iso_8859_7");
    ASSERT_TRUE(b.refill_more());
    // One refill turns the 4096-byte block into 3 × 4096 characters, the last a combining mark.
    EXPECT_EQ(b.character_count, 3u * 4096);
    EXPECT_EQ(b.characters()[3 * 4096 - 1].code(), 0x301u);
    // Changing the language once the only block is used up still ends the input: refill_more
    // returns false.
    b.set_language("greek");
    b.position = b.character_count;
    EXPECT_FALSE(b.refill_more());
}

// Six bytes read as cp_1252 give 8 characters. After three are read, switching to iso_8859_7
// reconverts the same block into 6 characters while position 3 keeps its place. Reading therefore
// resumes at the fourth byte, and offsets map one to one onto bytes.
TEST(UnicodeBuffer, EncodingSwitchReconvertsTheCurrentBlock) {
    document doc({0x41, 0x42, 0x43, 0xE1, 0xE2, 0x44});
    bstream_unicode_buffer b(doc.stream, 4096, nullptr, 0, "cp_1252");
    EXPECT_EQ(take(b, 3), (cps_t{0x41, 0x42, 0x43}));
    EXPECT_EQ(b.character_count, 8u);  // a-acute and a-circumflex decomposed
    b.set_encoding("iso_8859_7");
    EXPECT_STREQ(b.encoding(), "iso_8859_7");
    EXPECT_EQ(b.character_count, 6u);
    EXPECT_EQ(take_all(b), (cps_t{0x3B1, 0x3B2, 0x44}));
    EXPECT_EQ(offsets(b, 6), (offs_t{0, 1, 2, 3, 4, 5, 6}));
}

// With 4-byte blocks, reading 5 characters loads the second block (bytes 4 to 7). The switch
// reconverts it from byte 4, the third block uses the new encoding, and offsets stay byte indices
// 0 to 9.
TEST(UnicodeBuffer, EncodingSwitchInALaterBlockKeepsInputOffsets) {
    document doc({0x41, 0x42, 0x43, 0x44, 0x45, 0xE1, 0xE2, 0x46, 0xE1});
    bstream_unicode_buffer b(doc.stream, 4, nullptr, 0, "cp_1252");
    take(b, 5);
    b.set_encoding("iso_8859_7");
    EXPECT_EQ(take_all(b), (cps_t{0x3B1, 0x3B2, 0x46, 0x3B1}));
    EXPECT_EQ(offsets(b, 9), iota(0, 10));
}

TEST(UnicodeBuffer, EncodingSwitchBetweenBlocksAndSameName) {
    document doc({0x41, 0x42, 0xE1, 0xE2});
    bstream_unicode_buffer b(doc.stream, 2, nullptr, 0, "cp_1252");
    // The first 2-byte block is used up, so the switch affects only the blocks read after it.
    take(b, 2);
    b.set_encoding("koi8_r");
    EXPECT_EQ(take_all(b), (cps_t{0x410, 0x411}));
    EXPECT_EQ(offsets(b, 4), (offs_t{0, 1, 2, 3, 4}));

    // The same name (another pointer) changes nothing, even in a block.
    document same({0xE2, 0x82, 0xAC, 0x41});
    bstream_unicode_buffer s(same.stream, 2, nullptr, 0, "utf_8");
    std::string name = "utf_8";
    s.set_encoding(name.c_str());
    // This character crosses the 2-byte block boundary: it begins at offset 0 and the next one at
    // 3.
    EXPECT_EQ(take(s, 1), (cps_t{0x20AC}));
    s.set_encoding(name.c_str());
    EXPECT_EQ(take_all(s), (cps_t{0x41}));
    EXPECT_EQ(offsets(s, 2), (offs_t{0, 3, 4}));
}

TEST(UnicodeBuffer, RefusedEncodings) {
    document doc({0x41, 0x42});
    bstream_unicode_buffer b(doc.stream, 16, nullptr, 0, "utf_8");
    // A null name is refused, and the exception reports the encoding as "NULL".
    try {
        b.set_encoding(nullptr);
        FAIL() << "accepted";
    } catch (const velnor::encoding_not_supported& f) {
        EXPECT_STREQ(f.what(), "Please specify a non-NULL encoding!");
        EXPECT_STREQ(f.encoding(), "NULL");
    }
    EXPECT_THROW(b.set_encoding("UTF-8"), velnor::encoding_not_supported);
    // Later use reports the refused name instead of reaching a missing converter.
    try {
        b.peek_character();
        FAIL() << "read";
    } catch (const velnor::encoding_not_supported& f) {
        EXPECT_STREQ(f.what(), "\"UTF-8\" is not supported by Platform.");
    }
    // The constructor refuses an unknown name as well, throwing before any buffer exists.
    EXPECT_THROW(bstream_unicode_buffer(doc.stream, 16, nullptr, 0, "latin1"),
                 velnor::encoding_not_supported);
}

TEST(UnicodeBuffer, ResetStartsANewDocument) {
    bytes_t first = {0xFF, 0xFE, 0x41, 0x00};
    bytes_t second = {0xFE, 0xFF, 0x00, 0x42, 0x00, 0x43};
    velnor::byte_array_byte_stream stream(reinterpret_cast<const char*>(first.data()), first.size());
    bstream_unicode_buffer b(stream, 64, nullptr, 0, "utf_16");
    EXPECT_EQ(take(b, 1), (cps_t{0x41}));
    // The buffer is reset and then its stream is given the second document. The new mark is read
    // afresh, and offsets count from the second document's start, 2 past its mark.
    b.reset();
    stream.reset(reinterpret_cast<const char*>(second.data()), second.size());
    EXPECT_EQ(b.position, 0u);
    EXPECT_EQ(take_all(b), (cps_t{0x42, 0x43}));
    EXPECT_EQ(offsets(b, 2), (offs_t{2, 4, 6}));
}

// A character stream that serves fixed characters with offsets.
class fixed_characters : public velnor::unicode_character_stream_with_offset_interface {
public:
    unsigned long read(character* out, unsigned long count) override {
        unsigned long total = 0;
        return read(out, count, nullptr, total, false);
    }
    unsigned long read(character* out, unsigned long count, unsigned int* offsets,
                       unsigned long& total, bool flag) override {
        if (flag) ++flagged_reads;
        // A read with no output buffer returns 0 and moves nothing, though a flagged one is still
        // counted.
        if (!out) return 0;
        // A flagged read serves the last block again (in the new encoding).
        if (flag) next = block_start;
        // Remembers where this read began, so a later flagged read can serve the same block again.
        block_start = next;
        unsigned long n = 0;
        while (n < count && next < chars.size()) {
            out[n] = character(chars[next]);
            if (offsets) offsets[n] = 2 * static_cast<unsigned>(next);
            ++n;
            ++next;
        }
        total = 2 * next;
        return n;
    }
    void set_encoding(const char* e) override { encoding = e; }
    const char* get_encoding() override { return encoding.c_str(); }

    cps_t chars = {0x41, 0x42, 0x43, 0x44, 0x45};
    size_t next = 0;
    size_t block_start = 0;
    std::string encoding = "cp_1252";
    int flagged_reads = 0;
};

// 2-character blocks, with the encoding taken from the stream. Reading three characters loads the
// second block (C, D). set_encoding passes the name to the stream and rereads that block with
// exactly one flagged read. Reading then resumes at D, and offsets are twice the indices, closing
// at 10.
TEST(UnicodeBuffer, CharacterStreamForm) {
    fixed_characters chars;
    bstream_unicode_buffer b(chars, 2);
    EXPECT_STREQ(b.encoding(), "cp_1252");
    EXPECT_EQ(take(b, 3), (cps_t{0x41, 0x42, 0x43}));
    b.set_encoding("utf_8");
    EXPECT_EQ(chars.encoding, "utf_8");
    EXPECT_EQ(chars.flagged_reads, 1);
    EXPECT_EQ(take_all(b), (cps_t{0x44, 0x45}));
    EXPECT_EQ(offsets(b, 5), (offs_t{0, 2, 4, 6, 8, 10}));

    // With no stream, the buffer reports utf_8 and has no block to read.
    bstream_unicode_buffer none(nullptr, 4);
    EXPECT_STREQ(none.encoding(), "utf_8");
    EXPECT_FALSE(none.refill_more());
}

}  // namespace
