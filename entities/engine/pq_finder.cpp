/*
 * Runs the finder on a document and turns the engine's internal entity records into the public
 * linked records. run_find checks the arguments, optionally clears the output lists and converts
 * the wanted categories, then lets the implementation fill a find_state. process_entities and
 * append_alias_groups convert the results, appending to what the caller's lists already hold. Each
 * builder keeps its new links in a local chain and deletes them if a later step throws, so a
 * failure adds nothing partial to a list.
 */
#include "entities/engine/pq_finder.h"

#include "entities/engine/kit_failures.h"
#include "entities/engine/pq_finder_impl.h"
#include "entities/resources/cvpq_converters.h"
#include "entities/resources/pq_name_catalog.h"

#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<CVPQ_Entity*> entity_vector;

// get_string returns a new string through its out-parameter; both strings stay in unique_ptrs
// until the noexcept pair constructor takes them, so a failure in the second conversion or in new
// frees the first.
PQ_EntityPair* make_pair(const CvPQString& name, const CvPQString& category, cvpq_unicode_to_x_converter& out) {
    std::unique_ptr<PQ_String> n, c;
    PQ_String* made = nullptr;
    out.get_string(made, name);
    n.reset(made);
    made = nullptr;
    out.get_string(made, category);
    c.reset(made);
    PQ_EntityPair* pair = new PQ_EntityPair(n.get(), c.get());
    n.release();
    c.release();
    return pair;
}

// Appends p to a chain given by its first and last links.
template <class T>
void chain(T*& first, T*& last, T* p) {
    if (last)
        last->set_next(p);
    else
        first = p;
    last = p;
}

// Deletes a chain of pairs, entities or entity lists.
template <class T>
void delete_chain(T* p) {
    // Follows next links to null and ignores any end marker; chains built here always end with a
    // null next.
    while (p) {
        T* next = p->next();
        delete p;
        p = next;
    }
}


// Hangs a chain after the last node of a list's chain (or makes it the
// chain); the list's end marker stays null.
template <class List, class T>
void append_chain(List& list, T* first_of_list, T* chain) {
    if (chain == nullptr)
        return;
    // The walk starts from the first node because the end field holds the null marker, not the
    // tail, so each append costs one step per node already held.
    T* tail = first_of_list;
    while (tail && tail->next())
        tail = tail->next();
    if (tail)
        tail->set_next(chain);
    else
        list.set_first(chain);
    list.set_last(nullptr);
}

void process_entities(const entity_vector& entities, cvpq_unicode_to_x_converter& out, PQ_EntityList& list);

PQ_Entity* make_entity(const CVPQ_Entity& r, PQ_EntityPair* first_nc, PQ_EntityPair* first_alt,
                       cvpq_unicode_to_x_converter& out) {
    // Internal methods 1, 4 and 5 map to pq_conjectured, 2 to pq_name_catalog, 3 to pq_ambiguous,
    // and any other value to pq_entity.
    PQ_Method method = pq_entity;
    if (r.m_method == 1 || r.m_method == 4 || r.m_method == 5)
        method = pq_conjectured;
    else if (r.m_method == 2)
        method = pq_name_catalog;
    else if (r.m_method == 3)
        method = pq_ambiguous;
    PQ_EntityPair* own;
    try {
        own = make_pair(r.m_text->first, r.m_text->second, out);
    } catch (...) {
        // Until the PQ_Entity exists, the name-catalog and alternative chains are still owned
        // here.
        delete_chain(first_nc);
        delete_chain(first_alt);
        throw;
    }
    // From here the entity owns all three chains and frees them itself if its constructor throws;
    // a record spanning 10 to 14 reports offset 10, length 4.
    PQ_Entity* e = new PQ_Entity(own, nullptr, method, r.m_confidence, first_nc, nullptr, r.m_start,
                                 r.m_end - r.m_start, first_alt, nullptr);
    e->set_relevance_score(r.m_relevance_score);
    try {
        // The failed sub-list conversion has already freed its own partial chain, so deleting e
        // frees the rest.
        process_entities(r.m_sub_entities, out, *e->sub_entities());
    } catch (...) {
        delete e;
        throw;
    }
    return e;
}

