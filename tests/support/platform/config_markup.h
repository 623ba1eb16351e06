#ifndef VELNOR_TESTS_SUPPORT_PLATFORM_CONFIG_MARKUP_H
#define VELNOR_TESTS_SUPPORT_PLATFORM_CONFIG_MARKUP_H

// Writes the kit's markup configuration files from a readable description:
// elements with attributes, `list` and `item` elements, comments. The same
// description gives the file's bytes in one of the encodings the reader
// tells apart (an XML declaration, a byte-order mark, or neither), or the
// segment that the strict reader would hand to a configuration, with names
// exactly as written.

#include <string>
#include <utility>
#include <vector>

namespace velnor {
class fillable_segment_interface;
class markup;
class suballocator;
}

namespace velnor_test {

enum class config_encoding {
    cp_1252,           // no declaration, no mark: read as cp_1252
    cp_1252_declared,  // <?xml ... encoding="windows-1252"?>
    utf_8_declared,    // <?xml ... encoding="utf-8"?>
    utf_8_mark,        // EF BB BF, no declaration
    utf_16_le_mark,    // FF FE, then little-endian code units
    utf_16_be_mark     // FE FF, then big-endian code units
};

typedef std::vector<std::pair<std::string, std::string>> attribute_list;

class config_markup {
public:
    config_markup();

    // An element that holds what follows up to the matching close(). Texts
    // are UTF-8.
    config_markup& open(const std::string& name, const attribute_list& attributes = {});
    config_markup& close();
    // An element without content, written <name .../>.
    config_markup& element(const std::string& name, const attribute_list& attributes = {});
    // <list key="..."> ... close().
    config_markup& list(const std::string& key);
    // <item key="..."/>, and with a second attribute.
    config_markup& item(const std::string& key);
    config_markup& item(const std::string& key, const std::string& attribute, const std::string& value);
    // <!-- text -->
    config_markup& comment(const std::string& text);
    // Markup written verbatim on a line of its own; a segment cannot be
    // built from a description that holds any.
    config_markup& raw(const std::string& markup);

    // The file's text, UTF-8, one element per line, nested elements indented.
    std::string source() const;
    // The file's bytes in the given encoding. Characters the encoding cannot
    // hold are refused with std::invalid_argument.
    std::string bytes(config_encoding encoding) const;
    // Appends the top-level elements to the segment as the strict reader
    // presents them: comments become elements named "!" whose one attribute
    // is named after the text between "<!" and ">", with an empty value.
    void fill(velnor::fillable_segment_interface& segment) const;

private:
    struct node {
        std::string name;  // "!" for a comment, empty for raw markup
        attribute_list attributes;
        std::vector<node> children;
        std::string text;  // the comment's text, or the raw markup
        bool has_content = false;
    };

    node& current();
    static velnor::markup make_markup(velnor::suballocator& arena, const node& n, int& number);
    void write(const node& n, int depth, std::string& out) const;

    node s_root;
    std::vector<std::size_t> s_path;
};

// The bytes of UTF-8 text in the given encoding, with its declaration or
// byte-order mark in front.
std::string encode_config(const std::string& utf8_source, config_encoding encoding);

// Code points of UTF-8 text; malformed input is refused with
// std::invalid_argument.
std::u32string decode_utf8(const std::string& utf8);

}  // namespace velnor_test

#endif
