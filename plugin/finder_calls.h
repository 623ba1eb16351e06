#ifndef TERMKIT_PLUGIN_FINDER_CALLS_H
#define TERMKIT_PLUGIN_FINDER_CALLS_H

// How the entity entry points make, run and delete the entity finder. The
// calls go through this table so that tests can put a finder of their own,
// or failures that real resources do not give, in its place.

class PQ_AliasList;
class PQ_EntityList;
class PQ_Finder;
class PQ_NameCatalog;
class PQ_String;
class PQ_StringList;

namespace termkit {

struct finder_calls {
    // A new finder over the installation directory.
    PQ_Finder* (*make)(const char* directory);
    // Deletes a finder (never null).
    void (*release)(PQ_Finder* finder);
    // The long form of the finder's find as the entity request runs it:
    // conjecture and aliasing on, no clearing, no language or encoding
    // output, catalog-only and relevance off.
    void (*find)(PQ_Finder& finder, const PQ_String& document, bool html, const PQ_NameCatalog& catalog,
                 const PQ_StringList& wanted, PQ_EntityList& entities, PQ_AliasList& aliases, const char* language,
                 const char* encoding);
};

// The table in use (the engine's finder unless a test has replaced it).
finder_calls& finder_operations();

// The engine's finder.
finder_calls engine_finder_calls();

}  // namespace termkit

#endif