// Each kept entity, or its first kept alternative in its place, as a
// public record appended to the list.
void process_entities(const entity_vector& entities, cvpq_unicode_to_x_converter& out, PQ_EntityList& list) {
    PQ_Entity* first = nullptr;
    PQ_Entity* last = nullptr;
    try {
        for (const CVPQ_Entity* e : entities) {
            // With alternatives [dropped, kept, kept] on a dropped entity, alternative 1 is
            // reported and only alternative 2 becomes an alternative pair; a kept entity lists
            // every kept alternative from index 0.
            const CVPQ_Entity* reported = e->m_keep ? e : nullptr;
            std::size_t next_alternative = 0;
            for (std::size_t i = 0; reported == nullptr && i < e->m_alternatives.size(); ++i)
                if (e->m_alternatives[i]->m_keep) {
                    reported = e->m_alternatives[i];
                    next_alternative = i + 1;
                }
            if (reported == nullptr)
                continue;
            PQ_EntityPair* first_alt = nullptr;
            PQ_EntityPair* last_alt = nullptr;
            PQ_EntityPair* first_nc = nullptr;
            PQ_EntityPair* last_nc = nullptr;
            try {
                for (std::size_t i = next_alternative; i < e->m_alternatives.size(); ++i) {
                    const CVPQ_Entity* a = e->m_alternatives[i];
                    if (a->m_keep)
                        chain(first_alt, last_alt, make_pair(a->m_text->first, a->m_text->second, out));
                }
                // Name-catalog records come from the reported record, which may be the
                // alternative.
                for (const CVPQ_EntityPair* nc : reported->m_nc_records)
                    chain(first_nc, last_nc, make_pair(nc->first, nc->second, out));
            } catch (...) {
                delete_chain(first_alt);
                delete_chain(first_nc);
                throw;
            }
            chain(first, last, make_entity(*reported, first_nc, first_alt, out));
        }
    } catch (...) {
        // Entities built in this call are deleted and the list is left as it was.
        delete_chain(first);
        throw;
    }
    // Appended only once every entity has converted, after whatever the list already held.
    append_chain(list, list.first_entity(), first);
}

void delete_entities(entity_vector& v) {
    for (CVPQ_Entity* e : v)
        delete e;
    v.clear();
}

char* copy_of(const CvPQCString& s) {
    char* out = new char[s.length() + 1];
    std::memcpy(out, s.c_str(), s.length());
    out[s.length()] = '\0';
    return out;
}

// The wanted categories as code points.
void wanted_set(const PQ_StringList& categories, std::set<CvPQString>& wanted) {
    // No categories gives an empty set, which append_alias_groups reads as keeping every group;
    // the encoding is needed only when there is something to convert.
    if (categories.size() == 0)
        return;
    if (categories.encoding() == nullptr)
        throw PQ_Error("NULL is not a valid value for character_encoding", PQ_INVALID_ARGUMENT_ERROR);
    cvpq_x_to_unicode_converter in(categories.encoding());
    for (const PQ_String* s = categories.first_string(); s != categories.last_string(); s = s->next()) {
        CvPQString c;
        // A null data pointer converts as an empty string.
        in.get_string(c, reinterpret_cast<const unsigned char*>(s->data() ? s->data() : ""), s->length());
        wanted.insert(c);
    }
}

// Each reportable alias group as one more list after those already there.
void append_alias_groups(const std::vector<entity_vector>& groups, const std::set<CvPQString>& wanted,
                         cvpq_unicode_to_x_converter& out, PQ_AliasList& aliases) {
    PQ_EntityList* first = nullptr;
    PQ_EntityList* last = nullptr;
    try {
        for (const entity_vector& group : groups) {
            if (group.empty())
                continue;
            // A group is judged by the category of its first entity only.
            if (!wanted.empty() && wanted.find(group.front()->m_text->second) == wanted.end())
                continue;
            std::unique_ptr<PQ_EntityList> list(new PQ_EntityList());
            process_entities(group, out, *list);
            // A group in which nothing is kept adds no list; the unique_ptr frees it.
            if (list->first_entity() == nullptr)
                continue;
            chain(first, last, list.release());
        }
    } catch (...) {
        delete_chain(first);
        throw;
    }
    append_chain(aliases, aliases.first_entity_list(), first);
}

