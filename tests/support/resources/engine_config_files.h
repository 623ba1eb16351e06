#ifndef TESTS_SUPPORT_RESOURCES_ENGINE_CONFIG_FILES_H
#define TESTS_SUPPORT_RESOURCES_ENGINE_CONFIG_FILES_H

// Writes the entity engine's six configuration files from plain
// descriptions, as markup declaring utf-8 unless a test asks for another
// encoding. Values are written exactly as given, so a description may hold
// the faults a test wants the reader to meet.

#include "tests/support/platform/config_markup.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velnor_test {

typedef std::array<std::string, 3> three_values;  // first-sent, mid-sent, end-sent

// "pq.relevance-config".
struct relevance_description {
    std::vector<std::pair<std::string, std::string>> category_weights;  // category, weight
    // Single-value elements (heading-weight, minimum-sentence-length, ...)
    // with their value in a `key` attribute.
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> sentence_ending_punct;
    std::vector<three_values> intro_paragraph;
    std::vector<three_values> ending_paragraph;
    std::vector<three_values> other_paragraph;  // the file allows one
};

// "pq.nc-config": keys are hexadecimal code points or ranges "a-b".
struct name_catalog_description {
    std::vector<std::string> whitespace_characters;
    std::vector<std::string> token_breaking_characters;
};

// "pq.language-encoding-config".
struct name_list {
    std::string key;
    std::vector<std::string> aliases;
};
struct language_encoding_description {
    std::vector<name_list> languages;
    std::vector<name_list> encodings;
};

// language + "-pq.config".
struct category_list;
struct grouper_item {
    grouper_item(std::string id, bool disambiguate_flag = false, std::vector<category_list> nested_lists = {});
    std::string grouper_id;
    bool disambiguate;
    std::vector<category_list> nested;
};
// The strict reader refuses empty attribute values: an empty field of a
// description writes no attribute at all.
struct category_list {
    std::string category;  // no attribute when empty
    std::string weight;    // no attribute when empty
    std::vector<grouper_item> items;
};
struct category_description {
    std::string format_version = "3.5";  // no element when empty
    std::string use_remapper;            // no element when empty
    std::vector<category_list> lists;
};

// language + "-pq.aliasing-config": per list name, items with a key and an
// optional second attribute `value`.
struct alias_item {
    alias_item(std::string k, std::optional<std::string> v = std::nullopt) : key(std::move(k)), value(std::move(v)) {}
    std::string key;
    std::optional<std::string> value;
};
struct aliasing_description {
    std::vector<std::pair<std::string, std::vector<alias_item>>> lists;
};

// language + "-pq-nr.config": per list, the grouperID attributes of each item.
struct normaliser_list {
    std::string category;  // no attribute when empty
    std::string weight;    // no attribute when empty
    std::vector<std::vector<std::string>> items;
};
struct normaliser_description {
    std::vector<normaliser_list> lists;
};

config_markup relevance_markup(const relevance_description& d);
config_markup name_catalog_markup(const name_catalog_description& d);
config_markup language_encoding_markup(const language_encoding_description& d);
config_markup category_markup(const category_description& d);
config_markup aliasing_markup(const aliasing_description& d);
config_markup normaliser_markup(const normaliser_description& d);

// The files of one resource directory.
class engine_config_files {
public:
    explicit engine_config_files(const std::string& directory,
                                 config_encoding encoding = config_encoding::utf_8_declared);

    // Each returns the path written.
    std::string relevance(const relevance_description& d = {});
    std::string name_catalog(const name_catalog_description& d = {});
    std::string language_encoding(const language_encoding_description& d = {});
    std::string categories(const std::string& language, const category_description& d = {});
    std::string aliasing(const std::string& language, const aliasing_description& d = {});
    std::string normaliser(const std::string& language, const normaliser_description& d = {});
    // The three files a resource cache reads when it is built.
    void language_independent();

    std::string write(const std::string& file_name, const config_markup& markup);
    std::string write_bytes(const std::string& file_name, const std::string& bytes);
    void remove(const std::string& file_name);

    const std::string& directory() const { return s_directory; }

private:
    std::string s_directory;
    config_encoding s_encoding;
};

}  // namespace velnor_test

#endif
