#ifndef VELNOR_PLATFORM_PLATFORM_H
#define VELNOR_PLATFORM_PLATFORM_H

#include "kit/foundation/arena_hash.h"
#include "kit/foundation/lock.h"
#include "kit/foundation/suballocator.h"
#include "kit/platform/cjk_analyser_seam.h"
#include "kit/platform/language_encoding_map.h"
#include "kit/platform/platform_interface.h"
#include "kit/platform/resource_accessor.h"
#include "kit/platform/resource_names.h"

#include <exception>
#include <new>
#include <utility>

namespace velnor {

class fsm_lexicon;
class lexicon;
class hmm_activation;
class hmm_network;
class cha_lexicon;
class fsmindex;
class dictionary;
class cj_dictionary;
class tag_table;
class matrix_table;
class conjugation_table;
class pat_index;
class html_config;
class plaintext_config;
class analysis_markup_config;
class analysis_language_config;
class wordseg_config;
class unsupported_config;
class langid_config;
class frequency_file;
class resource_configuration_interface;
class byte_stream_interface;

// A member built in the member-initialiser list and destroyed either
// explicitly, when its destructor's failure is to be reported, or
// automatically, when any failure is swallowed (constructor unwinding).
template <class T>
class late_member {
public:
    template <class... A>
    explicit late_member(std::in_place_t, A&&... args) {
        new (static_cast<void*>(s_storage)) T(std::forward<A>(args)...);
        s_built = true;
    }
    ~late_member() {
        try {
            destroy();
        } catch (...) {
        }
    }
    // Destroys the object now; its failure passes to the caller, and the
    // member counts as destroyed either way.
    void destroy() noexcept(false) {
        if (s_built) {
            s_built = false;
            get()->~T();
        }
    }
    bool built() const { return s_built; }
    T* get() { return std::launder(reinterpret_cast<T*>(s_storage)); }
    T& operator*() { return *get(); }
    T* operator->() { return get(); }

private:
    late_member(const late_member&) = delete;
    late_member& operator=(const late_member&) = delete;

    alignas(T) unsigned char s_storage[sizeof(T)];
    bool s_built = false;
};

class platform_implementation;

enum platform_threading_option { multithreading_option = 0, single_threading_option = 1 };

// The one object through which the kit reaches memory and linguistic
// resources. Its locks are only ever taken in this order: lexicon pool, CJK
// lexicon pool, finite-state lexicon pool or activation pool (never both),
// resource cache, language-encoding cache, accessor. It holds no condition
// variables.
class platform_implementation : public platform_interface {
public:
    typedef hash_map<res_spec_pointer, cache_element_interface*, hash<res_spec_pointer>>
        resource_cache;
    // A pool keeps its objects through their base (pool_element_interface),
    // except the CJK lexicons, which the analyser's functions delete.
    template <class T>
    using resource_pool = hash_multimap<res_spec_pointer, pair<T*, bool>, hash<res_spec_pointer>>;
    template <class T>
    using lexicon_pool = hash_multimap<lex_spec_pointer, pair<T*, bool>, hash<lex_spec_pointer>>;

    platform_implementation(memory_allocator_interface& allocator,
                            resource_accessor_interface& accessor,
                            platform_threading_option option);
    // Destroys every member even when one fails; reports the first failure
    // unless an exception is already unwinding the stack.
    ~platform_implementation() noexcept(false) override;

    const char* software_version() const override;
    memory_allocator_interface& get_memory_allocator() const override;
    platform_interface& get_implementation() override;

    const language_encoding_map* get_language_encoding_map() const {
        return s_language_encoding_map;
    }
    const char* get_spec_identification(const resource_spec_interface& spec,
                                        const char* language, const char* directory);

    bool is_multithreaded() const { return s_multithreading; }

