/*
 * Turns plain descriptions into config_markup documents, with one builder per engine configuration
 * file. engine_config_files writes each document under its fixed name in one directory, encoded as
 * chosen at construction. A named call runs its builder, then write, then write_bytes, which
 * truncates any earlier file and throws if the stream fails. Builders copy values verbatim.
 * Optional fields that are empty produce no element or attribute. The name-catalog and name-list
 * wrappers are written even when empty.
 */
#include "tests/support/resources/engine_config_files.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace velnor_test {

namespace {

void write_three(config_markup& m, const three_values& v) {
    // The attributes follow the index order of three_values, so v[0] is the first sentence.
    m.element("paragraph-prob", {{"first-sent", v[0]}, {"mid-sent", v[1]}, {"end-sent", v[2]}});
}

// The strict reader refuses empty values: an empty field writes nothing.
attribute_list list_attributes(const std::string& category, const std::string& weight) {
    attribute_list attributes;
    if (!category.empty())
        attributes.push_back({"category", category});
    if (!weight.empty())
        attributes.push_back({"weight", weight});
    return attributes;
}

// An item with nested lists is opened as a container and recursively holds those lists as child
// list elements; an item without nested lists is a single element. The disambiguate attribute
// appears only when it is true, so false writes nothing.
void write_category_list(config_markup& m, const category_list& list) {
    m.open("list", list_attributes(list.category, list.weight));
    for (const grouper_item& item : list.items) {
        attribute_list a = {{"grouperID", item.grouper_id}};
        if (item.disambiguate)
            a.push_back({"disambiguate", "yes"});
        if (item.nested.empty()) {
            m.element("item", a);
        } else {
            m.open("item", a);
            for (const category_list& nested : item.nested)
                write_category_list(m, nested);
            m.close();
        }
    }
    m.close();
}

// Everything goes inside one wrapper element. Each name_list opens a list for its key, writes one
// item per alias and is closed before the next. An empty vector still gives an empty wrapper.
void write_name_lists(config_markup& m, const char* element, const std::vector<name_list>& lists) {
    m.open(element);
    for (const name_list& l : lists) {
        m.list(l.key);
        for (const std::string& alias : l.aliases)
            m.item(alias);
        m.close();
    }
    m.close();
}

}  // namespace

grouper_item::grouper_item(std::string id, bool disambiguate_flag, std::vector<category_list> nested_lists)
    : grouper_id(std::move(id)), disambiguate(disambiguate_flag), nested(std::move(nested_lists)) {}

config_markup relevance_markup(const relevance_description& d) {
    config_markup m;
    // Category weights, sentence-ending punctuation and location scores appear only when
    // non-empty. Each entry of values becomes an element holding its value in a key attribute.
    if (!d.category_weights.empty()) {
        m.open("category-weight");
        for (const auto& w : d.category_weights)
            m.item(w.first, "weight", w.second);
        m.close();
    }
    for (const auto& v : d.values)
        m.element(v.first, {{"key", v.second}});
    if (!d.sentence_ending_punct.empty()) {
        m.open("sentence-ending-punct");
        for (const std::string& p : d.sentence_ending_punct)
            m.item(p);
        m.close();
    }
    if (!d.intro_paragraph.empty() || !d.ending_paragraph.empty() || !d.other_paragraph.empty()) {
        m.open("sentence-location-score");
        // Pointers to the three member vectors let one loop write the paragraph kinds in a fixed
        // order: intro, ending, other. Empty kinds are skipped, and the wrapper opens only when at
        // least one kind has rows.
        const std::pair<const char*, const std::vector<three_values>*> lists[] = {
            {"intro-paragraph", &d.intro_paragraph},
            {"ending-paragraph", &d.ending_paragraph},
            {"other-paragraph", &d.other_paragraph}};
        for (const auto& l : lists) {
            if (l.second->empty())
                continue;
            m.open(l.first);
            for (const three_values& v : *l.second)
                write_three(m, v);
            m.close();
        }
        m.close();
    }
    return m;
}

