/*
 * Implements the host's entity-finder entry points over one shared plugin state. loadFinder puts a
 * finder and a name catalog into that state. pellquist checks that both are loaded, runs the
 * finder over the host's buffer under kit_lock, and turns each entity and its direct sub-entities
 * into records. freeFinder releases both. Host category names are widened to engine categories
 * before the search (select_categories) and narrowed back to host names in the records
 * (host_category).
 */
#include "plugin/entity_requests.h"

#include "entities/engine/pq_entity.h"
#include "entities/engine/pq_language_detection.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/pq_string.h"
#include "entities/resources/pq_name_catalog.h"
#include "plugin/finder_calls.h"
#include "plugin/plugin_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace termkit {

namespace {

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool same(const char* a, unsigned long n, const char* b) { return std::strlen(b) == n && std::memcmp(a, b, n) == 0; }

// Host names that stand for other engine categories.
struct selection {
    const char* host;
    const char* engine[7];
};
// Unused engine slots are null and select_categories skips them. DATE selects five categories and
// LOCATION selects six.
const selection selections[] = {
    {"DATE", {"DATE", "DAY", "HOLIDAY", "MONTH", "YEAR"}},
    {"LOCATION", {"CITY", "COUNTRY", "PLACE_OTHER", "PLACE_POLIT", "PLACE_REGION", "STATE"}},
    {"INTERNET", {"ADDRESS_INTERNET"}},
    {"TITLE", {"PERSON_POS"}},
    {"MEASURE", {"MEASURE", "MISC-NUMERIC"}},
};

// Engine categories that the host knows under another name.
struct naming {
    const char* engine;
    const char* host;
};
// host_category takes the first match. A category absent here keeps its engine name in the
// records, so MISC-NUMERIC stays MISC-NUMERIC even though MEASURE selects it.
const naming namings[] = {
    {"ADDRESS_INTERNET", "INTERNET"}, {"DAY", "DATE"},          {"HOLIDAY", "DATE"},
    {"MONTH", "DATE"},                {"YEAR", "DATE"},          {"PLACE_OTHER", "LOCATION"},
    {"PLACE_POLIT", "LOCATION"},      {"PLACE_REGION", "LOCATION"}, {"STATE", "LOCATION"},
    {"CITY", "LOCATION"},             {"COUNTRY", "LOCATION"},   {"PERSON_POS", "TITLE"},
};

// Reads the index-th 32-bit integer through memcpy, so itemsP need not be aligned. Element 2i is
// the offset of the i-th name in itemsS and element 2i+1 is its maximum length.
std::int32_t pair_value(const char* itemsP, long index) {
    std::int32_t v;
    std::memcpy(&v, itemsP + index * sizeof v, sizeof v);
    if (v < 0)
        throw std::invalid_argument(std::to_string(v) + " is not a valid value for itemsP");
    return v;
}

// The entity's own name: the name of its first own record.
const PQ_String* own_name(const PQ_Entity& e) {
    const PQ_EntityPair* own = e.first_pqRecord();
    // The last record is an end marker, as in the loops below, so a first record equal to it means
    // the entity has no own record.
    return own && own != e.last_pqRecord() ? own->entityName : nullptr;
}

const PQ_String* own_category(const PQ_Entity& e) {
    const PQ_EntityPair* own = e.first_pqRecord();
    return own && own != e.last_pqRecord() ? own->entityCategory : nullptr;
}

// A copy of the string cut to the term limit without splitting a character
// of the family, followed by a NUL; null for a missing string.
char* term_copy(const PQ_String* s, int family, int& length) {
    if (s == nullptr || s->data() == nullptr) {
        length = 0;
        return nullptr;
    }
    const unsigned long n = cut_length(reinterpret_cast<const unsigned char*>(s->data()), s->length(), family);
    length = static_cast<int>(n);
    return nul_terminated_copy(s->data(), n);
}

// Fills one record with attr 8, the entity's offset, its own name as term (an empty string when it
// has none), its host category as tag, and canonical_name as pterm. The record stays in held while
// its strings are copied, and release hands it to the caller.
RETURN_INFO* entity_record(const PQ_Entity& e, int flags, int family) {
    record_list held;
    RETURN_INFO* r = new_record();
    held.append(r);
    r->attr = 8;
    r->offset = static_cast<uint32_t>(e.offset());
    r->term = term_copy(own_name(e), family, r->term_l);
    if (r->term == nullptr)
        r->term = nul_terminated_copy("", 0);
    // With no own record, tag and tag_l keep the values new_record gave them.
    if (const PQ_String* category = own_category(e)) {
        unsigned long n = 0;
        const char* name = host_category(category->data() ? category->data() : "", category->length(), flags, n);
        r->tag = nul_terminated_copy(name, n);
        r->tag_l = static_cast<int>(n);
    }
    int parent_length = 0;
    r->pterm = term_copy(canonical_name(e), family, parent_length);
    r->pterm_l = parent_length;
    return held.release();
}

}  // namespace

