/*
 * Loads a compiled name catalog into memory and answers lookups against it.
 * make_name_catalog_lookup opens the file, checks format 3 and hands the header to the
 * constructor. The constructor copies the string pool, the canonical and variant tries, the two
 * character maps, the category and type tables and the language into the object before the file
 * closes. Text matching tries the variant trie at each token start and keeps a hit only when a
 * break character or the end of the text follows it. Query lookups match a normalised query
 * exactly, and the getAll methods walk the canonical keys recorded when the canonical trie was
 * loaded.
 */
#include "entities/resources/name_catalog_lookup.h"

#include "entities/engine/types/pq_error.h"
#include "entities/resources/catalog_escapes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const char* c_string(const unsigned char* s) { return reinterpret_cast<const char*>(s); }

// The query in UTF-8, its tokens (runs of bytes other than a blank) joined
// by single blanks.
std::string normalised_query(const CvPQString& query) {
    // Only the blank byte separates tokens, so tabs and other white space stay inside a token.
    // Example: "  New   York " becomes "New York".
    CvPQCString bytes("");
    query.asUTF8(bytes);
    std::string out;
    const char* s = bytes.c_str();
    for (unsigned long i = 0; i < bytes.length();) {
        while (i < bytes.length() && s[i] == ' ')
            ++i;
        const unsigned long start = i;
        while (i < bytes.length() && s[i] != ' ')
            ++i;
        if (i > start) {
            if (!out.empty())
                out += ' ';
            out.append(s + start, i - start);
        }
    }
    return out;
}

}  // namespace

// Decodes exactly length bytes with the given converter, so no NUL terminator is needed.
CvPQString decode_utf8(const unsigned char* bytes, unsigned long length, cvpq_x_to_unicode_converter& converter) {
    CvPQString out;
    converter.get_string(out, bytes, length);
    return out;
}

// case_insensitive is true when the header's case flag is 0. The pool is read first because both
// trie loads take it. The canonical load also records its keys' pool offsets in m_canonical_keys,
// which the getAll methods walk.
name_catalog_lookup::name_catalog_lookup(const name_catalog_header& header, catalog_file& file, bool case_insensitive)
    : m_arena(1024, 2.0f),
      m_encoding("utf_8"),
      m_pool_size(0),
      m_pool(nullptr),
      m_case_insensitive(case_insensitive) {
    make_index_map(header, file);
    file.seek(header[name_catalog_header::canonical_trie]);
    m_canonical = patricia_loader::load_patricia(m_arena, file, m_pool, m_pool_size, &m_canonical_keys);
    file.seek(header[name_catalog_header::variant_trie]);
    m_variant = patricia_loader::load_patricia(m_arena, file, m_pool, m_pool_size, nullptr);
    // The configuration copies both maps into its own arrays, so these arena copies only feed that
    // copy.
    const unsigned char* breaks =
        load_map(file, header[name_catalog_header::break_map], header[name_catalog_header::break_map_size]);
    const unsigned char* white = load_map(file, header[name_catalog_header::white_space_map],
                                          header[name_catalog_header::white_space_map_size]);
    m_configuration.reset(new name_catalog_configuration(breaks, white));
    // The category and type tables are indexed by the numbers packed into each record.
    read_strings(file, header[name_catalog_header::category_table], m_categories);
    read_strings(file, header[name_catalog_header::type_table], m_types);
    read_language(header, file);
}

name_catalog_lookup::~name_catalog_lookup() {}

// The pool, followed in memory by eight zero bytes, so that neither a
// string nor a packed number read at an offset inside it runs past it.
void name_catalog_lookup::make_index_map(const name_catalog_header& header, catalog_file& file) {
    // Example: a pool_size of 500 allocates 508 bytes, and the last 8 are zero.
    file.seek(header[name_catalog_header::pool]);
    const std::uint32_t size = header[name_catalog_header::pool_size];
    if (size > file.remaining())
        file.corrupted();
    m_pool = static_cast<unsigned char*>(m_arena.allocate(static_cast<unsigned long>(size) + 8));
    file.read(m_pool, size);
    std::memset(m_pool + size, 0, 8);
    m_pool_size = size;
}

// A map must hold at least 65536 bytes and fit in the rest of the file; only the first table_size
// bytes are read and the rest are ignored.
const unsigned char* name_catalog_lookup::load_map(catalog_file& file, std::uint32_t offset, std::uint32_t size) {
    file.seek(offset);
    if (size < name_catalog_configuration::table_size || size > file.remaining())
        file.corrupted();
    unsigned char* map = static_cast<unsigned char*>(m_arena.allocate(name_catalog_configuration::table_size));
    file.read(map, name_catalog_configuration::table_size);
    return map;
}

