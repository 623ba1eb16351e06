// Japanese, Chinese and Thai text through the lattice analyser's stages
// (word segmentation with and without tags and stems, single morphemes,
// tokenization, tagged stemming) over a small sound installation of each
// language, as a generator hands segments over: text units of code points,
// one language setting over them. Input: a byte choosing the language and
// the stage, then the text units separated by NUL bytes (UTF-8; a byte that
// does not begin or continue a character, a surrogate or an overlong form
// becomes U+FFFD, as the kit's converters give it).
// Contract: the stage is built or raises a kit failure that is not an
// assertion; either way the pooled lexicons and transducers are handed
// back. Its terms are numbered upwards below the stage's limit, run forward
// through the document without overlapping; a single morpheme lies inside
// one text unit (the units' ends are breaks no morpheme crosses, while a
// phrase unit may span them).
#include "kit/analysis/cjk_stage_makers.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/tokenization.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/cjk/cjk_install.h"
#include "kit/foundation/failure.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/analysis/segment_builder.h"
#include "tests/support/cjk/cjk_files.h"
#include "tests/support/cjk/cjk_installation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const languages[] = {"japanese", "simplified-chinese", "traditional-chinese", "thai"};

// The tags of the stage tests: "Verb+Trns", the classifier "Cl" (which
// calls for the word grouper in Chinese) and a sentence-ending mark.
cjk_test::cjk_resources resources(const std::string& language) {
    cjk_test::cjk_resources r = cjk_test::small_resources(language);
    r.grammar[3].sub.push_back({"Verb+Trns", {}});
    r.grammar.push_back({"Cl", {}});
    r.grammar.push_back({"Punct-Sent", {}});
    r.generic_connections();
    r.dictionary = {r.word("日本語", "Nn+G"), r.word("日本", "Nn+G", 80), r.word("を", "Case+G"),
                    r.word("分析", "Verb+Act", 100, "分析する"), r.word("中文", "Nn+G"), r.word("个", "Cl"),
                    r.word("。", "Punct-Sent"), r.word("ภาษา", "Nn+G"), r.word("ไทย", "Nn+G", 90)};
    r.bunsetu = {{{"Nn+G", "Case+G", "Verb+Act", "EOS"}, {"", "|", "", ""}}, {{"Cl", "Nn+G", "EOS"}, {"|", "", ""}}};
    // Japanese units from a grammar, which answers sentences of any length
    // (and leaves the walk a choice point at every tag, as real ones do).
    if (language == "japanese")
        r.files["bunsetu"] = cjk_test::phrase_unit_transducer(
            {"Noun", "Nn+G", "Nn+Kata", "Nn-Ascii", "Nn+Unk", "Nn+U", "Verb", "Verb+Act", "Verb+Trns", "Num", "Cl"},
            {"Case", "Case+G", "Punct", "Punct+Space", "Punct-Sent"});
    r.segment_whitespace = language == "thai";
    r.segment_hiragana_on_newline = language == "japanese";
    return r;
}

const unsigned stage_kinds = 5;

std::unique_ptr<velnor::term_segmentation_interface> make_stage(unsigned kind, cjk_test::cjk_installation& install,
                                                                const velnor::segment& segment) {
    const velnor::resource_configuration_interface& c = install.configuration();
    const char* language = install.language();
    velnor::term_segmentation_interface* stage;
    switch (kind) {
    case 0: stage = velnor::make_cha_wseg_implementation(c, segment, language, nullptr, true, true, false); break;
    case 1: stage = velnor::make_word_segmentation(c, segment, nullptr, false, false); break;
    case 2: stage = velnor::make_cha_wseg_implementation(c, segment, language, nullptr, true, true, true); break;
    case 3: stage = velnor::make_tokenization(c, segment, nullptr, false, false, true); break;
    default:
        stage = velnor::make_tagged_stemming(c, segment, false, false, true, true, false, velnor::character('+'), nullptr);
        break;
    }
    return std::unique_ptr<velnor::term_segmentation_interface>(stage);
}

// One installation per language, kept across inputs as a host keeps its
// platform. Each stage is built once first, so that an input's run finds
// the pools as a host's later requests do.
cjk_test::cjk_installation& installation(unsigned which) {
    static std::map<unsigned, std::unique_ptr<cjk_test::cjk_installation>> made;
    std::unique_ptr<cjk_test::cjk_installation>& i = made[which];
    if (!i) {
        i.reset(new cjk_test::cjk_installation(resources(languages[which])));
        velnor_test::segment_builder builder(i->platform());
        builder.text("日本語を分析。中文ภาษา").language(languages[which]);
        for (unsigned kind = 0; kind < stage_kinds; ++kind)
            make_stage(kind, *i, builder.get());
    }
    return *i;
}

