/*
 * Checks file_configuration, which answers each resource accessor of
 * resource_configuration_interface with a file_spec or a lexicon_spec built from one variant word.
 * The expected_resources table names each accessor through a pointer to member and gives its type
 * word and whether the file name carries the language. The table is kept apart from the production
 * table, so any change in naming shows up as a mismatch. file_of reduces either kind of row to its
 * file_spec, and the tests walk the table for each variant. A minimal configuration at the end
 * shows which accessors the interface answers by default and what those defaults throw.
 */
#include "kit/platform/resource_configuration.h"

#include "kit/foundation/failure.h"
#include "kit/platform/resource_accessor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velnor::file_configuration;
using velnor::file_spec;
using velnor::lexicon_spec;
using velnor::resource_configuration_interface;
using velnor::resource_spec_interface;

// Pointers to the two kinds of const accessors; in each row exactly one of them is set and the
// other is null.
typedef const resource_spec_interface& (resource_configuration_interface::*file_operation)() const;
typedef const lexicon_spec& (resource_configuration_interface::*lexicon_operation)() const;

// What every configuration answers, written out independently of the
// production table.
struct expected_resource {
    const char* name;
    file_operation file;
    lexicon_operation lexicon;
    const char* type_word;
    bool language_prefix;
};

// #op turns the accessor name into the row name, which is used in traces and to single out
// normalize_phrase_lexicon.
#define FILE_ROW(op, word, prefix) {#op, &resource_configuration_interface::op, nullptr, word, prefix}
#define LEXICON_ROW(op, word, prefix) {#op, nullptr, &resource_configuration_interface::op, word, prefix}

const expected_resource expected_resources[] = {
    FILE_ROW(lang_id_config, "langid-config", false),
    FILE_ROW(frequency_file_config, "frequency-file", true),
    FILE_ROW(plain_text_config, "plaintext-config", false),
    FILE_ROW(html_config, "html-config", false),
    FILE_ROW(language_encoding_config, "language-encoding-config", false),
    FILE_ROW(word_seg_config, "wordseg-config", false),
    FILE_ROW(unsupported_config, "unsupported-config", false),
    FILE_ROW(analysis_markup_config, "analysis-markup-config", false),
    FILE_ROW(analysis_language_config, "analysis-language-config", true),
    FILE_ROW(hmm, "hmm", true),
    LEXICON_ROW(encoding_detector, "encoding-detector", false),
    LEXICON_ROW(list_item, "list-item", false),
    LEXICON_ROW(segmenter, "segmenter", true),
    LEXICON_ROW(abbrev, "abbrev", true),
    LEXICON_ROW(multiword, "multiword", true),
    LEXICON_ROW(stemmer, "stemmer", true),
    LEXICON_ROW(tagged_stemmer, "tagged-stemmer", true),
    LEXICON_ROW(tagger_lexicon, "tagger-lexicon", true),
    LEXICON_ROW(tagger_guesser, "tagger-guesser", true),
    LEXICON_ROW(remapper, "remapper", true),
    LEXICON_ROW(remapper_guesser, "remapper-guesser", true),
    LEXICON_ROW(grouper, "grouper", true),
    LEXICON_ROW(normalize_phrase_lexicon, "phrase-lexicon-cd", true),
    LEXICON_ROW(stem_tag_lexicon, "stem-tag-lexicon", true),
    LEXICON_ROW(stem_tag_guesser, "stem-tag-guesser", true),
    FILE_ROW(code_table, "code-table", true),
    FILE_ROW(pat_index_spec, "index", true),
    FILE_ROW(pat_lexicon_spec, "pat", true),
    FILE_ROW(tag_table_spec, "grammar", true),
    FILE_ROW(matrix_spec, "matrix", true),
    FILE_ROW(matrix_table_spec, "matrix-table", true),
    FILE_ROW(conjugation_form_spec, "cforms", true),
    FILE_ROW(cj_stemmer_spec, "stemmer", true),
    FILE_ROW(cj_tagger_spec, "tagger", true),
    FILE_ROW(cj_tagged_stemmer_spec, "tagged-stemmer", true),
    FILE_ROW(cj_bunsetu_spec, "bunsetu", true),
};

