#ifndef ENTITIES_ENGINE_PQ_FINDER_H
#define ENTITIES_ENGINE_PQ_FINDER_H

// The engine's public entry: one finder over a resource directory finds the
// entities of documents, from any number of threads at once. Results come
// back as the public records of pq_entity.h, written in the encoding of the
// document.
//
// The engine's own failures are PQ_Error: -8 for bad arguments (NULL,
// unknown or unsafe language and encoding names), -4 for a find without a
// catalog, and the codes of its resources' errors. A failure of the kit
// (velnor::failure) while find runs the document becomes -3 with the kit's
// text. Everything else passes unchanged: the kit's internal assertions
// (velnor::internal_assertion_failure), whatever the constructor meets,
// kit failures included, and a kit failure converting the wanted
// categories.

#include "entities/engine/pq_entity.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/pq_string.h"

class PQ_Finder_Impl;
class PQ_NameCatalog;

class PQ_Finder {
public:
    // aLexDir: the resource directory. NULL raises PQ_Error -8 "NULL is not a
    // valid value for aLexDir".
    explicit PQ_Finder(const char* aLexDir);
    ~PQ_Finder();

    PQ_Finder(const PQ_Finder&) = delete;
    PQ_Finder& operator=(const PQ_Finder&) = delete;

    const char* software_version() const;

    // Releases a string that find handed out through usedLanguage or
    // usedEncoding.
    static void free_output_strings(char* s);

    // The long form. The document is `document`'s bytes; `categories` (in
    // their list's encoding) restrict what is reported, none means all.
    // aLanguage and aEncoding are names or "auto" (detected); when
    // usedLanguage / usedEncoding are not NULL they receive new copies of the
    // names used (release them with free_output_strings). clearEntities and
    // clearAliases empty the lists first; otherwise results are appended.
    // catalogOnly extracts only the groups the catalogs need; relevance
    // ranks the entities (it needs the aliasing that this form runs).
    void find(const PQ_String& document, bool isHTML, const PQ_NameCatalog& catalog,
              const PQ_StringList& categories, bool conjecture, PQ_EntityList& entities, PQ_AliasList& aliases,
              const char* aLanguage, const char* aEncoding, bool clearEntities, bool clearAliases,
              char** usedLanguage, char** usedEncoding, bool catalogOnly, bool relevance);

    // The short form: no alias groups, no aliasing, no relevance ranking.
    void find(const PQ_String& document, bool isHTML, const PQ_NameCatalog& catalog,
              const PQ_StringList& categories, bool conjecture, PQ_EntityList& entities, const char* aLanguage,
              const char* aEncoding, bool clearEntities, char** usedLanguage, char** usedEncoding,
              bool catalogOnly);

private:
    PQ_Finder_Impl* implementation;
};

#endif