// The section is a byte count followed by NUL-terminated strings, and its last byte must be NUL so
// that strlen stops inside the block. Example: a count of 13 with "PERSON\0PLACE\0" gives two
// entries, at indexes 0 and 1; two NULs in a row give an empty entry.
void name_catalog_lookup::read_strings(catalog_file& file, std::uint32_t offset,
                                       velnor::resizable_array<CvPQString>& table) {
    file.seek(offset);
    const std::uint32_t size = file.read_count(1);
    if (size == 0)
        return;
    std::vector<unsigned char> block(size);
    file.read(block.data(), size);
    if (block.back() != 0)
        file.corrupted();
    cvpq_x_to_unicode_converter converter(m_encoding);
    for (std::uint32_t start = 0; start < size;) {
        const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(c_string(block.data() + start)));
        table.push_back(decode_utf8(block.data() + start, length, converter));
        start += length + 1;
    }
}

// A span of 100 bytes or more leaves m_language as it was. A shorter span is copied into a zeroed
// buffer, so the result is NUL-terminated and ends at the first NUL it holds.
void name_catalog_lookup::read_language(const name_catalog_header& header, catalog_file& file) {
    const std::uint32_t start = header[name_catalog_header::language_start];
    const std::uint32_t end = header[name_catalog_header::language_end];
    if (end < start || end > file.size())
        file.corrupted();
    if (end - start >= 100)
        return;
    char bytes[100] = {};
    file.seek(start);
    file.read(bytes, end - start);
    m_language = bytes;
}

// Returns how many results this call appended; anything already in results is kept.
unsigned long name_catalog_lookup::lookup(const unsigned char* text, unsigned long length,
                                          std::vector<lookup_result>& results, unsigned long start) const {
    if (length == 0)
        return 0;
    const std::size_t before = results.size();
    patricia_lookup(m_variant).search(text, length, start, results);
    return results.size() - before;
}

void name_catalog_lookup::getCanonicals(const unsigned char* text, unsigned long length,
                                        std::vector<unsigned long>::const_iterator first,
                                        std::vector<unsigned long>::const_iterator last,
                                        std::vector<lookup_result>& results) const {
    // A token start equal to length gives an empty text, for which lookup returns 0.
    for (; first != last; ++first)
        if (*first <= length)
            lookup(text + *first, length - *first, results, *first);
}

// An empty set of wanted categories means no category filter.
void name_catalog_lookup::getCanonicals(const velnor::fillable_segment_with_offset_interface& segment,
                                        velnor::sequence<pq_nc_match>& matches, nc_lookup_buffer& buffer) const {
    getCanonicals(segment, std::set<CvPQString>(), matches, buffer);
}

void name_catalog_lookup::getCanonicals(const velnor::fillable_segment_with_offset_interface& segment,
                                        const std::set<CvPQString>& wanted, velnor::sequence<pq_nc_match>& matches,
                                        nc_lookup_buffer& buffer) const {
    // The segmenter in the caller's buffer converts the segment to bytes and supplies the token
    // starts and the mapping back to document offsets.
    name_catalog_segmenter& segmenter = buffer.segmenter;
    const unsigned char* text = segmenter.convert(segment);
    const unsigned long length = segmenter.length();
    std::vector<lookup_result> results;
    getCanonicals(text, length, segmenter.token_starts().begin(), segmenter.token_starts().end(), results);
    for (const lookup_result& r : results) {
        // An empty key matches nowhere: its end has no character before it.
        if (r.end <= r.start)
            continue;
        // Records flagged query-only never match running text.
        const canonical_info record(r.record);
        if (record.query_only)
            continue;
        // A hit that ends before the end of the text must be followed by a break character. With
        // "York" in the catalog, "Yorkshire" gives no match at the same start unless 's' is a
        // break character.
        if (r.end < length) {
            const std::uint32_t next = name_catalog_configuration::convert_to_unicode(text + r.end, length - r.end);
            if (!m_configuration->is_break(next))
                continue;
        }
        // Wanted categories are compared with the decoded category name.
        const CvPQString& category = m_categories[record.category_index];
        if (!wanted.empty() && wanted.find(category) == wanted.end())
            continue;
        pq_nc_match match;
        match.sentence = 0;
        // The start goes through character_at and unicode_to_doc_offset, the end through
        // end_doc_offset, and both become byte offsets in the segment.
        match.start = segment.get_byte_offset(segmenter.unicode_to_doc_offset(segmenter.character_at(r.start)));
        match.end = segment.get_byte_offset(segmenter.end_doc_offset(r.end));
        match.category = category;
        match.canonical = decode_utf8(reinterpret_cast<const unsigned char*>(record.text),
                                      std::strlen(record.text), buffer.converter);
        // The bytes as they stood in the text between the hit's offsets, which can differ from the
        // canonical text.
        const std::string matched = segmenter.matched_bytes(r.start, r.end);
        match.matched_text = decode_utf8(reinterpret_cast<const unsigned char*>(matched.data()), matched.size(),
                                         buffer.converter);
        matches.insert(matches.end(), match);
    }
}

// A null vector is skipped, so a caller receives only the names it asks for.
void name_catalog_lookup::add_names(const canonical_info& record, cvpq_string_vector* categories,
                                    cvpq_string_vector* types) const {
    if (categories)
        categories->insert(m_categories[record.category_index]);
    if (types)
        types->insert(m_types[record.type_index]);
}

