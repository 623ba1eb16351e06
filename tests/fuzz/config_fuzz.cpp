// The markup configuration files, each kind through its platform getter
// over an in-memory accessor (the strict reader, then the configuration's
// own reading). Input: a byte choosing the kind, then the file.
// Contract: the getter returns the configuration or raises a kit failure; a
// configuration's failure names the file; every stream the platform took is
// handed back.
#include "kit/platform/analysis_config.h"
#include "kit/platform/html_config.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/language_encoding_config.h"
#include "kit/platform/plaintext_config.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/wordseg_config.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/platform/config_markup.h"
#include "tests/support/platform/langid_files.h"
#include "tests/support/platform/memory_accessor.h"

#include <functional>

namespace {

using velnor::file_configuration;
using velnor::platform_implementation;
using velnor::resource_spec_interface;
using velnor_test::config_encoding;
using velnor_test::config_markup;

// One row for each configuration kind. `spec` picks the file name the fuzzed bytes are stored
// under, and `read` calls the getter for that kind. Both must point at the same configuration
// file; if they don't, the getter asks for a name that holds nothing, and the fuzzed bytes never
// reach the reader.
struct kind {
    const char* name;
    // A pointer to a const member of file_configuration. fuzz_one calls it as
    // `(configuration.*k.spec)()` to reach the spec without knowing the kind.
    const resource_spec_interface& (file_configuration::*spec)() const;
    // Passed to name_of when building the file's name, so it must be the language the `read`
    // lambda hands its getter: "english" for three rows, nullptr where the getter takes no
    // language.
    const char* language;
    std::function<void(platform_implementation&, const file_configuration&)> read;
};

// The input's first byte, taken modulo kind_count, selects a row. write_seeds numbers its seeds by
// this order: html 0, plaintext 1, and on through language-encoding 8.
const kind kinds[] = {
    {"html", &file_configuration::html_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) { p.get_html_config(c.html_config(), nullptr, nullptr); }},
    {"plaintext", &file_configuration::plain_text_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) {
         p.get_plaintext_config(c.plain_text_config(), nullptr, nullptr);
     }},
    {"analysis-markup", &file_configuration::analysis_markup_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) {
         p.get_analysis_markup_config(c.analysis_markup_config(), nullptr, nullptr);
     }},
    {"analysis-language", &file_configuration::analysis_language_config, "english",
     [](platform_implementation& p, const file_configuration& c) {
         p.get_analysis_language_config(c.analysis_language_config(), "english", nullptr);
     }},
    {"wordseg", &file_configuration::word_seg_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) {
         p.get_wordseg_config(c.word_seg_config(), nullptr, nullptr);
     }},
    {"unsupported", &file_configuration::unsupported_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) {
         p.get_unsupported_config(c.unsupported_config(), nullptr, nullptr);
     }},
    {"langid", &file_configuration::lang_id_config, "english",
     [](platform_implementation& p, const file_configuration& c) {
         // This getter also receives the whole configuration, unlike the others, so it can look up
         // the language-encoding file under its own spec.
         p.get_langid_config(c, c.lang_id_config(), "english", nullptr);
     }},
    {"frequency", &file_configuration::frequency_file_config, "english",
     [](platform_implementation& p, const file_configuration& c) {
         p.get_frequency_file(c.frequency_file_config(), "english", nullptr);
     }},
    {"language-encoding", &file_configuration::language_encoding_config, nullptr,
     [](platform_implementation& p, const file_configuration& c) {
         p.get_language_encoding_config(c.language_encoding_config(), nullptr, nullptr);
     }},
};
// Counted from the array. With nine rows, byte 9 selects html again; adding a row shifts which
// kind every byte above it selects.
const unsigned kind_count = sizeof kinds / sizeof kinds[0];

// A minimal language-encoding file, written in cp_1252: english listed with the items "en" and
// "english", utf_8 with the item "utf-8". It sits beside each fuzzed file so a reader that needs
// the names file finds one that parses.
std::string names_file() {
    config_markup names;
    names.open("language-list").list("english").item("en").item("english").close().close()
        .open("encoding-list").list("utf_8").item("utf-8").close().close();
    return names.bytes(config_encoding::cp_1252);
}

}  // namespace

