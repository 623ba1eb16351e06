// The transcoder converts a whole input in one ICU call per pass and
// normalises runs at once; a reference that works character by character
// (ICU's next-character call, then each character or composition piece
// normalised on its own, as the rules of the modes say) must give the very
// same characters and offsets on random text, in every normalisation road.
#include "kit/foundation/transcoder.h"
#include "kit/foundation/transcoder_icu.h"
#include "tools/writers/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using velnor::character;
namespace icu = velnor::icu_bridge;

struct converted {
    std::vector<uint32_t> chars;
    std::vector<unsigned> offsets;
    bool operator==(const converted& o) const { return chars == o.chars && offsets == o.offsets; }
};

bool high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

uint32_t code_point_at(const std::u16string& s, size_t i, size_t& len) {
    if (high(s[i]) && i + 1 < s.size() && low(s[i + 1])) {
        len = 2;
        return 0x10000 + ((s[i] - 0xD800u) << 10) + (s[i + 1] - 0xDC00u);
    }
    len = 1;
    return s[i];
}

void put_units(converted& out, const std::u16string& units, unsigned offset) {
    for (size_t i = 0; i < units.size();) {
        size_t len;
        out.chars.push_back(code_point_at(units, i, len));
        out.offsets.push_back(offset);
        i += len;
    }
}

// The ICU table of a kit name, as the transcoder chooses it.
const char* table_of(const std::string& name) {
    if (name == "euc_kr") return "windows-949-2000";
    if (name == "euc_cn") return "windows-936-2000";
    if (name == "big5") return "ibm-5471_P100-2006";
    if (name == "utf_16") return "UTF16_BigEndian";
    return name.c_str();
}

// road: 0 the decomposition table (languages of western Europe), 1 ICU
// with chunks of `chunk` characters in a decomposition mode, 2 ICU in a
// composition mode.
converted reference(const std::string& encoding, const std::string& bytes, int road, int32_t mode, size_t chunk) {
    icu::converter c;
    c.open(table_of(encoding));
    std::u16string units;
    std::vector<unsigned> unit_offsets;
    const char* source = bytes.data();
    const char* limit = source + bytes.size();
    while (source < limit) {
        const char* start = source;
        int32_t cp = 0;
        c.next_char(source, limit, cp);
        if (source == start) break;
        const unsigned offset = static_cast<unsigned>(start - bytes.data());
        if (cp > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            unit_offsets.insert(unit_offsets.end(), 2, offset);
        } else {
            units.push_back(static_cast<char16_t>(cp));
            unit_offsets.push_back(offset);
        }
    }
    converted out;
    std::u16string scratch;
    auto copy = [&](size_t from, size_t to) {
        for (size_t i = from; i < to;) {
            size_t len;
            out.chars.push_back(code_point_at(units, i, len));
            out.offsets.push_back(unit_offsets[i]);
            i += len;
        }
    };
    auto normalize = [&](size_t from, size_t to) {
        icu::normalize(mode, units.data() + from, static_cast<int32_t>(to - from), scratch);
        put_units(out, scratch, unit_offsets[from]);
    };
    if (road == 0) {
        for (size_t i = 0; i < units.size();) {
            size_t len;
            const uint32_t cp = code_point_at(units, i, len);
            if (cp >= velnor::euro_decomposed_first && cp <= velnor::euro_decomposed_last) {
                velnor::legacy_to_unicode::euro_decomposition(static_cast<uint16_t>(cp), scratch);
                put_units(out, scratch, unit_offsets[i]);
            } else {
                out.chars.push_back(cp);
                out.offsets.push_back(unit_offsets[i]);
            }
            i += len;
        }
    } else if (road == 2) {
        if (icu::is_normalized_quick(mode, units.data(), static_cast<int32_t>(units.size()))) {
            copy(0, units.size());
            return out;
        }
        size_t start = 0;
        for (size_t i = 0; i <= units.size();) {
            size_t len = 1;
            bool boundary = i == units.size();
            if (!boundary) {
                const uint32_t cp = code_point_at(units, i, len);
                boundary = i > start && icu::has_boundary_before(mode, static_cast<int32_t>(cp));
            }
            if (boundary && i > start) {
                if (icu::is_normalized_quick(mode, units.data() + start, static_cast<int32_t>(i - start)))
                    copy(start, i);
                else
                    normalize(start, i);
                start = i;
            }
            if (i == units.size()) break;
            i += len;
        }
    } else {
        for (size_t i = 0; i < units.size();) {
            size_t end = i;
            for (size_t k = 0; k < chunk && end < units.size(); ++k) {
                size_t len;
                code_point_at(units, end, len);
                end += len;
            }
            if (icu::is_normalized_quick(mode, units.data() + i, static_cast<int32_t>(end - i))) {
                copy(i, end);
            } else {
                for (size_t j = i; j < end;) {
                    size_t len;
                    code_point_at(units, j, len);
                    if (icu::is_normalized_quick(mode, units.data() + j, static_cast<int32_t>(len)))
                        copy(j, j + len);
                    else
                        normalize(j, j + len);
                    j += len;
                }
            }
            i = end;
        }
    }
    return out;
}

