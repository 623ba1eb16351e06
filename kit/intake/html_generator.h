#ifndef VELNOR_INTAKE_HTML_GENERATOR_H
#define VELNOR_INTAKE_HTML_GENERATOR_H

// The kit's markup reader: HTML documents, and in strict mode the kit's own
// XML-like resource files, where every syntax error is a failure with a line
// number. This header holds the generator's interface, its handle, the
// strict resource-file form with its encoding sniffing, the setters and
// `reset`.

#include "kit/foundation/bstream_unicode_buffer.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/intake/generator.h"
#include "kit/intake/html_references.h"
#include "kit/platform/language_encoding_map.h"
#include "kit/platform/platform_interface.h"
#include "kit/platform/resource_names.h"

#include <memory>
#include <string>

namespace velnor {

class platform_implementation;
class html_config;
class html_config_rules;
class html_scanner;
class resource_configuration_interface;

class html_generator_interface : public generator_interface {
public:
    // A language that `lang` attributes may override; from then on they are
    // honoured. A null name is refused.
    virtual void set_default_language(const char* language) = 0;
    // An encoding that a `meta` charset declaration may override. A null name
    // is refused; it may not be combined with set_encoding.
    virtual void set_default_encoding(const char* encoding) = 0;
};

class html_generator_implementation : public html_generator_interface {
public:
    // What the first bytes of a document say about its encoding.
    enum encoding_type {
        ascii_compatible = 0,          // EF BB BF, or nothing recognised
        utf16_big_endian = 1,          // FE FF; or 00 3C 00 3F
        utf16_little_endian = 2,       // FF FE; or 3C 00 3F 00
        ucs4_1234 = 3,                 // 00 00 00 3C; or 00 00 FE FF
        ucs4_4321 = 4,                 // 3C 00 00 00; or FF FE 00 00
        ucs4_2143 = 5,                 // 00 00 3C 00; or 00 00 FF FE
        ucs4_3412 = 6,                 // 00 3C 00 00; or FE FF 00 00
        declaration_expected = 7,      // "<?xm"
        not_sniffed = 8
    };

    // The resource named by the resource-file form, which has no HTML
    // configuration.
    class empty_spec : public resource_spec_interface {
    public:
        empty_spec() = default;
        resource_type get_type() const override { return config_resource; }
        resource_spec_interface* make_copy(memory_allocator_interface&) const override {
            return new empty_spec();
        }
        bool operator==(const resource_spec_interface& other) const override {
            return dynamic_cast<const empty_spec*>(&other) != nullptr;
        }
        ~empty_spec() override {}
    };

    // What a configured form takes from its HTML configuration. The
    // configured factories fill it from the configuration that the platform
    // caches; `language_map` and `configuration` must outlive the generator.
    // With a configuration, its tag lists become the scanner's markup rules;
    // the specification is copied, and `reset` takes the limits again from
    // the configuration the platform caches for it.
    struct configured_settings {
        const language_encoding_map* language_map = nullptr;
        const resource_spec_interface* config_spec = nullptr;
        const html_config* configuration = nullptr;
        bool strict = false;
        bool ignore_lang_attributes = true;
        bool favor_cp1252 = true;
        unsigned long max_segment_size = 131072;
        unsigned long max_markup_depth = 200;
        unsigned long boundary_threshold = 1024;
    };

    static const unsigned long preview_size = 4096;
    // Room before the preview for a byte-order mark the document lacks.
    static const unsigned long mark_room = 4;

    // The strict resource-file form: no configuration, the platform's
    // built-in language map, the encoding found in the document's first
    // bytes. `name` (may be null) identifies the file in messages.
    html_generator_implementation(platform_interface& platform, byte_stream_interface& stream,
                                  unsigned long block_size, const char* name);
    // A configured form over a byte stream; strict when the settings say so.
    html_generator_implementation(platform_interface& platform, byte_stream_interface& stream,
                                  unsigned long block_size, const configured_settings& settings);
    // A configured form over a character stream that supplies its own
    // encoding and byte offsets. Never strict, never sniffs.
    html_generator_implementation(platform_interface& platform,
                                  unicode_character_stream_with_offset_interface& stream,
                                  unsigned long block_size, const configured_settings& settings);
    ~html_generator_implementation() override;

