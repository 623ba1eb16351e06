/*
 * Test support that compiles the sample resources once into a temporary installation, loads sample
 * documents re-encoded through ICU, and runs analysis stages over them. Results come back as plain
 * records of UTF-8 strings. tokenize, stem and groups read raw bytes through for_each_segment and
 * build one stage or pipeline per segment. analyse instead splits UTF-8 text into sentences and
 * drives the CJK morph tokenizer and bunsetu groupers directly. kit_state's accessor is built from
 * installation(), so the first kit_state triggers the one-time compile.
 */
#include "tests/sample/sample_installation.h"

#include "kit/analysis/tagged_stemming.h"
#include "kit/analysis/term_grouping.h"
#include "kit/analysis/tokenization.h"
#include "kit/analysis/case_normalization.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/cjk_install.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/byte_stream.h"
#include "kit/intake/language_identifier.h"
#include "kit/intake/segment.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "tests/support/cjk/cjk_files.h"
#include "tools/resource_compiler.h"

#include <unicode/ucnv.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sample_test {

namespace {

// Owns a uniquely named temporary directory holding the compiled sample resources; the destructor
// deletes the whole tree.
struct compiled_installation {
    std::string root;
    compiled_installation() {
        // mkdtemp needs the trailing XXXXXX, which it replaces in place to make the name unique.
        std::string pattern = (std::filesystem::temp_directory_path() / "termkit-sample-XXXXXX").string();
        // mkdtemp writes into its argument, so it gets a mutable, null-terminated copy of the
        // pattern rather than the string's own buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory");
        root = buffer.data();
        resource_compiler::install(resource_compiler::compile_directory(TERMKIT_SAMPLE_DIR "/resources"), root);
    }
    ~compiled_installation() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing, since it runs during static
        // destruction at program exit.
        std::filesystem::remove_all(root, ignored);
    }
};

// Maps this file's encoding names to ICU converter names; any other name throws invalid_argument,
// so an unsupported encoding fails loudly.
const char* icu_name(const std::string& encoding) {
    if (encoding == "utf_8")
        return "UTF-8";
    if (encoding == "cp_1252")
        return "windows-1252";
    if (encoding == "shift_jis")
        return "Shift_JIS";
    if (encoding == "euc_jp")
        return "EUC-JP";
    throw std::invalid_argument("no sample documents in " + encoding);
}

}  // namespace

const std::string& installation() {
    // Function-local static: the resources are compiled on the first call only, every later call
    // returns the same root, and the directory is removed at exit.
    static compiled_installation compiled;
    return compiled.root;
}

