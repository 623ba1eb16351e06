/*
 * Describes the kit's resources once, in an X-macro table, and expands it into the virtual
 * operations of resource_configuration_interface and the overrides of file_configuration; the .cpp
 * expands it again into compile-time rows. Each row's kind picks the operation's result type and
 * which of file_configuration's two arrays holds the answer. Rows marked pure become pure virtual
 * operations, while the two marked unspecified get interface bodies that throw
 * resource_unspecified. file_configuration builds one specification per row from its variant and
 * the row's type word, in position order.
 */
#ifndef VELNOR_PLATFORM_RESOURCE_CONFIGURATION_H
#define VELNOR_PLATFORM_RESOURCE_CONFIGURATION_H

#include "kit/platform/platform_interface.h"
#include "kit/platform/resource_names.h"

#include <memory>

// Every kind of resource the kit uses, one row each, in the interface's slot
// order. Columns: slot, operation, kind (file or lexicon), member of
// file_configuration, file type word, whether the file name carries the
// language, position of the member in file_configuration (its build order),
// and whether the interface leaves the operation pure or answers it itself.
#define VELNOR_RESOURCE_TABLE(X)                                                                          \
    X(1, lang_id_config, file, s_langid_config, "langid-config", no, 1, pure)                            \
    X(2, frequency_file_config, file, s_frequency_file, "frequency-file", yes, 2, pure)                  \
    X(3, plain_text_config, file, s_plain_text_config, "plaintext-config", no, 3, pure)                  \
    X(4, html_config, file, s_html_config, "html-config", no, 6, pure)                                   \
    X(5, language_encoding_config, file, s_language_encoding_config, "language-encoding-config", no, 7,  \
      pure)                                                                                               \
    X(6, word_seg_config, file, s_wordseg_config, "wordseg-config", no, 8, pure)                         \
    X(7, unsupported_config, file, s_unsupported_config, "unsupported-config", no, 9, pure)              \
    X(8, analysis_markup_config, file, s_analysis_markup_config, "analysis-markup-config", no, 10, pure) \
    X(9, analysis_language_config, file, s_analysis_language_config, "analysis-language-config", yes,   \
      11, pure)                                                                                           \
    X(10, hmm, file, s_hmm, "hmm", yes, 19, pure)                                                         \
    X(11, encoding_detector, lexicon, s_encoding_detector, "encoding-detector", no, 4, pure)              \
    X(12, list_item, lexicon, s_list_item, "list-item", no, 5, pure)                                     \
    X(13, segmenter, lexicon, s_segmenter, "segmenter", yes, 12, pure)                                   \
    X(14, abbrev, lexicon, s_abbrev, "abbrev", yes, 13, pure)                                            \
    X(15, multiword, lexicon, s_multiword, "multiword", yes, 14, pure)                                   \
    X(16, stemmer, lexicon, s_stemmer, "stemmer", yes, 15, pure)                                         \
    X(17, tagged_stemmer, lexicon, s_tagged_stemmer, "tagged-stemmer", yes, 16, unspecified)             \
    X(18, tagger_lexicon, lexicon, s_tagger_lexicon, "tagger-lexicon", yes, 17, pure)                    \
    X(19, tagger_guesser, lexicon, s_tagger_guesser, "tagger-guesser", yes, 18, pure)                    \
    X(20, remapper, lexicon, s_remapper, "remapper", yes, 20, pure)                                      \
    X(21, remapper_guesser, lexicon, s_remapper_guesser, "remapper-guesser", yes, 21, pure)              \
    X(22, grouper, lexicon, s_grouper, "grouper", yes, 22, pure)                                         \
    X(23, normalize_phrase_lexicon, lexicon, s_normalize_phrase_lexicon, "phrase-lexicon-cd", yes, 23,   \
      pure)                                                                                               \
    X(24, stem_tag_lexicon, lexicon, s_stem_tag_lexicon, "stem-tag-lexicon", yes, 24, pure)              \
    X(25, stem_tag_guesser, lexicon, s_stem_tag_guesser, "stem-tag-guesser", yes, 25, pure)              \
    X(26, code_table, file, s_code_table, "code-table", yes, 26, pure)                                   \
    X(27, pat_index_spec, file, s_pat_index_spec, "index", yes, 27, pure)                                \
    X(28, pat_lexicon_spec, file, s_pat_lexicon_spec, "pat", yes, 28, pure)                              \
    X(29, tag_table_spec, file, s_tag_table_spec, "grammar", yes, 29, pure)                              \
    X(30, matrix_spec, file, s_matrix_spec, "matrix", yes, 30, pure)                                     \
    X(31, matrix_table_spec, file, s_matrix_table_spec, "matrix-table", yes, 31, pure)                   \
    X(32, conjugation_form_spec, file, s_conjugation_form_spec, "cforms", yes, 32, pure)                 \
    X(33, cj_stemmer_spec, file, s_cj_stemmer_spec, "stemmer", yes, 33, pure)                            \
    X(34, cj_tagger_spec, file, s_cj_tagger_spec, "tagger", yes, 34, pure)                               \
    X(35, cj_tagged_stemmer_spec, file, s_cj_tagged_stemmer_spec, "tagged-stemmer", yes, 35,             \
      unspecified)                                                                                        \
    X(36, cj_bunsetu_spec, file, s_cj_bunsetu_spec, "bunsetu", yes, 36, pure)

