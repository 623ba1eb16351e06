#ifndef ENTITIES_RESOURCES_CV_ADAPTERS_H
#define ENTITIES_RESOURCES_CV_ADAPTERS_H

// The small kit adapters through which the engine runs the kit's stages
// without a document: a resource accessor that opens the named lexicon
// files of a directory, a resource configuration whose stemmer is such a
// file, a byte stream over a C file, a one-word document analysis and a
// case normaliser that hands its one term on unchanged.
//
// Every resource other than the named lexicon is the standard installation
// of the directory (variant "std"), so that a language whose stemming
// belongs to the CJK analyser finds its dictionaries and tables there.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_configuration.h"

#include <cstdio>
#include <exception>
#include <string>

// A resource the front was asked for and cannot give: its file is not in
// the directory.
class cv_resource_missing : public std::exception {
public:
    explicit cv_resource_missing(const char* operation);
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A file opened for binary reading; closed by the destructor.
class cv_bstream : public velnor::byte_stream_interface {
public:
    explicit cv_bstream(std::FILE* file) : m_file(file) {}
    ~cv_bstream() override;

    cv_bstream(const cv_bstream&) = delete;
    cv_bstream& operator=(const cv_bstream&) = delete;

    unsigned long read(void* buffer, unsigned long n) override;

private:
    std::FILE* m_file;
};

// Names a lexicon file by the directory and the file spec's variant,
// which is the file's name; the standard variant "std" is named as the
// kit's file accessor names it.
class cv_resource_accessor : public velnor::resource_accessor_interface {
public:
    explicit cv_resource_accessor(const char* directory);
    ~cv_resource_accessor() override;

    // A missing file raises velnor::file_not_found naming the path.
    velnor::byte_stream_interface* get(const velnor::resource_spec_interface& spec, const char* language,
                                       const char* directory) override;
    void deallocate_byte_stream(velnor::byte_stream_interface* stream) override;
    // The path, kept in one string that every call reuses.
    const char* get_spec_identification(const velnor::resource_spec_interface& spec, const char* language,
                                        const char* directory) override;

    static const char* const standard_variant;

private:
    static bool is_standard(const velnor::resource_spec_interface& spec);

    CvPQCString m_directory;
    CvPQCString m_identification;
    velnor::file_accessor m_standard;
};

// The stemmer is the named lexicon file; every other resource is the
// standard one of the language in the directory, when its file is there,
// and otherwise raises cv_resource_missing naming the operation.
class cv_resource_configuration : public velnor::resource_configuration_interface {
public:
    cv_resource_configuration(const char* lexicon_file, const char* language, const char* directory);
    ~cv_resource_configuration() override;

    // The names the kit's table of resources uses.
    typedef velnor::resource_spec_interface resource_spec_interface;
    typedef velnor::lexicon_spec lexicon_spec;

#define CV_DECLARE_RESOURCE_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind op() const override;
    VELNOR_RESOURCE_TABLE(CV_DECLARE_RESOURCE_OVERRIDE)
#undef CV_DECLARE_RESOURCE_OVERRIDE

private:
    const velnor::resource_spec_interface& present(const velnor::resource_spec_interface& spec,
                                                   const char* operation) const;
    const velnor::lexicon_spec& present(const velnor::lexicon_spec& spec, const char* operation) const;

    CvPQCString m_file;
    velnor::file_spec m_file_spec;
    velnor::lexicon_spec m_spec;
    velnor::file_configuration m_standard;
    CvPQCString m_language;
    mutable velnor::file_accessor m_paths;
};

// A document of one word: one term (alphabetic, characters 0 to n - 1), one
// sentence, one paragraph, one language setting.
class cv_document_analysis : public velnor::document_analysis_interface {
public:
    cv_document_analysis(velnor::platform_interface& platform, velnor::memory_allocator_interface& allocator,
                         const char* language, const CvPQString& word);
    ~cv_document_analysis() override;

    cv_document_analysis(const cv_document_analysis&) = delete;
    cv_document_analysis& operator=(const cv_document_analysis&) = delete;

    velnor::language_setting_list::const_iterator first_language_setting() const override;
    velnor::language_setting_list::iterator first_language_setting() override;
    velnor::language_setting_list::const_iterator end_language_setting() const override;
    velnor::language_setting_list::iterator end_language_setting() override;
    void insert_language_setting_before(velnor::language_setting_list::iterator position,
                                        const velnor::language_setting& setting) override;
    velnor::paragraph_list::const_iterator first_paragraph() const override;
    velnor::paragraph_list::const_iterator end_paragraph() const override;
    velnor::paragraph_list::const_iterator first_paragraph(velnor::markup_element_list::const_iterator) const override;
    velnor::paragraph_list::const_iterator end_paragraph(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* first_sentence(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* end_sentence(velnor::markup_element_list::const_iterator) const override;
    const velnor::sentence* first_sentence(velnor::language_setting_list::const_iterator) const override;
    const velnor::sentence* end_sentence(velnor::language_setting_list::const_iterator) const override;
    const velnor::sentence* first_bibliography_sentence() const override;
    const velnor::sentence* end_bibliography_sentence() const override;
    unsigned int sentence_number_limit() const override { return 1; }
    unsigned int paragraph_number_limit() const override { return 1; }
    velnor::platform_interface& get_platform() const override { return m_platform; }

    const velnor::sentence* the_sentence() const { return m_sentence; }
    const velnor::term* the_term() const { return m_term; }

private:
    velnor::platform_interface& m_platform;
    velnor::suballocator m_arena;
    velnor::language_setting_list m_settings;
    velnor::paragraph_list m_paragraphs;
    velnor::sentence* m_sentence;
    velnor::character* m_characters;
    velnor::term* m_term;
};

// Hands the one term on, whatever the sentence.
class cv_case_normalizer : public velnor::normalization_interface {
public:
    cv_case_normalizer(velnor::platform_interface& platform, const velnor::term* t) : m_platform(platform), m_term(t) {}

    const velnor::term* first_term(const velnor::sentence*) const override { return m_term; }
    const velnor::term* end_term(const velnor::sentence*) const override { return nullptr; }
    unsigned int term_number_limit() const override { return 1; }
    velnor::platform_interface& get_platform() const override { return m_platform; }

private:
    velnor::platform_interface& m_platform;
    const velnor::term* m_term;
};

#endif
