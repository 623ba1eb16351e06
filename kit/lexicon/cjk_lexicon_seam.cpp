/*
 * Holds the installed table in one atomic pointer, stored with release and loaded with acquire
 * ordering.
 */
#include "kit/lexicon/cjk_lexicon_seam.h"

#include <atomic>

namespace velnor {

namespace {

std::atomic<const cjk_lexicon_functions*> installed_functions{nullptr};

}  // namespace

void install_cjk_lexicon_functions(const cjk_lexicon_functions* functions) {
    installed_functions.store(functions, std::memory_order_release);
}

const cjk_lexicon_functions* installed_cjk_lexicon_functions() {
    return installed_functions.load(std::memory_order_acquire);
}

}  // namespace velnor