    // Cached resources. Each is built once per (specification, language,
    // directory) under the lock of its store and kept for the platform's
    // life; a failure caches nothing, so the next request tries again. A null
    // language counts as "no_language" and a null directory as "".
    //
    // The platform knows none of the classes it caches or pools: each getter
    // is defined beside the class it builds, in the library that defines it
    // (kit/lexicon/platform_lexicons.cpp, kit/intake/platform_configs.cpp,
    // kit/analysis/platform_hmm.cpp), and only code of that library or above
    // calls it.
    const fsmindex& get_fsmindex(const resource_spec_interface& spec, const char* language,
                                 const char* directory);
    const hmm_network& get_hmm_network(const resource_spec_interface& spec, const char* language,
                                       const char* directory);
    const dictionary& get_dictionary(const resource_spec_interface& spec, const char* language,
                                     const char* directory);
    const html_config& get_html_config(const resource_spec_interface& spec, const char* language,
                                       const char* directory);
    const plaintext_config& get_plaintext_config(const resource_spec_interface& spec,
                                                 const char* language, const char* directory);
    const analysis_markup_config& get_analysis_markup_config(const resource_spec_interface& spec,
                                                             const char* language,
                                                             const char* directory);
    const analysis_language_config& get_analysis_language_config(
        const resource_spec_interface& spec, const char* language, const char* directory);
    const wordseg_config& get_wordseg_config(const resource_spec_interface& spec,
                                             const char* language, const char* directory);
    const unsupported_config& get_unsupported_config(const resource_spec_interface& spec,
                                                     const char* language, const char* directory);
    // The identification configuration checks its encoding and language
    // names against the configuration's language-encoding configuration,
    // which it fetches while the cache's lock is held. The resource
    // configuration is not part of the key.
    const langid_config& get_langid_config(const resource_configuration_interface& configuration,
                                           const resource_spec_interface& spec, const char* language,
                                           const char* directory);
    // One language's n-gram scores and weights; a file with fewer weights
    // than scoring needs is refused and not cached.
    const frequency_file& get_frequency_file(const resource_spec_interface& spec, const char* language,
                                             const char* directory);
    // Kept apart from the other resources, under a lock of its own, because
    // it is asked for while the resource cache's lock is held.
    const language_encoding_map& get_language_encoding_config(const resource_spec_interface& spec,
                                                              const char* language,
                                                              const char* directory);

    // The CJK and Thai analyser's tables, read from their files by path (the
    // accessor's identifications), and its client dictionaries. They are
    // built by the analyser's library (cjk_analyser_seam.h); while it is not
    // installed each getter raises language_not_supported. Only the first
    // specification enters the key of the two-file tables, and the tables
    // handed to get_cj_dictionary are not part of its key: callers fetch
    // them first, so that no getter runs under the cache's lock.
    const tag_table& get_tag_table(const resource_spec_interface& spec, const char* language,
                                   const char* directory);
    const matrix_table& get_matrix_table(const resource_spec_interface& matrix_spec,
                                         const resource_spec_interface& table_spec,
                                         const char* language, const char* directory);
    const conjugation_table& get_conjugation_table(const resource_spec_interface& spec,
                                                   const char* language, const char* directory);
    const pat_index& get_pat_index(const resource_spec_interface& pat_spec,
                                   const resource_spec_interface& index_spec, const char* language,
                                   const char* directory);
    const cj_dictionary& get_cj_dictionary(const tag_table& tags, const matrix_table& matrix,
                                           const resource_spec_interface& spec,
                                           const char* language, const char* directory);

    // Pooled objects: each serves one user from its get to its release.
    fsm_lexicon& get_fsm_lexicon(const resource_spec_interface& spec, const char* language,
                                 const char* directory);
    void release_fsm_lexicon(fsm_lexicon& object, const resource_spec_interface& spec,
                             const char* language, const char* directory);

    // The three lexicon getters share one pool. Its key holds the tagged
    // flag, and the configuration where it decides the lexicon (Japanese,
    // Chinese and Thai lexicons that the analyser builds): a tagged lexicon
    // never serves an untagged request, nor one configuration's analyser
    // lexicon another's.
    lexicon& get_lexicon(const lexicon_spec& spec, const char* language, const char* directory,
                         bool alphabetic_only);
    lexicon& get_adv_lexicon(const lexicon_spec& spec, const char* language,
                             const char* directory, bool alphabetic_only);
    lexicon& get_one_word_stemmer_lexicon(const resource_configuration_interface& configuration,
                                          const lexicon_spec& spec, const char* language,
                                          const char* directory, bool tagged);
    // Finds the pool entry through the lexicon's own specification, language
    // and directory.
    void release_lexicon(lexicon& object);
    void release_lexicon_spec_lexicon(lexicon& object);

    hmm_activation& get_hmm_activation(const resource_spec_interface& spec, const char* language,
                                       const char* directory);
    void release_hmm_activation(hmm_activation& object, const resource_spec_interface& spec,
                                const char* language, const char* directory);

    // The CJK lexicon trees; the configuration is not part of the key, and
    // the release finds the entry through the lexicon's own specification,
    // language and directory.
    cha_lexicon& get_cha_lexicon(const resource_configuration_interface& configuration,
                                 const lexicon_spec& spec, const char* language,
                                 const char* directory);
    void release_cha_lexicon(cha_lexicon& object);

