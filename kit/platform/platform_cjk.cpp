// The platform's getters of the Japanese, Chinese and Thai analyser's
// tables and its pool of CJK lexicon trees. The objects themselves belong to
// the analyser's library, reached through the table of cjk_analyser_seam.h.

#include "kit/foundation/failure.h"
#include "kit/platform/cjk_analyser_seam.h"
#include "kit/platform/platform.h"
#include "kit/platform/platform_pools.h"

#include <atomic>
#include <memory>
#include <string>

namespace velnor {

namespace {

// Null until install_cjk_platform_functions runs; the release store paired with the acquire load
// means a thread that sees the pointer also sees the table as it was written before the store.
std::atomic<const cjk_platform_functions*> installed_functions{nullptr};

// The pool holds cha_lexicon and not a common base, so the lexicon is disposed of through the same
// analyser functions that made it.
struct cha_lexicon_deleter {
    const cjk_platform_functions* functions;
    void operator()(cha_lexicon* l) const { functions->delete_cha_lexicon(l); }
};

}  // namespace

// Any thread may install or replace the table; installing null makes every later getter raise
// language_not_supported again.
void install_cjk_platform_functions(const cjk_platform_functions* functions) {
    installed_functions.store(functions, std::memory_order_release);
}

const cjk_platform_functions* installed_cjk_platform_functions() {
    return installed_functions.load(std::memory_order_acquire);
}

// The installed table serves every language; the language only names the failure.
const cjk_platform_functions& cjk_platform_functions_for(const char* language) {
    if (const cjk_platform_functions* f = installed_cjk_platform_functions())
        return *f;
    message m(4096);
    m << "The morphological analyser for the language " << stored_language(language)
      << " is not installed";
    throw language_not_supported(m, stored_language(language));
}

// Each kind of table is built and checked through the installed functions, so the platform needs
// no knowledge of the table classes.
const void* platform_implementation::cached_cjk_table(cjk_table kind,
                                                      const resource_spec_interface& spec,
                                                      const resource_spec_interface* second_spec,
                                                      const char* language,
                                                      const char* directory) {
    // Checked before the cache lock is taken, so a missing analyser fails without locking.
    const cjk_platform_functions& functions = cjk_platform_functions_for(language);
    lock_acquisition guard(*s_cache_lock);
    cache_element_interface* element = lookup_in_cache(s_cache, spec, language, directory);
    // Built with the cache lock held, so two threads asking for the same table make it once; a
    // throw from make_table leaves the cache unchanged.
    if (!element) {
        // The tables read their files by path; no stream is taken.
        const std::string first = s_accessor->get_spec_identification(spec, language, directory);
        // For one-file tables the language takes the second path's place; get_tag_table, for
        // example, passes no second specification, so make_table receives the stored language.
        const std::string second =
            second_spec ? s_accessor->get_spec_identification(*second_spec, language, directory)
                        : stored_language(language);
        std::unique_ptr<cache_element_interface> made(
            functions.make_table(kind, first.c_str(), second.c_str()));
        // Inserted while still owned by made, so a failed insert deletes the table; only after a
        // successful insert does the cache own it.
        update_cache(s_cache, made.get(), spec, language, directory);
        element = made.release();
    }
    // table_of gives null when the cached element is not of the asked kind, for example a
    // specification first cached as a tag table and then asked for as a matrix table.
    if (const void* table = functions.table_of(element, kind))
        return table;
    // refuse_other_kind never returns, so the function needs no return here.
    refuse_other_kind(spec, language, directory);
}

const tag_table& platform_implementation::get_tag_table(const resource_spec_interface& spec,
                                                        const char* language,
                                                        const char* directory) {
    return *static_cast<const tag_table*>(
        cached_cjk_table(cjk_table::tag_table, spec, nullptr, language, directory));
}

const matrix_table& platform_implementation::get_matrix_table(
    const resource_spec_interface& matrix_spec, const resource_spec_interface& table_spec,
    const char* language, const char* directory) {
    return *static_cast<const matrix_table*>(
        cached_cjk_table(cjk_table::matrix_table, matrix_spec, &table_spec, language, directory));
}

const conjugation_table& platform_implementation::get_conjugation_table(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return *static_cast<const conjugation_table*>(
        cached_cjk_table(cjk_table::conjugation_table, spec, nullptr, language, directory));
}

const pat_index& platform_implementation::get_pat_index(const resource_spec_interface& pat_spec,
                                                        const resource_spec_interface& index_spec,
                                                        const char* language,
                                                        const char* directory) {
    return *static_cast<const pat_index*>(
        cached_cjk_table(cjk_table::pat_index, pat_spec, &index_spec, language, directory));
}

cha_lexicon& platform_implementation::get_cha_lexicon(
    const resource_configuration_interface& configuration, const lexicon_spec& spec,
    const char* language, const char* directory) {
    const cjk_platform_functions& functions = cjk_platform_functions_for(language);
    // The lexicon keeps its own copy of the language, from which its release
    // rebuilds the key.
    const char* stored = stored_language(language);
    // Only a new pool entry needs its own copy of the key (pool_take copies
    // it then); every segment takes a lexicon, so the lookup borrows.
    const lex_spec_pointer key(lex_spec_pointer::borrowed(), spec, stored, directory);
    // The factory is handed the stored language, so the lexicon it builds reports the same key
    // that release_cha_lexicon rebuilds.
    return pool_take<cha_lexicon>(
        s_cha_lexicon_pool, *s_cha_lexicon_lock, key,
        [&] { return functions.make_cha_lexicon(*this, spec, stored, directory, configuration); },
        cha_lexicon_deleter{&functions});
}

// No language is known before the lexicon is asked for its key, so null is passed; it appears only
// in the failure message.
void platform_implementation::release_cha_lexicon(cha_lexicon& object) {
    // The object was made through the installed functions.
    const cjk_platform_functions& functions = cjk_platform_functions_for(nullptr);
    const lexicon_spec* spec = nullptr;
    const char* language = nullptr;
    const char* directory = nullptr;
    // The key reported here must equal the one get_cha_lexicon used, or the lookup below finds no
    // entry.
    functions.cha_lexicon_key(object, spec, language, directory);
    VELNOR_CHECK(spec != nullptr, "velnor-platform");
    const lex_spec_pointer key(lex_spec_pointer::borrowed(), *spec, language, directory);
    // A false result means no pool entry holds this object; the text is what pool_give_back
    // reports for an entry already closed.
    if (pool_give_back(s_cha_lexicon_pool, *s_cha_lexicon_lock, key, object,
                       "lexicon is already closed: assertion failed "
                       "(!((*i).second.second)) in platform"))
        return;
    message m(4096);
    // Only the specification's address is printed; its contents are not read.
    m << "Unable to release cha lexicon \"" << static_cast<const void*>(spec) << "\"";
    throw assertion_failure(m);
}

// Entries stay with null pointers so that reset_all_cache can clear them afterwards.
void platform_implementation::delete_pooled_cha_lexicons() {
    // A pool that holds anything was filled through installed functions.
    const cjk_platform_functions* functions = installed_cjk_platform_functions();
    for (auto i = s_cha_lexicon_pool.begin(); i != s_cha_lexicon_pool.end(); ++i) {
        // Without installed functions nothing is deleted, but the pointer is still cleared so that
        // no later pass deletes it.
        if (functions && (*i).second.first)
            functions->delete_cha_lexicon((*i).second.first);
        (*i).second.first = nullptr;
    }
}

}  // namespace velnor