config_markup name_catalog_markup(const name_catalog_description& d) {
    config_markup m;
    // Unlike the relevance builder, both elements are written even when their lists are empty.
    m.open("whitespace-characters");
    for (const std::string& key : d.whitespace_characters)
        m.item(key);
    m.close();
    m.open("token-breaking-characters");
    for (const std::string& key : d.token_breaking_characters)
        m.item(key);
    m.close();
    return m;
}

config_markup language_encoding_markup(const language_encoding_description& d) {
    config_markup m;
    write_name_lists(m, "language-list", d.languages);
    write_name_lists(m, "encoding-list", d.encodings);
    return m;
}

config_markup category_markup(const category_description& d) {
    config_markup m;
    // format_version defaults to "3.5" in the description, so this element is present unless a
    // test clears it.
    if (!d.format_version.empty())
        m.element("format-version", {{"key", d.format_version}});
    if (!d.use_remapper.empty())
        m.element("use-remapper", {{"key", d.use_remapper}});
    for (const category_list& list : d.lists)
        write_category_list(m, list);
    return m;
}

config_markup aliasing_markup(const aliasing_description& d) {
    config_markup m;
    for (const auto& list : d.lists) {
        m.open(list.first);
        for (const alias_item& item : list.second) {
            // An absent value writes the key alone, while a present but empty value still writes a
            // value attribute. A test can therefore tell the two cases apart.
            if (item.value)
                m.item(item.key, "value", *item.value);
            else
                m.item(item.key);
        }
        m.close();
    }
    return m;
}

config_markup normaliser_markup(const normaliser_description& d) {
    config_markup m;
    for (const normaliser_list& list : d.lists) {
        m.open("list", list_attributes(list.category, list.weight));
        // Each inner vector is one item. All of its ids become grouperID attributes on that item,
        // so {"a", "b"} writes one item with two grouperID attributes.
        for (const auto& ids : list.items) {
            attribute_list a;
            for (const std::string& id : ids)
                a.push_back({"grouperID", id});
            m.element("item", a);
        }
        m.close();
    }
    return m;
}

engine_config_files::engine_config_files(const std::string& directory, config_encoding encoding)
    : s_directory(directory), s_encoding(encoding) {}

std::string engine_config_files::write_bytes(const std::string& file_name, const std::string& bytes) {
    const std::string path = s_directory + "/" + file_name;
    // Binary mode writes the bytes exactly, with no newline translation, and trunc replaces an
    // earlier file of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Checking the stream after the write catches both a file that failed to open and a write that
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string engine_config_files::write(const std::string& file_name, const config_markup& markup) {
    return write_bytes(file_name, markup.bytes(s_encoding));
}

void engine_config_files::remove(const std::string& file_name) {
    // The result is ignored, so removing a file that does not exist is not an error.
    std::remove((s_directory + "/" + file_name).c_str());
}

std::string engine_config_files::relevance(const relevance_description& d) {
    return write("pq.relevance-config", relevance_markup(d));
}

std::string engine_config_files::name_catalog(const name_catalog_description& d) {
    return write("pq.nc-config", name_catalog_markup(d));
}

std::string engine_config_files::language_encoding(const language_encoding_description& d) {
    return write("pq.language-encoding-config", language_encoding_markup(d));
}

// Per-language file names put the language first, so categories("english", d) writes
// "english-pq.config".
std::string engine_config_files::categories(const std::string& language, const category_description& d) {
    return write(language + "-pq.config", category_markup(d));
}

std::string engine_config_files::aliasing(const std::string& language, const aliasing_description& d) {
    return write(language + "-pq.aliasing-config", aliasing_markup(d));
}

std::string engine_config_files::normaliser(const std::string& language, const normaliser_description& d) {
    return write(language + "-pq-nr.config", normaliser_markup(d));
}

// All three take default descriptions. The relevance file ends up with no elements, and the other
// two hold only their empty wrapper elements.
void engine_config_files::language_independent() {
    relevance();
    name_catalog();
    language_encoding();
}

}  // namespace velnor_test