// A file row answers with its file_spec through the resource_spec_interface base; a lexicon row
// answers with its lexicon_spec.
#define VELNOR_RESOURCE_RESULT_file const resource_spec_interface&
#define VELNOR_RESOURCE_RESULT_lexicon const lexicon_spec&
// pure expands to "= 0". unspecified expands to nothing, so those two operations take the
// definitions given in the .cpp.
#define VELNOR_RESOURCE_BODY_pure = 0
#define VELNOR_RESOURCE_BODY_unspecified

namespace velnor {

// Which specification names each kind of resource. Its serial number
// stands for the configuration in keys that may outlive it.
class resource_configuration_interface : public serial_numbered {
public:
    // Virtual so that a configuration can be deleted through the interface.
    virtual ~resource_configuration_interface() {}

// Each row becomes a const virtual operation named by its op column; row 16, for example, gives a
// pure "const lexicon_spec& stemmer() const".
#define VELNOR_DECLARE_RESOURCE_OPERATION(slot, op, kind, member, word, prefix, position, body) \
    virtual VELNOR_RESOURCE_RESULT_##kind op() const VELNOR_RESOURCE_BODY_##body;
    VELNOR_RESOURCE_TABLE(VELNOR_DECLARE_RESOURCE_OPERATION)
#undef VELNOR_DECLARE_RESOURCE_OPERATION

    static const unsigned number_of_resources = 36;

protected:
    // Only subclasses construct a configuration.
    resource_configuration_interface();

private:
    // Configurations are handled by reference: copying and assignment are deleted.
    resource_configuration_interface(const resource_configuration_interface&) = delete;
    resource_configuration_interface& operator=(const resource_configuration_interface&) = delete;
};

// Names every resource as a file of one variant ("std", "sub", "pq") with a
// fixed type word.
class file_configuration : public resource_configuration_interface {
public:
    // variant becomes the variant of every specification. For example, "std" with the stemmer row
    // yields file_spec("std", "stemmer") wrapped in a lexicon_spec.
    explicit file_configuration(const char* variant);
    // The allocator is not used; both constructors call build.
    file_configuration(memory_allocator_interface& allocator, const char* variant);
    ~file_configuration() override;

// Every row, including the two unspecified ones, gets an override here.
#define VELNOR_DECLARE_RESOURCE_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind op() const override;
    VELNOR_RESOURCE_TABLE(VELNOR_DECLARE_RESOURCE_OVERRIDE)
#undef VELNOR_DECLARE_RESOURCE_OVERRIDE

private:
    // Fills, for each member position from first to last, the one array entry that its row's kind
    // calls for.
    void build(const char* variant);

    // Indexed by slot - 1; a slot holds a file or a lexicon specification as
    // its kind says. Built in member order, destroyed in the reverse order.
    std::unique_ptr<file_spec> s_files[number_of_resources];
    // build leaves empty the array that does not match a slot's kind, so s_files[i] and
    // s_lexicons[i] are never both set.
    std::unique_ptr<lexicon_spec> s_lexicons[number_of_resources];
};

}  // namespace velnor

#endif
