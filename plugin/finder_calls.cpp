/*
 * Binds the finder table to the engine. make news a PQ_Finder over the directory and release
 * deletes it. find forwards to the engine's long find with fixed flags, and finder_operations
 * keeps one table for the process.
 */
#include "plugin/finder_calls.h"

#include "entities/engine/pq_finder.h"

namespace termkit {

namespace {

PQ_Finder* make_engine_finder(const char* directory) { return new PQ_Finder(directory); }

void release_engine_finder(PQ_Finder* finder) { delete finder; }

void run_engine_finder(PQ_Finder& finder, const PQ_String& document, bool html, const PQ_NameCatalog& catalog,
                       const PQ_StringList& wanted, PQ_EntityList& entities, PQ_AliasList& aliases,
                       const char* language, const char* encoding) {
    finder.find(document, html, catalog, wanted, true, entities, aliases, language, encoding, false, false, nullptr,
                nullptr, false, false);
}

}  // namespace

finder_calls engine_finder_calls() { return finder_calls{make_engine_finder, release_engine_finder, run_engine_finder}; }

finder_calls& finder_operations() {
    // Built once, on the first call; the returned reference lets a test replace entries for every
    // later request.
    static finder_calls calls = engine_finder_calls();
    return calls;
}

}  // namespace termkit
