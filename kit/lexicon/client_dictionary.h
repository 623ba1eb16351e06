#ifndef VELNOR_LEXICON_CLIENT_DICTIONARY_H
#define VELNOR_LEXICON_CLIENT_DICTIONARY_H

// Client dictionaries: markup files in which users add words to a lexicon.
// `dictionary_loader` reads the file with the strict markup reader (of
// kit/intake, installed below) and hands every entry to `add_entry`; `dictionary` keeps the entries as a multimap
// from key text to value text, which lexicon lookup trees consult.
//
// The file: lists `tag-stem-list` (key word[Tag] -> stem), `explicit-pair-list`
// (key word -> analysis with [Tags]) and `multiword-list` (expressions), whose
// `item` elements, at any depth, are entries. An item's first attribute must
// be `key`; an optional second one, `analysis` or `stem`, gives the value,
// which is otherwise the key. Other elements are looked through.

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/foundation/trie.h"
#include "kit/lexicon/morph.h"
#include "kit/platform/platform_interface.h"

#include <string>

namespace velnor {

class dictionary_loader;
class markup;
class matrix_table;
class tag_table;
struct cjk_platform_functions;

// Client dictionary files are markup, read with the strict reader of
// kit/intake, a library built on this one: intake fills this seam when the
// kit starts (install_markup_reader, kit/intake/markup_reader.h). The reader
// reads the whole file in the language given and hands each top-level
// element to the loader's load_element. While none is installed, loading a
// dictionary throws assertion_failure.
typedef void (*client_dictionary_reader)(platform_interface& platform, dictionary_loader& loader,
                                         byte_stream_interface& stream, const char* language);
// Installing the same reader again changes nothing.
void install_client_dictionary_reader(client_dictionary_reader reader);
// The installed reader, or null.
client_dictionary_reader installed_client_dictionary_reader();

class dictionary_loader {
public:
    dictionary_loader(platform_interface& platform, character open, character close);
    virtual ~dictionary_loader();

    dictionary_loader(const dictionary_loader&) = delete;
    dictionary_loader& operator=(const dictionary_loader&) = delete;

    virtual void add_entry(const text& key, const text& value, bool tags_in_key) = 0;

    // Reads the whole file and adds every entry. Markup and encoding errors
    // of the reader pass through; a malformed item (a first attribute other
    // than key, a second one other than analysis or stem, a tag outside
    // ASCII) throws resource_wrong_syntax naming the file (`identification`)
    // and the load stops there.
    void load_entries(byte_stream_interface& stream, const char* language, const char* identification = nullptr);
    // The entries of one element of the file: its lists, at any depth. The
    // reader calls it; it is defined with the reader, beside the markup
    // records it walks (kit/intake/client_dictionary_reader.cpp).
    void load_element(const markup& element);

    // True when t has the length of s and each character equals the byte
    // (read unsigned) at the same place.
    bool compare(const text& t, const char* s) const;
    // '[' becomes the open and ']' the close tag character, in place.
    void replace_delim(character* characters, unsigned long count) const;
    // Appends each byte of s, read unsigned, as a character.
    static void append(extensible_array<character>& array, const char* s);

    // The ASCII bytes of value[first, end), the tag of an entry written as
    // stem[Tag]. Tags name members of an ASCII tag set, so a character above
    // 0x7F is refused with assertion_failure rather than cut to a byte that
    // would name a different tag. A range outside the value is refused too.
    static std::string ascii_tag(const text& value, unsigned long first, unsigned long end);

    character open_tag_character() const { return s_open_char; }
    character close_tag_character() const { return s_close_char; }
    text prefix_tag() const;
    text complete_tag() const;

protected:
    // Whether the entries' tags are in the value rather than the key: the
    // value's, unless the list writes its tags in the key.
    virtual bool tags_in_value(bool tags_in_key) const { return !tags_in_key; }