void name_catalog_lookup::getCanonicals(const CvPQString& query, cvpq_string_vector& canonicals,
                                        cvpq_string_vector* categories, cvpq_string_vector* types,
                                        cvpq_x_to_unicode_converter& converter) const {
    // Only an exact match of the whole normalised query counts, and query-only records are
    // included here, unlike in text matching.
    const std::string key = normalised_query(query);
    std::vector<const unsigned char*> records;
    patricia_lookup(m_variant).search_exact(reinterpret_cast<const unsigned char*>(key.data()), key.size(), records);
    for (const unsigned char* r : records) {
        const canonical_info record(r);
        canonicals.insert(decode_utf8(reinterpret_cast<const unsigned char*>(record.text), std::strlen(record.text),
                                      converter));
        add_names(record, categories, types);
    }
}

void name_catalog_lookup::getAllCanonicals(cvpq_string_vector& canonicals, cvpq_string_vector* categories,
                                           cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const {
    // Offsets outside the pool are skipped. Inside it, strlen stops at the latest at the eight
    // zero bytes after the pool. Each key inserts an empty string into categories and types when
    // they are given.
    for (std::uint32_t offset : m_canonical_keys) {
        if (offset >= m_pool_size)
            continue;
        const unsigned char* key = pool_string(offset);
        canonicals.insert(decode_utf8(key, std::strlen(c_string(key)), converter));
        if (categories)
            categories->insert(CvPQString());
        if (types)
            types->insert(CvPQString());
    }
}

void name_catalog_lookup::getVariants(const CvPQString& query, cvpq_string_vector& variants,
                                      cvpq_string_vector* categories, cvpq_string_vector* types,
                                      cvpq_x_to_unicode_converter& converter) const {
    // The canonical names are sorted and deduplicated so that each is looked up once, even when
    // several variant records point to it; its variants come back with their escapes removed.
    const std::string key = normalised_query(query);
    std::vector<const unsigned char*> records;
    patricia_lookup(m_variant).search_exact(reinterpret_cast<const unsigned char*>(key.data()), key.size(), records);
    std::vector<std::string> names;
    for (const unsigned char* r : records)
        names.push_back(canonical_info(r).text);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        std::vector<const unsigned char*> entries;
        patricia_lookup(m_canonical)
            .search_exact(reinterpret_cast<const unsigned char*>(name.data()), name.size(), entries);
        add_variants(entries, true, variants, categories, types, converter);
    }
}

void name_catalog_lookup::getAllVariants(cvpq_string_vector& variants, cvpq_string_vector* categories,
                                         cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const {
    // Each canonical key is searched with search rather than search_exact, and the texts keep
    // their escapes.
    for (std::uint32_t offset : m_canonical_keys) {
        if (offset >= m_pool_size)
            continue;
        const unsigned char* key = pool_string(offset);
        std::vector<const unsigned char*> entries;
        patricia_lookup(m_canonical).search(key, std::strlen(c_string(key)), entries);
        add_variants(entries, false, variants, categories, types, converter);
    }
}

// The variant texts of canonical-trie records: each record with a text
// gives it (with its escapes or without), its category and its type.
void name_catalog_lookup::add_variants(const std::vector<const unsigned char*>& entries, bool unescaped,
                                       cvpq_string_vector& variants, cvpq_string_vector* categories,
                                       cvpq_string_vector* types, cvpq_x_to_unicode_converter& converter) const {
    for (const unsigned char* e : entries) {
        const canonical_info record(e);
        // A record with an empty text adds nothing, not even a category or a type.
        if (*record.text == '\0')
            continue;
        const std::string variant = unescaped ? catalog_escapes::without_escapes(record.text) : record.text;
        variants.insert(
            decode_utf8(reinterpret_cast<const unsigned char*>(variant.data()), variant.size(), converter));
        add_names(record, categories, types);
    }
}

// The character array gets at least one element, so an empty string still yields a non-null array.
velnor::text name_catalog_lookup::convert_to_unicode(const unsigned char* bytes, unsigned long length,
                                                     cvpq_x_to_unicode_converter& converter) {
    const CvPQString s = decode_utf8(bytes, length, converter);
    velnor::character* characters = new velnor::character[s.length() > 0 ? s.length() : 1];
    for (unsigned long i = 0; i < s.length(); ++i)
        characters[i] = velnor::character(s.codePoints()[i]);
    return velnor::text(characters, s.length());
}

// The file is local, so it closes when this returns, and the constructor reads everything it uses
// before then. A format word other than 3 is refused as corruption.
name_catalog_lookup* make_name_catalog_lookup(const char* path, const char*) {
    catalog_file file(path);
    name_catalog_header header;
    file.read_header(header);
    if (header[name_catalog_header::format] != 3)
        file.corrupted();
    return new name_catalog_lookup(header, file, header[name_catalog_header::case_flag] == 0);
}

// Deletes what make_name_catalog_lookup returned.
void delete_name_catalog_lookup(name_catalog_lookup* lookup) { delete lookup; }
