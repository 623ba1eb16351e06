/*
 * Expands the resource table into a compile-time row array and checks at compile time that slots
 * run in order and that member positions form a permutation. The rows then drive how
 * file_configuration builds, destroys and answers every operation. Members are built in position
 * order and destroyed in reverse. The file also keeps the process-wide serial counter.
 */
#include "kit/platform/resource_configuration.h"

#include "kit/foundation/failure.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/platform/platform_interface.h"

#include <atomic>

namespace velnor {

namespace {

struct resource_row {
    unsigned slot;
    bool lexicon;
    const char* type_word;
    bool language_prefix;
    unsigned position;
};

// Token pasting turns a row's kind and prefix words into the row's booleans.
#define VELNOR_KIND_IS_LEXICON_file false
#define VELNOR_KIND_IS_LEXICON_lexicon true
#define VELNOR_PREFIX_yes true
#define VELNOR_PREFIX_no false
// Keeps slot, kind, type word, prefix and position; the operation, member and body columns are
// dropped.
#define VELNOR_RESOURCE_ROW(slot, op, kind, member, word, prefix, position, body) \
    {slot, VELNOR_KIND_IS_LEXICON_##kind, word, VELNOR_PREFIX_##prefix, position},

constexpr resource_row resource_rows[] = {VELNOR_RESOURCE_TABLE(VELNOR_RESOURCE_ROW)};
#undef VELNOR_RESOURCE_ROW

static_assert(sizeof(resource_rows) / sizeof(resource_rows[0]) ==
                  resource_configuration_interface::number_of_resources,
              "one row per resource");

// Slots run 1 to 36 in order and every member position occurs once.
constexpr bool rows_are_consistent() {
    const unsigned n = resource_configuration_interface::number_of_resources;
    for (unsigned i = 0; i < n; ++i) {
        if (resource_rows[i].slot != i + 1 || resource_rows[i].position < 1 ||
            resource_rows[i].position > n)
            return false;
        // Positions that lie within 1..n and are pairwise distinct cover each value once. The
        // pairwise check is quadratic, but it runs only at compile time.
        for (unsigned j = 0; j < i; ++j) {
            if (resource_rows[j].position == resource_rows[i].position)
                return false;
        }
    }
    return true;
}
static_assert(rows_are_consistent(), "slots in order, member positions a permutation");

// The slot index of the member built n-th (n counted from 0).
unsigned slot_in_member_order(unsigned n) {
    // For example, n = 3 looks for position 4 and returns index 10, the encoding_detector row.
    for (unsigned i = 0; i < resource_configuration_interface::number_of_resources; ++i) {
        if (resource_rows[i].position == n + 1)
            return i;
    }
    // Unreachable for n below number_of_resources, because the positions are a permutation.
    throw internal_assertion_failure("assertion failed (position found) in platform");
}

[[noreturn]] void tagged_stemmer_unspecified() {
    throw resource_unspecified("feature not implemented", "tagged stemmer resource");
}

// The last serial number handed out, to configurations and to every other
// numbered object alike.
std::atomic<unsigned long long> last_serial{0};

}  // namespace

// Pre-increment makes the first number 1, and concurrent callers each receive a different number.
unsigned long long new_serial_number() { return ++last_serial; }

resource_configuration_interface::resource_configuration_interface() {}

// The two operations that configurations may leave out.
const lexicon_spec& resource_configuration_interface::tagged_stemmer() const {
    // Throws resource_unspecified; the helper never returns, so no value is needed.
    tagged_stemmer_unspecified();
}

const resource_spec_interface& resource_configuration_interface::cj_tagged_stemmer_spec() const {
    tagged_stemmer_unspecified();
}

file_configuration::file_configuration(const char* variant) { build(variant); }

// The allocator is not used.
file_configuration::file_configuration(memory_allocator_interface&, const char* variant) {
    build(variant);
}

void file_configuration::build(const char* variant) {
    for (unsigned n = 0; n < number_of_resources; ++n) {
        // For example, n = 0 picks slot 1, lang_id_config, and stores a language-free file_spec
        // for "langid-config" in s_files[0].
        const unsigned i = slot_in_member_order(n);
        const resource_row& row = resource_rows[i];
        file_spec spec(variant, row.type_word,
                       row.language_prefix ? file_spec::use_language : file_spec::no_language);
        // A lexicon row keeps the file spec as the leaf of a simple lexicon_spec; the other
        // array's entry for the slot stays null.
        if (row.lexicon)
            s_lexicons[i].reset(new lexicon_spec(spec));
        else
            s_files[i].reset(new file_spec(spec));
    }
}

file_configuration::~file_configuration() {
    // Counts n from 35 down to 0. Resetting both entries is harmless because build left one of
    // them null.
    for (unsigned n = number_of_resources; n-- > 0;) {
        const unsigned i = slot_in_member_order(n);
        s_lexicons[i].reset();
        s_files[i].reset();
    }
}

// Each operation dereferences the entry for its row's kind, which build set.
#define VELNOR_RESOURCE_MEMBER_file(slot) *s_files[(slot) - 1]
#define VELNOR_RESOURCE_MEMBER_lexicon(slot) *s_lexicons[(slot) - 1]
#define VELNOR_DEFINE_RESOURCE_OVERRIDE(slot, op, kind, member, word, prefix, position, body) \
    VELNOR_RESOURCE_RESULT_##kind file_configuration::op() const {                         \
        return VELNOR_RESOURCE_MEMBER_##kind(slot);                                        \
    }
// Defines all 36 overrides, including tagged_stemmer and cj_tagged_stemmer_spec, so a
// file_configuration never reaches the throwing defaults.
VELNOR_RESOURCE_TABLE(VELNOR_DEFINE_RESOURCE_OVERRIDE)
#undef VELNOR_DEFINE_RESOURCE_OVERRIDE

}  // namespace velnor