// UTF-8 input is returned unchanged; any other target encoding goes through ucnv_convert from
// UTF-8.
std::string encoded(const std::string& utf8, const std::string& encoding) {
    if (encoding == "utf_8")
        return utf8;
    UErrorCode status = U_ZERO_ERROR;
    // Allows four output bytes per input byte plus 16, e.g. a 10-byte input gets a 56-byte buffer;
    // if that is still too small, ICU reports an overflow status and the function throws.
    std::string out(utf8.size() * 4 + 16, '\0');
    const int32_t n = ucnv_convert(icu_name(encoding), "UTF-8", &out[0], static_cast<int32_t>(out.size()),
                                   utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("text cannot be written in " + encoding);
    // ucnv_convert returns the converted length, so the oversized buffer is trimmed to exactly the
    // output bytes.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string document(const std::string& name, const std::string& encoding) {
    // Opened in binary mode so the UTF-8 bytes reach encoded() untranslated.
    std::ifstream in(std::string(TERMKIT_SAMPLE_DIR "/documents/") + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("no sample document " + name);
    std::ostringstream os;
    os << in.rdbuf();
    return encoded(os.str(), encoding);
}

// The accessor is given the installation root, so constructing a kit_state compiles the samples on
// first use; the CJK analyser is installed after the platform exists.
kit_state::kit_state() : accessor(installation().c_str()), platform(accessor, velnor::multithreading_option) {
    velnor::install_cjk_analyser();
}

kit_state::~kit_state() {}

// Builds UTF-8 by converting each character's code point separately and concatenating the results.
std::string utf8_of(const velnor::text& t) {
    std::string out;
    for (unsigned long i = 0; i < t.length(); ++i)
        out += cjk_test::utf8_of(t[i].code());
    return out;
}

namespace {

// Every segment of the document, as the plug-in's requests read it: the
// language-identifying generator with the language and encoding given.
void for_each_segment(kit_state& kit, const std::string& bytes, const char* language, const char* encoding,
                      const std::function<void(velnor::segment&)>& f) {
    // The stream only views the bytes, so the caller's string must outlive the generator.
    velnor::byte_array_byte_stream stream(bytes.data(), bytes.size());
    velnor::language_id_generator input(kit.std_configuration, kit.platform, stream, false);
    // The generator is reset and then given the caller's language and encoding before the first
    // more() call.
    input.reset();
    input.set_language(language);
    input.set_encoding(encoding);
    while (input.more()) {
        // f runs once for each segment, in input order, and the segment lives only for that call.
        velnor::segment s(input);
        f(s);
    }
}

// A tagged word as a record: its text, tag, attribute, byte offset and
// whether the stage found it in its lexicon.
template <class Stage>
term_record record_of(const Stage& stage, velnor::segment& s, const velnor::tag_assignment& a) {
    term_record r;
    r.text = utf8_of(a.corresponding_term()->name());
    r.tag = utf8_of(a.name());
    r.attribute = a.corresponding_term()->attribute();
    // The term's character offset is turned into a byte offset through the segment.
    r.offset = s.get_byte_offset(a.corresponding_term()->start_char_offset());
    r.found = stage.found(a);
    return r;
}

}  // namespace

std::vector<term_record> tokenize(kit_state& kit, const std::string& bytes, const char* language,
                                  const char* encoding, bool multiword) {
    std::vector<term_record> records;
    for_each_segment(kit, bytes, language, encoding, [&](velnor::segment& s) {
        // A fresh tokenization stage is built for every segment; multiword is passed straight
        // through.
        velnor::tokenization stage(kit.std_configuration, s, nullptr, multiword, true, true);
        for (auto ls = stage.first_language_setting(); ls != stage.end_language_setting(); ++ls) {
            const velnor::sentence* end = stage.end_sentence(ls);
            // Each walk stops at either a null link or the stage's end marker, whichever comes
            // first.
            for (const velnor::sentence* st = stage.first_sentence(ls); st && st != end; st = st->next()) {
                const velnor::tag_assignment* last = stage.end_tag_assignment(st);
                for (const velnor::tag_assignment* a = stage.first_tag_assignment(st); a && a != last;
                     a = a->next()) {
                    records.push_back(record_of(stage, s, *a));
                }
            }
        }
    });
    return records;
}

std::vector<term_record> stem(kit_state& kit, const std::string& bytes, const char* language, const char* encoding,
                              bool multiword) {
    std::vector<term_record> records;
    for_each_segment(kit, bytes, language, encoding, [&](velnor::segment& s) {
        velnor::tagged_stemming stage(kit.std_configuration, s, multiword, true, true, true, false,
                                      velnor::character('#'), nullptr);
        for (auto p = stage.first_paragraph(); p != stage.end_paragraph(); ++p)
            for (const velnor::sentence* st = (*p).first_sentence(); st && st != (*p).end_sentence(); st = st->next()) {
                const velnor::tag_assignment* last = stage.end_tag_assignment(st);
                for (const velnor::tag_assignment* a = stage.first_tag_assignment(st); a && a != last; a = a->next()) {
                    term_record r = record_of(stage, s, *a);
                    // Keeps the shortest stem among the alternatives, and the first one wins ties.
                    // For alternatives of lengths 5, 3, 3 the first length-3 stem is kept.
                    const velnor::term* shortest = nullptr;
                    for (const velnor::term* t = stage.get_corresponding_stems(a); t; t = t->alternative())
                        if (!shortest || t->name().length() < shortest->name().length())
                            shortest = t;
                    // With no stems at all, the record's stem fields are left at their defaults.
                    if (shortest) {
                        r.stem = utf8_of(shortest->name());
                        r.stem_found = stage.found(shortest);
                    }
                    records.push_back(r);
                }
            }
    });
    return records;
}

std::vector<std::vector<std::string>> groups(kit_state& kit, const std::string& bytes, const char* language,
                                             const char* encoding, bool sub_groups) {
    std::vector<std::vector<std::string>> out;
    for_each_segment(kit, bytes, language, encoding, [&](velnor::segment& s) {
        const velnor::file_configuration& c = kit.std_configuration;
        // Each stage is built on the previous ones, in the order segmentation, analysis,
        // normalization, tagging, grouping.
        velnor::word_segmentation segmentation(c, s, nullptr, true, false);
        velnor::document_analysis analysis(c, s, segmentation, nullptr);
        velnor::case_normalization normalization(c, analysis, nullptr);
        velnor::part_of_speech_tagging tagging(c, analysis, normalization, nullptr, true, false);
        velnor::term_grouping grouping(c, analysis, tagging, nullptr, false);
        std::unique_ptr<velnor::term_grouping> regrouping;
        // sub_groups adds a second grouping pass over the first grouping's output, using the sub
        // configuration.
        if (sub_groups)
            regrouping.reset(
                new velnor::term_grouping(kit.sub_configuration, analysis, grouping, true, nullptr, true));
        // Results come from the regrouping pass when it exists, and from the plain grouping
        // otherwise.
        const velnor::term_grouping_interface& result =
            regrouping ? static_cast<const velnor::term_grouping_interface&>(*regrouping) : grouping;
        for (auto p = analysis.first_paragraph(); p != analysis.end_paragraph(); ++p)
            for (const velnor::sentence* st = (*p).first_sentence(); st && st != (*p).end_sentence(); st = st->next())
                for (const velnor::group* g = result.first_group(st); g && g != result.end_group(st); g = g->next()) {
                    std::vector<std::string> members;
                    for (const velnor::tag_assignment* a = g->first_tag_assignment();
                         a && a != g->end_tag_assignment(); a = a->next())
                        members.push_back(utf8_of(a->corresponding_term()->name()) + "/" + utf8_of(a->name()));
                    // Single-member groups are dropped, so only real multi-term groups are
                    // reported.
                    if (members.size() >= 2)
                        out.push_back(members);
                }
    });
    return out;
}

namespace {

// Pooled objects given back when the holder goes.
struct pooled_cjk {
    velnor::platform_implementation& p;
    const velnor::file_configuration& c;
    const char* language;
    velnor::cha_lexicon& lexicon;
    velnor::fsm_lexicon& bunsetu;
    velnor::fsm_lexicon& heads;
    velnor::fsm_lexicon& stems;
    // Acquires the character lexicon, then the bunsetu, tagger and tagged-stemmer lexicons from
    // the platform, all for the given language.
    pooled_cjk(velnor::platform_implementation& p, const velnor::file_configuration& c, const char* language)
        : p(p), c(c), language(language), lexicon(p.get_cha_lexicon(c, c.segmenter(), language, nullptr)),
          bunsetu(p.get_fsm_lexicon(c.cj_bunsetu_spec(), language, nullptr)),
          heads(p.get_fsm_lexicon(c.cj_tagger_spec(), language, nullptr)),
          stems(p.get_fsm_lexicon(c.cj_tagged_stemmer_spec(), language, nullptr)) {}
    // Releases in the reverse order of acquisition, passing the same specs and language that were
    // used to get each lexicon.
    ~pooled_cjk() {
        p.release_fsm_lexicon(stems, c.cj_tagged_stemmer_spec(), language, nullptr);
        p.release_fsm_lexicon(heads, c.cj_tagger_spec(), language, nullptr);
        p.release_fsm_lexicon(bunsetu, c.cj_bunsetu_spec(), language, nullptr);
        p.release_cha_lexicon(lexicon);
    }
};

}  // namespace

std::vector<analysed_sentence> analyse(kit_state& kit, const std::string& utf8, const char* language) {
    // A reference dynamic_cast throws std::bad_cast if the platform's implementation is not a
    // platform_implementation.
    auto& p = dynamic_cast<velnor::platform_implementation&>(kit.platform.get_implementation());
    const velnor::file_configuration& c = kit.std_configuration;
    // Declared before the tokenizer and groupers, so it is destroyed after them and the pooled
    // lexicons outlive their users.
    pooled_cjk pooled(p, c, language);
    const velnor::tag_table& tags = p.get_tag_table(c.tag_table_spec(), language, nullptr);
    const velnor::conjugation_table& forms = p.get_conjugation_table(c.conjugation_form_spec(), language, nullptr);
    velnor::cha_morph_tokenizer tokenizer(pooled.lexicon, tags,
                                          p.get_matrix_table(c.matrix_spec(), c.matrix_table_spec(), language, nullptr),
                                          language, nullptr);
    velnor::bunsetu_grouper units(pooled.bunsetu, "bunsetu");
    velnor::bunsetu_grouper heads(pooled.heads, "tagger");
    velnor::bunsetu_grouper stems(pooled.stems, "tagged-stemmer");
    std::vector<analysed_sentence> sentences;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t start = 0;
    while (start < utf8.size()) {
        // A sentence ends at whichever comes first: the three-byte sequence searched for here or a
        // newline. When neither is found, the find result is npos.
        std::size_t end = std::min(utf8.find("\xe3\x80\x82", start), utf8.find('\n', start));
        // The three-byte mark is kept inside the sentence (end + 3) and a newline is left out;
        // with no terminator the sentence runs to the end. For example, "AB\n" gives end 2.
        end = end == std::string::npos ? utf8.size() : (utf8[end] == '\n' ? end : end + 3);
        // Empty pieces, such as blank lines, produce no sentence.
        if (end > start) {
            // The tokenizer gets a single break, at the sentence end.
            const unsigned long breaks[] = {end};
            tokenizer.tokenize(t, start, end, breaks, 1);
            analysed_sentence sentence;
            std::vector<velnor::unit_morph> path;
            std::vector<std::pair<unsigned long, unsigned long>> spans;
            // Follows the best lattice path from hmm().best() through its next links until a
            // negative index, emitting one word per step.
            for (long k = tokenizer.hmm().best(); k >= 0; k = tokenizer.hmm().at(k).next) {
                const auto& step = tokenizer.hmm().at(k);
                const velnor::morph& m = *tokenizer.morphs()[step.morph_index];
                lattice_word w;
                w.surface = utf8.substr(step.start, step.end - step.start);
                w.tag = tags.at(m.pos).name;
                // The stem is derived from the morph, its position in the text and the conjugation
                // table.
                w.stem = velnor::morph_stem(m, t + step.start, forms);
                w.found = m.is_found != 0;
                sentence.words.push_back(w);
                path.push_back(velnor::unit_morph{&m, t + step.start});
                spans.push_back({step.start, step.end});
            }
            // The grouper is cleared for each sentence and given one tag per morph on the path, in
            // path order.
            units.clear();
            for (const velnor::unit_morph& m : path)
                units.add_tag(tags.lookup_name(m.m->pos));
            if (!path.empty())
                units.group();
            std::size_t first = 0;
            for (std::size_t i = 0; i < path.size(); ++i) {
                // A unit runs from first up to the morph marked ends_unit. With end marks at
                // indices 1 and 3, the units are morphs 0 to 1 and 2 to 3; morphs after the last
                // end mark form no unit.
                if (!units.marks()[i].ends_unit)
                    continue;
                const std::vector<velnor::unit_morph> unit(path.begin() + first, path.begin() + i + 1);
                lattice_word u;
                // The unit's surface runs from the first morph's start byte to the last morph's
                // end byte.
                u.surface = utf8.substr(spans[first].first, spans[i].second - spans[first].first);
                const velnor::unit_result tag = velnor::unit_tag(heads, tags, unit, velnor::transducer_use::when_flagged);
                const velnor::unit_result stem =
                    velnor::unit_stem(stems, tags, forms, unit, velnor::transducer_use::when_flagged);
                u.tag = tag.text;
                u.stem = stem.text;
                // A unit counts as found only when both its tag and its stem lookups were found.
                u.found = tag.found && stem.found;
                sentence.units.push_back(u);
                first = i + 1;
            }
            sentences.push_back(sentence);
        }
        // After a newline the scan skips past it; after the mark, end already points past it. For
        // "X\nY" end is 1, so the next sentence starts at 2.
        start = end == utf8.size() ? end : (utf8[end] == '\n' ? end + 1 : end);
    }
    return sentences;
}

}  // namespace sample_test
