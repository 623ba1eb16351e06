// The platform's getters of the lexicon library's objects: finite-state
// index files and client dictionaries (cached), finite-state lexicons and
// lexicons (pooled), and the platform as the lexicons' lookup trees see it.

#include "kit/foundation/failure.h"
#include "kit/lexicon/cjk_lexicon_seam.h"
#include "kit/lexicon/client_dictionary.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/cjk_analyser_seam.h"
#include "kit/platform/platform_cache.h"
#include "kit/platform/platform_pools.h"

#include <memory>

namespace velnor {

namespace {

// Passed, in this order, to the constructor of each fsm_lexicon that get_fsm_lexicon makes when
// its pool has none to lend.
const unsigned long code_buffer_size = 1024;
const unsigned long output_buffer_size = 1024;
const unsigned long stack_records = 100;
// The tag bracket characters of index files and client dictionaries.
const character tag_open = 0xFFFFFFFE;
// The same two bracket characters go to every index file and client dictionary built here, so all
// of them read tags alike.
const character tag_close = 0xFFFFFFFF;

// A lexicon that the morphological analyser built holds pooled objects of
// its own (a CJK lexicon, transducers) only while it is lent out: they go
// back as it enters the pool and are taken again as it leaves.
void set_aside(lexicon& object) {
    // Nothing happens for a lexicon whose deciding configuration is 0, or while no analyser is
    // installed or it leaves this hook null. pool_give_back is handed this function, which is how
    // it runs as a lexicon enters the pool.
    const cjk_lexicon_functions* analyser = installed_cjk_lexicon_functions();
    if (object.deciding_configuration() != 0 && analyser && analyser->set_aside_cha_stemmer_lookup)
        analyser->set_aside_cha_stemmer_lookup(object.lookup_tree());
}

// The counterpart of set_aside, called by get_pooled_lexicon after every take made with a
// configuration; it is skipped under the same three conditions.
void take_up(lexicon& object, const resource_configuration_interface& configuration) {
    const cjk_lexicon_functions* analyser = installed_cjk_lexicon_functions();
    if (object.deciding_configuration() != 0 && analyser && analyser->take_up_cha_stemmer_lookup)
        analyser->take_up_cha_stemmer_lookup(object.lookup_tree(), configuration);
}

}  // namespace

const fsmindex& platform_implementation::get_fsmindex(const resource_spec_interface& spec,
                                                      const char* language, const char* directory) {
    // The lambda builds a new index from the resource's stream, naming it by its identification
    // for messages; the cache owns what it returns.
    return cached_from_stream<fsmindex>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        return new fsmindex(s_allocator, s, identification, tag_open, tag_close);
    });
}

const dictionary& platform_implementation::get_dictionary(const resource_spec_interface& spec,
                                                          const char* language,
                                                          const char* directory) {
    // The unique_ptr deletes the half-built dictionary if load_entries throws; release() hands it
    // to the cache only once loading has succeeded.
    return cached_from_stream<dictionary>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        std::unique_ptr<dictionary> made(new dictionary(*this, tag_open, tag_close));
        made->load_entries(s, stored_language(language), identification);
        return made.release();
    });
}

const cj_dictionary& platform_implementation::get_cj_dictionary(const tag_table& tags,
                                                                const matrix_table& matrix,
                                                                const resource_spec_interface& spec,
                                                                const char* language,
                                                                const char* directory) {
    // Called only for its refusal: with no analyser installed it throws language_not_supported
    // before any stream is opened. Its result is not used.
    cjk_platform_functions_for(language);
    return cached_from_stream<cj_dictionary>(spec, language, directory, [&](byte_stream_interface& s) {
        const char* identification = s_accessor->get_spec_identification(spec, language, directory);
        std::unique_ptr<cj_dictionary> made(new cj_dictionary(*this, tags, matrix, tag_open, tag_close));
        made->load_entries(s, stored_language(language), identification);
        return made.release();
    });
}

fsm_lexicon& platform_implementation::get_fsm_lexicon(const resource_spec_interface& spec,
                                                      const char* language,
                                                      const char* directory) {
    // The key borrows the spec and strings rather than copying them, which is enough because it
    // lives only for this call.
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    return pool_take<fsm_lexicon>(s_fsm_lexicon_pool, *s_fsm_lexicon_lock, key, [&] {
        // A new lexicon is built over the cached index of the same spec, language and directory,
        // so every lexicon of one resource reads one index.
        return new fsm_lexicon(s_allocator, get_fsmindex(spec, language, directory),
                               code_buffer_size, output_buffer_size, stack_records);
    });
}

void platform_implementation::release_fsm_lexicon(fsm_lexicon& object,
                                                  const resource_spec_interface& spec,
                                                  const char* language, const char* directory) {
    const res_spec_pointer key(res_spec_pointer::borrowed(), spec, &s_allocator, language, directory);
    // When the pool does not take the lexicon back, the failure below names the resource by its
    // identification.
    if (pool_give_back(s_fsm_lexicon_pool, *s_fsm_lexicon_lock, key, object,
                       "fsm_lexicon is already closed: assertion failed "
                       "(!((*i).second.second)) in platform"))
        return;
    message m(4096);
    m << "Unable to close fsm_lexicon \"" << get_spec_identification(spec, language, directory)
      << "\"";
    throw assertion_failure(m);
}

