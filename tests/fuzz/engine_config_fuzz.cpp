// The entity engine's six configuration files, each read where the engine
// reads it: the three language-independent files when a finder's resource
// cache is built, a language's category and aliasing configurations through
// the cache's getters, the normaliser's file through ConfigFileReader. The
// other files of the directory are sound. Input: a byte choosing the file,
// then the file.
// Contract: each read completes or raises PQ_Error -8 or -3, or a kit
// failure that is not an assertion (the configurations' resource_wrong_syntax,
// the strict reader's own failures). Asking again gives the same: the
// cached configuration, or, after a failure (which caches nothing and holds
// no lock), the same failure.
#include "entities/engine/types/cvpq_cstring.h"
#include "entities/engine/types/pq_error.h"
#include "entities/resources/config_file_reader.h"
#include "entities/resources/cvpq_resource_cache.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/resources/engine_config_files.h"

#include <functional>
#include <memory>
#include <typeinfo>

namespace {

using velnor_test::config_encoding;
using velnor_test::config_markup;

// The leading input byte, taken modulo kind_count (six), picks one kind. The order matters: the
// kinds below categories are the files that the cache's constructor reads.
enum kind { relevance, name_catalog, language_encoding, categories, aliasing, normaliser, kind_count };

// Indexed by kind, so each name must stay at its enumerator's position. The last three are the
// English files that the getters and the normaliser's reader are asked for with "english".
const char* const config_files[kind_count] = {"pq.relevance-config", "pq.nc-config",
                                              "pq.language-encoding-config", "english-pq.config",
                                              "english-pq.aliasing-config", "english-pq-nr.config"};

// The sound files, written before each input.
const std::vector<std::pair<std::string, std::string>>& sound_files() {
    // Built once, on the first call, from one small description per file. Each file is encoded
    // here and never taken from the input.
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        const config_encoding e = config_encoding::utf_8_declared;
        velnor_test::relevance_description r;
        r.values = {{"heading-weight", "0.5"}};
        velnor_test::name_catalog_description nc;
        nc.token_breaking_characters = {"0020"};
        velnor_test::language_encoding_description names;
        names.languages = {{"english", {"en"}}};
        velnor_test::category_description c;
        c.lists = {{"PERSON", "", {{"person"}}}};
        velnor_test::aliasing_description a;
        a.lists = {{"titles", {{"mr"}}}};
        velnor_test::normaliser_description n;
        n.lists = {{"DATE", "2", {{"date"}}}};
        return std::vector<std::pair<std::string, std::string>>{
            {config_files[relevance], velnor_test::relevance_markup(r).bytes(e)},
            {config_files[name_catalog], velnor_test::name_catalog_markup(nc).bytes(e)},
            {config_files[language_encoding], velnor_test::language_encoding_markup(names).bytes(e)},
            {config_files[categories], velnor_test::category_markup(c).bytes(e)},
            {config_files[aliasing], velnor_test::aliasing_markup(a).bytes(e)},
            {config_files[normaliser], velnor_test::normaliser_markup(n).bytes(e)}};
    }();
    return files;
}

// How one read ended: "" when it completed, else the failure's type and text.
std::string read(const std::function<void()>& step) {
    // Returns "" when the step completes. The two reads of a file compare these strings, so the
    // text must depend only on how the read ended.
    try {
        step();
        return "";
    } catch (const PQ_Error& e) {
        fuzz::trace_refusal(e);
        // errnum() gives the codes in byte form, so -8 and -3 are compared as 248 and 253; any
        // other code aborts.
        if (e.errnum() != 256 - 8 && e.errnum() != 256 - 3)
            fuzz::broken("PQ_Error " + std::to_string(e.errnum()) + " other than -8 or -3: " + e.what());
        return std::string("PQ_Error: ") + e.what();
    } catch (const std::exception& e) {
        fuzz::trace_refusal(e);
        // Rethrows the exception being handled. Null file names allow any resource name,
        // assertions are not pending, and any kit failure that is not an assertion passes;
        // anything else aborts.
        fuzz::check_refusal(nullptr, false, fuzz::refusals::kit_failures);
        // The type name is kept so that two failures of different types with the same text do not
        // count as the same ending.
        return std::string(typeid(e).name()) + ": " + e.what();
    }
}

}  // namespace

