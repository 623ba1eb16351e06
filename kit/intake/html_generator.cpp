/*
 * Reads one document from a byte stream or a character stream through a bstream_unicode_buffer and
 * leaves segment building to an html_scanner, which calls back here for characters, offsets, size
 * limits and reference mapping. In strict mode the document sets its own encoding: the first bytes
 * are sniffed, an XML encoding declaration is sought, and the chosen encoding is checked against
 * the sniffed byte form before the buffer is made over the previewed bytes. Outside strict mode,
 * the encoding comes from either set_encoding or set_default_encoding, not both. reset() prepares
 * each document: it rebuilds or resets the buffer and, when there is a configuration, reloads the
 * limits.
 */
#include "kit/intake/html_generator.h"

#include "kit/intake/html_config_rules.h"
#include "kit/intake/html_scanner.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/implementation_of.h"
#include "kit/platform/platform.h"

#include <cstring>

namespace velnor {

namespace {

// This prefix is used when no resource name is known. reset() restores it even for a generator
// built with a name.
const char strict_prefix[] = "Processing in strict mode -- ";

// These are the blanks that may separate the parts of an XML declaration.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns false when fewer than n bytes are available, so a short preview is never read past
// count.
bool starts_with(const unsigned char* bytes, unsigned long count, const unsigned char* pattern,
                 unsigned long n) {
    return count >= n && std::memcmp(bytes, pattern, n) == 0;
}

const unsigned char utf8_signature[] = {0xEF, 0xBB, 0xBF};

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

void html_generator_implementation::construct_common() {
    // State shared by all three constructors. The scanner is made last, and it must exist before
    // take_configuration hands it the rules.
    s_offset = 0;
    s_line = 1;
    s_segment_start = 0;
    s_soft_limit = 0;
    s_hard_limit = 0;
    s_language_start = 0;
    s_default_encoding = nullptr;
    s_final_encoding = nullptr;
    s_sniffed_type = not_sniffed;
    previewed_buffer = nullptr;
    bytes_contained = 0;
    s_added_mark_bytes = 0;
    s_limit_reached = false;
    s_scanner.reset(new html_scanner(*this));
}

// Named-file constructor: always strict with a fixed encoding, so set_encoding and
// set_default_encoding do nothing. Lang attributes are ignored and no configuration is used. It
// needs the platform's implementation for the language map, and it sniffs the stream at once.
html_generator_implementation::html_generator_implementation(platform_interface& platform,
                                                             byte_stream_interface& stream,
                                                             unsigned long block_size,
                                                             const char* name)
    : s_platform(platform),
      s_platform_implementation(implementation_or_null(platform)),
      s_byte_stream(&stream),
      s_char_stream(nullptr),
      s_block_size(block_size),
      s_suballocator(platform.get_memory_allocator(), "html_generator_implementation-c1-main", 1024,
                     2.0f),
      s_buffer(nullptr),
      s_config_spec(&s_empty_spec),
      s_strict(true),
      s_ignore_lang_attributes(true),
      s_fixed_encoding(true),
      s_reference_map(s_suballocator),
      s_language_map(nullptr),
      s_html_config(nullptr),
      s_favor_cp1252(true),
      s_max_segment_size(0),
      s_max_markup_depth(0),
      s_boundary_threshold(0),
      s_language(""),
      s_buffer_language(""),
      s_honour_lang_attributes(false),
      s_resource_name(name ? name : "") {
    construct_common();
    if (s_platform_implementation == nullptr)
        throw assertion_failure("The HTML generator needs the platform's implementation");
    s_language_map = s_platform_implementation->get_language_encoding_map();
    VELNOR_CHECK(s_language_map != nullptr, "html_generator");
    set_message_prefix(name);
    // A constructor that throws runs no destructor, so the preview and the buffer made so far are
    // freed here before the exception goes on.
    try {
        sniff_and_make_buffer();
    } catch (...) {
        delete[] previewed_buffer;
        delete s_buffer;
        throw;
    }
}

// Configured byte-stream constructor: strictness, lang-attribute handling, limits and
// configuration all come from settings, and the encoding can be set.
html_generator_implementation::html_generator_implementation(platform_interface& platform,
                                                             byte_stream_interface& stream,
                                                             unsigned long block_size,
                                                             const configured_settings& settings)
    : s_platform(platform),
      s_platform_implementation(implementation_or_null(platform)),
      s_byte_stream(&stream),
      s_char_stream(nullptr),
      s_block_size(block_size),
      s_suballocator(platform.get_memory_allocator(), "html_generator_implementation-c1-main", 1024,
                     2.0f),
      s_buffer(nullptr),
      s_config_spec(settings.config_spec ? settings.config_spec : &s_empty_spec),
      s_strict(settings.strict),
      s_ignore_lang_attributes(settings.ignore_lang_attributes),
      s_fixed_encoding(false),
      s_reference_map(s_suballocator),
      s_language_map(settings.language_map),
      s_html_config(settings.configuration),
      s_favor_cp1252(settings.favor_cp1252),
      s_max_segment_size(settings.max_segment_size),
      s_max_markup_depth(settings.max_markup_depth),
      s_boundary_threshold(settings.boundary_threshold),
      s_language(""),
      s_buffer_language(""),
      s_honour_lang_attributes(!settings.ignore_lang_attributes),
      s_resource_name("") {
    construct_common();
    VELNOR_CHECK(s_language_map != nullptr, "html_generator");
    take_configuration(settings);
    // The threshold may not exceed the segment size. Example: a threshold of 1024 with a maximum
    // of 512 becomes 512.
    if (s_boundary_threshold > s_max_segment_size)
        s_boundary_threshold = s_max_segment_size;
    set_message_prefix(nullptr);
    try {
        // Only strict mode sniffs. Otherwise the buffer reads cp_1252 until set_encoding or
        // set_default_encoding chooses an encoding.
        if (s_strict)
            sniff_and_make_buffer();
        else
            s_buffer = new bstream_unicode_buffer(*s_byte_stream, s_block_size, nullptr, 0, "cp_1252");
    } catch (...) {
        delete[] previewed_buffer;
        delete s_buffer;
        throw;
    }
}

// Character-stream constructor: the input is already characters, so it is never strict and nothing
// is sniffed.
html_generator_implementation::html_generator_implementation(
    platform_interface& platform, unicode_character_stream_with_offset_interface& stream,
    unsigned long block_size, const configured_settings& settings)
    : s_platform(platform),
      s_platform_implementation(implementation_or_null(platform)),
      s_byte_stream(nullptr),
      s_char_stream(&stream),
      s_block_size(block_size),
      s_suballocator(platform.get_memory_allocator(), "html_generator_implementation-c1-main", 1024,
                     2.0f),
      s_buffer(nullptr),
      s_config_spec(settings.config_spec ? settings.config_spec : &s_empty_spec),
      s_strict(false),
      // Its lang attributes count only after set_default_language.
      s_ignore_lang_attributes(true),
      s_fixed_encoding(false),
      s_reference_map(s_suballocator),
      s_language_map(settings.language_map),
      s_html_config(settings.configuration),
      s_favor_cp1252(settings.favor_cp1252),
      s_max_segment_size(settings.max_segment_size),
      s_max_markup_depth(settings.max_markup_depth),
      s_boundary_threshold(settings.boundary_threshold),
      s_language(""),
      s_buffer_language(""),
      s_honour_lang_attributes(false),
      s_resource_name("") {
    construct_common();
    VELNOR_CHECK(s_language_map != nullptr, "html_generator");
    take_configuration(settings);
    if (s_boundary_threshold > s_max_segment_size)
        s_boundary_threshold = s_max_segment_size;
    set_message_prefix(nullptr);
    s_buffer = new bstream_unicode_buffer(stream, s_block_size, "cp_1252");
}

// A given specification is copied into s_owned_config_spec. reset() uses that copy to ask the
// platform for the current configuration. Rules are installed only when there is a configuration.
// Without one, the scanner has no rules, and read_reference applies no size limit.
void html_generator_implementation::take_configuration(const configured_settings& settings) {
    if (settings.config_spec != nullptr) {
        s_owned_config_spec.reset(settings.config_spec->make_copy(s_platform.get_memory_allocator()));
        s_config_spec = s_owned_config_spec.get();
    }
    if (s_html_config != nullptr) {
        s_config_rules.reset(new html_config_rules(*s_html_config));
        s_scanner->set_markup_rules(s_config_rules.get());
    }
}

// The preview was allocated with new[] and must be freed with delete[].
html_generator_implementation::~html_generator_implementation() {
    delete s_buffer;
    delete[] previewed_buffer;
}

// Example: the name "a.html" gives "Processing file, a.html, in strict mode -- ". A null or empty
// name gives strict_prefix.
void html_generator_implementation::set_message_prefix(const char* name) {
    if (name != nullptr && *name != '\0') {
        s_message_prefix = "Processing file, ";
        s_message_prefix += name;
        s_message_prefix += ", in strict mode -- ";
    } else {
        s_message_prefix = strict_prefix;
    }
}

// ---------------------------------------------------------------------------
// Sniffing

html_generator_implementation::encoding_type html_generator_implementation::find_potential_encoding(
    const unsigned char* b, unsigned long count) {
    // Fewer than four bytes can match no pattern and are taken as ASCII-compatible.
    if (count < 4)
        return ascii_compatible;
    // A two-byte mark followed by two zero bytes is left to the four-byte patterns, which tell
    // these forms apart by those bytes.
    if (b[0] == 0xFE && b[1] == 0xFF && !(b[2] == 0 && b[3] == 0))
        return utf16_big_endian;
    if (b[0] == 0xFF && b[1] == 0xFE && !(b[2] == 0 && b[3] == 0))
        return utf16_little_endian;
    struct pattern {
        unsigned char bytes[4];
        unsigned long length;
        encoding_type type;
    };
    // The patterns are tried in order and the first match wins. The entry of length 3 compares
    // only its first three bytes.
    static const pattern patterns[] = {
        {{0x3C, 0x3F, 0x78, 0x6D}, 4, declaration_expected},
        {{0x00, 0x00, 0x00, 0x3C}, 4, ucs4_1234},
        {{0x3C, 0x00, 0x00, 0x00}, 4, ucs4_4321},
        {{0x00, 0x00, 0x3C, 0x00}, 4, ucs4_2143},
        {{0x00, 0x3C, 0x00, 0x00}, 4, ucs4_3412},
        {{0x00, 0x00, 0xFE, 0xFF}, 4, ucs4_1234},
        {{0x00, 0x00, 0xFF, 0xFE}, 4, ucs4_2143},
        {{0xFF, 0xFE, 0x00, 0x00}, 4, ucs4_4321},
        {{0xFE, 0xFF, 0x00, 0x00}, 4, ucs4_3412},
        {{0xEF, 0xBB, 0xBF, 0x00}, 3, ascii_compatible},
        {{0x00, 0x3C, 0x00, 0x3F}, 4, utf16_big_endian},
        {{0x3C, 0x00, 0x3F, 0x00}, 4, utf16_little_endian},
    };
    for (const pattern& p : patterns)
        if (std::memcmp(b, p.bytes, p.length) == 0)
            return p.type;
    return ascii_compatible;
}

// Compares the first n bytes as unsigned values and returns -1, 0 or 1. Both strings must hold at
// least n characters, as the checks require.
int html_generator_implementation::compare(const std::string& s1, const char* s2, unsigned long n) {
    VELNOR_CHECK(s1.size() >= n, "html_generator");
    VELNOR_CHECK(std::strlen(s2) >= n, "html_generator");
    for (unsigned long i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(s1[i]);
        unsigned char b = static_cast<unsigned char>(s2[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// Returns s.size() instead of npos when the pattern is absent, so callers can test against
// head.size().
unsigned long html_generator_implementation::find_substring(const std::string& s, const char* pattern,
                                                            unsigned long from) {
    std::string::size_type at = s.find(pattern, from);
    return at == std::string::npos ? s.size() : at;
}

// Takes one byte of each character unit, starting at start and moving by step, until the first '>'
// or the end of the preview. It then parses "<?xml", a blank, "encoding", optional blanks, '=',
// and a name that may be quoted. It returns the name lower-cased, or an empty string when any part
// is missing.
std::string html_generator_implementation::find_xml_encoding_declaration(const unsigned char* bytes,
                                                                         unsigned long count,
                                                                         encoding_type type) {
    VELNOR_CHECK(count <= preview_size, "html_generator");
    static const unsigned char fe_ff[] = {0xFE, 0xFF};
    static const unsigned char ff_fe[] = {0xFF, 0xFE};
    static const unsigned char ucs4_1234_mark[] = {0x00, 0x00, 0xFE, 0xFF};
    static const unsigned char ucs4_4321_mark[] = {0xFF, 0xFE, 0x00, 0x00};
    static const unsigned char ucs4_2143_mark[] = {0x00, 0x00, 0xFF, 0xFE};
    static const unsigned char ucs4_3412_mark[] = {0xFE, 0xFF, 0x00, 0x00};

    // Where the low byte of the first character lies, and the unit size.
    unsigned long start = 0;
    unsigned long step = 1;
    switch (type) {
    case ascii_compatible:
        start = starts_with(bytes, count, utf8_signature, 3) ? 3 : 0;
        break;
    case utf16_big_endian:
        start = starts_with(bytes, count, fe_ff, 2) ? 3 : 1;
        step = 2;
        break;
    case utf16_little_endian:
        start = starts_with(bytes, count, ff_fe, 2) ? 2 : 0;
        step = 2;
        break;
    case ucs4_1234:
        start = starts_with(bytes, count, ucs4_1234_mark, 4) ? 7 : 3;
        step = 4;
        break;
    case ucs4_4321:
        start = starts_with(bytes, count, ucs4_4321_mark, 4) ? 4 : 0;
        step = 4;
        break;
    case ucs4_2143:
        start = starts_with(bytes, count, ucs4_2143_mark, 4) ? 6 : 2;
        step = 4;
        break;
    case ucs4_3412:
        start = starts_with(bytes, count, ucs4_3412_mark, 4) ? 5 : 1;
        step = 4;
        break;
    case declaration_expected:
    case not_sniffed:
        break;
    }

    // Each unit contributes only one byte, so characters outside ASCII arrive truncated. That is
    // enough to find an ASCII declaration.
    std::string head;
    for (unsigned long i = start; i < count && bytes[i] != '>'; i += step)
        head.push_back(static_cast<char>(bytes[i]));

    // The head must start with "<?xml" followed by a blank. Example: "<?xml-stylesheet" fails
    // because '-' is not a blank.
    if (head.size() < 6 || compare(head, "<?xml", 5) != 0 ||
        !is_blank(static_cast<unsigned char>(head[5])))
        return std::string();
    unsigned long i = find_substring(head, "encoding", 0);
    if (i == head.size())
        return std::string();
    i += 8;
    while (i < head.size() && is_blank(static_cast<unsigned char>(head[i])))
        ++i;
    if (i == head.size() || head[i] != '=')
        return std::string();
    ++i;
    while (i < head.size() && is_blank(static_cast<unsigned char>(head[i])))
        ++i;
    // The quote is optional. Without one, the name ends at the first blank or at the end of the
    // head.
    char quote = 0;
    if (i < head.size() && (head[i] == '"' || head[i] == '\'')) {
        quote = head[i];
        ++i;
    }
    std::string name;
    for (; i < head.size(); ++i) {
        char c = head[i];
        if ((quote != 0 && c == quote) || is_blank(static_cast<unsigned char>(c)))
            break;
        // Only ASCII upper case is lowered, e.g. "UTF-8" becomes "utf-8" before it is mapped.
        name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return name;
}

void html_generator_implementation::read_xml_encoding_declaration(const unsigned char* bytes,
                                                                  unsigned long count) {
    s_declared_encoding = find_xml_encoding_declaration(bytes, count, s_sniffed_type);
}

// A declared name is mapped as given. Without a declaration, an ASCII-compatible file is read as
// utf_8 when it starts with the UTF-8 signature and as cp_1252 otherwise, and two-byte forms are
// read as utf_16. The four-byte forms and declaration_expected have no fallback and are refused.
void html_generator_implementation::match_xml_encoding_declaration() {
    if (!s_declared_encoding.empty()) {
        s_final_encoding = s_language_map->map_encoding(s_declared_encoding.c_str());
    } else if (s_sniffed_type == ascii_compatible) {
        // A UTF-8 signature is as good as a declaration: reading such a file
        // as windows-1252 would garble every character outside ASCII.
        bool signed_utf8 = previewed_buffer != nullptr &&
                           starts_with(preview(), bytes_contained, utf8_signature, 3);
        s_final_encoding = s_language_map->map_encoding(signed_utf8 ? "utf_8" : "cp_1252");
    } else if (s_sniffed_type == utf16_big_endian || s_sniffed_type == utf16_little_endian) {
        s_final_encoding = s_language_map->map_encoding("utf_16");
    } else {
        std::string text = s_message_prefix;
        text += "Encoding not declared. ";
        text += "For file not encoded in UTF-8 or UTF-16,";
        text += "the file must start with encoding declaration.";
        message m(4096);
        m << text.c_str();
        throw encoding_not_declared(static_cast<char*>(m));
    }
    VELNOR_CHECK(s_final_encoding != nullptr, "html_generator");

    // The chosen name must fit the sniffed byte form. Two-byte forms need utf_16 or ucs_2,
    // four-byte forms need ucs_4, and every other form accepts any name but utf_16 and ucs_4.
    // Example: a file sniffed as UTF-16 whose declaration maps to neither name is refused.
    const bool utf16 = std::strcmp(s_final_encoding, "utf_16") == 0;
    const bool ucs2 = std::strcmp(s_final_encoding, "ucs_2") == 0;
    const bool ucs4 = std::strcmp(s_final_encoding, "ucs_4") == 0;
    bool fits;
    switch (s_sniffed_type) {
    case utf16_big_endian:
    case utf16_little_endian:
        fits = utf16 || ucs2;
        break;
    case ucs4_1234:
    case ucs4_4321:
    case ucs4_2143:
    case ucs4_3412:
        fits = ucs4;
        break;
    default:
        fits = !utf16 && !ucs4;
        break;
    }
    if (!fits) {
        message m(4096);
        m << s_message_prefix.c_str() << "Encoding, \"" << s_declared_encoding.c_str()
          << "\", declared in \"<?xml ...\" in the document does not match the encoding used.";
        throw encoding_not_supported(static_cast<char*>(m), s_declared_encoding.c_str());
    }
}

// The order matters. The preview is read, sniffed and parsed, and the encoding is settled, before
// the buffer is made. The buffer then starts from the previewed bytes, so none of them are lost.
void html_generator_implementation::sniff_and_make_buffer() {
    VELNOR_CHECK(s_byte_stream != nullptr, "html_generator");
    // The allocation holds mark_room bytes besides the preview, where a missing mark can be
    // written in front of it. It is made once and reused by every reset.
    if (previewed_buffer == nullptr)
        previewed_buffer = new unsigned char[mark_room + preview_size];
    // A stream may hand over fewer bytes than asked for before its end.
    bytes_contained = 0;
    // Reading stops at preview_size bytes or at the first read that returns nothing.
    while (bytes_contained < preview_size) {
        unsigned long n =
            s_byte_stream->read(preview() + bytes_contained, preview_size - bytes_contained);
        if (n == 0)
            break;
        bytes_contained += n;
    }
    s_sniffed_type = find_potential_encoding(preview(), bytes_contained);
    read_xml_encoding_declaration(preview(), bytes_contained);
    match_xml_encoding_declaration();

    // Unicode forms without a byte-order mark are read as big-endian. A
    // little-endian document found by its first characters gets the mark it
    // lacks in front of its bytes, and the offsets handed out are moved back
    // by the mark's length; without it every character would be garbled.
    s_added_mark_bytes = 0;
    static const unsigned char utf16_mark[] = {0xFF, 0xFE};
    static const unsigned char ucs4_mark[] = {0xFF, 0xFE, 0x00, 0x00};
    const unsigned char* mark = nullptr;
    if (s_sniffed_type == utf16_little_endian && !starts_with(preview(), bytes_contained, utf16_mark, 2)) {
        mark = utf16_mark;
        s_added_mark_bytes = 2;
    } else if (s_sniffed_type == ucs4_4321 && !starts_with(preview(), bytes_contained, ucs4_mark, 4)) {
        mark = ucs4_mark;
        s_added_mark_bytes = 4;
    } else if (s_sniffed_type == ucs4_2143 || s_sniffed_type == ucs4_3412) {
        // No converter reads these byte orders; refusing beats garbled text.
        message m(4096);
        m << s_message_prefix.c_str() << "Encoding, \"" << s_final_encoding
          << "\", in the byte order of this document cannot be read.";
        throw encoding_not_supported(static_cast<char*>(m), s_final_encoding);
    }
    // Example: for little-endian UTF-16 with no mark and a 100-byte preview, the two mark bytes
    // are written just before the preview, and the buffer receives 102 bytes from start.
    unsigned char* start = preview() - s_added_mark_bytes;
    for (unsigned long i = 0; i < s_added_mark_bytes; ++i)
        start[i] = mark[i];

    s_buffer = new bstream_unicode_buffer(*s_byte_stream, s_block_size, start,
                                          bytes_contained + s_added_mark_bytes, "cp_1252");
    // Switches the buffer from its cp_1252 default to the encoding chosen above.
    s_buffer->set_encoding(s_final_encoding);
}

// Offsets are moved back so that they count from the document's own first byte. Example: with a
// two-byte added mark, 10 becomes 8, and offsets below 2 stay as they are.
void html_generator_implementation::get_offsets(vector<unsigned long>& out, unsigned long n) {
    s_buffer->get_offsets(out, n);
    if (s_added_mark_bytes == 0)
        return;
    for (unsigned long i = 0; i < out.size(); ++i)
        if (out[i] >= s_added_mark_bytes)
            out[i] -= s_added_mark_bytes;
}

// ---------------------------------------------------------------------------
// Operations

bool html_generator_implementation::more() {
    // Characters taken from the input for the next segment still make one.
    if (s_scanner->holds_pending_input())
        return true;
    if (s_buffer->position < s_buffer->character_count)
        return true;
    // Only when both are used up is position rewound and the buffer refilled. A false result means
    // the input is exhausted.
    s_buffer->position = 0;
    return s_buffer->refill_more();
}

void html_generator_implementation::generate_segment(fillable_segment_with_offset_interface& segment) {
    s_scanner->generate_segment(segment);
}

// The segment start and the offset move together, while the line count carries on from where it
// was.
void html_generator_implementation::resume_at(unsigned long character_offset) {
    s_offset = character_offset;
    s_segment_start = character_offset;
    s_scanner->resume_at(character_offset, s_line);
}

void html_generator_implementation::reset() {
    // Without a configuration, the segment size limit is cleared to 0.
    if (s_html_config == nullptr) {
        s_max_segment_size = 0;
    } else {
        // The platform's cache may hold a newer configuration for the same
        // specification; the threshold keeps its value of construction.
        if (s_owned_config_spec && s_platform_implementation != nullptr) {
            s_html_config = &s_platform_implementation->get_html_config(*s_config_spec, "no_language", nullptr);
            s_config_rules->use(*s_html_config);
        }
        s_max_segment_size = s_html_config->maximum_segment_size();
        s_max_markup_depth = s_html_config->maximum_markup_depth();
    }
    s_offset = 0;
    s_segment_start = 0;
    s_line = 1;
    s_previous_char = character(0);
    s_last_char = character(0);
    s_language = char_ptr("");
    s_language_start = 0;
    s_honour_lang_attributes = !s_ignore_lang_attributes;
    s_default_encoding = nullptr;
    s_final_encoding = nullptr;
    s_sniffed_type = not_sniffed;
    s_limit_reached = false;
    s_declared_encoding.clear();
    s_scanner->reset();
    s_message_prefix = strict_prefix;
    // A strict generator sniffs again from the stream's current bytes. The preview already exists,
    // because every strict constructor sniffed once.
    if (s_strict) {
        delete s_buffer;
        s_buffer = nullptr;
        VELNOR_CHECK(previewed_buffer != nullptr, "html_generator");
        sniff_and_make_buffer();
    } else if (s_byte_stream != nullptr) {
        // A fresh buffer and converter: the normalisation and the language
        // that the last document chose (a CJK document's NFKC) must not
        // reach the next one.
        delete s_buffer;
        s_buffer = nullptr;
        s_buffer = new bstream_unicode_buffer(*s_byte_stream, s_block_size, nullptr, 0, "cp_1252");
    } else {
        // The character-stream buffer is reset in place, and its normalisation is set back to NFD.
        s_buffer->reset();
        s_buffer->set_normalization_mode("NFD");
    }
}

// The language is mapped to its canonical name before the buffer sees it. Each call turns lang
// attributes back on unless the settings ignore them.
void html_generator_implementation::set_language(const char* language) {
    if (language == nullptr)
        throw assertion_failure("Passing NULL pointer to set_language()");
    // The buffer picks a language's normalisation by its canonical name: an
    // alias ("ja") would leave the first block unfolded.
    const char* mapped = s_language_map->map_language(language);
    s_language = char_ptr(mapped);
    s_buffer_language = s_language;
    s_buffer->set_language(s_buffer_language);
    s_honour_lang_attributes = !s_ignore_lang_attributes;
}

// This enables lang attributes even when the settings ignore them. Unlike set_language, it leaves
// the buffer's language unchanged.
void html_generator_implementation::set_default_language(const char* language) {
    if (language == nullptr)
        throw assertion_failure("Passing NULL pointer to set_default_language()");
    s_language = char_ptr(s_language_map->map_language(language));
    s_honour_lang_attributes = true;
}

void html_generator_implementation::refuse_mixed_setters() const {
    throw inconsistent_encoding_setting(
        "It is an error to call both set_default_encoding and set_encoding methods.");
}

void html_generator_implementation::refuse_inconsistent_encodings() const {
    message m(4096);
    m << "It is an error to set inconsistent character encodings."
      << "Please set one unique encoding for a document.";
    throw inconsistent_encoding_setting(static_cast<char*>(m));
}

// The first call sets the buffer's encoding. A later call with the same mapped name is accepted,
// and a different name is refused. Any call after set_default_encoding is refused.
void html_generator_implementation::set_encoding(const char* encoding) {
    if (encoding == nullptr)
        throw assertion_failure("Passing NULL pointer to set_encoding()");
    // A strict document declares its own encoding.
    if (s_strict || s_fixed_encoding)
        return;
    if (s_default_encoding != nullptr)
        refuse_mixed_setters();
    const char* mapped = s_language_map->map_encoding(encoding);
    if (s_final_encoding == nullptr) {
        s_buffer->set_encoding(mapped);
        s_final_encoding = mapped;
    } else if (std::strcmp(mapped, s_final_encoding) != 0) {
        refuse_inconsistent_encodings();
    }
}

// Refused only when set_encoding came first. Repeated calls follow the same rule as set_encoding.
void html_generator_implementation::set_default_encoding(const char* encoding) {
    if (encoding == nullptr)
        throw assertion_failure("Passing NULL pointer to set_default_encoding()");
    if (s_strict || s_fixed_encoding)
        return;
    if (s_final_encoding != nullptr && s_default_encoding == nullptr)
        refuse_mixed_setters();
    const char* mapped = s_language_map->map_encoding(encoding);
    if (s_default_encoding == nullptr) {
        s_buffer->set_encoding(mapped);
        s_default_encoding = mapped;
    } else if (std::strcmp(mapped, s_default_encoding) != 0) {
        refuse_inconsistent_encodings();
    }
}

// ---------------------------------------------------------------------------
// Reading

character html_generator_implementation::read_character() {
    // A CR always counts a new line, and an LF counts one only when it does not follow a CR, so
    // "a\r\nb" moves the line from 1 to 2 once.
    s_previous_char = s_last_char;
    character c = s_buffer->peek_character();
    ++s_buffer->position;
    s_last_char = c;
    ++s_offset;
    if (c.code() == '\r' || (c.code() == '\n' && s_previous_char.code() != '\r'))
        ++s_line;
    return c;
}

namespace {

bool is_reference_character(unsigned int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

// Reads '#' and ASCII letters and digits into text, then a closing ';', which returns false.
// Returns true only when, with rules installed, the offset reaches the hard limit in the middle of
// a reference. Any other character ends the reference: strict mode refuses it, otherwise it is
// left unread and false is returned.
bool html_generator_implementation::read_reference(extensible_array<character>& text) {
    for (;;) {
        const character next = s_buffer->peek_character();
        if (next.code() == '#' || is_reference_character(next.code())) {
            text.append(read_character());
            // Size limits apply when the scanner has a configuration's rules.
            if (s_scanner->markup_rules() != nullptr && s_offset >= s_hard_limit)
                return true;
            continue;
        }
        if (next.code() == ';') {
            text.append(read_character());
            return false;
        }
        if (s_strict) {
            message m(4096);
            m << s_message_prefix.c_str() << "EOF detected, reference missing ';' as delimiter at line "
              << s_line << ".";
            throw html_wrong_syntax(static_cast<char*>(m), s_line);
        }
        return false;
    }
}

// Scans from just after ref_start. '#' is allowed only in the first position, and letters and
// digits anywhere. Example: in "a&amp;b" with ref_start 1, the ';' at 5 gives 6. At the tag's end
// it returns n. At any other character, strict mode refuses, otherwise the character's index is
// returned.
unsigned long html_generator_implementation::find_reference_end_in_tag(
    const extensible_array<character>& tag, unsigned long ref_start, unsigned long n) {
    if (ref_start + 1 >= n)
        return ref_start + 1;
    for (unsigned long i = ref_start + 1; i < n; ++i) {
        const unsigned int c = tag[i].code();
        if ((c == '#' && i == ref_start + 1) || is_reference_character(c))
            continue;
        if (c == ';')
            return i + 1;
        if (s_strict) {
            message m(4096);
            m << s_message_prefix.c_str() << "Reference missing ';' as delimiter at line " << s_line
              << ".";
            throw html_wrong_syntax(static_cast<char*>(m), s_line);
        }
        return i;
    }
    return n;
}

// ---------------------------------------------------------------------------
// References

unsigned long html_generator_implementation::code_point_characters(unsigned int code_point,
                                                                   character* out) {
    // Through the UTF-8 pair, so that a referenced character is normalised
    // exactly as the same character written in the document would be.
    const character c(code_point);
    // Eight bytes hold the UTF-8 form of any single code point.
    unsigned char bytes[8];
    unsigned long n = s_utf8_encoder.convert_unicode_string(text(&c, 1), bytes, false, false);
    // The decoder is reset so that state from the previous reference cannot affect this one.
    s_utf8_decoder.reset();
    return s_utf8_decoder.convert_byte_string(bytes, n, out, false);
}

// Replaces the reference in buffer using this generator's reference map, its cp1252 preference,
// and code_point_characters for numeric values.
unsigned long html_generator_implementation::map_reference(extensible_array<character>& buffer,
                                                           unsigned long ref_start_index,
                                                           unsigned long ref_end_index,
                                                           unsigned long replace_offset) {
    auto to_characters = [this](unsigned int code_point, character* out) {
        return code_point_characters(code_point, out);
    };
    return replace_reference(s_reference_map, s_favor_cp1252, to_characters, buffer, ref_start_index,
                             ref_end_index, replace_offset);
}

// ---------------------------------------------------------------------------
// Factories

html_generator_interface* make_html_generator(platform_interface& platform,
                                              byte_stream_interface& stream,
                                              unsigned long block_size) {
    // The factory builds an unnamed, named-file-style generator: strict, with the encoding taken
    // from the document and the generic message prefix. Generators it makes are freed with
    // delete_html_generator.
    return new html_generator_implementation(platform, stream, block_size, static_cast<const char*>(nullptr));
}

void delete_html_generator(html_generator_interface* generator) { delete generator; }

}  // namespace velnor
