#ifndef VELNOR_INTAKE_LANGID_DOCUMENT_PROPERTIES_H
#define VELNOR_INTAKE_LANGID_DOCUMENT_PROPERTIES_H

// What language identification found out about one document: its encoding,
// its format, and for each examined stretch of input the language and the
// scored (encoding, format, language) candidates.

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/platform/platform_interface.h"

#include <cstddef>
#include <vector>

namespace velnor {

// The language of the bytes [start, end) of the input.
class language_properties {
public:
    language_properties(const char* language, size_t start, size_t end);
    virtual ~language_properties();

    const char* language() const { return s_language.ptr(); }
    size_t start_byte_offset() const { return s_start_offset; }
    size_t end_byte_offset() const { return s_end_offset; }

private:
    char_ptr s_language;
    size_t s_start_offset;
    size_t s_end_offset;
};

// One candidate of identification with its confidence, 0 to 100.
class properties_score {
public:
    properties_score(const char* encoding, const char* format, const char* language, double score);
    properties_score(const properties_score& other);
    properties_score& operator=(const properties_score& other);
    virtual ~properties_score();

    const char* encoding() const { return s_encoding.ptr(); }
    const char* format() const { return s_format.ptr(); }
    const char* language() const { return s_language.ptr(); }
    double score() const { return s_score; }

private:
    char_ptr s_encoding;
    char_ptr s_format;
    char_ptr s_language;
    double s_score;
};

// The candidates of the bytes [start, end), best first.
class properties_array {
public:
    properties_array(const std::vector<properties_score>& scores, size_t start, size_t end);
    virtual ~properties_array();

    const std::vector<properties_score>& score_array() const { return s_score_array; }
    size_t start_byte_offset() const { return s_start_offset; }
    size_t end_byte_offset() const { return s_end_offset; }

private:
    std::vector<properties_score> s_score_array;
    size_t s_start_offset;
    size_t s_end_offset;
};

class document_properties_interface {
public:
    virtual ~document_properties_interface() {}
    virtual vector<language_properties>& get_language_list() = 0;
    virtual const vector<language_properties>& get_language_list() const = 0;
    virtual std::vector<properties_array>& get_properties_array() = 0;
    virtual const std::vector<properties_array>& get_properties_array() const = 0;
    // The name is copied; the caller's string may be a temporary.
    virtual void set_character_encoding(const char* encoding) = 0;
    // Never null: "" until set.
    virtual const char* get_character_encoding() const = 0;
    virtual void set_document_format(const char* format) = 0;
    virtual const char* get_document_format() const = 0;
    virtual platform_interface& get_platform() const = 0;

protected:
    document_properties_interface() = default;

private:
    document_properties_interface(const document_properties_interface&) = delete;
    document_properties_interface& operator=(const document_properties_interface&) = delete;
};

// The filler appends to the two lists so that entry i of both covers the
// same byte range and the ranges tile the input from byte 0.
class document_properties_implementation : public document_properties_interface {
public:
    explicit document_properties_implementation(platform_interface& platform);
    ~document_properties_implementation() override;

    vector<language_properties>& get_language_list() override { return s_language_list; }
    const vector<language_properties>& get_language_list() const override { return s_language_list; }
    std::vector<properties_array>& get_properties_array() override { return s_properties_arrays; }
    const std::vector<properties_array>& get_properties_array() const override { return s_properties_arrays; }
    void set_character_encoding(const char* encoding) override;
    const char* get_character_encoding() const override { return s_character_encoding.ptr(); }
    void set_document_format(const char* format) override;
    const char* get_document_format() const override { return s_document_format.ptr(); }
    platform_interface& get_platform() const override { return s_platform; }

private:
    platform_interface& s_platform;
    suballocator s_suballocator;
    vector<language_properties> s_language_list;
    std::vector<properties_array> s_properties_arrays;
    char_ptr s_character_encoding;
    char_ptr s_document_format;
};

// Appends one examined stretch to both lists: it starts where the last
// stretch ended (byte 0 for the first) and ends at end_offset, which may not
// lie before that start.
void append_identified_stretch(document_properties_interface& properties, const char* language,
                               const std::vector<properties_score>& scores, size_t end_offset);

document_properties_interface* make_document_properties(platform_interface& platform);
// Null is ignored.
void delete_document_properties(document_properties_interface* properties);

}  // namespace velnor

#endif
