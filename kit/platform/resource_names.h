#ifndef VELNOR_PLATFORM_RESOURCE_NAMES_H
#define VELNOR_PLATFORM_RESOURCE_NAMES_H

#include "kit/foundation/arena_vector.h"
#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"

#include <functional>
#include <iosfwd>
#include <cstdint>
#include <memory>

namespace velnor {

// The name of one linguistic resource, without saying where it lives.
class resource_spec_interface {
public:
    enum resource_type { fsm_resource = 0, cd_resource = 1, config_resource = 2 };

    virtual resource_type get_type() const = 0;
    // A new copy that the caller owns and deletes through the virtual destructor.
    virtual resource_spec_interface* make_copy(memory_allocator_interface& allocator) const = 0;
    virtual bool operator==(const resource_spec_interface& other) const = 0;
    virtual ~resource_spec_interface() {}

protected:
    resource_spec_interface() = default;
    resource_spec_interface(const resource_spec_interface&) = default;
    resource_spec_interface& operator=(const resource_spec_interface&) = default;
};

// A resource file: the variant word of the resource set and the file type word.
class file_spec : public resource_spec_interface {
public:
    enum spec_type { use_language = 0, no_language = 1 };

    file_spec(const char* variant, const char* type);
    file_spec(const char* variant, const char* type, spec_type t);
    file_spec(const file_spec& other);
    file_spec& operator=(const file_spec&) = delete;
    ~file_spec() override;

    const char* variant() const { return s_names->variant; }
    const char* type() const { return s_names->type; }
    bool ignore_language() const { return s_ignore_language; }

    resource_type get_type() const override;
    bool ends_in_cd(const char* type) const;
    resource_spec_interface* make_copy(memory_allocator_interface& allocator) const override;
    // Raises std::bad_cast when the other specification is not a file_spec.
    bool operator==(const resource_spec_interface& other) const override;

    // What equality reads, hashed once (see key_fingerprint).
    std::uint64_t fingerprint_part() const { return s_part; }

private:
    struct names {
        names(const char* variant, const char* type) : variant(variant), type(type) {}
        const char_ptr variant;
        const char_ptr type;
    };
    // Never changed once made, so copies share them: pool and cache keys
    // copy their specification on every take and give-back.
    std::shared_ptr<const names> s_names;
    bool s_ignore_language;
    std::uint64_t s_part;
};

// Names nothing: equal to nothing, itself included, and copied as null.
class empty_resource_spec : public resource_spec_interface {
public:
    empty_resource_spec() = default;
    resource_type get_type() const override;
    resource_spec_interface* make_copy(memory_allocator_interface& allocator) const override;
    bool operator==(const resource_spec_interface& other) const override;
};

// The name of a lexicon: one resource, or a combination of lexicons.
class lexicon_spec {
public:
    enum combination_type { simple = 0, composition = 1, simple_union = 2, priority_union = 3 };
    typedef sequence<lexicon_spec>::const_iterator const_iterator;

    explicit lexicon_spec(const resource_spec_interface& r);
    lexicon_spec(combination_type c, const resource_spec_interface& a,
                 const resource_spec_interface& b);
    lexicon_spec(const lexicon_spec& other);
    lexicon_spec& operator=(const lexicon_spec&) = delete;
    ~lexicon_spec();

    void add(const lexicon_spec& child);
    void add(const resource_spec_interface& r);

    const_iterator first_expr() const { return s_expr_list.begin(); }
    const_iterator end_expr() const { return s_expr_list.end(); }

    combination_type type() const { return s_type; }
    // Null for a combination, and for a simple lexicon over a specification
    // that copies as null (empty_resource_spec).
    const resource_spec_interface* simple_spec_or_null() const { return s_spec; }
    const resource_spec_interface& get_simple_spec() const;

    // What equality reads, hashed as the specification is made (see
    // key_fingerprint); not known when a leaf is of a class other than
    // file_spec.
    std::uint64_t fingerprint_part() const { return s_part; }
    bool fingerprint_known() const { return s_part_known; }

private:
    explicit lexicon_spec(combination_type c);
    void update_fingerprint();

    new_delete_memory_allocator memory;
    suballocator s_sub;
    combination_type s_type;
    resource_spec_interface* s_spec;
    sequence<lexicon_spec> s_expr_list;
    std::uint64_t s_part = 0;
    bool s_part_known = true;
};

// Equal combination types, equal simple specifications (through the left
// one's operator==) and pairwise equal child lists of the same length. A side
// without the simple specification that its type calls for is unequal to
// everything.
bool operator==(const lexicon_spec& a, const lexicon_spec& b);
inline bool operator!=(const lexicon_spec& a, const lexicon_spec& b) { return !(a == b); }

const char* combo_type(const lexicon_spec& spec);
// Diagnostic form: "{lexicon_spec: <kind> " then the children, each followed
// by ", ", or the address of the simple specification, then "}".
std::ostream& operator<<(std::ostream& os, const lexicon_spec& spec);

// False only when both key fingerprints (see key_fingerprint) are known and
// differ.
inline bool may_be_equal(std::uint64_t a, std::uint64_t b) { return a == b || a == 0 || b == 0; }

// The language and the directory that a key owns (a null directory is kept
// as ""), in one piece: inside the key when they are short, as nearly all
// are, so that making a key takes no heap memory for them.
class key_names {
public:
    key_names() = default;
    key_names(const key_names&) = delete;
    key_names& operator=(const key_names&) = delete;

