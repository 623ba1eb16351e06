#ifndef ENTITIES_RESOURCES_CONFIG_FILE_READER_H
#define ENTITIES_RESOURCES_CONFIG_FILE_READER_H

// The entity normaliser's table of categories per language, each with a
// weight and its grouper identifiers, read from language + "-pq-nr.config"
// when the normaliser first needs the language.

#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/cvpq_string.h"
#include "entities/engine/types/pq_map.h"
#include "kit/foundation/text.h"
#include "kit/intake/segment.h"

#include <memory>
#include <vector>

class ConfigFileReader {
public:
    struct CategoryInfo {
        CategoryInfo() : weight(5) {}
        std::vector<velnor::char_ptr> grouper_ids;
        int weight;
    };
    typedef PQ_Map<CvPQString, CategoryInfo> category_table;
    typedef PQ_Map<CvPQCString, std::unique_ptr<category_table>> language_table;
    typedef velnor::markup_element_list::const_iterator iterator;

    ConfigFileReader();
    ~ConfigFileReader();

    ConfigFileReader(const ConfigFileReader&) = delete;
    ConfigFileReader& operator=(const ConfigFileReader&) = delete;

    // directory + separator + language + "-pq-nr.config".
    void readNormalizerConfigFile(const char* directory, const CvPQCString& language);
    // directory + separator + language + "-pq.config", read by the same rules.
    void readGrouperConfigFile(const char* directory, const CvPQCString& language);
    // Reads the file at path on a platform of its own over directory. A
    // failure leaves the categories read before it in the table.
    void readConfigFile(const char* directory, const CvPQCString& language, const CvPQCString& path);

    // The language's categories, made empty when the language is new. The
    // caller takes the table's own mutex around its uses.
    category_table& categories(const CvPQCString& language);
    language_table& languages() noexcept { return m_languages; }

private:
    void readList(const velnor::markup& list, const CvPQCString& language);
    std::vector<velnor::char_ptr> readListItems(const velnor::markup& list);

    language_table m_languages;
};

#endif
