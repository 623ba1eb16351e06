#ifndef VELNOR_INTAKE_LANGUAGE_IDENTIFIER_H
#define VELNOR_INTAKE_LANGUAGE_IDENTIFIER_H

// The language-identifying generator: reads a document in blocks, decides
// from them its format (HTML or plain text), its encoding and its language,
// converts each block to characters and serves them, through its own
// character stream, to the plain-text or HTML generator it owns, which build
// the segments. Facts the client sets are taken as given. Instead of
// generating segments a client may ask for the document properties, the
// findings block by block.

#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/converter.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"
#include "kit/intake/generator.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/langid_document_properties.h"
#include "kit/intake/langid_encoding_detector.h"
#include "kit/intake/langid_markup_removal.h"
#include "kit/intake/langid_scoring.h"
#include "kit/platform/langid_config.h"
#include "kit/platform/language_encoding_map.h"
#include "kit/platform/platform_interface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velnor {

class platform_implementation;
class resource_configuration_interface;

class language_id_generator_interface : public generator_interface {
public:
    // Forgets every (encoding, language) pair considered.
    virtual void clear_encoding_language() = 0;
    // Considers the language (or the set "all" or "european") in the
    // encoding from now on. Null names are refused.
    virtual void add_encoding_language(const char* encoding, const char* language) = 0;
    // Null and unknown names change nothing.
    virtual void remove_encoding_language(const char* encoding, const char* language) = 0;
    // "html" or "plaintext"; anything else is refused.
    virtual void set_format(const char* format) = 0;
    // Reads the rest of the document block by block and reports the findings;
    // the blocks read here are not served to the generators.
    virtual void get_document_properties(document_properties_interface& properties) = 0;
};

// What the identifier takes from the platform's shared resources: the
// identification configuration, each language's frequency file, the
// language and encoding names, and its two generators over its own
// character stream. Everything returned by reference must outlive the
// identifier.
class langid_resources {
public:
    virtual ~langid_resources() {}
    virtual const langid_config& langid_configuration() = 0;
    virtual const frequency_file& frequency(const char* language) = 0;
    virtual const language_encoding_map& language_names() = 0;
    virtual std::unique_ptr<generator_interface> make_plain_text_generator(
        unicode_character_stream_with_offset_interface& stream) = 0;
    virtual std::unique_ptr<html_generator_interface> make_html_generator(
        unicode_character_stream_with_offset_interface& stream) = 0;
};

// The identification files and the names from a platform's cache, as a
// resource configuration names them: "langid-config" asked for under the
// language "english", one "frequency-file" per language, and the
// language-encoding configuration without language. Making the two
// generators is left to a derived class.
class platform_langid_resources : public langid_resources {
public:
    platform_langid_resources(platform_implementation& platform, const resource_configuration_interface& configuration)
        : s_platform(platform), s_configuration(configuration) {}
    const langid_config& langid_configuration() override;
    const frequency_file& frequency(const char* language) override;
    const language_encoding_map& language_names() override;

protected:
    platform_implementation& platform() { return s_platform; }
    const resource_configuration_interface& configuration() const { return s_configuration; }

private:
    platform_implementation& s_platform;
    const resource_configuration_interface& s_configuration;
};

