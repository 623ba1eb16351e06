#ifndef ENTITIES_RESOURCES_CV_FST_H
#define ENTITIES_RESOURCES_CV_FST_H

// The entity normaliser's way into the small stemmer lexicons of the
// resource directory ("<language>-pq-<grouper>-nr.stemmer"): the kit's
// word stemming runs over a document of the one word. The front owns a
// platform of its own, whose pools keep the lexicons until the front goes.
// Its accessor keeps one identification string for every call, so one
// front serves one thread at a time (the normaliser holds its lock).

#include "entities/engine/types/cvpq_string_list.h"
#include "entities/resources/cv_adapters.h"
#include "kit/foundation/suballocator.h"
#include "kit/platform/platform.h"

class CvFST {
public:
    explicit CvFST(const char* directory);
    ~CvFST();

    CvFST(const CvFST&) = delete;
    CvFST& operator=(const CvFST&) = delete;

    // Appends the word's readings from the lexicon file, the main reading
    // first; nothing for an empty word or one the lexicon does not know.
    // A missing lexicon raises velnor::file_not_found; a missing standard
    // resource (a CJK language's tables) raises cv_resource_missing.
    void lookup(const CvPQString& word, const char* lexicon_file, const char* language, CvPQStringList& out);

    // Appends the texts of a term lattice depth first: each term, then the
    // lattices of its alternatives, then the next term.
    static void addStrings(CvPQStringList& out, const velnor::term* first);

private:
    velnor::new_delete_memory_allocator m_allocator;
    cv_resource_accessor m_accessor;
    velnor::platform_interface* m_platform;
    CvPQCString m_directory;
};

#endif
