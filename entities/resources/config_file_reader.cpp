/*
 * Loads per-language category tables for the normaliser. readConfigFile opens a platform over the
 * directory, reads the file in cp_1252 and passes each top-level list to readList, which collects
 * the items' grouper identifiers and stores them with the list's weight under its category in the
 * language's table. The language table and each category table have their own mutex, and readList
 * takes them one after the other, never both at once.
 */
#include "entities/resources/config_file_reader.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_accessor.h"

using engine_config::compare;

ConfigFileReader::ConfigFileReader() {}

ConfigFileReader::~ConfigFileReader() {}

void ConfigFileReader::readNormalizerConfigFile(const char* directory, const CvPQCString& language) {
    readConfigFile(directory, language,
                   engine_config::directory_with_separator(directory) + language + CvPQCString("-pq-nr.config"));
}

void ConfigFileReader::readGrouperConfigFile(const char* directory, const CvPQCString& language) {
    readConfigFile(directory, language,
                   engine_config::directory_with_separator(directory) + language + CvPQCString("-pq.config"));
}

void ConfigFileReader::readConfigFile(const char* directory, const CvPQCString& language, const CvPQCString& path) {
    // A null directory becomes the empty path.
    velnor::file_accessor accessor(directory ? directory : "");
    velnor::platform platform(accessor, velnor::multithreading_option);
    engine_config::read_file(platform, path.c_str(), language.c_str(), "cp_1252",
                             engine_config::encoding_call::fixed_encoding,
                             [this, &language](const velnor::segment_interface& segment) {
                                 for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e)
                                     if (compare((*e).type_name(), "list"))
                                         readList(*e, language);
                             });
}

ConfigFileReader::category_table& ConfigFileReader::categories(const CvPQCString& language) {
    velnor::lock_acquisition held(m_languages.mutex());
    // Tables are held by unique_ptr, so a returned reference stays valid when the language map
    // later changes.
    std::unique_ptr<category_table>& table = m_languages.map()[language];
    if (!table)
        table.reset(new category_table);
    return *table;
}

void ConfigFileReader::readList(const velnor::markup& list, const CvPQCString& language) {
    CvPQString category;
    int weight = 5;
    for (auto a = list.first_attribute(); a != list.end_attribute(); ++a) {
        if (compare((*a).attribute(), "category"))
            category = CvPQString((*a).value());
        else if (compare((*a).attribute(), "weight"))
            weight = engine_config::c_library_integer((*a).value());
    }
    category_table& table = categories(language);
    // Identifiers are gathered before the table lock is taken, so the lock covers only the map
    // update.
    std::vector<velnor::char_ptr> ids = readListItems(list);
    velnor::lock_acquisition held(table.mutex());
    // A list without a category attribute files under the default CvPQString; a second list with
    // the same category replaces the identifiers and weight of the first.
    CategoryInfo& info = table.map()[category];
    info.grouper_ids.swap(ids);
    info.weight = weight;
}

std::vector<velnor::char_ptr> ConfigFileReader::readListItems(const velnor::markup& list) {
    std::vector<velnor::char_ptr> ids;
    for (iterator i = list.first_markup(); i != list.end_markup(); ++i) {
        if (!compare((*i).type_name(), "item"))
            continue;
        // Every grouperID attribute of an item is taken, and lists nested inside items are not
        // read.
        for (auto a = (*i).first_attribute(); a != (*i).end_attribute(); ++a)
            if (compare((*a).attribute(), "grouperID"))
                ids.push_back(velnor::char_ptr(CvPQCString((*a).value()).c_str()));
    }
    return ids;
}