// The bytes as sound UTF-8: each character that is not a scalar value
// written in its shortest form becomes U+FFFD.
std::string sound_utf8(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        int taken = 1;
        for (; extra > 0 && taken <= extra && i + taken < bytes.size(); ++taken) {
            const unsigned char t = static_cast<unsigned char>(bytes[i + taken]);
            if ((t & 0xC0) != 0x80)
                break;
            c = (c << 6) | (t & 0x3F);
        }
        static const char32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        const bool whole = extra >= 0 && taken == extra + 1;
        if (!whole || c < shortest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        out += cjk_test::utf8_of(c);
        i += whole ? taken : std::max(taken, 1);
    }
    return out;
}

std::vector<std::string> units_of(const std::string& rest) {
    std::vector<std::string> units(1);
    for (char c : rest) {
        if (c == '\0' && units.size() < 16)
            units.emplace_back();
        else if (c != '\0')
            units.back() += c;
    }
    return units;
}

// The terms against the text units' extents; `morphemes`: each term is
// one morpheme.
void check_terms(const velnor::term_segmentation_interface& stage,
                 const std::vector<std::pair<unsigned long, unsigned long>>& extents, bool morphemes) {
    unsigned long previous_end = 0;
    int previous_number = 0;
    for (const velnor::term* t = stage.first_term(); t && t != stage.end_term(); t = t->next()) {
        const unsigned long start = t->start_char_offset(), end = t->end_char_offset();
        const std::string where = "term #" + std::to_string(t->number()) + " (" + std::to_string(start) + "-" +
                                  std::to_string(end) + ")";
        if (t->number() <= previous_number || static_cast<unsigned>(t->number()) >= stage.token_number_limit())
            fuzz::broken(where + " numbered out of order or past the limit " +
                         std::to_string(stage.token_number_limit()));
        if (start > end || start < previous_end)
            fuzz::broken(where + " runs backwards or overlaps the term before, which ended at " +
                         std::to_string(previous_end));
        if (end > extents.back().second)
            fuzz::broken(where + " ends past the document's end " + std::to_string(extents.back().second));
        bool inside = !morphemes;
        for (const auto& e : extents)
            inside = inside || (start >= e.first && end <= e.second && (start < e.second || start == end));
        if (!inside)
            fuzz::broken(where + ", a single morpheme, crosses the end of a text unit");
        previous_end = end;
        previous_number = t->number();
    }
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned control = in.byte();
    const unsigned which = control & 3;
    const unsigned stage_kind = (control >> 2) % stage_kinds;
    const std::vector<std::string> units = units_of(in.rest());
    velnor::install_cjk_analyser();
    cjk_test::cjk_installation& install = installation(which);

    velnor_test::segment_builder builder(install.platform());
    std::vector<std::pair<unsigned long, unsigned long>> extents;
    for (const std::string& u : units) {
        const unsigned long start = builder.end_offset();
        builder.text(sound_utf8(u));
        extents.emplace_back(start, builder.end_offset());
    }
    builder.language(languages[which]);
    const velnor::segment& segment = builder.get();

    install.witness_pools();
    contract(nullptr, [&] {
        const std::unique_ptr<velnor::term_segmentation_interface> stage(make_stage(stage_kind, install, segment));
        check_terms(*stage, extents, stage_kind == 2);
    });
    const ::testing::AssertionResult pools = install.pools_available();
    if (!pools)
        broken(std::string("the stage kept a pooled lexicon or transducer:") + pools.message());
}

void write_seeds() {
    const std::string nul(1, '\0');
    // Too long a sentence for one walk of the phrase-unit grammar.
    std::string long_sentence;
    for (int k = 0; k < 150; ++k)
        long_sentence += "日本語を分析";
    const struct {
        const char* name;
        unsigned control;
        std::string text;
    } seeds[] = {
        {"japanese-units", 0, "日本語を分析。日本語を分析する"},
        {"japanese-newline", 4 * 3, "にほんご\nを分析" + nul + "カタカナ abc 123"},
        {"chinese-classifier", 1, "个中文分析。中文" + nul + "中 文"},
        {"chinese-basic", 1 + 4 * 2, "中文xyz\u3000\u3000中文"},
        {"traditional-tagged-stems", 2 + 4 * 4, "中文分析" + nul + "個中文"},
        {"thai-words", 3 + 4 * 1, "ภาษาไทย ภาษา" + nul + "ไทย"},
        {"japanese-long-sentence", 4 * 4, long_sentence},
    };
    for (const auto& s : seeds)
        seed(s.name, byte(s.control) + s.text);
}

}  // namespace fuzz