// This is a prefix match, so any language name that begins with one of these counts. loadFinder
// then reads a catalog file for it.
bool hasNC(const char* lang) {
    if (lang == nullptr)
        return false;
    for (const char* name : {"english", "french", "german", "spanish", "simplified-chinese"})
        if (starts_with(lang, name))
            return true;
    return false;
}

void check_language(const char* language) {
    if (language == nullptr)
        throw std::invalid_argument("NULL is not a valid value for language");
    serialized_language_encoding_identifier::check_language_name(language);
}

// Each name is found by its offset and its limit, and it ends at the first NUL inside that limit.
// For example, limit 8 over "DATE\0xyz" gives n = 4. A name equal to a selection's host adds that
// selection's engine categories; any other name is inserted as given. With itemsN 0 the function
// returns before the pointers are checked, so they may be null.
void select_categories(long itemsN, const char* itemsS, const char* itemsP, PQ_StringList& wanted) {
    if (itemsN < 0)
        throw std::invalid_argument(std::to_string(itemsN) + " is not a valid value for itemsN");
    if (itemsN == 0)
        return;
    if (itemsS == nullptr)
        throw std::invalid_argument("NULL is not a valid value for itemsS");
    if (itemsP == nullptr)
        throw std::invalid_argument("NULL is not a valid value for itemsP");
    for (long i = 0; i < itemsN; ++i) {
        const char* name = itemsS + pair_value(itemsP, 2 * i);
        const unsigned long limit = static_cast<unsigned long>(pair_value(itemsP, 2 * i + 1));
        const unsigned long n = static_cast<unsigned long>(std::find(name, name + limit, '\0') - name);
        const selection* chosen = nullptr;
        for (const selection& s : selections)
            if (same(name, n, s.host))
                chosen = &s;
        if (chosen == nullptr) {
            wanted.insert(name, n);
            continue;
        }
        for (const char* category : chosen->engine)
            if (category)
                wanted.insert(category);
    }
}

const char* host_category(const char* category, unsigned long size, int flags, unsigned long& length) {
    const char* host = nullptr;
    // The host == nullptr test in the loop keeps this choice, which is made only under
    // TERMKIT_KIT_TAGS.
    if (same(category, size, "NOUN_GROUP") && (flags & TERMKIT_KIT_TAGS))
        host = "PQ_NOUN_GROUP";
    for (const naming& n : namings)
        if (host == nullptr && same(category, size, n.engine))
            host = n.host;
    // An unmapped category comes back as the caller's bytes, which need not end in NUL. The caller
    // copies exactly length bytes.
    if (host == nullptr) {
        length = size;
        return category;
    }
    length = std::strlen(host);
    return host;
}

// The first name-catalog record wins. Without one, the result is the longest alternative that is
// strictly longer than the own name, and a tie keeps the earlier one. With own name "Bob" and
// alternatives "Robert" and "Bobby", the result is "Robert". When no alternative is longer, the
// result is null, not the own name.
const PQ_String* canonical_name(const PQ_Entity& entity) {
    const PQ_EntityPair* nc = entity.first_nameCatalogRecord();
    if (nc && nc != entity.last_nameCatalogRecord())
        return nc->entityName;
    const PQ_String* own = own_name(entity);
    const PQ_String* longest = nullptr;
    unsigned long length = own ? own->length() : 0;
    for (const PQ_EntityPair* a = entity.first_alternative(); a && a != entity.last_alternative(); a = a->next())
        if (a->entityName && a->entityName->length() > length) {
            longest = a->entityName;
            length = longest->length();
        }
    return longest;
}

