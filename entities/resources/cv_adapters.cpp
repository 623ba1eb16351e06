/*
 * Adapts a single word and one stemmer lexicon file to the kit's resource and document interfaces.
 * cv_resource_accessor serves specs whose variant is std from a standard accessor over the same
 * directory and any other variant from the file of that name in the directory, through cv_bstream.
 * cv_resource_configuration answers each resource by asking the standard configuration and
 * checking with stat, where the spec names a single file, that the file exists, except that the
 * stemmer resource is the configured lexicon file. cv_document_analysis presents the word as one
 * term in one sentence, one paragraph and one language setting, all allocated in its arena.
 */
#include "entities/resources/cv_adapters.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/failure.h"

#include <cstring>
#include <sys/stat.h>

cv_resource_missing::cv_resource_missing(const char* operation)
    : m_message(std::string("The stemmer-lexicon front has no ") + operation + " resource") {}

// Each stream is made by get from a file that opened, and closing it here ends the stream.
cv_bstream::~cv_bstream() { std::fclose(m_file); }

unsigned long cv_bstream::read(void* buffer, unsigned long n) {
    // Returns the bytes read, fewer than n at end of file or on error.
    return static_cast<unsigned long>(std::fread(buffer, 1, n, m_file));
}

const char* const cv_resource_accessor::standard_variant = "std";

cv_resource_accessor::cv_resource_accessor(const char* directory)
    : m_directory(directory ? directory : ""), m_identification(""), m_standard(directory ? directory : "") {}

cv_resource_accessor::~cv_resource_accessor() {}

bool cv_resource_accessor::is_standard(const velnor::resource_spec_interface& spec) {
    // The reference cast throws std::bad_cast for a spec that is not a file_spec.
    return std::strcmp(dynamic_cast<const velnor::file_spec&>(spec).variant(), standard_variant) == 0;
}

const char* cv_resource_accessor::get_spec_identification(const velnor::resource_spec_interface& spec,
                                                          const char* language, const char* directory) {
    if (is_standard(spec))
        return m_standard.get_spec_identification(spec, language, directory);
    // Other variants resolve to directory + separator + variant name; the returned pointer stays
    // valid until the next call replaces m_identification.
    m_identification = engine_config::directory_with_separator(m_directory.c_str()) +
                       CvPQCString(dynamic_cast<const velnor::file_spec&>(spec).variant());
    return m_identification.c_str();
}

velnor::byte_stream_interface* cv_resource_accessor::get(const velnor::resource_spec_interface& spec,
                                                         const char* language, const char* directory) {
    if (is_standard(spec))
        return m_standard.get(spec, language, directory);
    // The file is opened in binary mode; one that does not open throws file_not_found carrying the
    // path.
    const std::string path = get_spec_identification(spec, language, directory);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw velnor::file_not_found(
            ("In file_byte_stream, the file \"" + path + "\" could not be opened").c_str(), path.c_str());
    return new cv_bstream(file);
}

void cv_resource_accessor::deallocate_byte_stream(velnor::byte_stream_interface* stream) {
    // Streams this accessor made are deleted here; any other goes back to the standard accessor
    // that made it.
    if (cv_bstream* own = dynamic_cast<cv_bstream*>(stream))
        delete own;
    else
        m_standard.deallocate_byte_stream(stream);
}

using velnor::lexicon_spec;
using velnor::resource_spec_interface;

cv_resource_configuration::cv_resource_configuration(const char* lexicon_file, const char* language,
                                                     const char* directory)
    : m_file(lexicon_file ? lexicon_file : ""),
      m_file_spec(m_file.c_str(), "stemmer"),
      m_spec(m_file_spec),
      m_standard(cv_resource_accessor::standard_variant),
      m_language(language ? language : ""),
      m_paths(directory ? directory : "") {}

cv_resource_configuration::~cv_resource_configuration() {}

const velnor::resource_spec_interface& cv_resource_configuration::present(const velnor::resource_spec_interface& spec,
                                                                          const char* operation) const {
    struct stat status;
    // The path is the one the directory accessor gives for the spec and language; a missing file
    // throws cv_resource_missing naming the operation.
    if (::stat(m_paths.get_spec_identification(spec, m_language.c_str(), nullptr), &status) != 0)
        throw cv_resource_missing(operation);
    return spec;
}