lexicon& platform_implementation::get_pooled_lexicon(
    const lexicon_spec& spec, const char* language, const char* directory,
    const resource_configuration_interface* configuration, bool tagged, bool alphabetic_only) {
    // The lexicon keeps its own copy of the language, from which its release
    // rebuilds the key: it must be the key's "no_language", not an empty name.
    const char* stored = stored_language(language);
    // Lexicons that look words up with their tags, and the analyser's
    // lexicons of different configurations, answer differently: they are
    // kept apart.
    const lex_spec_pointer key(lex_spec_pointer::borrowed(), spec, stored, directory, tagged,
                               lexicon::built_by_analyser(stored, alphabetic_only) && configuration
                                   ? configuration->serial()
                                   : 0);
    lexicon& taken = pool_take<lexicon>(s_lexicon_pool, *s_lexicon_lock, key, [&] {
        return new lexicon(*this, spec, stored, directory, configuration, tagged, alphabetic_only);
    });
    // Only get_one_word_stemmer_lexicon passes a configuration, so the plain getters never take up
    // analyser objects.
    if (configuration) {
        try {
            take_up(taken, *configuration);
        } catch (...) {
            // What it could not take stays out; the lexicon goes back.
            try {
                // The lexicon goes back through the normal release, which also runs set_aside. A
                // failure there is swallowed so that the caller sees the take_up failure that is
                // rethrown below.
                release_lexicon_spec_lexicon(taken);
            } catch (...) {
            }
            throw;
        }
    }
    return taken;
}

lexicon& platform_implementation::get_lexicon(const lexicon_spec& spec, const char* language,
                                              const char* directory, bool alphabetic_only) {
    // Both plain getters look words up untagged and with no configuration. They therefore share
    // one pool entry for the same spec, language, directory and alphabetic_only.
    return get_pooled_lexicon(spec, language, directory, nullptr, false, alphabetic_only);
}

lexicon& platform_implementation::get_adv_lexicon(const lexicon_spec& spec, const char* language,
                                                  const char* directory, bool alphabetic_only) {
    return get_pooled_lexicon(spec, language, directory, nullptr, false, alphabetic_only);
}

lexicon& platform_implementation::get_one_word_stemmer_lexicon(
    const resource_configuration_interface& configuration, const lexicon_spec& spec,
    const char* language, const char* directory, bool tagged) {
    // Unlike the plain getters, the stemmer lexicon passes the caller's tag setting and
    // configuration and is never alphabetic-only.
    return get_pooled_lexicon(spec, language, directory, &configuration, tagged, false);
}

void platform_implementation::release_lexicon(lexicon& object) {
    release_lexicon_spec_lexicon(object);
}

void platform_implementation::release_lexicon_spec_lexicon(lexicon& object) {
    const lexicon_spec& spec = object.get_lexicon_spec();
    // The key is rebuilt from what the lexicon stored when it was made, so it has to compare equal
    // to the key get_pooled_lexicon took it under. The deciding configuration takes the place of
    // the serial used there.
    const lex_spec_pointer key(lex_spec_pointer::borrowed(), spec, object.language(), object.directory(),
                               object.tagged(), object.deciding_configuration());
    if (pool_give_back(s_lexicon_pool, *s_lexicon_lock, key, object,
                       "lexicon is already closed: assertion failed "
                       "(!((*i).second.second)) in platform",
                       set_aside))
        return;
    message m(4096);
    // The message names the spec only by its address.
    m << "Unable to release lexicon \"" << static_cast<const void*>(&spec) << "\"";
    throw assertion_failure(m);
}

// ---- platform_lexicon_resources ----

memory_allocator_interface& platform_lexicon_resources::get_memory_allocator() const {
    // Every member of this class forwards its arguments unchanged to the platform it was built
    // with. Since only a reference is kept, that platform must outlive these resources.
    return s_platform.get_memory_allocator();
}

const dictionary& platform_lexicon_resources::get_dictionary(const resource_spec_interface& spec,
                                                             const char* language,
                                                             const char* directory) {
    return s_platform.get_dictionary(spec, language, directory);
}

fsm_lexicon& platform_lexicon_resources::get_fsm_lexicon(const resource_spec_interface& spec,
                                                         const char* language,
                                                         const char* directory) {
    return s_platform.get_fsm_lexicon(spec, language, directory);
}

void platform_lexicon_resources::release_fsm_lexicon(fsm_lexicon& lexicon,
                                                     const resource_spec_interface& spec,
                                                     const char* language,
                                                     const char* directory) {
    s_platform.release_fsm_lexicon(lexicon, spec, language, directory);
}

const char* platform_lexicon_resources::get_spec_identification(
    const resource_spec_interface& spec, const char* language, const char* directory) {
    return s_platform.get_spec_identification(spec, language, directory);
}

}  // namespace velnor