// Sub-entities follow their parent and only one level is visited, so their own sub-entities are
// left out.
void entity_records(const PQ_EntityList& entities, int flags, int family, record_list& out) {
    for (const PQ_Entity* e = entities.first_entity(); e && e != entities.last_entity(); e = e->next()) {
        out.append(entity_record(*e, flags, family));
        if (const PQ_EntityList* subs = e->sub_entities())
            for (const PQ_Entity* s = subs->first_entity(); s && s != subs->last_entity(); s = s->next())
                out.append(entity_record(*s, flags, family));
    }
}

}  // namespace termkit

using namespace termkit;

namespace {

// Deletes the finder and the catalog, clearing both pointers first; a
// failure while deleting the one still lets the other go.
void release_finder() noexcept {
    plugin_state& s = state();
    PQ_NameCatalog* catalog = s.pqNameCatalog;
    PQ_Finder* finder = s.finder;
    // Both pointers are cleared before anything is deleted, so a throwing destructor never leaves
    // the state pointing at a half-freed object.
    s.pqNameCatalog = nullptr;
    s.finder = nullptr;
    try {
        delete catalog;
    } catch (...) {
    }
    if (finder) {
        try {
            finder_operations().release(finder);
        } catch (...) {
        }
    }
}

char* find_entities(char* buffer, long bufferSize, long itemsN, char* itemsS, char* itemsP, char* language,
                    char* encoding, int flags) {
    // entities lives outside the locked block, so the records are built after the lock is released
    // and read only the found entities.
    PQ_EntityList entities;
    {
        // The finder and the catalog stay while it runs.
        std::lock_guard<std::mutex> held(kit_lock());
        const plugin_state& s = state();
        if (s.finder == nullptr || s.pqNameCatalog == nullptr)
            throw std::logic_error("Finder is not loaded: call loadFinder first");
        if (bufferSize < 0)
            throw std::invalid_argument(std::to_string(bufferSize) + " is not a valid value for bufferSize");
        if (buffer == nullptr && bufferSize > 0)
            throw std::invalid_argument("NULL is not a valid value for buffer");
        PQ_StringList wanted("cp_1252");
        select_categories(itemsN, itemsS, itemsP, wanted);
        // A null buffer is allowed only with size 0, and it then stands for an empty document.
        const PQ_String document(buffer ? buffer : "", static_cast<unsigned long>(bufferSize));
        PQ_AliasList aliases;
        finder_operations().find(*s.finder, document, (flags & TERMKIT_HTML) != 0, *s.pqNameCatalog, wanted,
                                 entities, aliases, language, encoding);
    }
    record_list result;
    entity_records(entities, flags, getEncoding(encoding), result);
    return reinterpret_cast<char*>(result.release());
}

}  // namespace

extern "C" char* loadFinder(char* language, char* installation_dir, char*) {
    return run_serialised("loadFinder", [&]() -> char* {
        check_language(language);
        if (installation_dir == nullptr)
            throw PQ_Error("NULL is not a valid value for aLexDir", PQ_INVALID_ARGUMENT_ERROR);
        // A second call replaces the first finder and catalog rather than
        // losing them.
        release_finder();
        start_kit();
        plugin_state& s = state();
        s.finder = finder_operations().make(installation_dir);
        // The path is <installation_dir>/<language>.nc. A language without a catalog gets an empty
        // one, so the loaded check in find_entities still passes.
        const std::string path = std::string(installation_dir) + "/" + language + ".nc";
        s.pqNameCatalog = hasNC(language) ? new PQ_NameCatalog(path.c_str(), installation_dir, false)
                                          : new PQ_NameCatalog();
        return nullptr;
    });
}

// Returns 0 in every case. With nothing loaded, release_finder deletes null and skips the finder.
extern "C" int freeFinder(void) {
    try {
        std::lock_guard<std::mutex> held(kit_lock());
        release_finder();
    } catch (...) {
        // Only taking the lock can fail, and then nothing was removed.
    }
    return 0;
}

extern "C" char* pellquist(char* buffer, long bufferSize, char, long itemsN, char* itemsS, char* itemsP,
                           char* language, char* encoding, int flags) {
    return run_guarded("pellquist", [&] {
        return find_entities(buffer, bufferSize, itemsN, itemsS, itemsP, language, encoding, flags);
    });
}