namespace fuzz {

void fuzz_one(input& in) {
    const unsigned k = in.byte() % kind_count;
    const std::string file = in.rest();
    // Rewriting all six files before each input undoes the fuzzed file of the previous input, so
    // only file k holds input bytes.
    for (const auto& f : sound_files())
        write_file(f.first, f.second);
    // Written after the sound files so that it replaces the sound version of the chosen file.
    write_file(config_files[k], file);
    const char* dir = directory().c_str();

    // The cache does not read the normaliser's file. The same reader object reads it twice, so a
    // failed first read must not change the outcome of the second.
    if (k == normaliser) {
        ConfigFileReader reader;
        const std::string first = read([&] { reader.readNormalizerConfigFile(dir, CvPQCString("english")); });
        const std::string again = read([&] { reader.readNormalizerConfigFile(dir, CvPQCString("english")); });
        if (first != again)
            broken("reading the normaliser's file again ended otherwise: \"" + first + "\", then \"" + again + "\"");
        return;
    }
    std::unique_ptr<cvpq_resource_cache> cache;
    // If the constructor raises, reset is never reached and cache stays null. The constructor
    // reads the three language-independent files.
    const std::string made = read([&] { cache.reset(new cvpq_resource_cache(dir)); });
    // For those three files, the construction is the whole test, because the fuzzed file is one of
    // the files the constructor reads.
    if (k < categories) {
        if (made.empty() != (cache != nullptr))
            broken("a cache made without its files read");
        return;
    }
    // Here the fuzzed file is the category or aliasing one, which the constructor does not read,
    // so the sound files must build a cache.
    if (!cache)
        broken("the sound files did not make a cache: " + made);
    // These hold the addresses of the returned configurations. The same address twice shows that
    // the second call returned the cached object; a failed call leaves its pointer null.
    const void* first_object = nullptr;
    const void* second_object = nullptr;
    std::function<const void*()> get;
    if (k == categories)
        get = [&]() -> const void* { return &cache->get_category_config("english"); };
    else
        get = [&]() -> const void* { return &cache->get_aliasing_config("english"); };
    const std::string first = read([&] { first_object = get(); });
    const std::string again = read([&] { second_object = get(); });
    // A failure followed by a success, or two different objects, breaks the contract. Two failures
    // with the same text, with both pointers null, pass.
    if (first != again || first_object != second_object)
        broken(std::string("asking again for ") + config_files[k] + " ended otherwise: \"" + first + "\", then \"" +
               again + "\"");
}

// Each seed is the kind byte followed by a whole file. The encodings vary across UTF-8 with a
// declaration, cp_1252 and UTF-16 LE with a mark.
void write_seeds() {
    const config_encoding utf8 = config_encoding::utf_8_declared;
    velnor_test::relevance_description r;
    r.category_weights = {{"PERSON", "0.75"}, {"PLACE", "0.5"}};
    r.values = {{"default-category-weight", "0.25"}, {"heading-weight", "1"}, {"title-weight", ".5"},
                {"minimum-negative-score", "-1.5"}, {"minimum-sentence-length", "3.9"}};
    r.sentence_ending_punct = {".", "!"};
    r.intro_paragraph = {{"0.1", "0.2", "0.3"}, {"1", "0", "0.5"}};
    r.ending_paragraph = {{"0", "0", "1"}};
    r.other_paragraph = {{"0.4", "0.5", "0.6"}};
    seed("relevance", byte(relevance) + velnor_test::relevance_markup(r).bytes(utf8));

    velnor_test::name_catalog_description nc;
    nc.whitespace_characters = {"0009-000D", "0020", "00A0"};
    nc.token_breaking_characters = {"0020-002F", "003A-0040", "2010-2015"};
    seed("name-catalog", byte(name_catalog) + velnor_test::name_catalog_markup(nc).bytes(utf8));

    velnor_test::language_encoding_description names;
    names.languages = {{"english", {"en", "eng"}}, {"french", {"fr"}}};
    names.encodings = {{"utf_8", {"utf-8", "UTF8"}}, {"cp_1252", {"windows-1252"}}};
    seed("language-encoding", byte(language_encoding) + velnor_test::language_encoding_markup(names).bytes(
                                                            config_encoding::cp_1252));

    velnor_test::category_description c;
    c.use_remapper = "yes";
    velnor_test::category_list nested{"TITLE", "3", {{"title_grouper"}}};
    // The category lists cover a list nested under an entry, a second field of "12abc", and an
    // empty list with no entries.
    c.lists = {{"PERSON", "7", {{"person_grouper", true, {nested}}, {"name_grouper"}}},
               {"PLACE", "12abc", {{"place_grouper"}}},
               {"DATE", "", {}}};
    seed("categories", byte(categories) + velnor_test::category_markup(c).bytes(utf8));

    velnor_test::aliasing_description a;
    a.lists = {{"titles", {{"mr"}, {"Dr"}}},
               {"skip-words", {{"the"}}},
               {"abbreviations", {{"st", std::string("Street")}, {"ave"}}},
               {"acronyms", {{"ibm", std::string("International business machines")}}}};
    seed("aliasing", byte(aliasing) + velnor_test::aliasing_markup(a).bytes(config_encoding::utf_16_le_mark));

    velnor_test::normaliser_description n;
    n.lists = {{"DATE", "12abc", {{"date_a", "date_b"}, {"date_c"}}}, {"MONEY", "", {{"money"}}}};
    seed("normaliser", byte(normaliser) + velnor_test::normaliser_markup(n).bytes(config_encoding::cp_1252));
}

}  // namespace fuzz
