/*
 * Fixture for name-catalog tests. It writes a catalog file, either raw bytes or a description
 * rendered by the catalog writer, into the test's temporary tree. It then loads that file as a
 * lookup held by a unique_ptr that releases it through delete_name_catalog_lookup. Free helpers
 * build catalog lines and turn engine strings back into UTF-8 so results can be compared as
 * std::string.
 */
#ifndef TESTS_ENTITIES_RESOURCES_NAME_CATALOG_FIXTURE_H
#define TESTS_ENTITIES_RESOURCES_NAME_CATALOG_FIXTURE_H

#include "engine_files_fixture.h"
#include "entities/resources/pq_name_catalog.h"
#include "tests/support/resources/name_catalog_writer.h"

#include <memory>
#include <string>

// Catalogs written into a temporary directory and loaded.
class NameCatalogs : public EngineFiles {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return files.write_bytes(name, bytes); }
    std::string write(const std::string& name, const velnor_test::catalog_description& d) {
        return write(name, velnor_test::write_name_catalog(d));
    }
    std::unique_ptr<name_catalog_lookup, void (*)(name_catalog_lookup*)> load(const std::string& path) {
        // The deleter hands the factory's object back to its own release function instead of
        // delete.
        return {make_name_catalog_lookup(path.c_str(), nullptr), delete_name_catalog_lookup};
    }
};

// query_only marks an entry that the document lookup tests expect never to be reported.
inline velnor_test::catalog_line line(const std::string& canonical, const std::string& variant,
                                      const std::string& category, const std::string& type = "",
                                      bool query_only = false) {
    velnor_test::catalog_line l;
    l.canonical = canonical;
    l.variant = variant;
    l.category = category;
    l.type = type;
    l.query_only = query_only;
    return l;
}

// Through the engine's converter, which composes what the reading side
// decomposed ("e" and U+0301 become U+00E9).
inline std::string utf8_of(const CvPQString& s) {
    cvpq_unicode_to_x_converter converter("utf_8");
    CvPQCString bytes("");
    converter.get_string(bytes, s);
    return std::string(bytes.c_str(), bytes.length());
}

#endif