    html_generator_implementation(const html_generator_implementation&) = delete;
    html_generator_implementation& operator=(const html_generator_implementation&) = delete;

    bool more() override;
    void generate_segment(fillable_segment_with_offset_interface& segment) override;
    void reset() override;
    // After its input ended, goes on with more of the same document from
    // the given character offset (the characters in between were read by
    // another generator).
    void resume_at(unsigned long character_offset);
    void set_language(const char* language) override;
    void set_encoding(const char* encoding) override;
    platform_interface& get_platform() const override { return s_platform; }
    void set_default_language(const char* language) override;
    void set_default_encoding(const char* encoding) override;

    // The state the setters and sniffing leave behind.
    const char* final_encoding() const { return s_final_encoding; }
    const char* default_encoding() const { return s_default_encoding; }
    const char* declared_encoding() const { return s_declared_encoding.empty() ? nullptr : s_declared_encoding.c_str(); }
    encoding_type sniffed_type() const { return s_sniffed_type; }
    const char* language() const { return s_language; }
    bool honours_lang_attributes() const { return s_honour_lang_attributes; }
    bool strict() const { return s_strict; }
    const char* message_prefix() const { return s_message_prefix.c_str(); }
    bstream_unicode_buffer& input_buffer() { return *s_buffer; }
    // The markup scanner that fills the segments.
    html_scanner& scanner() { return *s_scanner; }

    // Sniffing of the first bytes.
    static encoding_type find_potential_encoding(const unsigned char* bytes, unsigned long count);
    // The lower-cased name that an XML declaration at the start of the bytes
    // gives, read in the byte layout of `type`; empty when there is none.
    static std::string find_xml_encoding_declaration(const unsigned char* bytes, unsigned long count,
                                                     encoding_type type);
    // -1, 0 or 1 as the first n bytes of s1 compare with those of s2; both
    // must hold n bytes.
    static int compare(const std::string& s1, const char* s2, unsigned long n);
    // The first position >= from where `pattern` occurs in s, or s's length.
    static unsigned long find_substring(const std::string& s, const char* pattern, unsigned long from);

    // The input byte offsets of the next n characters and, after them, the
    // offset just past the last one; segment building takes them from here.
    void get_offsets(vector<unsigned long>& out, unsigned long n);

    // Takes the next input character: counts it in the document offset and,
    // for CR and for LF not preceded by CR, in the line number. Throws
    // end_of_file at the end of the input.
    character read_character();

    // Reads the rest of a reference whose '&' ends `text`: letters, digits
    // and '#', then a ';' (taken too). Anything else stays in the input and,
    // in strict mode, is a syntax error. True when the segment's size limit
    // stopped the reading.
    bool read_reference(extensible_array<character>& text);

    // The end of the reference at tag[ref_start] ('&') inside a tag of n
    // characters: the index after its ';', or of the character that ended
    // it (a syntax error in strict mode).
    unsigned long find_reference_end_in_tag(const extensible_array<character>& tag,
                                            unsigned long ref_start, unsigned long n);

    // Replaces the reference buffer[ref_start, ref_end) at replace_offset and
    // returns how many characters the buffer lost.
    unsigned long map_reference(extensible_array<character>& buffer, unsigned long ref_start_index,
                                unsigned long ref_end_index, unsigned long replace_offset);

private:
    friend class html_scanner;

    void construct_common();
    void take_configuration(const configured_settings& settings);
    unsigned char* preview() { return previewed_buffer + mark_room; }
    void set_message_prefix(const char* name);
    void sniff_and_make_buffer();
    void read_xml_encoding_declaration(const unsigned char* bytes, unsigned long count);
    void match_xml_encoding_declaration();
    unsigned long code_point_characters(unsigned int code_point, character* out);
    [[noreturn]] void refuse_mixed_setters() const;
    [[noreturn]] void refuse_inconsistent_encodings() const;

