/*
 * Keeps the client dictionary reader in an atomic seam and gives dictionary_loader the tag
 * strings, bracket rewriting and checks it uses; the installed reader walks a file and calls
 * add_entry for each entry. dictionary copies keys and values into its arena, keeps them in a hash
 * multimap, and answers lookups by inserting copies into a caller's sequence. cj_dictionary
 * numbers UTF-8 keys in a trie and chains each number's entries in insertion order. It answers a
 * byte string with a morph for every entry of every key that is a prefix of it.
 */
#include "kit/lexicon/client_dictionary.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/platform/cjk_analyser_seam.h"

#include <atomic>
#include <cstring>

namespace velnor {

namespace {

// Null until install_client_dictionary_reader runs. The release store pairs with the acquire load
// below.
std::atomic<client_dictionary_reader> installed_reader{nullptr};

}  // namespace

void install_client_dictionary_reader(client_dictionary_reader reader) {
    installed_reader.store(reader, std::memory_order_release);
}

client_dictionary_reader installed_client_dictionary_reader() {
    return installed_reader.load(std::memory_order_acquire);
}

// Both tags are built once here: open '<' and close '>' give "<Prefix>" and "<Complete>".
dictionary_loader::dictionary_loader(platform_interface& platform, character open, character close)
    : s_platform(platform), s_sub(1024, 2.0f), s_open_char(open), s_close_char(close),
      s_prefix_tag(s_sub, 16), s_complete_tag(s_sub, 16) {
    s_prefix_tag.append(open);
    append(s_prefix_tag, "Prefix");
    s_prefix_tag.append(close);
    s_complete_tag.append(open);
    append(s_complete_tag, "Complete");
    s_complete_tag.append(close);
}

dictionary_loader::~dictionary_loader() {}

text dictionary_loader::prefix_tag() const {
    return text(s_prefix_tag.allocation(), s_prefix_tag.length());
}

text dictionary_loader::complete_tag() const {
    return text(s_complete_tag.allocation(), s_complete_tag.length());
}

bool dictionary_loader::compare(const text& t, const char* s) const {
    unsigned long n = char_ptr_utils::char_ptr_length(s);
    if (t.length() != n)
        return false;
    for (unsigned long i = 0; i < n; ++i)
        if (t[i] != character(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

void dictionary_loader::replace_delim(character* characters, unsigned long count) const {
    for (unsigned long i = 0; i < count; ++i) {
        if (characters[i] == character(0x5B))
            characters[i] = s_open_char;
        else if (characters[i] == character(0x5D))
            characters[i] = s_close_char;
    }
}

void dictionary_loader::append(extensible_array<character>& array, const char* s) {
    for (; *s != '\0'; ++s)
        array.append(character(static_cast<unsigned char>(*s)));
}

std::string dictionary_loader::ascii_tag(const text& value, unsigned long first, unsigned long end) {
    if (first > end || end > value.length())
        throw assertion_failure("Tag lies outside its entry in client dictionary");
    std::string tag;
    for (unsigned long i = first; i < end; ++i) {
        // NUL is refused as well as anything above 0x7F, so the returned string never holds an
        // embedded zero.
        if (value[i].code() > 0x7F || value[i].code() == 0) {
            message m(4096);
            m << "Tag of an entry in client dictionary has a character outside ASCII: " << value;
            throw assertion_failure(m);
        }
        tag.push_back(static_cast<char>(value[i].code()));
    }
    return tag;
}

void dictionary_loader::load_entries(byte_stream_interface& stream, const char* language,
                                     const char* identification) {
    // Stored before the reader runs, so refuse_entry can name the file in any message thrown
    // during the load. A null identification becomes empty.
    s_identification = char_ptr(identification ? identification : "");
    const client_dictionary_reader reader = installed_client_dictionary_reader();
    if (!reader) {
        message m(4096);
        m << "Client dictionary \"" << s_identification.ptr()
          << "\" cannot be read: the markup reader is not installed";
        throw assertion_failure(m);
    }
    reader(s_platform, *this, stream, language);
}

void dictionary_loader::refuse_entry(const char* what, const text* entry) const {
    message m(4096);
    m << "Client dictionary \"" << s_identification.ptr() << "\": " << what;
    if (entry)
        m << " (entry \"" << *entry << "\")";
    throw resource_wrong_syntax(static_cast<char*>(m), s_identification.ptr());
}

// Tags name members of an ASCII tag set: a tag with another character would
// be cut to a byte that names a different tag.
void dictionary_loader::check_tags(const text& entry, const text& tagged) const {
    // Every '[' opens a tag that runs to the next ']', or to the end when none follows:
    // "go[Vb][Pl]" checks "Vb" and then "Pl". Setting i to end makes the loop resume after the
    // ']'.
    const unsigned long n = tagged.length();
    for (unsigned long i = 0; i < n; ++i) {
        if (tagged[i] != character(0x5B))
            continue;
        unsigned long end = i + 1;
        while (end < n && tagged[end] != character(0x5D))
            ++end;
        try {
            ascii_tag(tagged, i + 1, end);
        } catch (const assertion_failure&) {
            refuse_entry("a tag has a character outside ASCII", &entry);
        }
        i = end;
    }
}

dictionary::dictionary(platform_interface& platform, character open, character close)
    : dictionary_loader(platform, open, close), s_dict_sub(1024, 2.0f), s_entries(s_dict_sub) {}

// Emptied in the body while s_dict_sub, from which the table allocates, still exists.
dictionary::~dictionary() { s_entries.clear(); }

void dictionary::copy_characters(const text& source, character* destination) const {
    for (unsigned long i = 0; i < source.length(); ++i)
        destination[i] = source[i];
}

// Only one side is rewritten. For example, key "ran" and value "run[Vb]" with tags_in_key false
// keep the key as is and turn the value's brackets into the open and close tag characters.
void dictionary::add_entry(const text& key, const text& value, bool tags_in_key) {
    character* k = static_cast<character*>(s_dict_sub.allocate(key.length() * sizeof(character) + 1));
    copy_characters(key, k);
    character* v = static_cast<character*>(s_dict_sub.allocate(value.length() * sizeof(character) + 1));
    copy_characters(value, v);
    if (tags_in_key)
        replace_delim(k, key.length());
    else
        replace_delim(v, value.length());
    s_entries.insert_equal(entry_table::value_type(text(k, key.length()), text(v, value.length())));
}

// Each insert_before returns the new element, which becomes the next insertion point, so the
// copies come out reversed: stored values A then B give B, A, then the old position.
sequence<text>::iterator dictionary::lookup(const text& word, sequence<text>::iterator position,
                                            suballocator& arena) const {
    pair<entry_table::const_iterator, entry_table::const_iterator> range = s_entries.equal_range(word);
    for (entry_table::const_iterator i = range.first; i != range.second; ++i) {
        const text& value = (*i).second;
        character* copy = static_cast<character*>(arena.allocate(value.length() * sizeof(character) + 1));
        copy_characters(value, copy);
        position = position.insert_before(text(copy, value.length()));
    }
    return position;
}

// ---- cj_dictionary ----

namespace {

// The UTF-8 bytes of t, NUL-terminated, in the arena; their count goes to
// `length`.
char* utf8_in(suballocator& arena, const text& t, unsigned long& length) {
    // One byte more than the encoded size is allocated, for the zero written after conversion.
    unicode_to_utf8 encoder;
    unsigned char* bytes = static_cast<unsigned char*>(arena.allocate(encoder.byte_string_size(t) + 1));
    length = encoder.convert_unicode_string(t, bytes, false, true);
    bytes[length] = 0;
    return reinterpret_cast<char*>(bytes);
}

}  // namespace

cj_dictionary::cj_dictionary(platform_interface& platform, const tag_table& tags,
                             const matrix_table& matrix, character open, character close)
    : dictionary_loader(platform, open, close), s_tags(tags), s_matrix(matrix),
      s_functions(cjk_platform_functions_for(nullptr)), s_cj_sub(1024, 2.0f),
      s_entries(s_cj_sub) {}

cj_dictionary::~cj_dictionary() {}

// regNumber returning 0 marks an unknown key, which put then registers. A repeated key reuses its
// number, so its entries chain together.
void cj_dictionary::add_entry(const text& key, const text& value, bool) {
    unsigned long length = 0;
    const char* bytes = utf8_in(s_cj_sub, key, length);
    const unsigned char* k = reinterpret_cast<const unsigned char*>(bytes);
    unsigned long number = s_keys.regNumber(k, length);
    if (number == 0)
        number = s_keys.put(k, length);
    add_entry(number, value);
}

void cj_dictionary::add_entry(unsigned long number, const text& value) {
    cj_entry_data* entry = alloc_entry(value);
    // Grows the table with null chains up to the number, so numbers need not arrive in order.
    if (s_entries.size() <= number)
        s_entries.resize(number + 1, nullptr);
    cj_entry_data** end = &s_entries[number];
    // Walks to the chain's end so entries keep the order in which they were added.
    while (*end)
        end = &(*end)->next;
    *end = entry;
}

unsigned long cj_dictionary::get_first_index_of(const text& t, character c) {
    for (unsigned long i = 0; i < t.length(); ++i)
        if (t[i] == c)
            return i;
    return t.length();
}

cj_dictionary::cj_entry_data* cj_dictionary::alloc_entry(const text& value) {
    // Example: "walk[Vb]" gives open 4 and close 7, so the tag is "Vb" and the stem is "walk". A
    // value starting with '[' has no stem.
    const unsigned long open = get_first_index_of(value, character(0x5B));
    if (open == 0)
        throw assertion_failure("No stem specified for an entry in client dictionary");
    if (open == value.length())
        throw assertion_failure("No tag specified for an entry in client dictionary");
    // The first ']' is sought from the start of the value, so one standing before the '[' fails
    // the close < open + 1 test.
    const unsigned long close = get_first_index_of(value, character(0x5D));
    if (close == value.length() || close < open + 1)
        throw assertion_failure("No tag specified for an entry in client dictionary");

    std::string tag = ascii_tag(value, open + 1, close);
    if (tag == "Nn")
        tag = "Nn+U";
    else if (tag == "Nn-Prop")
        tag = "Nn-Prop+U";
    // The tag is resolved through the analyser's functions into a part-of-speech index, then into
    // that index's connection value in the matrix.
    const unsigned long pos = s_functions.pos_index(s_tags, tag.c_str());
    const long connection = s_functions.generic_connection(s_matrix, pos);

    cj_entry_data* entry = static_cast<cj_entry_data*>(s_cj_sub.allocate(sizeof(cj_entry_data)));
    unsigned long stem_length = 0;
    entry->stem = utf8_in(s_cj_sub, text(value.characters(), open), stem_length);
    entry->pos = static_cast<unsigned short>(pos);
    entry->connection = connection;
    entry->next = nullptr;
    return entry;
}

morph* cj_dictionary::make_morph(const cj_entry_data& entry, unsigned long length,
                                 suballocator& arena) const {
    // Zeroing first leaves every morph field not set below at zero.
    morph* m = static_cast<morph*>(arena.allocate(sizeof(morph)));
    std::memset(m, 0, sizeof(morph));
    m->base_form = entry.stem;
    m->stem_length = length;
    m->length = length;
    m->pos = entry.pos;
    m->is_found = 1;
    // The connection is narrowed from long to the morph's 32-bit field.
    m->connection = static_cast<std::int32_t>(entry.connection);
    return m;
}

unsigned long cj_dictionary::lookup(const unsigned char* bytes, unsigned long length,
                                    vector<morph*>& morphs, suballocator& arena) const {
    resizable_array<unsigned long> found;
    s_keys.number(bytes, length, found);
    unsigned long appended = 0;
    // found is read as pairs of matched byte length and key number; a trailing odd element is
    // ignored. Example: with keys "a" as 1 and "ab" as 2, the bytes "abc" give (1,1) and (2,2), so
    // key 1's morphs come first with length 1, then key 2's with length 2.
    for (unsigned long i = 0; i + 1 < found.size(); i += 2) {
        const unsigned long matched = found[i];
        const unsigned long number = found[i + 1];
        // A number beyond the chain table has no entries and is skipped.
        if (number >= s_entries.size())
            continue;
        for (const cj_entry_data* e = s_entries[number]; e; e = e->next) {
            morphs.push_back(make_morph(*e, matched, arena));
            ++appended;
        }
    }
    return appended;
}

}  // namespace velnor