converted transcode(const std::string& encoding, const char* language, const std::string& bytes) {
    velnor::legacy_to_unicode t(encoding.c_str());
    if (language) t.set_language(language);
    std::vector<character> out(t.unicode_string_size(bytes.size()) + 8);
    std::vector<unsigned> offsets(out.size());
    const unsigned long n = t.convert_byte_string(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  bytes.size(), out.data(), offsets.data(), true);
    converted r;
    for (unsigned long i = 0; i < n; ++i) {
        r.chars.push_back(out[i].code());
        r.offsets.push_back(offsets[i]);
    }
    return r;
}

// Text that exercises the normalisation: ASCII, Latin with and without
// precomposed letters, combining marks in and out of order, Greek, Hangul
// syllables and jamo, CJK, compatibility characters, a character beyond
// the Basic Multilingual Plane.
std::u32string random_text(std::mt19937& rng, size_t length) {
    static const char32_t pool[] = {
        U'a', U'b', U'Z', U' ', U'.', U'\n', U'0', 0xE9, 0xC5, 0xF1, 0xDF, 0x1D5, 0x390, 0x3AC, 0x4D1,
        0x300, 0x301, 0x323, 0x308, 0x327, 0x1E09, 0x1EA0, 0xAC00, 0xD55C, 0x1100, 0x1161, 0x11A8, 0x4E00,
        0x65E5, 0x3042, 0x304B, 0x3099, 0xFF71, 0xFF9E, 0xFF11, 0x2460, 0x3231, 0xFB01, 0x2126, 0xA0, 0x2000,
        0x1F600, 0x20AC, 0x2014, 0x5341, 0x0E01, 0x0E33, 0x0627, 0x0653, 0xFEF5};
    std::u32string s;
    for (size_t i = 0; i < length; ++i) s += pool[rng() % (sizeof pool / sizeof *pool)];
    return s;
}

std::string utf8(const std::u32string& s) { return writers::utf8(s); }

// "a", then 1 to `most` pieces picked at random, then "x": UTF-8 soup that
// starts without a mark (one at the very start is dropped).
template <size_t N>
std::string soup(std::mt19937& rng, const char* const (&pieces)[N], size_t most) {
    std::string bytes = "a";
    for (size_t n = 1 + rng() % most; n > 0; --n) bytes += pieces[rng() % N];
    return bytes + 'x';
}

