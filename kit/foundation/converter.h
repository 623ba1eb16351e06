#ifndef VELNOR_FOUNDATION_CONVERTER_H
#define VELNOR_FOUNDATION_CONVERTER_H

// Conversion between byte strings in a named encoding and the kit's
// characters: the two converter interfaces, the fronts that pick a
// transcoder by the encoding's name, and a one-step text-to-bytes helper.

#include "kit/foundation/heap_array.h"
#include "kit/foundation/text.h"

#include <memory>
#include <vector>

namespace velnor {

class x_to_unicode_converter_interface {
public:
    // Characters of room a caller provides for converting byte_count bytes.
    virtual unsigned long unicode_string_size(unsigned long byte_count) = 0;
    virtual unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                              character* out, bool flag) = 0;
    // As above, with the byte offset of every character written, counted from
    // the first byte converted since the last reset.
    virtual unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                              character* out, unsigned int* offsets, bool flag) = 0;
    virtual void reset() = 0;
    virtual void set_normalization_mode(const char* mode) = 0;
    virtual void set_language(const char* language) = 0;
    virtual ~x_to_unicode_converter_interface() = default;
};

class unicode_to_x_converter_interface {
public:
    // Bytes of room a caller provides for converting the text.
    virtual unsigned long byte_string_size(const text& t) = 0;
    virtual unsigned long convert_unicode_string(const text& t, unsigned char* out, bool first,
                                                 bool second) = 0;
    virtual void set_normalization_mode(const char*) {}
    virtual void set_language(const char*) {}
    virtual ~unicode_to_x_converter_interface() = default;
};

// Room for the offsets of a block that may grow while the block is
// converted: its owner sizes it for what blocks usually give, and the
// transcoder asks for more only when a block gives more.
class offset_growth {
public:
    // Room for at least `count` offsets from the block's first: answers where
    // the block's first offset lies now (the room may have moved), and the
    // room there in `room`.
    virtual unsigned int* reserve(unsigned long count, unsigned long& room) = 0;

protected:
    ~offset_growth() = default;
};

// Bytes in one of the accepted input encodings to characters.
class x_to_unicode_converter : public x_to_unicode_converter_interface {
public:
    explicit x_to_unicode_converter(const char* encoding);
    x_to_unicode_converter(const x_to_unicode_converter&) = delete;
    x_to_unicode_converter& operator=(const x_to_unicode_converter&) = delete;

    unsigned long unicode_string_size(unsigned long byte_count) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, bool flag) override;
    unsigned long convert_byte_string(const unsigned char* bytes, unsigned long byte_count,
                                      character* out, unsigned int* offsets, bool flag) override;
    void reset() override;
    void set_normalization_mode(const char* mode) override;
    void set_language(const char* language) override;
    ~x_to_unicode_converter() override;

    // Starts a fresh transcoder unless `encoding` is the stored copy itself.
    virtual void set_encoding(const char* encoding);

    const char* encoding() const { return current_encoding.ptr(); }

    // Bytes of a character cut by the end of the last call, held for the
    // next one: the first byte not yet delivered lies this far back.
    unsigned long pending() const;
    // At the end of the input, a held cut character comes out as U+FFFD at
    // its first byte's offset; answers the number of characters (0 or 1).
    unsigned long flush(character* out, unsigned int* offsets);
    // The offset form of convert_byte_string, the offsets written into room
    // that grows on demand rather than room for the most a block can give.
    unsigned long convert_block(const unsigned char* bytes, unsigned long byte_count, character* out,
                                offset_growth& offsets);

private:
    void make_transcoder();
    x_to_unicode_converter_interface& live();

    char_ptr current_encoding;
    x_to_unicode_converter_interface* transcoder = nullptr;
};

// An encoding name and an owned converter for it, made anew when the name
// changes: the converter of a reader whose encoding may change between
// blocks.
class unicode_converter {
public:
    unicode_converter() : s_name("") {}
    unicode_converter(const unicode_converter&) = delete;
    unicode_converter& operator=(const unicode_converter&) = delete;

    // Makes the converter current for `encoding`; true when a fresh one was
    // made (its offsets count from the next byte it converts).
    bool use(const char* encoding) {
        if (s_converter && s_name == encoding)
            return false;
        s_converter.reset(new x_to_unicode_converter(encoding));
        s_name = char_ptr(encoding);
        return true;
    }
    // Forgets the converter: the next use makes a fresh one.
    void drop() { s_converter.reset(); }
    x_to_unicode_converter* get() const { return s_converter.get(); }
    x_to_unicode_converter* operator->() const { return s_converter.get(); }
    explicit operator bool() const { return s_converter != nullptr; }
    const char* encoding() const { return s_name.ptr(); }

private:
    char_ptr s_name;
    std::unique_ptr<x_to_unicode_converter> s_converter;
};

// Characters to bytes in one of the accepted output encodings.
class unicode_to_x_converter : public unicode_to_x_converter_interface {
public:
    explicit unicode_to_x_converter(const char* encoding);
    unicode_to_x_converter(const unicode_to_x_converter&) = delete;
    unicode_to_x_converter& operator=(const unicode_to_x_converter&) = delete;

    unsigned long byte_string_size(const text& t) override;
    unsigned long convert_unicode_string(const text& t, unsigned char* out, bool first,
                                         bool second) override;
    // Output keeps its transcoder's default normalisation.
    void set_normalization_mode(const char*) override {}
    ~unicode_to_x_converter() override;

    virtual void set_encoding(const char* encoding);

    const char* encoding() const { return current_encoding.ptr(); }

    // The code points below U+0080 that a text of them alone converts to
    // one byte each, their own values (128 marks), for callers that copy
    // such text themselves; null when there are none or no transcoder. Valid
    // until the encoding changes.
    const bool* ascii_as_is();

    // byte_string_size and convert_unicode_string in one: `out` grows to
    // the room the text needs (never shrinks); answers the byte count.
    unsigned long convert_into(const text& t, std::vector<unsigned char>& out);

private:
    void make_transcoder();
    unicode_to_x_converter_interface& live();

    char_ptr current_encoding;
    unicode_to_x_converter_interface* transcoder = nullptr;
};

// One text converted into an owned NUL-terminated byte string.
class conversion_to_byte_string {
public:
    conversion_to_byte_string(unicode_to_x_converter& converter, const text& t, bool first,
                              bool second);
    conversion_to_byte_string(const conversion_to_byte_string&) = delete;
    conversion_to_byte_string& operator=(const conversion_to_byte_string&) = delete;

    const unsigned char* ptr() const { return s_array.ptr(); }
    unsigned long size() const { return s_size; }

private:
    array<unsigned char> s_array;
    unsigned long s_size;
};

// True when the fronts accept the name for input (output).
bool is_input_encoding(const char* name);
bool is_output_encoding(const char* name);

}  // namespace velnor

#endif