struct find_state {
    entity_vector results;
    std::vector<entity_vector> alias_groups;
    ~find_state() {
        delete_entities(results);
    }
};

}  // namespace

PQ_Finder::PQ_Finder(const char* aLexDir) : implementation(nullptr) {
    if (aLexDir == nullptr)
        throw PQ_Error("NULL is not a valid value for aLexDir", PQ_INVALID_ARGUMENT_ERROR);
    implementation = new PQ_Finder_Impl(aLexDir);
}

PQ_Finder::~PQ_Finder() { delete implementation; }

const char* PQ_Finder::software_version() const { return implementation->software_version(); }

void PQ_Finder::free_output_strings(char* s) { delete[] s; }

namespace {

void run_find(PQ_Finder_Impl& impl, const PQ_String& document, bool isHTML, const PQ_NameCatalog& catalog,
              const PQ_StringList& categories, bool conjecture, PQ_EntityList& entities, PQ_AliasList* aliases,
              const char* aLanguage, const char* aEncoding, bool clearEntities, bool clearAliases,
              char** usedLanguage, char** usedEncoding, bool catalogOnly, bool relevance) {
    // Checked before any clearing, so a null language or encoding leaves both lists untouched; a
    // null category encoding is found only after the clearing.
    if (aLanguage == nullptr || aEncoding == nullptr)
        throw PQ_Error("NULL is not a valid value for aLanguage or aEncoding", PQ_INVALID_ARGUMENT_ERROR);
    if (clearEntities)
        entities.clear();
    if (aliases && clearAliases)
        aliases->clear();
    std::set<CvPQString> wanted;
    wanted_set(categories, wanted);
    doc_meta_data record;
    // find_state deletes the internal results when run_find ends, whether or not it throws.
    find_state state;
    CvPQCString language_used, encoding_used;
    kit_failures_as_pq_errors([&] {
        // A null document runs as an empty one of length 0; relevance is asked for only when
        // aliases are wanted.
        impl.find(document.data() ? document.data() : "", document.data() ? document.length() : 0, aLanguage,
                  aEncoding, isHTML, wanted, static_cast<const PQ_NameCatalogImpl*>(catalog), state.results,
                  clearEntities, conjecture, language_used, encoding_used, aliases != nullptr, state.alias_groups,
                  catalogOnly, relevance && aliases != nullptr, record);
        // Output strings are encoded in the encoding the run reports having used.
        cvpq_unicode_to_x_converter out(encoding_used.c_str());
        process_entities(state.results, out, entities);
        // Entities are already appended when alias conversion starts, so a failure there leaves
        // the new entities in the caller's list.
        if (aliases != nullptr)
            append_alias_groups(state.alias_groups, wanted, out, *aliases);
        // Last, so that a failure leaves no string to the caller.
        if (usedLanguage)
            *usedLanguage = copy_of(language_used);
        if (usedEncoding)
            *usedEncoding = copy_of(encoding_used);
    });
}

}  // namespace


void PQ_Finder::find(const PQ_String& document, bool isHTML, const PQ_NameCatalog& catalog,
                     const PQ_StringList& categories, bool conjecture, PQ_EntityList& entities, PQ_AliasList& aliases,
                     const char* aLanguage, const char* aEncoding, bool clearEntities, bool clearAliases,
                     char** usedLanguage, char** usedEncoding, bool catalogOnly, bool relevance) {
    run_find(*implementation, document, isHTML, catalog, categories, conjecture, entities, &aliases, aLanguage,
             aEncoding, clearEntities, clearAliases, usedLanguage, usedEncoding, catalogOnly, relevance);
}

void PQ_Finder::find(const PQ_String& document, bool isHTML, const PQ_NameCatalog& catalog,
                     const PQ_StringList& categories, bool conjecture, PQ_EntityList& entities, const char* aLanguage,
                     const char* aEncoding, bool clearEntities, char** usedLanguage, char** usedEncoding,
                     bool catalogOnly) {
    // Without an alias list no groups are gathered and relevance stays off.
    run_find(*implementation, document, isHTML, catalog, categories, conjecture, entities, nullptr, aLanguage,
             aEncoding, clearEntities, false, usedLanguage, usedEncoding, catalogOnly, false);
}