    platform_interface& s_platform;

private:
    // Defined with load_element.
    void load_items(const markup& list, bool tags_in_key, bool multiword);
    void load_entry(const markup& item, bool tags_in_key);
    void load_multiword_entry(const markup& item);
    [[noreturn]] void refuse_entry(const char* what, const text* entry) const;
    void check_tags(const text& entry, const text& tagged) const;

    suballocator s_sub;
    character s_open_char;
    character s_close_char;
    extensible_array<character> s_prefix_tag;
    extensible_array<character> s_complete_tag;
    char_ptr s_identification;  // the file being loaded
};

class dictionary : public dictionary_loader, public cache_element_interface {
public:
    struct text_cmp {
        bool operator()(const text& a, const text& b) const { return a == b; }
    };
    typedef hash_multimap<text, text, hash<text>, text_cmp> entry_table;

    dictionary(platform_interface& platform, character open, character close);
    ~dictionary() override;

    // Copies key and value into the dictionary; brackets become tag
    // characters in the key when tags_in_key, else in the value. Earlier
    // pairs with the same key stay.
    void add_entry(const text& key, const text& value, bool tags_in_key) override;

    // Inserts a copy (in `arena`) of every value stored under `word` before
    // `position`, each in front of the one before it, and returns the first
    // inserted, or `position` when the word has no entry.
    sequence<text>::iterator lookup(const text& word, sequence<text>::iterator position,
                                    suballocator& arena) const;

    void copy_characters(const text& source, character* destination) const;

    unsigned long size() const { return s_entries.size(); }

private:
    suballocator s_dict_sub;
    entry_table s_entries;
};

// A client dictionary of the Japanese, Chinese and Thai analyser: keys as
// UTF-8, each with entries of stem, part of speech and connection row, which
// answer common-prefix searches with morphs. An entry's value is written
// stem[Tag]; the tag "Nn" stands for "Nn+U" and "Nn-Prop" for "Nn-Prop+U".
// The tables belong to the analyser (kit/cjk), reached through the
// platform's CJK functions.
class cj_dictionary : public dictionary_loader, public cache_element_interface {
public:
    struct cj_entry_data {
        const char* stem;  // UTF-8, in the dictionary's arena
        unsigned short pos;
        long connection;
        cj_entry_data* next;  // the key's next entry, null at the end
    };

    // The tables must outlive the dictionary (the platform caches all three).
    // language_not_supported while the analyser is not installed.
    cj_dictionary(platform_interface& platform, const tag_table& tags, const matrix_table& matrix,
                  character open, character close);
    ~cj_dictionary() override;

    // The key as UTF-8 gets a number (the first key 1); the value is added
    // under it. The flag is not used.
    void add_entry(const text& key, const text& value, bool tags_in_key) override;
    // Appends an entry made from the value at the end of the number's chain.
    void add_entry(unsigned long number, const text& value);
    // The entry of a value stem[Tag]: assertion_failure for a value without
    // a stem, without a tag, or with a tag outside the tag set (the tag
    // table's text); a tag character above 0x7F names no tag.
    cj_entry_data* alloc_entry(const text& value);

    // The index of the first c in t, or t's length.
    static unsigned long get_first_index_of(const text& t, character c);

    // Appends a morph for every entry of every key that is a prefix of
    // bytes[0, length), shorter keys first, each key's entries in the order
    // they were added; returns how many.
    unsigned long lookup(const unsigned char* bytes, unsigned long length, vector<morph*>& morphs,
                         suballocator& arena) const;
    // A zeroed morph in the arena for the entry matched over `length` bytes:
    // the entry's stem as base form, length and stem length `length`, found.
    morph* make_morph(const cj_entry_data& entry, unsigned long length, suballocator& arena) const;

protected:
    // stem[Tag] is the value in every list.
    bool tags_in_value(bool) const override { return true; }

private:
    const tag_table& s_tags;
    const matrix_table& s_matrix;
    const cjk_platform_functions& s_functions;
    suballocator s_cj_sub;
    Trie<unsigned char> s_keys;
    vector<cj_entry_data*> s_entries;
};

}  // namespace velnor

#endif