    // Copies both; language and directory then point at the copies.
    void keep(const char* language_source, const char* directory_source, const char*& language,
              const char*& directory);

private:
    char s_inline[48];
    std::unique_ptr<char[]> s_heap;
};

// Key of the platform's cache and of its resource pools: a copy of a resource
// specification with a language ("no_language" for none) and a directory
// ("" for none).
class res_spec_pointer {
public:
    res_spec_pointer(const resource_spec_interface* spec, memory_allocator_interface* allocator,
                     const char* language, const char* directory);
    // A key that only looks a cache or pool up: it borrows the names, and a
    // file_spec (whose copy is the same file_spec), which must outlive it.
    // Other specifications are copied as ever, since their copies may differ
    // (one naming nothing copies as null). A copy of it owns its own.
    struct borrowed {};
    res_spec_pointer(borrowed, const resource_spec_interface& spec, memory_allocator_interface* allocator,
                     const char* language, const char* directory);
    res_spec_pointer(const res_spec_pointer& other);
    res_spec_pointer& operator=(const res_spec_pointer&) = delete;
    ~res_spec_pointer();

    const resource_spec_interface* get_spec() const { return s_spec; }
    const char* get_language() const { return s_language; }
    const char* get_id() const { return s_directory; }
    // See key_fingerprint.
    std::uint64_t fingerprint() const { return s_fingerprint; }

    static char* copy_identifier(const char* s);

private:
    memory_allocator_interface* s_allocator;
    const resource_spec_interface* s_spec;
    std::uint64_t s_fingerprint = 0;
    bool s_owned = true;
    const char* s_language = nullptr;
    const char* s_directory = nullptr;
    // The names' storage when the key owns them.
    key_names s_names_copy;
};

// Every key of a language meets every other in a lookup: the fingerprints
// turn most away here, without a call.
bool keys_equal_in_full(const res_spec_pointer& a, const res_spec_pointer& b);
inline bool operator==(const res_spec_pointer& a, const res_spec_pointer& b) {
    // A known fingerprint implies a specification.
    if (!may_be_equal(a.fingerprint(), b.fingerprint()))
        return false;
    return keys_equal_in_full(a, b);
}

// Key of the platform's lexicon pools. Besides the specification, the
// language and the directory, what else decides the lexicon built: whether
// it looks up words with their tags, and the serial number of the resource
// configuration when that configuration chooses the lexicon's resources (0
// otherwise), so that lexicons built differently for one specification are
// never mixed. The serial, unlike an address, is never used again by a
// later configuration.
class lex_spec_pointer {
public:
    lex_spec_pointer(const lexicon_spec* spec, memory_allocator_interface* allocator,
                     const char* language, const char* directory, bool tagged = false,
                     unsigned long long deciding_configuration = 0);
    // A key that only looks a pool up: it borrows the specification and the
    // names, which must outlive it, instead of copying them. It equals and
    // hashes as the copying key would; a copy of it owns its own.
    struct borrowed {};
    lex_spec_pointer(borrowed, const lexicon_spec& spec, const char* language, const char* directory,
                     bool tagged = false, unsigned long long deciding_configuration = 0);
    lex_spec_pointer(const lex_spec_pointer& other);
    lex_spec_pointer& operator=(const lex_spec_pointer&) = delete;
    ~lex_spec_pointer();

    const lexicon_spec* get_spec() const { return s_spec; }
    const char* get_language() const { return s_language; }
    const char* get_id() const { return s_directory; }
    bool tagged() const { return s_tagged; }
    unsigned long long deciding_configuration() const { return s_configuration; }
    // See key_fingerprint.
    std::uint64_t fingerprint() const { return s_fingerprint; }

    bool operator==(const lex_spec_pointer& other) const {
        // As for res_spec_pointer: most keys are turned away here.
        if (!may_be_equal(s_fingerprint, other.s_fingerprint))
            return false;
        return equal_in_full(other);
    }

private:
    bool equal_in_full(const lex_spec_pointer& other) const;

    const lexicon_spec* s_spec;
    std::uint64_t s_fingerprint = 0;
    bool s_owned;
    bool s_tagged;
    unsigned long long s_configuration;
    const char* s_language = nullptr;
    const char* s_directory = nullptr;
    // The names' storage when the key owns them.
    key_names s_names_copy;
};

// The keys' hash reads only the language, so every key of one language
// meets every other in a lookup. Each key therefore also carries a
// fingerprint of everything its equality reads, made once when the key is
// made: keys whose fingerprints are both known and differ are unequal, and
// only the others are compared in full. A specification of any class but
// file_spec itself (whose equality this code does not know) leaves the
// fingerprint unknown (0), and such a key is always compared in full.
std::uint64_t key_fingerprint(const resource_spec_interface& spec, const char* language, const char* directory);
std::uint64_t key_fingerprint(const lexicon_spec& spec, const char* language, const char* directory, bool tagged,
                              unsigned long long deciding_configuration);
// The language text that keys and file names use for a caller's language.
inline const char* stored_language(const char* language) {
    return language ? language : "no_language";
}

template <>
struct hash<res_spec_pointer> {
    unsigned long operator()(const res_spec_pointer& key) const;
};

template <>
struct hash<lex_spec_pointer> {
    unsigned long operator()(const lex_spec_pointer& key) const;
};

}  // namespace velnor

#endif
