/*
 * Builds configuration markup as a tree of nodes and turns it either into bytes in a chosen
 * encoding or into kit markup in a segment. open and close move an index path through the tree,
 * while element, item, comment and raw add leaves at the current node. source and fill require
 * every opened element to be closed. bytes renders the tree as indented UTF-8 text and re-encodes
 * it with encode_config, which decodes the UTF-8 first, so malformed text fails for every
 * encoding. fill numbers the markup in document order as it inserts it.
 */
#include "tests/support/platform/config_markup.h"

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/intake/segment.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// cp_1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
const char32_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte; others are looked up in
// cp1252_high, where index k is byte 0x80 + k and 0 entries never match.
unsigned char cp1252_byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (int k = 0; k < 32; ++k)
        if (cp1252_high[k] != 0 && cp1252_high[k] == c)
            return static_cast<unsigned char>(0x80 + k);
    throw std::invalid_argument("a character that cp_1252 cannot hold");
}

// Splits a 16-bit unit into two bytes in the requested order, e.g. 0xFEFF gives FF FE
// little-endian and FE FF big-endian.
void put_utf16(std::string& out, unsigned unit, bool little_endian) {
    const char hi = static_cast<char>((unit >> 8) & 0xFF);
    const char lo = static_cast<char>(unit & 0xFF);
    if (little_endian) {
        out += lo;
        out += hi;
    } else {
        out += hi;
        out += lo;
    }
}

// Escapes &, " and < in attribute values; > is left as it is.
std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// Empty text makes a default text without touching the arena; otherwise the characters are
// allocated in the arena and last as long as it.
velnor::text arena_text(velnor::suballocator& arena, const std::string& utf8) {
    const std::u32string code_points = decode_utf8(utf8);
    if (code_points.empty())
        return velnor::text();
    velnor::character* characters = static_cast<velnor::character*>(
        arena.allocate(sizeof(velnor::character) * code_points.size()));
    for (std::size_t k = 0; k < code_points.size(); ++k)
        characters[k] = velnor::character(static_cast<std::uint32_t>(code_points[k]));
    return velnor::text(characters, code_points.size());
}

}  // namespace

std::u32string decode_utf8(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            throw std::invalid_argument("malformed UTF-8");
        }
        // The lead byte promises extra continuation bytes, so index i + extra must still be inside
        // the string.
        if (i + extra >= utf8.size() && extra > 0)
            throw std::invalid_argument("truncated UTF-8");
        // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 gives (0x03 << 6) |
        // 0x29 = 0xE9.
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
            if ((t & 0xC0) != 0x80)
                throw std::invalid_argument("malformed UTF-8");
            c = (c << 6) | (t & 0x3F);
        }
        out += c;
        i += 1 + extra;
    }
    return out;
}

std::string encode_config(const std::string& utf8_source, config_encoding encoding) {
    const std::u32string code_points = decode_utf8(utf8_source);
    std::string out;
    switch (encoding) {
    case config_encoding::cp_1252:
    // Both code-page forms write the same character bytes; the declared one only adds an ASCII
    // declaration first.
    case config_encoding::cp_1252_declared:
        if (encoding == config_encoding::cp_1252_declared)
            out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
        for (char32_t c : code_points)
            out += static_cast<char>(cp1252_byte(c));
        break;
    case config_encoding::utf_8_declared:
        // The source is already UTF-8 and is copied unchanged; decoding it above only checks it.
        out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + utf8_source;
        break;
    case config_encoding::utf_8_mark:
        out = "\xEF\xBB\xBF" + utf8_source;
        break;
    case config_encoding::utf_16_le_mark:
    case config_encoding::utf_16_be_mark: {
        const bool little = encoding == config_encoding::utf_16_le_mark;
        put_utf16(out, 0xFEFF, little);
        for (char32_t c : code_points) {
            // Code points above 0xFFFF become a surrogate pair: U+1F600 gives v = 0xF600, then
            // 0xD83D and 0xDE00.
            if (c < 0x10000) {
                put_utf16(out, static_cast<unsigned>(c), little);
            } else {
                const unsigned v = static_cast<unsigned>(c) - 0x10000;
                put_utf16(out, 0xD800 + (v >> 10), little);
                put_utf16(out, 0xDC00 + (v & 0x3FF), little);
            }
        }
        break;
    }
    }
    return out;
}