// Keeps the table at one row per accessor checked; adding an accessor means adding a row and
// raising the count.
static_assert(sizeof(expected_resources) / sizeof(expected_resources[0]) == 36, "36 resources");

// For a lexicon row the simple specification inside it is used. The reference dynamic_cast throws
// std::bad_cast, failing the test, if the configuration returns a class other than file_spec.
const file_spec& file_of(const resource_configuration_interface& c, const expected_resource& r) {
    const resource_spec_interface& spec =
        r.file ? (c.*r.file)() : (c.*r.lexicon)().get_simple_spec();
    return dynamic_cast<const file_spec&>(spec);
}

// For every variant, each specification must carry that variant and the row's type word, and
// ignore_language must be the inverse of the prefix flag. Only the phrase lexicon, whose word ends
// in "-cd", is a cd_resource.
TEST(FileConfiguration, EveryVariantNamesAllResources) {
    for (const char* variant : {"std", "sub", "pq"}) {
        const file_configuration configuration(variant);
        int language_independent = 0;
        for (const expected_resource& r : expected_resources) {
            SCOPED_TRACE(std::string(variant) + " " + r.name);
            // Lexicon rows must be simple, since file_of asks for the simple specification.
            if (r.lexicon) {
                EXPECT_EQ((configuration.*r.lexicon)().type(), lexicon_spec::simple);
            }
            const file_spec& spec = file_of(configuration, r);
            EXPECT_STREQ(spec.variant(), variant);
            EXPECT_STREQ(spec.type(), r.type_word);
            EXPECT_EQ(spec.ignore_language(), !r.language_prefix);
            EXPECT_EQ(spec.get_type(), std::string(r.name) == "normalize_phrase_lexicon"
                                           ? resource_spec_interface::cd_resource
                                           : resource_spec_interface::fsm_resource);
            language_independent += spec.ignore_language();
        }
        // Nine rows have no language prefix: seven file rows (lang_id_config, plain_text_config,
        // html_config, language_encoding_config, word_seg_config, unsupported_config and
        // analysis_markup_config) and two lexicon rows (encoding_detector and list_item).
        EXPECT_EQ(language_independent, 9);
    }
}

// Equality is by value. Configurations built from the same variant compare equal for every
// accessor, including one built with an explicit allocator, and a different variant differs for
// every accessor.
TEST(FileConfiguration, SameVariantGivesEqualSpecifications) {
    velnor::new_delete_memory_allocator memory(false);
    const file_configuration a("std");
    const file_configuration b(memory, "std");
    const file_configuration sub("sub");
    for (const expected_resource& r : expected_resources) {
        SCOPED_TRACE(r.name);
        if (r.file) {
            EXPECT_TRUE((a.*r.file)() == (b.*r.file)());
            EXPECT_FALSE((a.*r.file)() == (sub.*r.file)());
        } else {
            EXPECT_TRUE((a.*r.lexicon)() == (b.*r.lexicon)());
            EXPECT_FALSE((a.*r.lexicon)() == (sub.*r.lexicon)());
        }
    }
}

// Ties the configuration's specifications to the names file_accessor gives them, with the language
// prefix present or absent as the table says.
TEST(FileConfiguration, NamesFilesThroughTheFileAccessor) {
    const file_configuration configuration("std");
    velnor::file_accessor accessor("/opt/kit");
    auto name = [&](const resource_spec_interface& spec) {
        return std::string(accessor.get_spec_identification(spec, "english", nullptr));
    };
    EXPECT_EQ(name(configuration.hmm()), "/opt/kit/english-std.hmm");
    EXPECT_EQ(name(configuration.html_config()), "/opt/kit/std.html-config");
    EXPECT_EQ(name(configuration.normalize_phrase_lexicon().get_simple_spec()),
              "/opt/kit/english-std.phrase-lexicon-cd");
    // The stemmer lexicon and cj_stemmer_spec share the variant, the type word and the language
    // flag, so both name one file; the tagged stemmers pair up the same way.
    EXPECT_EQ(name(configuration.stemmer().get_simple_spec()), name(configuration.cj_stemmer_spec()));
    EXPECT_EQ(name(configuration.tagged_stemmer().get_simple_spec()),
              name(configuration.cj_tagged_stemmer_spec()));
    EXPECT_EQ(name(configuration.list_item().get_simple_spec()), "/opt/kit/std.list-item");
}

