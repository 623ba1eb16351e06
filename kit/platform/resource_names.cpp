/*
 * Defines the resource specifications and the keys built from them. A file_spec names a file by
 * variant, type word and whether the language is used. A lexicon_spec is a tree: simple nodes wrap
 * one leaf specification, and combination nodes hold child lexicon_specs in order. Both carry a
 * 64-bit part mixed from their contents, which key_fingerprint finishes with the language and
 * directory. res_spec_pointer and lex_spec_pointer store that fingerprint with an owned or
 * borrowed specification and the names, and compare in full through the equality operators; a
 * fingerprint of 0 means none could be computed.
 */
#include "kit/platform/resource_names.h"

#include "kit/foundation/internal_assertion.h"

#include <cstring>
#include <ostream>
#include <typeinfo>

namespace velnor {

namespace {

// A null string equals only another null; otherwise the characters decide.
bool same_string(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return char_ptr_utils::char_ptr_equal(a, b);
}

}  // namespace

namespace {

const std::uint64_t fingerprint_prime = 0x100000001b3ull;

// Folds each byte of s into h in order. s must not be null, so callers pass "" for a missing
// directory.
std::uint64_t mix_string(std::uint64_t h, const char* s) {
    for (; *s; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * fingerprint_prime;
    return (h ^ 0xFF) * fingerprint_prime;  // ends the string: "ab","c" differs from "a","bc"
}

// Folds a number into h. Shifting h into the step makes the result depend on the order of the
// mixes.
std::uint64_t mix_number(std::uint64_t h, unsigned long long v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * fingerprint_prime;
}

const std::uint64_t fingerprint_seed = 0xcbf29ce484222325ull;

}  // namespace

// ---- file_spec ----

namespace {

// The language flag is mixed as 1 or 2, so "std"/"stemmer" with and without the language give
// different parts.
std::uint64_t file_part(const char* variant, const char* type, bool ignore_language) {
    return mix_number(mix_string(mix_string(fingerprint_seed, variant), type), ignore_language ? 1 : 2);
}

}  // namespace

file_spec::file_spec(const char* variant, const char* type)
    : s_names(std::make_shared<const names>(variant, type)),
      s_ignore_language(false),
      s_part(file_part(s_names->variant, s_names->type, false)) {}

// Only no_language makes the spec ignore the language.
file_spec::file_spec(const char* variant, const char* type, spec_type t)
    : s_names(std::make_shared<const names>(variant, type)),
      s_ignore_language(t == no_language),
      s_part(file_part(s_names->variant, s_names->type, s_ignore_language)) {}

// Shares the names with other and keeps its part instead of recomputing it.
file_spec::file_spec(const file_spec& other)
    : resource_spec_interface(other),
      s_names(other.s_names),
      s_ignore_language(other.s_ignore_language),
      s_part(other.s_part) {}

file_spec::~file_spec() {}

// Needs more than three characters: "phrase-lexicon-cd" qualifies, a bare "-cd" does not.
bool file_spec::ends_in_cd(const char* type) const {
    const std::size_t n = std::strlen(type);
    return n > 3 && type[n - 3] == '-' && type[n - 2] == 'c' && type[n - 1] == 'd';
}

// Only the exact word "config" is a config resource. "langid-config" is not, and like "stemmer" it
// falls to fsm_resource.
resource_spec_interface::resource_type file_spec::get_type() const {
    if (std::strcmp(type(), "config") == 0)
        return config_resource;
    if (ends_in_cd(type()))
        return cd_resource;
    return fsm_resource;
}

// The allocator is not used, and the copy shares the names.
resource_spec_interface* file_spec::make_copy(memory_allocator_interface&) const {
    return new file_spec(*this);
}

bool file_spec::operator==(const resource_spec_interface& other) const {
    // Pool and cache keys compare file_specs with each other on every take
    // and give-back: the exact class needs no dynamic_cast.
    const file_spec& f = typeid(other) == typeid(file_spec) ? static_cast<const file_spec&>(other)
                                                             : dynamic_cast<const file_spec&>(other);
    // Specs copied from one another share names, so their strings need no comparison. The
    // dynamic_cast above throws std::bad_cast when other is not a file_spec.
    if (s_names == f.s_names)
        return s_ignore_language == f.s_ignore_language;
    return std::strcmp(variant(), f.variant()) == 0 && std::strcmp(type(), f.type()) == 0 &&
           s_ignore_language == f.s_ignore_language;
}

// ---- empty_resource_spec ----

resource_spec_interface::resource_type empty_resource_spec::get_type() const {
    return config_resource;
}

resource_spec_interface* empty_resource_spec::make_copy(memory_allocator_interface&) const {
    // No copy exists, so a res_spec_pointer built from this holds no specification and computes no
    // fingerprint.
    return nullptr;
}

// Equals nothing, itself included.
bool empty_resource_spec::operator==(const resource_spec_interface&) const { return false; }

// ---- lexicon_spec ----

lexicon_spec::lexicon_spec(combination_type c)
    // No block until a child arrives: most specifications are simple, and
    // stages copy theirs for every segment. The first block is 1024 bytes
    // as before (twice the size given).
    : memory(false), s_sub(nullptr, 0, 512, 2.0f), s_type(c), s_spec(nullptr), s_expr_list(s_sub) {}

// The leaf is copied into this spec's own memory, then the part is computed with the leaf in
// place.
lexicon_spec::lexicon_spec(const resource_spec_interface& r) : lexicon_spec(simple) {
    s_spec = r.make_copy(memory);
    update_fingerprint();
}

lexicon_spec::lexicon_spec(combination_type c, const resource_spec_interface& a,
                           const resource_spec_interface& b)
    : lexicon_spec(c) {
    // A combination needs a non-simple type. Each of a and b becomes a simple child, so the node
    // has two children and no leaf.
    VELNOR_CHECK(c != simple, "velnor-platform");
    add(a);
    add(b);
}

// Copies the leaf and every child in order, then recomputes the part instead of taking other's.
lexicon_spec::lexicon_spec(const lexicon_spec& other) : lexicon_spec(other.s_type) {
    if (other.s_spec != nullptr)
        s_spec = other.s_spec->make_copy(memory);
    for (const_iterator i = other.first_expr(); i != other.end_expr(); ++i)
        s_expr_list.push_back(*i);
    update_fingerprint();
}

// The type, the simple specification's part (file_spec's own, or unknown
// for any other class; a missing one equals nothing, so any figure does),
// then each child's part and the end of the list, so that children that
// are siblings differ from children nested one inside the other.
void lexicon_spec::update_fingerprint() {
    std::uint64_t h = mix_number(fingerprint_seed, static_cast<unsigned long long>(s_type) + 16);
    bool known = true;
    // A missing leaf mixes 3 and a file_spec leaf mixes its own part; any other leaf class leaves
    // the fingerprint unknown.
    if (s_spec == nullptr)
        h = mix_number(h, 3);
    else if (typeid(*s_spec) == typeid(file_spec))
        h = mix_number(h, static_cast<const file_spec&>(*s_spec).fingerprint_part());
    else
        known = false;
    // Stops at the first child whose fingerprint is unknown. key_fingerprint then returns 0 for
    // this spec, whatever s_part holds.
    for (const_iterator i = first_expr(); i != end_expr() && known; ++i) {
        known = i->fingerprint_known();
        h = mix_number(h, i->fingerprint_part());
    }
    s_part = mix_number(h, 4);
    s_part_known = known;
}

lexicon_spec::~lexicon_spec() {
    delete s_spec;
    s_expr_list.clear();
}

// The child is copied into the list and the whole part is recomputed, so each add walks every
// child.
void lexicon_spec::add(const lexicon_spec& child) {
    s_expr_list.push_back(child);
    update_fingerprint();
}

// Wraps r in a temporary simple spec, whose copy enters the list.
void lexicon_spec::add(const resource_spec_interface& r) {
    lexicon_spec child(r);
    add(child);
}

// Fails the check unless this is a simple spec that has a leaf.
const resource_spec_interface& lexicon_spec::get_simple_spec() const {
    VELNOR_CHECK(s_type == simple, "../inc/velnor-platform");
    VELNOR_CHECK(s_spec != 0, "../inc/velnor-platform");
    return *s_spec;
}

// Compares type, then leaf, then children pairwise in order. union(A,B) differs from union(B,A),
// and from union(A,B,C) because one list ends first.
bool operator==(const lexicon_spec& a, const lexicon_spec& b) {
    if (a.type() != b.type())
        return false;
    const resource_spec_interface* left = a.simple_spec_or_null();
    const resource_spec_interface* right = b.simple_spec_or_null();
    if (a.type() == lexicon_spec::simple) {
        // A simple lexicon whose specification is missing names nothing and
        // so equals nothing.
        if (left == nullptr || right == nullptr)
            return false;
        if (!(*left == *right))
            return false;
    } else if (left != nullptr || right != nullptr) {
        if (left == nullptr || right == nullptr || !(*left == *right))
            return false;
    }
    lexicon_spec::const_iterator i = a.first_expr();
    lexicon_spec::const_iterator j = b.first_expr();
    for (; i != a.end_expr() && j != b.end_expr(); ++i, ++j) {
        if (!(*i == *j))
            return false;
    }
    return i == a.end_expr() && j == b.end_expr();
}

// Any type other than the three named prints as "composition".
const char* combo_type(const lexicon_spec& spec) {
    switch (spec.type()) {
    case lexicon_spec::simple:
        return "simple";
    case lexicon_spec::simple_union:
        return "union";
    case lexicon_spec::priority_union:
        return "priority-union";
    default:
        return "composition";
    }
}

// A combination prints each child recursively, each followed by ", ". A simple spec prints its
// leaf's address, and one without a leaf fails get_simple_spec's check.
std::ostream& operator<<(std::ostream& os, const lexicon_spec& spec) {
    os << "{lexicon_spec: " << combo_type(spec) << ' ';
    if (spec.type() != lexicon_spec::simple) {
        for (lexicon_spec::const_iterator i = spec.first_expr(); i != spec.end_expr(); ++i)
            os << *i << ", ";
    } else {
        os << static_cast<const void*>(&spec.get_simple_spec());
    }
    return os << '}';
}

// ---- key fingerprints ----

namespace {

// Mixes the language as stored_language gives it, then the directory, with a missing directory
// read as "". A result of 0 becomes 1, so a computed fingerprint is never 0, the value
// key_fingerprint returns when it has none.
std::uint64_t finished(std::uint64_t h, const char* language, const char* directory) {
    h = mix_string(mix_string(h, stored_language(language)), directory ? directory : "");
    return h == 0 ? 1 : h;
}

}  // namespace

// Only the exact class file_spec has a known part; any other class, subclasses included, gives 0.
std::uint64_t key_fingerprint(const resource_spec_interface& spec, const char* language, const char* directory) {
    if (typeid(spec) != typeid(file_spec))
        return 0;
    return finished(static_cast<const file_spec&>(spec).fingerprint_part(), language, directory);
}

std::uint64_t key_fingerprint(const lexicon_spec& spec, const char* language, const char* directory, bool tagged,
                              unsigned long long deciding_configuration) {
    if (!spec.fingerprint_known())
        return 0;
    // tagged mixes as 1 or 2, then the deciding configuration's serial number, so the same spec
    // under another configuration gives another fingerprint.
    const std::uint64_t h = mix_number(mix_number(spec.fingerprint_part(), tagged ? 1 : 2), deciding_configuration);
    return finished(h, language, directory);
}

// ---- key_names ----

void key_names::keep(const char* language_source, const char* directory_source, const char*& language,
                     const char*& directory) {
    // A missing directory is stored as "", matching what the borrowed constructors read.
    if (directory_source == nullptr)
        directory_source = "";
    // Both strings go into one buffer with their NULs, language first. For example, "en" and "lex"
    // take 3 + 4 = 7 bytes: inline when they fit, otherwise in a heap block owned by s_heap.
    const std::size_t l = std::strlen(language_source) + 1;
    const std::size_t d = std::strlen(directory_source) + 1;
    char* place = s_inline;
    if (l + d > sizeof s_inline) {
        s_heap.reset(new char[l + d]);
        place = s_heap.get();
    }
    std::memcpy(place, language_source, l);
    std::memcpy(place + l, directory_source, d);
    // The outputs point into this key_names and stay valid while it lives and no later keep
    // replaces its heap block.
    language = place;
    directory = place + l;
}

// ---- res_spec_pointer ----

char* res_spec_pointer::copy_identifier(const char* s) {
    // Null becomes "", and the caller owns the new[] array.
    if (s == nullptr)
        s = "";
    const std::size_t n = std::strlen(s) + 1;
    char* copy = new char[n];
    std::memcpy(copy, s, n);
    return copy;
}

res_spec_pointer::res_spec_pointer(const resource_spec_interface* spec,
                                   memory_allocator_interface* allocator, const char* language,
                                   const char* directory)
    : s_allocator(allocator), s_spec(nullptr) {
    VELNOR_CHECK(spec != 0, "velnor-platform");
    VELNOR_CHECK(allocator != 0, "velnor-platform");
    s_names_copy.keep(stored_language(language), directory, s_language, s_directory);
    // The spec is copied through the allocator. When make_copy gives null, as
    // empty_resource_spec's does, no fingerprint is computed.
    s_spec = spec->make_copy(*allocator);
    if (s_spec)
        s_fingerprint = key_fingerprint(*s_spec, s_language, s_directory);
}

res_spec_pointer::res_spec_pointer(borrowed, const resource_spec_interface& spec,
                                   memory_allocator_interface* allocator, const char* language,
                                   const char* directory)
    : s_allocator(allocator),
      s_spec(nullptr),
      s_language(stored_language(language)),
      s_directory(directory ? directory : "") {
    VELNOR_CHECK(allocator != 0, "velnor-platform");
    // An exact file_spec is borrowed by pointer and must outlive the key; any other class is
    // copied. The directory is kept as the caller's pointer, not copied.
    if (typeid(spec) == typeid(file_spec)) {
        s_spec = &spec;
        s_owned = false;
    } else {
        s_spec = spec.make_copy(*allocator);
    }
    if (s_spec)
        s_fingerprint = key_fingerprint(*s_spec, s_language, s_directory);
}

res_spec_pointer::res_spec_pointer(const res_spec_pointer& other)
    : s_allocator(other.s_allocator), s_spec(nullptr), s_fingerprint(other.s_fingerprint) {
    // Makes a fresh spec copy and its own names, and takes the fingerprint as it is; a key with no
    // spec copies as one with no spec.
    if (other.s_spec != nullptr) {
        s_names_copy.keep(other.s_language, other.s_directory, s_language, s_directory);
        s_spec = other.s_spec->make_copy(*s_allocator);
    }
}

res_spec_pointer::~res_spec_pointer() {
    // Borrowed specs are not deleted.
    if (s_owned)
        delete s_spec;
}

// Two keys without specs are equal; otherwise spec, language and get_id must all match.
bool keys_equal_in_full(const res_spec_pointer& a, const res_spec_pointer& b) {
    if (a.get_spec() == nullptr || b.get_spec() == nullptr)
        return a.get_spec() == b.get_spec();
    return *a.get_spec() == *b.get_spec() && same_string(a.get_language(), b.get_language()) &&
           same_string(a.get_id(), b.get_id());
}

// Hashes only the language, so keys that differ only in spec share a hash value; a key without a
// spec hashes to 1.
unsigned long hash<res_spec_pointer>::operator()(const res_spec_pointer& key) const {
    if (key.get_spec() == nullptr)
        return 1;
    return __stl_hash_string(key.get_language());
}

// ---- lex_spec_pointer ----

lex_spec_pointer::lex_spec_pointer(const lexicon_spec* spec, memory_allocator_interface*,
                                   const char* language, const char* directory, bool tagged,
                                   unsigned long long deciding_configuration)
    : s_spec(nullptr), s_owned(true), s_tagged(tagged), s_configuration(deciding_configuration) {
    VELNOR_CHECK(spec != 0, "velnor-platform");
    s_names_copy.keep(stored_language(language), directory, s_language, s_directory);
    // The allocator is not used: the spec is copied with plain new.
    s_spec = new lexicon_spec(*spec);
    s_fingerprint = key_fingerprint(*s_spec, s_language, s_directory, s_tagged, s_configuration);
}

// A copied lexicon_spec holds copies of the same leaves in the same order,
// and every leaf's copy equals it: the borrowed one compares the same. The
// names read as the copies would (none stands for "").
lex_spec_pointer::lex_spec_pointer(borrowed, const lexicon_spec& spec, const char* language,
                                   const char* directory, bool tagged, unsigned long long deciding_configuration)
    : s_spec(&spec),
      s_owned(false),
      s_tagged(tagged),
      s_configuration(deciding_configuration),
      s_language(stored_language(language)),
      s_directory(directory ? directory : "") {
    // The fingerprint comes from the borrowed spec, which this key keeps by pointer.
    s_fingerprint = key_fingerprint(spec, s_language, s_directory, s_tagged, s_configuration);
}

// Always owns a fresh copy, even when other borrowed, and carries the fingerprint over; names are
// copied only when other has a spec.
lex_spec_pointer::lex_spec_pointer(const lex_spec_pointer& other)
    : s_spec(nullptr),
      s_fingerprint(other.s_fingerprint),
      s_owned(true),
      s_tagged(other.s_tagged),
      s_configuration(other.s_configuration) {
    if (other.s_spec != nullptr) {
        s_names_copy.keep(other.s_language, other.s_directory, s_language, s_directory);
        s_spec = new lexicon_spec(*other.s_spec);
    }
}

lex_spec_pointer::~lex_spec_pointer() {
    if (s_owned)
        delete s_spec;
}

// Works like keys_equal_in_full, and also compares tagged and the deciding configuration.
bool lex_spec_pointer::equal_in_full(const lex_spec_pointer& other) const {
    if (s_spec == nullptr || other.s_spec == nullptr)
        return s_spec == other.s_spec;
    return *s_spec == *other.s_spec && same_string(get_language(), other.get_language()) &&
           same_string(get_id(), other.get_id()) && s_tagged == other.s_tagged &&
           s_configuration == other.s_configuration;
}

// Same rule as for res_spec_pointer: language only, and 1 without a spec.
unsigned long hash<lex_spec_pointer>::operator()(const lex_spec_pointer& key) const {
    if (key.get_spec() == nullptr)
        return 1;
    return __stl_hash_string(key.get_language());
}

}  // namespace velnor