class language_id_generator_implementation : public language_id_generator_interface,
                                             private langid_charset_target {
public:
    // The stream through which the owned generators read the identifier's
    // characters with their byte offsets in the document.
    class langid_unicode_character_stream : public unicode_character_stream_with_offset_interface {
    public:
        explicit langid_unicode_character_stream(language_id_generator_implementation* owner)
            : lid_impl(owner), s_encoding("utf_8") {}
        unsigned long read(character*, unsigned long) override { return 0; }
        ~langid_unicode_character_stream() override {}
        unsigned long read(character* out, unsigned long n, unsigned int* offsets, unsigned long& next_offset,
                           bool single) override;
        void set_encoding(const char* encoding) override { s_encoding = char_ptr(encoding ? encoding : ""); }
        const char* get_encoding() override { return s_encoding.ptr(); }
        void reset(language_id_generator_implementation* owner) { lid_impl = owner; }

    private:
        language_id_generator_implementation* lid_impl;
        char_ptr s_encoding;
    };

    language_id_generator_implementation(platform_interface& platform, std::unique_ptr<langid_resources> resources,
                                         byte_stream_interface& stream);
    ~language_id_generator_implementation() override;

    language_id_generator_implementation(const language_id_generator_implementation&) = delete;
    language_id_generator_implementation& operator=(const language_id_generator_implementation&) = delete;

    bool more() override;
    void generate_segment(fillable_segment_with_offset_interface& segment) override;
    void reset() override;
    void set_language(const char* language) override;
    void set_encoding(const char* encoding) override;
    platform_interface& get_platform() const override { return s_platform; }
    void clear_encoding_language() override;
    void add_encoding_language(const char* encoding, const char* language) override;
    void remove_encoding_language(const char* encoding, const char* language) override;
    void set_format(const char* format) override;
    void get_document_properties(document_properties_interface& properties) override;

    // The current decisions ("" until made or set).
    const char* language() const { return s_language.ptr(); }
    const char* encoding() const { return s_encoding.ptr(); }
    const char* format() const { return s_format.ptr(); }
    // The scored candidates of the last block, best first.
    const std::vector<properties_score>& scores() const { return s_scorer.scores(); }
    // The languages considered for an encoding; null when it has none.
    list<language_info>* languages(const char* encoding) { return s_scorer.language_list(encoding); }
    // The n-grams of an encoding's languages; null when it has none.
    language_frequency_map* frequency_map(const char* encoding) { return s_scorer.frequency_map(encoding); }
    langid_unicode_character_stream& character_stream() { return s_stream; }

    // Serves characters of the document with their byte offsets; the
    // stream's read forwards here with the stream's encoding name.
    unsigned long read_buffer(character* out, unsigned long n, unsigned int* offsets, unsigned long& next_offset,
                              const char* encoding, bool single);

private:
    // langid_charset_target: the "meta" charset step of markup removal.
    bool wants_declared_charset() const override { return s_use_charset_setting && s_find_encoding; }
    bool covers_encoding(const char* canonical_encoding) const override;
    void set_declared_encoding(const char* charset) override { set_encoding(charset); }

    unsigned long read_convert_process_input();
    void encoding_identification(resizable_array<char_ptr>& candidates);
    void language_identification(const resizable_array<char_ptr>& candidates);
    // Converts the current block with the converter of `s_encoding` into the
    // characters served, each with its byte offset in the document.
    void convert_current_block();
    x_to_unicode_converter* converter_for(const char* encoding);
    x_to_unicode_converter& ensure_converter(const char* encoding);
    void add_language(const char* encoding, const char* language);
    // The generator of the format identified for the block being served;
    // a generator hands over only once it has used what it took.
    generator_interface& serving_generator();
    static const char* format_generator(const char* format);
    generator_interface& generator_of(const std::string& format);
    // Makes a generator count its characters from this place in the document.
    static void resume_generator(generator_interface& generator, unsigned long characters);
    // Copies count characters of the block from `from` on, with their
    // document offsets.
    void serve(unsigned long from, unsigned long count, character* out, unsigned int* offsets) const;
    // A letter, digit or mark: a character that goes on a word.
    static bool continues_word(character c);
    // The document offset of the next character not served yet.
    unsigned long next_unserved_offset() const;
    // At the end of the input: the character cut by it, as U+FFFD, becomes
    // the block served; false when there is none.
    bool flush_converter();
    void read_first_block_once();

    platform_interface& s_platform;
    platform_implementation* s_platform_implementation;
    std::unique_ptr<langid_resources> s_resources;
    const langid_config& s_langid_config;
    langid_unicode_character_stream s_stream;
    byte_stream_interface& s_byte_stream;
    unsigned long s_detection_size;
    unsigned long s_encoding_size;
    unsigned long s_block_size;
    std::vector<unsigned char> s_bytes;
    unsigned long s_bytes_read;
    // Document offset of the current block's first byte.
    unsigned long s_block_start;
    // Document offset of the first byte the serving converter has converted
    // since it was made or reset: its own offsets count from there.
    unsigned long s_offset_base;
    std::vector<character> s_scan_chars;
    unsigned long s_scan_count;
    std::vector<character> s_wide;
    std::vector<unsigned char> s_stripped;
    unsigned long s_stripped_count;
    std::vector<character> s_chars;
    unsigned long s_char_count;
    // The served characters' offsets as the converter counts them: a
    // character's document offset is s_offset_base more.
    std::vector<unsigned int> s_converter_offsets;
    unsigned long s_char_position;
    unsigned long s_total_bytes;
    const language_encoding_map& s_language_encoding_config;
    langid_scorer s_scorer;
    unicode_converter s_converter;
    std::map<std::string, std::unique_ptr<x_to_unicode_converter> > s_converters;
    std::unique_ptr<generator_interface> s_plain_text_generator;
    std::unique_ptr<html_generator_interface> s_html_generator;
    bool s_find_format;
    bool s_find_encoding;
    bool s_find_language;
    bool s_use_charset_setting;
    bool s_format_first_time_only;
    bool s_encoding_first_time_only;
    bool s_language_first_time_only;
    bool s_automatic_encoding_detection;
    unsigned int s_highest_ngram_order;
    unsigned int s_markup_threshold;
    char_ptr s_language;
    char_ptr s_encoding;
    char_ptr s_format;
    encoding_detector s_encoding_detector;
    langid_markup_remover s_markup_remover;
    // True once a block of the current document has been read.
    bool s_block_read;
    // The format whose generator is serving; "" until the first segment is
    // asked for. The format of the generator the current block goes to.
    std::string s_serving_format;
    std::string s_block_format;
    // Characters served to the generators since reset.
    unsigned long s_served = 0;
    // True when the last character served belongs to a word, which a block
    // of the other format must not cut.
    bool s_word_running = false;
    // True while blocks are read for the document properties.
    bool s_reporting;
};

