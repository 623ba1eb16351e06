/*
 * Gives the analysis tests a file configuration whose resource operations can each be pointed at
 * another spec. Operation names are checked against a row table built from VELNOR_RESOURCE_TABLE.
 * The same table generates each overriding operation, which answers from s_lexicons or s_files
 * when a redirect is stored and otherwise from file_configuration. redirect stores an owned copy,
 * use_dictionary builds a client-dictionary file spec and redirects to it, and restore drops
 * whatever redirect is stored.
 */
#include "tests/support/analysis/test_configuration.h"

#include "kit/foundation/suballocator.h"

#include <stdexcept>

namespace velnor_test {

namespace {

// One row per resource operation: its name as a string, its file type word, and whether it answers
// a lexicon spec.
struct operation_row {
    const char* name;
    const char* word;
    bool lexicon;
};

// Pasting the row's kind onto this prefix turns file or lexicon into the row's bool.
#define VELNOR_TEST_KIND_IS_LEXICON_file false
#define VELNOR_TEST_KIND_IS_LEXICON_lexicon true
// Each table entry becomes one row; only op, kind and word are used here.
#define VELNOR_TEST_OPERATION_ROW(slot, op, kind, member, word, prefix, position, body) \
    {#op, word, VELNOR_TEST_KIND_IS_LEXICON_##kind},
const operation_row operation_rows[] = {VELNOR_RESOURCE_TABLE(VELNOR_TEST_OPERATION_ROW)};
#undef VELNOR_TEST_OPERATION_ROW

// Linear search by name. A name missing from the table throws, which is how every public member
// refuses unknown operations.
const operation_row& row_of(const std::string& operation) {
    for (const operation_row& row : operation_rows)
        if (operation == row.name)
            return row;
    throw std::invalid_argument("no resource operation " + operation);
}

// Function-local static allocator passed to make_copy in redirect; one instance serves every
// configuration.
velnor::new_delete_memory_allocator& copies() {
    static velnor::new_delete_memory_allocator memory;
    return memory;
}

}  // namespace

test_configuration::test_configuration(const std::string& variant)
    : velnor::file_configuration(variant.c_str()), s_variant(variant) {}

test_configuration::~test_configuration() {}

std::string test_configuration::type_word(const std::string& operation) { return row_of(operation).word; }

bool test_configuration::is_lexicon_operation(const std::string& operation) { return row_of(operation).lexicon; }

void test_configuration::redirect(const std::string& operation, const velnor::lexicon_spec& spec) {
    if (!row_of(operation).lexicon)
        throw std::invalid_argument(operation + " names a file, not a lexicon");
    // Replaces any earlier redirect of the same operation. The map owns a heap copy, so spec need
    // not outlive the call.
    s_lexicons[operation].reset(new velnor::lexicon_spec(spec));
}

void test_configuration::redirect(const std::string& operation, const velnor::resource_spec_interface& spec) {
    if (row_of(operation).lexicon)
        throw std::invalid_argument(operation + " names a lexicon, not a file");
    velnor::resource_spec_interface* copy = spec.make_copy(copies());
    // A null copy is refused rather than stored, since the operation would otherwise return a
    // reference through null.
    if (copy == nullptr)
        throw std::invalid_argument("a spec that copies as nothing cannot be named");
    s_files[operation].reset(copy);
}

const velnor::file_spec& test_configuration::use_dictionary(const std::string& operation) {
    const operation_row& row = row_of(operation);
    if (!row.lexicon)
        throw std::invalid_argument(operation + " names a file, not a lexicon");
    std::unique_ptr<velnor::file_spec>& spec = s_dictionaries[operation];
    // Kept in s_dictionaries so the returned reference stays valid until the next use_dictionary
    // of this operation. For "abbrev" in variant "test", the file is variant test with type
    // "abbrev-cd".
    spec.reset(new velnor::file_spec(s_variant.c_str(), (std::string(row.word) + "-cd").c_str()));
    redirect(operation, velnor::lexicon_spec(*spec));
    return *spec;
}

void test_configuration::restore(const std::string& operation) {
    // Called only for its check, so an unknown name throws. Both maps are erased without testing
    // the kind, because redirect stores an operation only in the map of its kind.
    row_of(operation);
    s_lexicons.erase(operation);
    s_files.erase(operation);
}

const velnor::resource_spec_interface& test_configuration::spec_of(const std::string& operation) const {
#define VELNOR_TEST_SPEC_OF(slot, op, kind, member, word, prefix, position, body) \
    if (operation == #op)                                                          \
        return spec_##kind(op());
    // File specs are returned as they are. Lexicon specs must be simple and carry a file spec, or
    // they throw.
    auto spec_file = [](const velnor::resource_spec_interface& s) -> const velnor::resource_spec_interface& {
        return s;
    };
    auto spec_lexicon = [&operation](const velnor::lexicon_spec& s) -> const velnor::resource_spec_interface& {
        if (s.type() != velnor::lexicon_spec::simple || s.simple_spec_or_null() == nullptr)
            throw std::invalid_argument(operation + " names no single file");
        return *s.simple_spec_or_null();
    };
    // Each entry expands to a name test that calls the operation itself, so a stored redirect is
    // what gets described.
    VELNOR_RESOURCE_TABLE(VELNOR_TEST_SPEC_OF)
#undef VELNOR_TEST_SPEC_OF
    throw std::invalid_argument("no resource operation " + operation);
}

// Returns the stored redirect if there is one; otherwise control falls through to the base
// configuration's answer.
#define VELNOR_TEST_ANSWER_lexicon(op)                             \
    {                                                              \
        auto i = s_lexicons.find(#op);                             \
        if (i != s_lexicons.end())                                 \
            return *i->second;                                     \
    }
#define VELNOR_TEST_ANSWER_file(op)                                \
    {                                                              \
        auto i = s_files.find(#op);                                \
        if (i != s_files.end())                                    \
            return *i->second;                                     \
    }
#define VELNOR_TEST_CONFIGURATION_DEFINE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind test_configuration::op() const {                              \
        VELNOR_TEST_ANSWER_##kind(op) return velnor::file_configuration::op();                 \
    }
// One definition per table entry, matching the override declarations the header generates from the
// same table.
VELNOR_RESOURCE_TABLE(VELNOR_TEST_CONFIGURATION_DEFINE)
#undef VELNOR_TEST_CONFIGURATION_DEFINE
#undef VELNOR_TEST_ANSWER_lexicon
#undef VELNOR_TEST_ANSWER_file

}  // namespace velnor_test
