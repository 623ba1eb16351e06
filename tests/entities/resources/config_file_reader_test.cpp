/*
 * Checks ConfigFileReader, which keeps a category table per language, each mapping a category name
 * to grouper identifiers and a weight, guarded by its own mutex. readNormalizerConfigFile and
 * readGrouperConfigFile fill the table for a language from a directory. The helper reads an entry
 * under the table's lock and copies it into plain strings, so assertions never touch the table
 * unlocked.
 */
#include "entities/resources/config_file_reader.h"

#include "engine_files_fixture.h"
#include "kit/foundation/failure.h"

#include <string>
#include <vector>

namespace {

using velnor_test::normaliser_description;

class NormaliserConfig : public EngineFiles {
protected:
    // The identifiers and weight of a category, read under the table's lock.
    std::pair<std::vector<std::string>, int> category(ConfigFileReader& reader, const char* language,
                                                      const char* name) {
        // Asking for a language that was never read gives a table without entries rather than an
        // error, as the "german" lookup shows.
        ConfigFileReader::category_table& table = reader.categories(CvPQCString(language));
        // The lock is held while the identifiers are copied because they point into the table's
        // own storage.
        velnor::lock_acquisition held(table.mutex());
        auto found = table.map().find(CvPQString(name));
        if (found == table.map().end())
            return {{}, -1};
        std::vector<std::string> ids;
        for (const velnor::char_ptr& id : found->second.grouper_ids)
            ids.push_back(id.ptr());
        return {ids, found->second.weight};
    }
};

TEST_F(NormaliserConfig, ReadsListsPerLanguage) {
    normaliser_description d;
    d.lists = {
        {"DATE", "12abc", {{"date_a", "date_b"}, {"date_c"}}},
        {"MONEY", "", {{"money"}}},
        {"DATE", " -3", {{"date_d"}}},  // the second list replaces the first
        {"", "1", {{"plain"}}},  // no category attribute: the empty name
    };
    files.normaliser("english", d);
    velnor_test::normaliser_description french;
    french.lists = {{"DATE", "2", {{"date_fr"}}}};
    files.normaliser("french", french);

    ConfigFileReader reader;
    reader.readNormalizerConfigFile(dir(), CvPQCString("english"));
    // French is read from the same directory passed as the tree root plus a slash, and its table
    // stays apart from the English one.
    reader.readNormalizerConfigFile((tree.root() + "/").c_str(), CvPQCString("french"));
    EXPECT_EQ(category(reader, "english", "DATE"), std::make_pair(std::vector<std::string>{"date_d"}, -3));
    EXPECT_EQ(category(reader, "english", "MONEY"), std::make_pair(std::vector<std::string>{"money"}, 5));
    EXPECT_EQ(category(reader, "english", ""), std::make_pair(std::vector<std::string>{"plain"}, 1));
    EXPECT_EQ(category(reader, "french", "DATE"), std::make_pair(std::vector<std::string>{"date_fr"}, 2));
    EXPECT_EQ(category(reader, "german", "DATE").second, -1);
}

TEST_F(NormaliserConfig, GrouperFileAndMissingFiles) {
    normaliser_description d;
    d.lists = {{"PERSON", "4", {{"person"}}}};
    // Only the grouper's file, "english-pq.config", is written, so reading the English normaliser
    // file afterwards has nothing to open.
    files.write("english-pq.config", velnor_test::normaliser_markup(d));
    ConfigFileReader reader;
    reader.readGrouperConfigFile(dir(), CvPQCString("english"));
    EXPECT_EQ(category(reader, "english", "PERSON").second, 4);
    EXPECT_THROW(reader.readNormalizerConfigFile(dir(), CvPQCString("english")), velnor::file_not_found);
    EXPECT_EQ(category(reader, "english", "PERSON").second, 4);  // what was read stays
}

}  // namespace
