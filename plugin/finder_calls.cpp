#include "plugin/finder_calls.h"

#include "entities/engine/pq_error.h"

namespace termkit {

namespace {

// The engine's finder is not part of this build yet: loading a finder
// fails with a record that says so.
PQ_Finder* make_engine_finder(const char*) { throw PQ_Error("The entity finder is not installed", -3); }

void release_engine_finder(PQ_Finder*) {}

void run_engine_finder(PQ_Finder&, const PQ_String&, bool, const PQ_NameCatalog&, const PQ_StringList&,
                       PQ_EntityList&, PQ_AliasList&, const char*, const char*) {
    throw PQ_Error("The entity finder is not installed", -3);
}

}  // namespace

finder_calls engine_finder_calls() { return finder_calls{make_engine_finder, release_engine_finder, run_engine_finder}; }

finder_calls& finder_operations() {
    static finder_calls calls = engine_finder_calls();
    return calls;
}

}  // namespace termkit
