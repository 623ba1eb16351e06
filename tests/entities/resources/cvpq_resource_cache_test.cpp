/*
 * Tests a resource cache that reads the relevance, name-catalog and language-encoding files when
 * it is built, and reads each language's category and aliasing files on first request, keeping one
 * object per language. The fixture writes a small tree of those files in SetUp, and each test
 * builds a cache over that directory. Tests compare addresses to show that a repeated request
 * returns the same object, even after its file has been deleted. A failed read (missing file, bad
 * version, malformed markup, injected mutex failure) must leave nothing cached, so a later request
 * reads the file again. One test checks that eight threads share one object.
 */
#include "entities/resources/cvpq_resource_cache.h"

#include "engine_files_fixture.h"
#include "kit/foundation/failure.h"
#include "tests/support/foundation/thread_library_probe.h"

#include <cerrno>
#include <thread>
#include <vector>

namespace {

using velnor_test::aliasing_description;
using velnor_test::category_description;
using velnor_test::thread_library_probe;

// Writes every language-independent file plus category and aliasing files for english and french,
// so each test starts from a complete, readable tree.
class ResourceCache : public EngineFiles {
protected:
    void SetUp() override {
        velnor_test::relevance_description relevance;
        relevance.values = {{"heading-weight", "0.5"}};
        files.relevance(relevance);
        velnor_test::name_catalog_description nc;
        // The key 0020 is a hex code point; the first test expects is_break(' ') to be true
        // because of it.
        nc.token_breaking_characters = {"0020"};
        files.name_catalog(nc);
        velnor_test::language_encoding_description names;
        names.languages = {{"english", {"en"}}};
        files.language_encoding(names);
        category_description english;
        english.lists = {{"PERSON", "", {{"person"}}}};
        files.categories("english", english);
        category_description french;
        french.lists = {{"LIEU", "", {{"lieu"}}}};
        files.categories("french", french);
        aliasing_description titles;
        // English titles get one entry and French two (next list), so the aliasing test tells the
        // two objects apart by sizes 1 and 2.
        titles.lists = {{"titles", {{"mr"}}}};
        files.aliasing("english", titles);
        aliasing_description titres;
        titres.lists = {{"titles", {{"m"}, {"mme"}}}};
        files.aliasing("french", titres);
    }
};

TEST_F(ResourceCache, ReadsTheLanguageIndependentFilesOnce) {
    // The root is tried with and without a trailing slash, and both spellings must reach the same
    // files.
    for (const std::string& directory : {tree.root(), tree.root() + "/"}) {
        cvpq_resource_cache cache(directory.c_str());
        EXPECT_EQ(cache.get_relevance_config().m_heading_weight, 0.5);
        EXPECT_TRUE(cache.get_name_catalog_configuration().is_break(' '));
        EXPECT_STREQ(cache.get_language_encoding_config().map_language("en"), "english");
    }
    // get_lang_dir is static and appends the separator, so /opt/res becomes /opt/res/.
    EXPECT_STREQ(cvpq_resource_cache::get_lang_dir("/opt/res").c_str(), "/opt/res/");
}

TEST_F(ResourceCache, KeepsOneConfigurationPerLanguage) {
    cvpq_resource_cache cache(dir());
    const category_config& english = cache.get_category_config("english");
    EXPECT_TRUE(english.is_in_config_file(CvPQString("PERSON")));
    files.remove("english-pq.config");  // read once: the cache no longer needs it
    // The same address after the file is gone shows the second call was served from the cache and
    // did not read the file again.
    EXPECT_EQ(&cache.get_category_config("english"), &english);
    const category_config& french = cache.get_category_config("french");
    // French gets a separate object, read from its own file.
    EXPECT_NE(&french, &english);
    EXPECT_TRUE(french.is_in_config_file(CvPQString("LIEU")));

    const aliasing_config& titles = cache.get_aliasing_config("english");
    const aliasing_config& titres = cache.get_aliasing_config("french");
    EXPECT_NE(&titles, &titres);  // each language aliases with its own file
    EXPECT_EQ(titles.m_titles.size(), 1u);
    EXPECT_EQ(titres.m_titles.size(), 2u);
    files.remove("english-pq.aliasing-config");
    EXPECT_EQ(&cache.get_aliasing_config("english"), &titles);
}

TEST_F(ResourceCache, FailedReadsAreRetried) {
    cvpq_resource_cache cache(dir());
    // No german files exist yet, so the first request fails with file_not_found, and nothing may
    // be stored for german.
    EXPECT_THROW(cache.get_category_config("german"), velnor::file_not_found);
    category_description bad;
    bad.format_version = "4.0";
    files.categories("german", bad);
    // The same call now reads the new file and reports the version error, which shows the earlier
    // failure left no entry behind.
    expect_pq_error([&] { cache.get_category_config("german"); }, "Unsupported Format version 4.0", 253);
    // An empty description writes a valid file, so the third request succeeds.
    files.categories("german", {});
    EXPECT_TRUE(cache.get_category_config("german").full_pipeline());

    EXPECT_THROW(cache.get_aliasing_config("german"), velnor::file_not_found);
    velnor_test::config_markup broken;
    // An unexpected entry element inside titles makes the file fail after the herr item has
    // already been read.
    broken.open("titles").item("herr").element("entry").close();
    files.write("german-pq.aliasing-config", broken);
    EXPECT_THROW(cache.get_aliasing_config("german"), PQ_Error);  // the partial object is dropped
    aliasing_description titles;
    titles.lists = {{"titles", {{"herr"}, {"frau"}}}};
    files.aliasing("german", titles);
    // The retry after a valid rewrite yields both titles, not anything left from the broken read.
    EXPECT_EQ(cache.get_aliasing_config("german").m_titles.size(), 2u);
}

TEST_F(ResourceCache, MissingOrBadFilesFailConstruction) {
    // Each language-independent file is removed in turn; the second member is the name the error
    // must report.
    const std::pair<const char*, const char*> removed[] = {
        {"pq.nc-config", "pq.nc-config"},
        {"pq.relevance-config", "pq.relevance-config"},
        {"pq.language-encoding-config", "pq.language-encoding-config"},
    };
    for (const auto& r : removed) {
        SCOPED_TRACE(r.first);
        // The bytes are kept so the file can be restored at the end of the iteration; otherwise
        // later iterations would fail on two missing files at once.
        const std::string keep = velnor_test::read_all(tree.root() + "/" + r.first);
        files.remove(r.first);
        const std::string path = tree.root() + "/" + r.second;
        try {
            cvpq_resource_cache cache(dir());
            ADD_FAILURE();
        } catch (const velnor::file_not_found& e) {
            // The message embeds the full path under the tree root.
            EXPECT_EQ(std::string(e.what()), "In file_byte_stream, the file \"" + path + "\" could not be opened");
            EXPECT_STREQ(e.file(), path.c_str());
        }
        files.write_bytes(r.first, keep);
    }
    velnor_test::relevance_description bad;
    bad.values = {{"title-weight", "2"}};
    files.relevance(bad);
    // The relevance reader refuses this value, and construction throws PQ_Error rather than a
    // missing-file error.
    EXPECT_THROW(cvpq_resource_cache cache(dir()), PQ_Error);
}

TEST_F(ResourceCache, InjectedLockFailuresLeaveItUsable) {
    cvpq_resource_cache cache(dir());
    // Read before the probe is set up, so english is cached while the mutex still works.
    const category_config& english = cache.get_category_config("english");
    {
        thread_library_probe probe;
        // Every lock now fails with EINVAL, so the requests for french on the next two lines throw
        // lock_acquire_failure.
        probe.fail(thread_library_probe::mutex_lock, EINVAL, false);
        EXPECT_THROW(cache.get_category_config("french"), velnor::lock_acquire_failure);
        EXPECT_THROW(cache.get_aliasing_config("french"), velnor::lock_acquire_failure);
        probe.succeed(thread_library_probe::mutex_lock);
        // The mutex is really unlocked, but the release reports an error.
        probe.fail(thread_library_probe::mutex_unlock, EPERM, true);
        // Even the cached english request goes through the mutex, so the reported unlock error
        // surfaces as lock_release_failure.
        EXPECT_THROW(cache.get_category_config("english"), velnor::lock_release_failure);
    }
    // Once the probe's scope ends, english is the same object as before, and french, which was
    // never stored during the failures, loads normally.
    EXPECT_EQ(&cache.get_category_config("english"), &english);
    EXPECT_TRUE(cache.get_category_config("french").is_in_config_file(CvPQString("LIEU")));
    EXPECT_EQ(cache.get_aliasing_config("french").m_titles.size(), 2u);
}

TEST(ResourceCacheConcurrency, EightThreadsReadALanguageOnce) {
    velnor_test::resource_tree tree;
    velnor_test::engine_config_files files(tree.root());
    // This test uses no fixture, so it writes the language-independent files itself.
    files.language_independent();
    category_description d;
    d.lists = {{"PERSON", "", {{"person"}}}};
    files.categories("english", d);
    // An empty aliasing description still produces a readable file.
    files.aliasing("english", {});
    cvpq_resource_cache cache(tree.root().c_str());
    std::vector<const category_config*> categories(8);
    std::vector<const aliasing_config*> aliasing(8);
    std::vector<std::thread> threads;
    // All eight threads request english at the same time; the cache must hand every thread the
    // same category and aliasing objects.
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            categories[k] = &cache.get_category_config("english");
            aliasing[k] = &cache.get_aliasing_config("english");
        });
    for (std::thread& t : threads)
        t.join();
    // Deleting the file after the joins shows that the later calls below use the cached objects.
    files.remove("english-pq.config");
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(categories[k], &cache.get_category_config("english"));
        EXPECT_EQ(aliasing[k], aliasing[0]);
    }
}

}  // namespace