    // Deletes every cached and pooled object and empties the six stores.
    void reset_all_cache();

private:
    void destroy_members();

    // Called with the store's lock held.
    cache_element_interface* lookup_in_cache(resource_cache& store,
                                             const resource_spec_interface& spec,
                                             const char* language, const char* directory);
    cache_element_interface* update_cache(resource_cache& store, cache_element_interface* element,
                                          const resource_spec_interface& spec,
                                          const char* language, const char* directory);

    // The steps of a cached get (platform_cache.h).
    template <class T, class Build>
    const T& cached(resource_cache& store, lock& store_lock, const resource_spec_interface& spec,
                    const char* language, const char* directory, Build build);
    template <class T, class Build>
    const T& cached_from_stream(const resource_spec_interface& spec, const char* language,
                                const char* directory, Build build);
    // Defined with the configuration getters, which read through intake's
    // strict markup reader.
    template <class Config, class Make>
    const Config& cached_markup(resource_cache& store, lock& store_lock,
                                const resource_spec_interface& spec, const char* language,
                                const char* directory, Make make);
    template <class Config>
    Config* read_markup_config(const resource_spec_interface& spec, const char* language,
                               const char* directory, Config* config);
    template <class T>
    const T& as_kind(cache_element_interface* element, const resource_spec_interface& spec,
                     const char* language, const char* directory);
    // A key names one kind of resource; asking for it as another is the
    // caller's fault, reported rather than handed back as a null reference.
    [[noreturn]] void refuse_other_kind(const resource_spec_interface& spec, const char* language,
                                        const char* directory);

    // Parts of reset_all_cache: delete the pools' objects, leaving the
    // entries for the final clearing.
    void delete_pooled_lexicons();
    void delete_pooled_cha_lexicons();
    void delete_pooled_fsm_lexicons();

    // A CJK table from the cache, built through the analyser's functions on
    // a miss. The second specification names the second file of a two-file
    // table; for the others the language goes in its place.
    const void* cached_cjk_table(cjk_table kind, const resource_spec_interface& spec,
                                 const resource_spec_interface* second_spec, const char* language,
                                 const char* directory);

    lexicon& get_pooled_lexicon(const lexicon_spec& spec, const char* language,
                                const char* directory,
                                const resource_configuration_interface* configuration,
                                bool tagged, bool alphabetic_only);

    const char* s_version;
    memory_allocator_interface& s_allocator;
    late_member<serialized_resource_accessor> s_accessor;

    suballocator s_cache_sub;
    resource_cache s_cache;
    suballocator s_fsm_lexicon_sub;
    resource_pool<pool_element_interface> s_fsm_lexicon_pool;  // fsm_lexicon
    suballocator s_lexicon_sub;
    lexicon_pool<pool_element_interface> s_lexicon_pool;  // lexicon
    suballocator s_hmm_activation_sub;
    resource_pool<pool_element_interface> s_hmm_activation_pool;  // hmm_activation
    suballocator s_cha_lexicon_sub;
    lexicon_pool<cha_lexicon> s_cha_lexicon_pool;
    suballocator s_encoding_cache_sub;
    resource_cache s_encoding_cache;

    bool s_multithreading;

    // Destroyed one by one by the destructor, which carries on past a lock
    // that cannot be destroyed.
    late_member<lock> s_cache_lock;
    late_member<lock> s_fsm_lexicon_lock;
    late_member<lock> s_lexicon_lock;
    late_member<lock> s_hmm_activation_lock;
    late_member<lock> s_cha_lexicon_lock;
    late_member<lock> s_encoding_cache_lock;

    language_encoding_map* s_language_encoding_map;
};

platform_interface* make_platform(memory_allocator_interface& allocator,
                                  resource_accessor_interface& accessor,
                                  platform_threading_option option);
void delete_platform(platform_interface* p);

// A NUL-terminated copy of s in the arena.
char* copy_str(suballocator& sub, const char* s);

// The client's handle: makes and owns one platform over its own allocator.
class platform : public platform_interface {
public:
    platform(resource_accessor_interface& accessor, platform_threading_option option);
    ~platform() noexcept(false) override;

    const char* software_version() const override;
    memory_allocator_interface& get_memory_allocator() const override;
    platform_interface& get_implementation() override;

private:
    new_delete_memory_allocator s_memory;
    platform_interface* s_implementation;
};

}  // namespace velnor

#endif