config_markup::config_markup() { s_root.has_content = true; }

// Follows the index path from the root; indices are kept rather than pointers because push_back on
// a children vector can move its nodes.
config_markup::node& config_markup::current() {
    node* n = &s_root;
    for (std::size_t k : s_path)
        n = &n->children[k];
    return *n;
}

config_markup& config_markup::open(const std::string& name, const attribute_list& attributes) {
    node n;
    n.name = name;
    n.attributes = attributes;
    // Opened elements are written with an end tag even when empty; element() does not set
    // has_content, and a node without it is written as <name .../>.
    n.has_content = true;
    node& parent = current();
    parent.children.push_back(n);
    // The new child is the current node until close() pops it.
    s_path.push_back(parent.children.size() - 1);
    return *this;
}

config_markup& config_markup::close() {
    if (s_path.empty())
        throw std::logic_error("close() without an open element");
    s_path.pop_back();
    return *this;
}

config_markup& config_markup::element(const std::string& name, const attribute_list& attributes) {
    node n;
    n.name = name;
    n.attributes = attributes;
    current().children.push_back(n);
    return *this;
}

config_markup& config_markup::list(const std::string& key) { return open("list", {{"key", key}}); }

config_markup& config_markup::item(const std::string& key) { return element("item", {{"key", key}}); }

config_markup& config_markup::item(const std::string& key, const std::string& attribute,
                                   const std::string& value) {
    return element("item", {{"key", key}, {attribute, value}});
}

config_markup& config_markup::comment(const std::string& text) {
    node n;
    // A name of ! marks a comment node and an empty name marks raw text, for both write and
    // make_markup.
    n.name = "!";
    n.text = text;
    current().children.push_back(n);
    return *this;
}

config_markup& config_markup::raw(const std::string& markup) {
    node n;
    n.text = markup;
    current().children.push_back(n);
    return *this;
}

void config_markup::write(const node& n, int depth, std::string& out) const {
    // Two spaces per level; raw text is written at that indent without any escaping.
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    if (n.name.empty()) {
        out += indent + n.text + "\n";
        return;
    }
    if (n.name == "!") {
        out += indent + "<!-- " + n.text + " -->\n";
        return;
    }
    out += indent + "<" + n.name;
    for (const auto& a : n.attributes)
        out += " " + a.first + "=\"" + escaped(a.second) + "\"";
    if (!n.has_content) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const node& child : n.children)
        write(child, depth + 1, out);
    out += indent + "</" + n.name + ">\n";
}

std::string config_markup::source() const {
    if (!s_path.empty())
        throw std::logic_error("an element is still open");
    std::string out;
    for (const node& child : s_root.children)
        write(child, 0, out);
    return out;
}

std::string config_markup::bytes(config_encoding encoding) const {
    return encode_config(source(), encoding);
}

velnor::markup config_markup::make_markup(velnor::suballocator& arena, const node& n, int& number) {
    if (n.name.empty())
        throw std::logic_error("raw markup has no segment form");
    // number counts in pre-order: for a top-level A holding B, followed by C, A gets 0, B gets 1
    // and C gets 2.
    velnor::markup m(arena, arena_text(arena, n.name), false, 0, number++);
    if (n.name == "!") {
        // A comment becomes markup named ! with one attribute whose name is the text between --
        // and -- and whose value is empty.
        const std::string content = "-- " + n.text + " --";
        m.end_attribute().insert_before(
            velnor::markup::attribute_value_pair(arena_text(arena, content), velnor::text()));
        return m;
    }
    for (const auto& a : n.attributes)
        m.end_attribute().insert_before(velnor::markup::attribute_value_pair(
            arena_text(arena, a.first), arena_text(arena, a.second)));
    // Children are inserted before end_markup one by one, so they keep the order they were added
    // in.
    for (const node& child : n.children)
        m.end_markup().insert_before(make_markup(arena, child, number));
    return m;
}

void config_markup::fill(velnor::fillable_segment_interface& segment) const {
    if (!s_path.empty())
        throw std::logic_error("an element is still open");
    velnor::suballocator& arena = segment.get_suballocator();
    int number = 0;
    // The root's own name and attributes are not used; only its children become top-level markup,
    // in order.
    for (const node& child : s_root.children)
        segment.insert_markup_before(segment.end_markup(), make_markup(arena, child, number));
}

}  // namespace velnor_test
