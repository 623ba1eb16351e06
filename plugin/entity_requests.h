#ifndef TERMKIT_PLUGIN_ENTITY_REQUESTS_H
#define TERMKIT_PLUGIN_ENTITY_REQUESTS_H

// The host's entity request: its category names turned into the engine's
// and back, and the engine's entities turned into records.

#include "plugin/result_records.h"

class PQ_Entity;
class PQ_EntityList;
class PQ_String;
class PQ_StringList;

namespace termkit {

// True for the languages that come with a name catalog: the name begins
// with "english", "french", "german", "spanish" or "simplified-chinese".
bool hasNC(const char* lang);

// Refuses a language name that would reach a path: NULL ("NULL is not a
// valid value for language"), one holding '/', '\\' or a control
// character, or "." or ".." (PQ_Error -8 `Language "x" is not supported.`).
void check_language(const char* language);

// Appends the engine categories of the host's selection: itemsN names,
// name i at itemsP[2i] in itemsS, itemsP[2i + 1] bytes long (or up to a
// NUL); DATE, LOCATION, INTERNET, TITLE and MEASURE stand for several or
// other categories, every other name for itself.
void select_categories(long itemsN, const char* itemsS, const char* itemsP, PQ_StringList& wanted);

// The host's name of an engine category (not NUL-terminated; `length`
// receives its length).
const char* host_category(const char* category, unsigned long size, int flags, unsigned long& length);

// The canonical name of an entity: its first catalog record's name, else
// the alternative longest in bytes when longer than the entity's own name
// (the earlier on a tie); null when there is none.
const PQ_String* canonical_name(const PQ_Entity& entity);

// One record per entity of the list, each followed by the records of its
// direct sub-entities.
void entity_records(const PQ_EntityList& entities, int flags, int family, record_list& out);

}  // namespace termkit

#endif