TEST(TranscoderReference, EveryNormalisationRoadGivesWhatTheCharacterByCharacterRulesGive) {
    struct road_case {
        const char* language;  // null: none set
        int road;
        int32_t mode;
        size_t chunk;
    } roads[] = {
        {"english", 0, icu::mode_nfd, 1},  {nullptr, 1, icu::mode_nfd, 5},   {"korean", 1, icu::mode_nfd, 100},
        {"japanese", 2, icu::mode_nfkc, 100}, {"thai", 2, icu::mode_nfc, 100},
    };
    std::mt19937 rng(3);
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = utf8(random_text(rng, 1 + rng() % 300));
        for (const road_case& r : roads) {
            SCOPED_TRACE(std::string(r.language ? r.language : "(none)") + " round " + std::to_string(round));
            EXPECT_TRUE(transcode("utf_8", r.language, bytes) == reference("utf_8", bytes, r.road, r.mode, r.chunk));
        }
    }
    // Byte soup in the multi-byte encodings: invalid sequences included,
    // none cut at the end (a final ASCII byte).
    const char* encodings[] = {"shift_jis", "euc_kr", "gb_18030", "big5", "euc_jp", "cp_1252"};
    for (const char* e : encodings) {
        for (int round = 0; round < 40; ++round) {
            std::string bytes;
            for (size_t n = 1 + rng() % 200; n > 0; --n)
                bytes += static_cast<char>(rng() % 3 ? 0x80 + rng() % 0x80 : rng() % 0x80);
            bytes += 'x';
            SCOPED_TRACE(std::string(e) + " round " + std::to_string(round));
            const bool cjk = std::string(e) != "euc_kr" && std::string(e) != "cp_1252";
            const converted want =
                std::string(e) == "cp_1252" ? reference(e, bytes, 0, icu::mode_nfd, 1)
                : cjk                        ? reference(e, bytes, 2, icu::mode_nfkc, 5)
                                             : reference(e, bytes, 1, icu::mode_nfd, 5);
            const converted got = transcode(e, nullptr, bytes);
            // The reference reads the Windows look-alikes of the JIS
            // characters as ICU gives them; compare the rest.
            ASSERT_EQ(got.chars.size(), want.chars.size());
            EXPECT_EQ(got.offsets, want.offsets);
            for (size_t i = 0; i < got.chars.size(); ++i) {
                const uint32_t g = got.chars[i], w = want.chars[i];
                const bool jis = (w == 0x7E || w == 0xFF0D || w == 0x2225 || w == 0xFF5E) &&
                                 (g == 0x301C || g == 0x2212 || g == 0x2016);
                if (!jis) {
                    EXPECT_EQ(g, w) << "at " << i;
                }
            }
        }
    }
}

// Single-byte encodings go straight from each byte to its characters where
// a character's form does not depend on its neighbours, and through a unit
// table otherwise: every byte (those the tables lack, such as 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D of cp_1252, included) in every road must give what
// ICU's next-character call and the rules give.
TEST(TranscoderReference, SingleByteEncodingsGiveWhatIcuAndTheRulesGive) {
    struct road_case {
        const char* language;
        int road;
        int32_t mode;
        size_t chunk;
    };
    const char* encodings[] = {"cp_1252", "cp_1250",   "cp_1251", "cp_1253", "cp_1256",   "iso_8859_2",
                               "iso_8859_5", "iso_8859_6", "iso_8859_7", "iso_8859_9", "koi8_r", "tis_620"};
    std::string every_byte;
    for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
    std::mt19937 rng(5);
    for (const char* e : encodings) {
        const std::string name = e;
        const bool table_by_name = name == "cp_1252" || name == "cp_1250";
        const road_case roads[] = {
            {nullptr, table_by_name ? 0 : 1, icu::mode_nfd, 5}, {"greek", 0, icu::mode_nfd, 1},
            {"korean", 1, icu::mode_nfd, 100},                 {"thai", 2, icu::mode_nfc, 100},
            {"japanese", 2, icu::mode_nfkc, 100},
        };
        for (int round = 0; round < 6; ++round) {
            std::string bytes = every_byte;
            if (round > 0) {
                bytes.clear();
                for (size_t n = 1 + rng() % 300; n > 0; --n) bytes += static_cast<char>(rng() % 256);
            }
            for (const road_case& r : roads) {
                SCOPED_TRACE(name + " " + (r.language ? r.language : "(none)") + " round " + std::to_string(round));
                EXPECT_TRUE(transcode(name, r.language, bytes) == reference(name, bytes, r.road, r.mode, r.chunk));
            }
        }
    }
    // The euro sign, and letters the decomposition changes, in cp_1252.
    const converted euro = transcode("cp_1252", "english", "\x80\xE9\x81");
    EXPECT_EQ(euro.chars, (std::vector<uint32_t>{0x20AC, 0x65, 0x301, reference("cp_1252", "\x81", 0, 0, 1).chars[0]}));
    EXPECT_EQ(euro.offsets, (std::vector<unsigned>{0, 1, 1, 2}));
}