// An identifier over the resources that the configuration names, from the
// platform's cache and pools: its two files, the names, and generators made
// with the plain-text configuration and list-item lexicon and with the HTML
// configuration. skip_analysis_config goes to the plain-text generator.
language_id_generator_interface* make_language_id_generator(const resource_configuration_interface& configuration,
                                                            platform_interface& platform,
                                                            byte_stream_interface& stream,
                                                            bool skip_analysis_config);
// An identifier over the resources given; it owns them.
language_id_generator_interface* make_language_id_generator(platform_interface& platform,
                                                            std::unique_ptr<langid_resources> resources,
                                                            byte_stream_interface& stream);
// Null is ignored.
void delete_language_id_generator(language_id_generator_interface* generator);

// The client handle: owns one identifier.
class language_id_generator : public language_id_generator_interface {
public:
    language_id_generator(const resource_configuration_interface& configuration, platform_interface& platform,
                          byte_stream_interface& stream, bool skip_analysis_config)
        : s_impl(make_language_id_generator(configuration, platform, stream, skip_analysis_config)) {}
    language_id_generator(platform_interface& platform, std::unique_ptr<langid_resources> resources,
                          byte_stream_interface& stream)
        : s_impl(make_language_id_generator(platform, std::move(resources), stream)) {}
    ~language_id_generator() override { delete_language_id_generator(s_impl); }

    language_id_generator(const language_id_generator&) = delete;
    language_id_generator& operator=(const language_id_generator&) = delete;

    bool more() override { return s_impl->more(); }
    void generate_segment(fillable_segment_with_offset_interface& segment) override {
        s_impl->generate_segment(segment);
    }
    void reset() override { s_impl->reset(); }
    void set_language(const char* language) override { s_impl->set_language(language); }
    void set_encoding(const char* encoding) override { s_impl->set_encoding(encoding); }
    platform_interface& get_platform() const override { return s_impl->get_platform(); }
    void clear_encoding_language() override { s_impl->clear_encoding_language(); }
    void add_encoding_language(const char* encoding, const char* language) override {
        s_impl->add_encoding_language(encoding, language);
    }
    void remove_encoding_language(const char* encoding, const char* language) override {
        s_impl->remove_encoding_language(encoding, language);
    }
    void set_format(const char* format) override { s_impl->set_format(format); }
    void get_document_properties(document_properties_interface& properties) override {
        s_impl->get_document_properties(properties);
    }

private:
    language_id_generator_interface* s_impl;
};

// The client's view of an identification: made over an identifier, it
// already holds the findings for the identifier's current input.
class document_properties : public document_properties_interface {
public:
    explicit document_properties(language_id_generator_interface& identifier);
    ~document_properties() override { delete_document_properties(s_impl); }

    vector<language_properties>& get_language_list() override { return s_impl->get_language_list(); }
    const vector<language_properties>& get_language_list() const override {
        return static_cast<const document_properties_interface*>(s_impl)->get_language_list();
    }
    std::vector<properties_array>& get_properties_array() override { return s_impl->get_properties_array(); }
    const std::vector<properties_array>& get_properties_array() const override {
        return static_cast<const document_properties_interface*>(s_impl)->get_properties_array();
    }
    void set_character_encoding(const char* encoding) override { s_impl->set_character_encoding(encoding); }
    const char* get_character_encoding() const override { return s_impl->get_character_encoding(); }
    void set_document_format(const char* format) override { s_impl->set_document_format(format); }
    const char* get_document_format() const override { return s_impl->get_document_format(); }
    platform_interface& get_platform() const override { return s_impl->get_platform(); }

private:
    document_properties_interface* s_impl;
};

}  // namespace velnor

#endif