// A configuration that answers only what it must.
class minimal_configuration : public resource_configuration_interface {
public:
    // s_file is declared before s_lexicon, so it is constructed before s_lexicon is built from it;
    // reversing the declarations would break this.
    minimal_configuration() : s_file("std", "any"), s_lexicon(s_file) {}
#define MINIMAL_FILE(op) \
    const resource_spec_interface& op() const override { return s_file; }
#define MINIMAL_LEXICON(op) \
    const lexicon_spec& op() const override { return s_lexicon; }
    // Every accessor except tagged_stemmer and cj_tagged_stemmer_spec is overridden, so those two
    // fall to the interface's own definitions.
    MINIMAL_FILE(lang_id_config)
    MINIMAL_FILE(frequency_file_config)
    MINIMAL_FILE(plain_text_config)
    MINIMAL_FILE(html_config)
    MINIMAL_FILE(language_encoding_config)
    MINIMAL_FILE(word_seg_config)
    MINIMAL_FILE(unsupported_config)
    MINIMAL_FILE(analysis_markup_config)
    MINIMAL_FILE(analysis_language_config)
    MINIMAL_FILE(hmm)
    MINIMAL_LEXICON(encoding_detector)
    MINIMAL_LEXICON(list_item)
    MINIMAL_LEXICON(segmenter)
    MINIMAL_LEXICON(abbrev)
    MINIMAL_LEXICON(multiword)
    MINIMAL_LEXICON(stemmer)
    MINIMAL_LEXICON(tagger_lexicon)
    MINIMAL_LEXICON(tagger_guesser)
    MINIMAL_LEXICON(remapper)
    MINIMAL_LEXICON(remapper_guesser)
    MINIMAL_LEXICON(grouper)
    MINIMAL_LEXICON(normalize_phrase_lexicon)
    MINIMAL_LEXICON(stem_tag_lexicon)
    MINIMAL_LEXICON(stem_tag_guesser)
    MINIMAL_FILE(code_table)
    MINIMAL_FILE(pat_index_spec)
    MINIMAL_FILE(pat_lexicon_spec)
    MINIMAL_FILE(tag_table_spec)
    MINIMAL_FILE(matrix_spec)
    MINIMAL_FILE(matrix_table_spec)
    MINIMAL_FILE(conjugation_form_spec)
    MINIMAL_FILE(cj_stemmer_spec)
    MINIMAL_FILE(cj_tagger_spec)
    MINIMAL_FILE(cj_bunsetu_spec)

private:
    file_spec s_file;
    lexicon_spec s_lexicon;
};

// Both default answers throw resource_unspecified with the pinned number, message and resource
// name.
TEST(ResourceConfiguration, TaggedStemmersAreUnspecifiedByDefault) {
    const minimal_configuration configuration;
    // Takes any callable; reaching the line after ask() means no exception was thrown, which is a
    // failure.
    auto check = [](auto&& ask) {
        try {
            ask();
            ADD_FAILURE() << "answered";
        } catch (const velnor::resource_unspecified& e) {
            EXPECT_EQ(e.error_number(), 5);
            EXPECT_STREQ(e.what(), "feature not implemented");
            EXPECT_STREQ(e.resource_name(), "tagged stemmer resource");
        }
    };
    check([&] { configuration.tagged_stemmer(); });
    check([&] { configuration.cj_tagged_stemmer_spec(); });
    // An overridden accessor answers without throwing.
    EXPECT_NO_THROW(configuration.multiword());
}

}  // namespace