// UTF-8 is decoded by the kit up to the first sequence that is not well
// formed, and by ICU from there: soup of well-formed characters (a byte-order
// mark inside the text included), overlong forms, encoded surrogates, values
// past U+10FFFF, stray continuation bytes and cut sequences must read as ICU
// reads them.
TEST(TranscoderReference, Utf8SoupReadsAsIcuReadsIt) {
    const char* const pieces[] = {"a", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",
                                  "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xF4\x8F\xBF\xBF",
                                  "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF0\x80\x80\x80",
                                  "\xF4\x90\x80\x80", "\xF5\x80", "\xF8\x88\x80\x80\x80", "\x80", "\xBF",
                                  "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xFE", "\xFF"};
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = soup(rng, pieces, 40);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(transcode("utf_8", "english", bytes) == reference("utf_8", bytes, 0, icu::mode_nfd, 1));
        EXPECT_TRUE(transcode("utf_8", nullptr, bytes) == reference("utf_8", bytes, 1, icu::mode_nfd, 5));
    }
}

// Three-byte sequences are read in one step when their lead takes any
// continuation bytes: every lead from E0 to EF, with second and third bytes
// at the edges of the continuation range and just outside it, whole and cut
// short, must read as ICU reads it in every road.
TEST(TranscoderReference, Utf8ThreeByteSequencesReadAsIcuReadsThem) {
    const unsigned char edges[] = {0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0};
    struct {
        const char* language;
        int road;
        int32_t mode;
        size_t chunk;
    } roads[] = {{"english", 0, icu::mode_nfd, 1}, {nullptr, 1, icu::mode_nfd, 5}, {"japanese", 2, icu::mode_nfkc, 100}};
    for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) {
        std::vector<std::string> cases;
        for (unsigned char b1 : edges) {
            cases.push_back(std::string("a") + char(lead) + char(b1) + "x");  // cut short
            for (unsigned char b2 : edges) cases.push_back(std::string("a") + char(lead) + char(b1) + char(b2) + "x");
        }
        cases.push_back(std::string("a") + char(lead) + "x");
        for (const std::string& bytes : cases) {
            for (const auto& r : roads) {
                SCOPED_TRACE(std::string(r.language ? r.language : "(none)") + " bytes " +
                             std::to_string(static_cast<unsigned char>(bytes[1])) + " " +
                             (bytes.size() > 2 ? std::to_string(static_cast<unsigned char>(bytes[2])) : "-") + " " +
                             (bytes.size() > 3 ? std::to_string(static_cast<unsigned char>(bytes[3])) : "-"));
                EXPECT_TRUE(transcode("utf_8", r.language, bytes) ==
                            reference("utf_8", bytes, r.road, r.mode, r.chunk));
            }
        }
    }
}