const velnor::lexicon_spec& cv_resource_configuration::present(const velnor::lexicon_spec& spec,
                                                               const char* operation) const {
    // The one resource that is not the standard installation's.
    if (std::strcmp(operation, "stemmer") == 0)
        return m_spec;
    // Only a spec with a simple part is checked; any other is passed through as it is.
    if (const resource_spec_interface* file = spec.simple_spec_or_null())
        present(*file, operation);
    return spec;
}

// For each row of VELNOR_RESOURCE_TABLE this defines the method op, which takes the standard
// configuration's spec and returns it through present with op's name as the operation.
#define CV_DEFINE_RESOURCE_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind cv_resource_configuration::op() const {                 \
        return present(m_standard.op(), #op);                                              \
    }
VELNOR_RESOURCE_TABLE(CV_DEFINE_RESOURCE_OVERRIDE)
#undef CV_DEFINE_RESOURCE_OVERRIDE

cv_document_analysis::cv_document_analysis(velnor::platform_interface& platform,
                                           velnor::memory_allocator_interface& allocator, const char* language,
                                           const CvPQString& word)
    : m_platform(platform),
      m_arena(allocator, "cv_document_analysis", 1024, 2.0f),
      m_settings(m_arena),
      m_paragraphs(m_arena) {
    const unsigned long n = word.length();
    // One extra character is allocated so an empty word still gets storage.
    m_characters = static_cast<velnor::character*>(m_arena.allocate(sizeof(velnor::character) * (n + 1)));
    for (unsigned long i = 0; i < n; ++i)
        m_characters[i] = velnor::character(word.codePoints()[i]);
    // The word's characters run from 0 to n - 1.
    const unsigned long last = n == 0 ? 0 : n - 1;
    // The term spans offsets 0 to last; for an empty word this is 0 to 0 with length 0.
    m_term = new (m_arena.allocate(sizeof(velnor::term)))
        velnor::term(m_characters, n, velnor::term::alphabetic, 0, last, nullptr, 0);
    // The sentence holds the one term, and the language setting and paragraph cover the same
    // offsets.
    m_sentence = new (m_arena.allocate(sizeof(velnor::sentence))) velnor::sentence(m_term, nullptr, false, false, 0);
    m_settings.insert(m_settings.end(), velnor::language_setting(language, 0, last, 0));
    m_paragraphs.insert(m_paragraphs.end(), velnor::paragraph(m_sentence, nullptr, 0));
}

cv_document_analysis::~cv_document_analysis() {}

velnor::language_setting_list::const_iterator cv_document_analysis::first_language_setting() const {
    return m_settings.begin();
}
velnor::language_setting_list::iterator cv_document_analysis::first_language_setting() { return m_settings.begin(); }
velnor::language_setting_list::const_iterator cv_document_analysis::end_language_setting() const {
    return m_settings.end();
}
velnor::language_setting_list::iterator cv_document_analysis::end_language_setting() { return m_settings.end(); }
void cv_document_analysis::insert_language_setting_before(velnor::language_setting_list::iterator position,
                                                          const velnor::language_setting& setting) {
    // Settings are inserted straight into m_settings through the iterator.
    position.insert_before(setting);
}
velnor::paragraph_list::const_iterator cv_document_analysis::first_paragraph() const { return m_paragraphs.begin(); }
velnor::paragraph_list::const_iterator cv_document_analysis::end_paragraph() const { return m_paragraphs.end(); }
// The element argument is ignored: every element maps to the document's single paragraph.
velnor::paragraph_list::const_iterator cv_document_analysis::first_paragraph(
    velnor::markup_element_list::const_iterator) const {
    return first_paragraph();
}
velnor::paragraph_list::const_iterator cv_document_analysis::end_paragraph(
    velnor::markup_element_list::const_iterator) const {
    return end_paragraph();
}
// Every range, by element or by language setting, is the one sentence, and a null end pointer
// closes it.
const velnor::sentence* cv_document_analysis::first_sentence(velnor::markup_element_list::const_iterator) const {
    return m_sentence;
}
const velnor::sentence* cv_document_analysis::end_sentence(velnor::markup_element_list::const_iterator) const {
    return nullptr;
}
const velnor::sentence* cv_document_analysis::first_sentence(velnor::language_setting_list::const_iterator) const {
    return m_sentence;
}
const velnor::sentence* cv_document_analysis::end_sentence(velnor::language_setting_list::const_iterator) const {
    return nullptr;
}
// The bibliography is the same single sentence.
const velnor::sentence* cv_document_analysis::first_bibliography_sentence() const { return m_sentence; }
const velnor::sentence* cv_document_analysis::end_bibliography_sentence() const { return nullptr; }