namespace fuzz {

// The names file goes in first, then the fuzzed bytes under the chosen kind's name. Each new
// accessor starts empty.
void fuzz_one(input& in) {
    const kind& k = kinds[in.byte() % kind_count];
    const std::string bytes = in.rest();
    file_configuration configuration("default");
    velnor_test::memory_accessor accessor;
    // For the language-encoding kind, this spec is the names file's own spec. In that case the
    // comparison below skips names_file, and the fuzzed bytes alone fill that name.
    const resource_spec_interface& spec = (configuration.*k.spec)();
    // The same name that the selected getter will derive, because spec and language come from the
    // same row.
    const std::string name = velnor_test::memory_accessor::name_of(spec, k.language, nullptr);
    // The identification configuration reads the names file first.
    if (&spec != &configuration.language_encoding_config())
        accessor.put(velnor_test::memory_accessor::name_of(configuration.language_encoding_config(), nullptr,
                                                           nullptr),
                     names_file());
    accessor.put(name, bytes);
    {
        // The platform lives only inside this block. Its destructor runs before the stream counts
        // are compared, so streams it releases on destruction count as handed back.
        velnor::new_delete_memory_allocator memory;
        platform_implementation platform(memory, accessor, velnor::single_threading_option);
        // The returned configuration is not examined. Only returning, or raising a kit failure
        // checked against this file's name, is accepted.
        contract(name.c_str(), [&] { k.read(platform, configuration); });
    }
    // Compares counts only. For example, two streams taken and one handed back is reported with
    // both numbers.
    if (accessor.gets() != accessor.handed_back())
        broken(std::string(k.name) + ": " + std::to_string(accessor.gets()) + " streams taken, " +
               std::to_string(accessor.handed_back()) + " handed back");
}

// Each seed is the kind byte followed by the file bytes in one encoding. Across all the seeds this
// covers cp_1252, UTF-16 with a mark in both byte orders, and UTF-8 with a mark or a declaration.
void write_seeds() {
    // `kind_index` must match the row's position in `kinds`, or the seed exercises a different
    // reader than its name says.
    auto put = [](unsigned kind_index, const char* name, const config_markup& file, config_encoding e) {
        seed(name, byte(kind_index) + file.bytes(e));
    };
    // Covers comments between items, items with a key attribute, items with a priority attribute,
    // and optional-end-tag's nested lists, one per tag.
    config_markup html;
    html.comment("settings of the html configuration")
        .open("favor-cp1252-numeric-references", {{"key", "false"}}).close()
        .open("segment-boundary-threshold", {{"key", "0"}}).close()
        .open("embedded-markup").item("b").comment("bold").item("i").close()
        .open("empty-markup").item("br").close()
        .open("multimedia-markup").item("script").close()
        .open("remove-markup").item("style").close()
        .open("remove-region").item("noscript").close()
        .open("segment-markup").item("p", "priority", "2").item("h1", "priority", "1").close()
        .open("optional-end-tag").list("p").item("p").item("div").close().list("li").item("li").close().close()
        .open("maximum-segment-size").item("4096").close()
        .open("maximum-markup-depth").item("30").close();
    put(0, "html-cp1252", html, config_encoding::cp_1252);
    // The same markup as the previous seed, so this seed differs only in its encoding.
    put(0, "html-utf16le", html, config_encoding::utf_16_le_mark);
    config_markup plain;
    // maximum-segment-size holds two items here, not one.
    plain.open("maximum-segment-size").item("1000").item("2000").close()
        .open("paragraphs-in-segment").item("7").close()
        .open("uncapitalized-title-words").item("of").item("the").close();
    put(1, "plaintext-utf8", plain, config_encoding::utf_8_declared);
    // Includes a negative number in sentence-token-limit and a comment inside a list.
    config_markup markup;
    markup.open("paragraph-breaking-markup").comment("blocks").item("p").item("div").close()
        .open("sentence-breaking-markup").item("br").close()
        .open("title-enclosing-markup").item("title").close()
        .open("sentence-ambiguity-limit").item("20").close()
        .open("sentence-token-limit").item("-1").close()
        .open("strip-unbalanced-quotes").item("true").close();
    put(2, "analysis-markup", markup, config_encoding::cp_1252_declared);
    config_markup language;
    language.open("sentence-ending-punct").item(".").item("!").close()
        .open("start-bibliography-section").item("References").close()
        .open("non-sentence-ending-abbrev").item("Mr.").item("e.g.").close()
        .open("sentence-starts").item("However").close()
        .open("uncapitalized-title-words").comment("short words").item("of").close();
    put(3, "analysis-language", language, config_encoding::utf_8_mark);
    // Lists keyed by language inside one element, with two languages under prefix-morphemes.
    config_markup wordseg;
    wordseg.open("prefix-morphemes").comment("per language").list("german").item("ab").item("an").close()
        .list("dutch").item("af").close().close()
        .open("suffix-morphemes").list("german").item("heit").close().close()
        .open("segment-whitespace").item("true").close()
        .open("segment-hiragana-on-newline").item("false").close();
    put(4, "wordseg", wordseg, config_encoding::cp_1252);
    config_markup unsupported;
    // Lists keyed by language again; the ngram order applies to a language other than the tokenize
    // lists' language.
    unsupported.open("tokenize-whitespace").list("thai").item("true").close().close()
        .open("tokenize-punctuation").list("thai").item("false").close().close()
        .open("tokenize-ngram-order").list("khmer").item("2").close().close();
    put(5, "unsupported", unsupported, config_encoding::utf_16_be_mark);
    // Numbers are given as strings and passed into the file's text as written.
    velnor_test::langid_settings settings;
    settings.detection_buffer_size = "100";
    settings.highest_ngram_order = "3";
    settings.markup_threshold = "0.5";
    settings.automatic_encoding_detection = true;
    settings.first_time_only = {"html", "encoding"};
    settings.markup_elements = {"p"};
    settings.remove_markup_content = {"script"};
    settings.encodings_languages = {{"utf_8", {"english"}}};
    put(6, "langid", velnor_test::langid_config_file(settings), config_encoding::utf_8_declared);
    // Built by the frequency helper; kind 7, which the read looks up for english.
    put(7, "frequency",
        velnor_test::frequency_file_markup({0.6, 0.3, 0.1}, {0.0}, {{"th", -1.5}, {"he", -2.0}, {"the", -0.5}}),
        config_encoding::utf_8_declared);
    config_markup names;
    // A richer names file than names_file, with two languages and two encodings. As kind 8 it is
    // the fuzzed file itself, so no second names file is stored beside it.
    names.open("language-list").list("english").item("en").item("english").close()
        .list("french").item("fr").close().close()
        .open("encoding-list").list("utf_8").item("utf-8").close().list("cp_1252").item("windows-1252").close()
        .close();
    put(8, "language-encoding", names, config_encoding::cp_1252);
}

}  // namespace fuzz