// Blocks cut anywhere, through a multi-byte character as well, give the
// characters and offsets of the whole input converted at once (where no
// composition spans the cut).
TEST(TranscoderReference, InputInPiecesGivesWhatTheWholeGives) {
    auto in_pieces = [](const std::string& encoding, const char* language, const std::string& bytes,
                        std::mt19937& rng) {
        velnor::legacy_to_unicode t(encoding.c_str());
        if (language) t.set_language(language);
        converted r;
        for (size_t at = 0; at < bytes.size();) {
            const size_t length = std::min(bytes.size() - at, size_t(1 + rng() % 40));
            std::vector<character> out(t.unicode_string_size(length) + 8);
            std::vector<unsigned> offsets(out.size());
            unsigned long n = t.convert_byte_string(reinterpret_cast<const unsigned char*>(bytes.data() + at), length,
                                                    out.data(), offsets.data(), true);
            if (at + length == bytes.size()) n += t.flush(out.data() + n, offsets.data() + n);
            for (unsigned long i = 0; i < n; ++i) {
                r.chars.push_back(out[i].code());
                r.offsets.push_back(offsets[i]);
            }
            at += length;
        }
        return r;
    };
    // Japanese pieces that compose with nothing: two-byte characters only.
    const char* const sjis[] = {"\x93\xfa", "\x96\x7b", "\x82\xa0", "\x83\x41", "\x81\x42", "a", "\n"};
    std::mt19937 rng(9);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string text = utf8(random_text(rng, 1 + rng() % 300));
        EXPECT_TRUE(in_pieces("utf_8", "english", text, rng) == transcode("utf_8", "english", text));
        EXPECT_TRUE(in_pieces("utf_8", "korean", text, rng) == transcode("utf_8", "korean", text));
        std::string soup, japanese;
        for (size_t n = 1 + rng() % 300; n > 0; --n) {
            soup += static_cast<char>(rng() % 256);
            japanese += sjis[rng() % (sizeof sjis / sizeof *sjis)];
        }
        EXPECT_TRUE(in_pieces("cp_1252", "english", soup, rng) == transcode("cp_1252", "english", soup));
        EXPECT_TRUE(in_pieces("iso_8859_7", nullptr, soup, rng) == transcode("iso_8859_7", nullptr, soup));
        EXPECT_TRUE(in_pieces("shift_jis", "japanese", japanese, rng) == transcode("shift_jis", "japanese", japanese));
    }
}

// UTF-8 on the decomposition-table road goes from the bytes straight to the
// characters while they are well formed, and the general way from the first
// sequence that is not (or one cut by the block's end). Whatever room the
// offsets start with, growing only by what is asked, in blocks cut
// anywhere, with or without offsets, the soup must read as the rules read it.
TEST(TranscoderReference, Utf8ByTableInAnyRoomAndPiecesReadsAsTheRulesRead) {
    // Room for exactly the offsets asked for: every hold reaches the growth.
    struct tight_growth : velnor::offset_growth {
        std::vector<unsigned> store;
        virtual ~tight_growth() = default;
        unsigned int* reserve(unsigned long count, unsigned long& room) override {
            if (store.size() < count) store.resize(count);
            room = store.size();
            return store.data();
        }
    };
    const char* const pieces[] = {"a", "b c", "\n", "\xC3\xA9", "\xC7\x95", "\xCE\x90", "\xD3\x91",
                                  "\xE1\xBA\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xCC\x81",
                                  "\xC2\xA0", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                                  "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xFF", "plain ascii words "};
    std::mt19937 rng(21);
    for (int round = 0; round < 150; ++round) {
        const std::string bytes = soup(rng, pieces, 60);
        SCOPED_TRACE("round " + std::to_string(round));
        const converted want = reference("utf_8", bytes, 0, icu::mode_nfd, 1);

        velnor::legacy_to_unicode t("utf_8");
        t.set_language("english");
        tight_growth growth;
        converted got;
        for (size_t at = 0; at < bytes.size();) {
            const size_t length = std::min(bytes.size() - at, size_t(1 + rng() % 50));
            std::vector<character> out(t.unicode_string_size(length) + 8);
            growth.store.assign(1 + rng() % 3, 0u);
            const unsigned long n = t.convert_block(reinterpret_cast<const unsigned char*>(bytes.data() + at), length,
                                                    out.data(), growth);
            ASSERT_LE(n, growth.store.size());
            for (unsigned long i = 0; i < n; ++i) {
                got.chars.push_back(out[i].code());
                got.offsets.push_back(growth.store[i]);
            }
            at += length;
        }
        EXPECT_TRUE(got == want);

        velnor::legacy_to_unicode plain("utf_8");
        plain.set_language("english");
        std::vector<character> out(plain.unicode_string_size(bytes.size()));
        const unsigned long n = plain.convert_byte_string(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                          bytes.size(), out.data(), true);
        std::vector<uint32_t> chars;
        for (unsigned long i = 0; i < n; ++i) chars.push_back(out[i].code());
        EXPECT_EQ(chars, want.chars);
    }
}

}  // namespace
