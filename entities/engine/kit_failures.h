#ifndef ENTITIES_ENGINE_KIT_FAILURES_H
#define ENTITIES_ENGINE_KIT_FAILURES_H

// How the finder reports what the linguistic kit raises while it runs a
// document: a kit failure becomes the engine's own error, PQ_FAILURE_ERROR
// with the kit's text. A broken invariant (velnor::internal_assertion_failure is no kit
// failure), the engine's PQ_Error and every other exception go on
// unchanged, so that a caller still tells them apart.

#include "entities/engine/types/pq_error.h"
#include "kit/foundation/failure.h"

template <class Work>
void kit_failures_as_pq_errors(Work&& work) {
    try {
        work();
    } catch (const velnor::failure& e) {
        throw PQ_Error(e.what(), PQ_FAILURE_ERROR);
    }
}

#endif
