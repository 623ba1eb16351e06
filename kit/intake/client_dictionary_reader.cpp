// Client dictionary files read with the strict markup reader: the reader
// that kit/lexicon's dictionaries reach through install_client_dictionary_reader,
// and the loader's walk over the file's elements, which needs the markup
// records of this library.

#include "kit/intake/markup_reader.h"

#include "kit/foundation/failure.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/segment.h"
#include "kit/lexicon/client_dictionary.h"

namespace velnor {

namespace {

// The strict reader's buffer for client dictionaries, which can be large.
const unsigned long dictionary_block_size = 65536;

// Owns a generator made by the factory for the length of one load.
class generator_holder {
public:
    explicit generator_holder(html_generator_interface* g) : s_generator(g) {}
    ~generator_holder() { delete_html_generator(s_generator); }
    html_generator_interface& operator*() { return *s_generator; }

private:
    generator_holder(const generator_holder&) = delete;
    generator_holder& operator=(const generator_holder&) = delete;
    html_generator_interface* s_generator;
};

void read_client_dictionary(platform_interface& platform, dictionary_loader& loader, byte_stream_interface& stream,
                            const char* language) {
    generator_holder generator(make_html_generator(platform, stream, dictionary_block_size));
    (*generator).set_language(language);
    // The strict reader takes the encoding from the file's first bytes and
    // reads files that declare none as cp_1252; this setting does not change
    // that.
    (*generator).set_encoding("cp_1252");
    while ((*generator).more()) {
        segment piece(*generator);
        for (markup_element_list::const_iterator e = piece.first_markup(); e != piece.end_markup(); ++e)
            loader.load_element(*e);
    }
}

}  // namespace

void install_markup_reader() { install_client_dictionary_reader(read_client_dictionary); }

void dictionary_loader::load_element(const markup& element) {
    const text& name = element.type_name();
    if (compare(name, "tag-stem-list"))
        load_items(element, true, false);
    else if (compare(name, "explicit-pair-list"))
        load_items(element, false, false);
    else if (compare(name, "multiword-list"))
        load_items(element, false, true);
    else
        for (markup::markup_list::const_iterator e = element.first_markup(); e != element.end_markup(); ++e)
            load_element(*e);
}

void dictionary_loader::load_items(const markup& list, bool tags_in_key, bool multiword) {
    for (markup::markup_list::const_iterator e = list.first_markup(); e != list.end_markup(); ++e) {
        if (compare((*e).type_name(), "item")) {
            if (multiword)
                load_multiword_entry(*e);
            else
                load_entry(*e, tags_in_key);
        }
        load_items(*e, tags_in_key, multiword);
    }
}

namespace {

// The item's key attribute, checked to come first; null when it does not.
const text* entry_key(const dictionary_loader& loader, const markup& item, markup::attribute_list::const_iterator& a) {
    a = item.first_attribute();
    if (a == item.end_attribute() || !loader.compare((*a).attribute(), "key"))
        return nullptr;
    return &(*a).value();
}

}  // namespace

void dictionary_loader::load_entry(const markup& item, bool tags_in_key) {
    markup::attribute_list::const_iterator a;
    const text* key = entry_key(*this, item, a);
    if (!key)
        refuse_entry("the first attribute of an item must be \"key\"", nullptr);
    ++a;
    const text* value = key;
    if (a != item.end_attribute()) {
        if (!compare((*a).attribute(), "analysis") && !compare((*a).attribute(), "stem"))
            refuse_entry("the second attribute of an item must be \"analysis\" or \"stem\"", key);
        value = &(*a).value();
    }
    check_tags(*key, tags_in_value(tags_in_key) ? *value : *key);
    add_entry(*key, *value, tags_in_key);
}

void dictionary_loader::load_multiword_entry(const markup& item) {
    markup::attribute_list::const_iterator a;
    const text* first = entry_key(*this, item, a);
    if (!first)
        refuse_entry("the first attribute of an item must be \"key\"", nullptr);
    const text& key = *first;
    // A prefix ends before each blank but the last character; a trailing
    // blank makes none.
    for (unsigned long i = 0; i + 1 < key.length(); ++i)
        if (key[i] == character(0x20))
            add_entry(text(key.characters(), i), prefix_tag(), false);
    add_entry(key, complete_tag(), false);
}


}  // namespace velnor