    platform_interface& s_platform;
    platform_implementation* s_platform_implementation;
    byte_stream_interface* s_byte_stream;
    unicode_character_stream_with_offset_interface* s_char_stream;
    unsigned long s_block_size;
    suballocator s_suballocator;
    bstream_unicode_buffer* s_buffer;
    empty_spec s_empty_spec;
    const resource_spec_interface* s_config_spec;
    bool s_strict;
    bool s_ignore_lang_attributes;
    bool s_fixed_encoding;
    html_reference_map s_reference_map;
    utf8_to_unicode s_utf8_decoder;
    unicode_to_utf8 s_utf8_encoder;
    const language_encoding_map* s_language_map;
    const html_config* s_html_config;
    bool s_favor_cp1252;
    unsigned long s_max_segment_size;
    unsigned long s_max_markup_depth;
    unsigned long s_boundary_threshold;
    unsigned long s_soft_limit;
    unsigned long s_hard_limit;
    unsigned long s_segment_start;
    unsigned long s_offset;
    unsigned long s_line;
    character s_previous_char;
    character s_last_char;
    char_ptr s_language;
    // The mapped language name, kept for the input buffer.
    char_ptr s_buffer_language;
    unsigned long s_language_start;
    bool s_honour_lang_attributes;
    const char* s_default_encoding;
    const char* s_final_encoding;
    encoding_type s_sniffed_type;
    std::string s_declared_encoding;
    unsigned char* previewed_buffer;
    unsigned long bytes_contained;
    // Bytes of a byte-order mark put in front of the document's own bytes.
    unsigned long s_added_mark_bytes;
    bool s_limit_reached;
    char_ptr s_resource_name;
    std::string s_message_prefix;
    std::unique_ptr<resource_spec_interface> s_owned_config_spec;
    std::unique_ptr<html_config_rules> s_config_rules;
    std::unique_ptr<html_scanner> s_scanner;
};

// Factory 3: the strict generator without configuration over a byte stream.
html_generator_interface* make_html_generator(platform_interface& platform,
                                              byte_stream_interface& stream,
                                              unsigned long block_size);
// Factory 1: the configured generator over a byte stream, its settings
// taken from the HTML configuration and the language-encoding configuration
// that `config` names, as the platform caches them.
html_generator_interface* make_html_generator(const resource_configuration_interface& config,
                                              platform_interface& platform,
                                              byte_stream_interface& stream, unsigned long block_size,
                                              bool strict, bool ignore_lang_attributes);
// Factory 2: the same over a character stream that supplies its encoding and
// byte offsets. Never strict; its lang attributes count only after
// set_default_language, whatever the last argument says.
html_generator_interface* make_html_generator(const resource_configuration_interface& config,
                                              platform_interface& platform,
                                              unicode_character_stream_with_offset_interface& stream,
                                              unsigned long block_size, bool ignore_lang_attributes);
// Destroys a generator; null is ignored.
void delete_html_generator(html_generator_interface* generator);

// The client handle: owns one generator made by a factory.
class html_generator : public html_generator_interface {
public:
    html_generator(platform_interface& platform, byte_stream_interface& stream,
                   unsigned long block_size)
        : s_generator(make_html_generator(platform, stream, block_size)) {}
    html_generator(const resource_configuration_interface& config, platform_interface& platform,
                   byte_stream_interface& stream, unsigned long block_size, bool strict,
                   bool ignore_lang_attributes)
        : s_generator(make_html_generator(config, platform, stream, block_size, strict,
                                          ignore_lang_attributes)) {}
    html_generator(const resource_configuration_interface& config, platform_interface& platform,
                   unicode_character_stream_with_offset_interface& stream, unsigned long block_size,
                   bool ignore_lang_attributes)
        : s_generator(make_html_generator(config, platform, stream, block_size, ignore_lang_attributes)) {}
    ~html_generator() override { delete_html_generator(s_generator); }

    html_generator(const html_generator&) = delete;
    html_generator& operator=(const html_generator&) = delete;

    bool more() override { return s_generator->more(); }
    void generate_segment(fillable_segment_with_offset_interface& segment) override {
        s_generator->generate_segment(segment);
    }
    void reset() override { s_generator->reset(); }
    void set_language(const char* language) override { s_generator->set_language(language); }
    void set_encoding(const char* encoding) override { s_generator->set_encoding(encoding); }
    platform_interface& get_platform() const override { return s_generator->get_platform(); }
    void set_default_language(const char* language) override {
        s_generator->set_default_language(language);
    }
    void set_default_encoding(const char* encoding) override {
        s_generator->set_default_encoding(encoding);
    }

private:
    html_generator_interface* s_generator;
};

}  // namespace velnor

#endif
