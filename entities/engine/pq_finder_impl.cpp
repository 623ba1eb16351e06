/*
 * Turns a document into entity records in three stages that share one doc_meta_data record.
 * extract_groups runs the kit over each segment the generator yields; it scores sentences, records
 * grouper groups, noun groups and wildcard groups in the record, and collects name-catalog matches
 * plus a table of sentence-end offsets. create_entities then folds overlapping groups into
 * entities that carry alternatives and sub-entities. merge_with_NC_records and
 * merge_with_noun_groups weave the catalog matches and noun groups in by offset. Conjecture,
 * confidence, aliasing, ranking, category filtering and weighting follow, and find fixes that
 * order: each step reads what the one before it left.
 */
#include "entities/engine/pq_finder_impl.h"

#include "entities/engine/pq_case_normalization.h"
#include "entities/engine/pq_post_processor.h"
#include "entities/engine/relevance_ranking.h"
#include "entities/engine/types/pq_error.h"
#include "entities/engine/types/text_compare.h"
#include "entities/resources/category_config.h"
#include "entities/resources/pq_name_catalog.h"
#include "kit/analysis/document_analysis.h"
#include "kit/analysis/part_of_speech_tagging.h"
#include "kit/analysis/retagging.h"
#include "kit/analysis/term_grouping.h"
#include "kit/analysis/tokenization.h"
#include "kit/analysis/word_segmentation.h"
#include "kit/foundation/byte_stream.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/html_generator.h"
#include "kit/intake/plaintext_generator_configured.h"
#include "kit/intake/segment.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Short alias so the post-processor's category constants stay readable in the comparisons below.
typedef pq_post_processor pp;

// True only when the first two characters are 'Z' and 'Z'. A text shorter than two characters is
// never a match. create_entities uses this to spot conjectured readings.
bool begins_zz(const velnor::text& t) { return t.length() >= 2 && t[0].code() == 'Z' && t[1].code() == 'Z'; }

// A category without its first three characters.
velnor::text after_prefix(const velnor::text& t) {
    // Clamped, so a text shorter than three characters comes back empty: "AB" gives a cut of 2 and
    // a length of 0.
    const unsigned long cut = t.length() < 3 ? t.length() : 3;
    return velnor::text(t.characters() + cut, t.length() - cut);
}

// True when the entity reports either of the post-processor's two proper-name types. The catalog
// merge then lets a catalog match replace such an entity even when the entity's span is wider.
bool is_prop(const CVPQ_Entity* e) { return e->text_category() == pp::prop_misc_type || e->text_category() == pp::prop_conj_type; }

bool wanted_has(const std::set<CvPQString>& wanted, const CvPQString& category) {
    return wanted.find(category) != wanted.end();
}

// The tokens a group's first-token index points into.
const velnor::vector<pq_token*>& tokens_of(const pq_group& g, const velnor::vector<pq_token*>& tokens,
                                           const velnor::vector<pq_token*>& combined) {
    // combine_overlap_groups rewrites a merged group's first_token to point into
    // record.combined_tokens. Every other group still indexes record.tokens, so a group must be
    // read through the vector its combined flag names.
    return g.combined ? combined : tokens;
}

// Appends (or inserts) an entity that nothing owns yet, deleting it when
// the vector cannot take it.
void adopt(std::vector<CVPQ_Entity*>& v, CVPQ_Entity* e) {
    // Ownership passes to the vector only if push_back succeeds. On an allocation failure the
    // entity is deleted and the exception rethrown, so callers must not touch e after a throw.
    try {
        v.push_back(e);
    } catch (...) {
        delete e;
        throw;
    }
}

// Same rule for insertion before position, which must be at most v.size().
void adopt(std::vector<CVPQ_Entity*>& v, std::size_t position, CVPQ_Entity* e) {
    try {
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(position), e);
    } catch (...) {
        delete e;
        throw;
    }
}

}  // namespace

// Each initializer after m_directory reads a member built before it. m_platform points into
// m_cache, and m_identifier uses m_cache, m_configuration and m_platform. The members must
// therefore be declared in this order. A NULL directory becomes an empty string.
PQ_Finder_Impl::PQ_Finder_Impl(const char* directory)
    : m_version("3.7.2"),
      m_directory(directory ? directory : ""),
      m_normalizer(m_directory),
      m_cache(m_directory),
      m_platform(&m_cache.get_platform()),
      m_configuration("pq"),
      m_identifier(m_cache.get_language_encoding_config(), m_configuration, *m_platform) {}

PQ_Finder_Impl::~PQ_Finder_Impl() {}

// Joins the group's token texts. One space (0x20) goes in wherever a token's start lies past the
// previous token's end, and nothing goes in for adjacent tokens. Example: "New" [0,3) and "York"
// [4,8) give "New York", while "U" [0,1) and "." [1,2) give "U.". The loop also stops at the end
// of tokens, so a count that runs past the vector shortens the text instead of reading beyond it.
void PQ_Finder_Impl::rebuild_string(const pq_group& group, const velnor::vector<pq_token*>& tokens, CvPQString& out) {
    std::vector<unsigned int> text;
    const pq_token* previous = nullptr;
    for (unsigned long k = 0; k < group.token_count && group.first_token + k < tokens.size(); ++k) {
        const pq_token* t = tokens[group.first_token + k];
        if (previous && previous->end < t->start)
            text.push_back(0x20);
        for (unsigned long i = 0; i < t->text.length(); ++i)
            text.push_back(t->text.characters()[i].code());
        previous = t;
    }
    out = CvPQString(text.data(), text.size());
}

// Builds a grouper entity from a group: it copies the span, sentence, group and kind, rebuilds the
// surface text from tokens, and normalises that text for the category and the record's language.
// The unique_ptr deletes the half-built entity if rebuilding or normalising throws, and the caller
// owns the result.
CVPQ_Entity* PQ_Finder_Impl::allocate_new_entity(doc_meta_data& record, pq_group* group,
                                                 const velnor::vector<pq_token*>& tokens) {
    std::unique_ptr<CVPQ_Entity> e(new CVPQ_Entity);
    e->m_sentence = group->sentence;
    e->m_start = group->start;
    e->m_end = group->end;
    e->m_group = group;
    e->m_group_kind = group->kind;
    // Kind 4 categories carry a three-character prefix that is dropped here, so a kind 4 group
    // with category "xyzABC" reports "ABC".
    const CvPQString category(group->kind == 4 ? after_prefix(group->category) : group->category);
    CvPQString raw;
    rebuild_string(*group, tokens, raw);
    CvPQString normalised;
    m_normalizer.normalize(raw, category, record.language(), normalised);
    e->m_text = new CVPQ_EntityPair(normalised, category);
    e->m_category = category;
    return e.release();
}

// Builds an entity for one catalog match. The matched text is its surface, and one catalog record
// holds the canonical form. The confidence of 1 set here is overwritten later by calc_confidence.
CVPQ_Entity* PQ_Finder_Impl::allocate_nc_entity(const pq_nc_match& match) {
    std::unique_ptr<CVPQ_Entity> e(new CVPQ_Entity);
    e->m_text = new CVPQ_EntityPair(match.matched_text, match.category);
    e->m_method = CVPQ_Entity::name_catalog_entity;
    e->m_confidence = 1;
    e->m_nc_records.push_back(new CVPQ_EntityPair(match.canonical, match.category));
    e->m_category = match.category;
    e->m_sentence = match.sentence;
    e->m_start = match.start;
    e->m_end = match.end;
    return e.release();
}

// Walks the groups that follow index and start before the growing end of the chain; groups must be
// sorted by start. A group lying wholly inside the chain is left for sub-entities or alternatives.
// A group that sticks out joins the chain and moves the end. Example: g [0,10), h [5,15) and k
// [12,20) of equal kinds chain to end 20. If g has kind 0 and a sticking-out group does not,
// abandon tells the caller to skip g.
bool PQ_Finder_Impl::find_overlap_groups(const velnor::vector<pq_group*>& groups, unsigned long index,
                                         velnor::vector<pq_group*>& overlap, velnor::vector<bool>& used,
                                         bool& abandon) {
    pq_group* g = groups[index];
    overlap.push_back(g);
    unsigned long end = g->end;
    bool found = false;
    for (unsigned long j = index + 1; j < groups.size(); ++j) {
        pq_group* h = groups[j];
        if (h->start >= end)
            break;
        if (h->end <= end)
            continue;  // inside
        if (g->kind == 0) {
            if (h->kind != 0) {
                abandon = true;
                return found;
            }
        } else if (h->kind == 0) {
            // The sticking-out group is marked used so the main loop never visits it, and the
            // chain's end does not move.
            used[j] = true;  // an uncertain group crossing a certain one is dropped
            continue;
        }
        used[j] = true;
        overlap.push_back(h);
        found = true;
        end = h->end;
    }
    return found;
}

// Needs at least two groups. The tokens of every overlapping group are appended once to combined,
// in order, and the first group is rewritten to cover the whole run. Tokens starting before the
// end of the last appended token are skipped. Example: g has [0,3) and [4,8), h has [4,8) and
// [9,12); after g the limit is 8, so h adds only [9,12).
pq_group* PQ_Finder_Impl::combine_overlap_groups(const velnor::vector<pq_token*>& tokens,
                                                 const velnor::vector<pq_group*>& overlap,
                                                 velnor::vector<pq_token*>& combined, velnor::suballocator& arena) {
    VELNOR_CHECK(overlap.size() >= 2, "PQ_Finder_Impl");
    const unsigned long first_index = combined.size();
    unsigned long limit = 0;
    const pq_token* last = nullptr;
    for (const pq_group* g : overlap) {
        bool appended = false;
        for (unsigned long k = 0; k < g->token_count && g->first_token + k < tokens.size(); ++k) {
            pq_token* t = tokens[g->first_token + k];
            if (t->start < limit)
                continue;  // taken already from an earlier group
            combined.push_back(t);
            last = t;
            appended = true;
        }
        if (appended)
            limit = last->end;
    }
    // The first group keeps its start, which is the earliest because the groups are sorted by
    // start.
    pq_group* first = overlap[0];
    first->first_token = first_index;
    first->token_count = combined.size() - first_index;
    if (last)
        first->end = last->end;
    first->combined = true;
    for (unsigned long i = 1; i < overlap.size(); ++i) {
        // If any two categories differ, the merged group becomes kind 0 with a generic category.
        // That text is placed in the arena passed in, which create_entities gives as
        // record.arena(), so it lives as long as the record's groups.
        if (overlap[i]->category != first->category) {
            first->kind = 0;
            first->category = velnor::text_suballocation(arena, "PROP_MISC").get_text();
            break;
        }
    }
    return first;
}

// For kind 4 the three-character prefix is skipped first. The rest counts as a major category only
// if it contains no '_'. Example: "ABC" yields "ABC", while "ABC_DEF" and an empty remainder yield
// an empty text, which means no sub-entities.
velnor::text PQ_Finder_Impl::get_major_category(const pq_group& group) {
    const velnor::text& c = group.category;
    const unsigned long s = group.kind == 4 ? 3 : 0;
    if (c.length() <= s)
        return velnor::text();
    for (unsigned long i = s; i < c.length(); ++i)
        if (c[i].code() == '_')
            return velnor::text();
    return velnor::text(c.characters() + s, c.length() - s);
}

// True when the category, after skipping three characters for every kind except 2, begins with
// major followed directly by '_'. With major "ABC", a kind 2 "ABC_DEF" matches but "ABCDEF" does
// not. The length test keeps c[m + s] in range.
bool PQ_Finder_Impl::match_major_category(const pq_group& group, const velnor::text& major) {
    const velnor::text& c = group.category;
    const unsigned long m = major.length();
    const unsigned long s = group.kind == 2 ? 0 : 3;
    if (c.length() <= m + s)
        return false;
    return velnor::text(c.characters() + s, m) == major && c[m + s].code() == '_';
}

// Collects the groups inside the parent's group span whose category falls under major. A group
// with the same span as the previous sub-entity becomes that sub-entity's alternative. A group
// starting at or after the previous sub-entity's end becomes a new sub-entity. A group that partly
// overlaps is skipped. Taken groups are marked used so create_entities does not report them again.
// parent must have come from allocate_new_entity, because its m_group is read.
void PQ_Finder_Impl::create_subentities(CVPQ_Entity* parent, const velnor::text& major, doc_meta_data& record,
                                        unsigned long index, const velnor::vector<pq_group*>& groups,
                                        const velnor::vector<pq_token*>& tokens, velnor::vector<bool>& used) {
    const unsigned long end = parent->m_group->end;
    CVPQ_Entity* previous = nullptr;
    for (unsigned long j = index; j < groups.size(); ++j) {
        pq_group* h = groups[j];
        if (h->start >= end)
            break;
        if (h->end > end || !match_major_category(*h, major))
            continue;
        const velnor::vector<pq_token*>& source = tokens_of(*h, tokens, record.combined_tokens);
        if (previous && h->start == previous->m_start && h->end == previous->m_end) {
            adopt(previous->m_alternatives, allocate_new_entity(record, h, source));
            used[j] = true;
        } else if (previous == nullptr || h->start >= previous->m_end) {
            CVPQ_Entity* sub = allocate_new_entity(record, h, source);
            adopt(parent->m_sub_entities, sub);
            used[j] = true;
            previous = sub;
        }
    }
}

// Walks the groups in start order and makes one top-level entity per unused chain of overlapping
// groups. A chain whose first group was abandoned is skipped one index at a time. A chain that
// found overlaps is merged into one group first. Kind 0 yields a single entity. Other kinds turn
// every group with exactly the same span and kind into a reading: the first is the entity, the
// rest are its alternatives.
void PQ_Finder_Impl::create_entities(doc_meta_data& record, const std::set<CvPQString>&, const char*,
                                     entity_vector& out) {
    const velnor::vector<pq_group*>& groups = record.groups;
    velnor::suballocator arena(1024, 2.0f);
    velnor::vector<bool> used(groups.size(), false, arena);
    velnor::vector<pq_group*> overlap(arena);
    unsigned long i = 0;
    while (i < groups.size()) {
        if (used[i]) {
            ++i;
            continue;
        }
        overlap.clear();
        bool abandon = false;
        const bool found = find_overlap_groups(groups, i, overlap, used, abandon);
        if (abandon) {
            ++i;
            continue;
        }
        pq_group* g = found ? combine_overlap_groups(record.tokens, overlap, record.combined_tokens, record.arena())
                            : groups[i];
        const unsigned long start = g->start;
        const unsigned long end = g->end;
        const int kind = g->kind;
        if (kind == 0) {
            adopt(out, allocate_new_entity(record, g, tokens_of(*g, record.tokens, record.combined_tokens)));
        } else {
            velnor::text previous_category;
            CVPQ_Entity* top = nullptr;
            for (unsigned long j = i; j < groups.size(); ++j) {
                pq_group* h = groups[j];
                if (h->start != start || h->end != end || h->kind != kind)
                    break;
                // Only a repeat of the immediately preceding category is caught here, so this
                // relies on same-span groups of equal category sitting next to each other.
                if (h->category == previous_category || used[j])
                    continue;
                previous_category = h->category;
                // A "ZZ" category is compared without its first three characters against the
                // categories the entity already has. The first reading of a span is always kept.
                if (top && begins_zz(h->category)) {
                    // A conjectured reading that the entity already has.
                    const CvPQString plain(after_prefix(h->category));
                    bool known = top->m_category == plain;
                    for (const CVPQ_Entity* a : top->m_alternatives)
                        known = known || a->m_category == plain;
                    if (known)
                        continue;
                }
                CVPQ_Entity* e = allocate_new_entity(record, h, tokens_of(*h, record.tokens, record.combined_tokens));
                if (top == nullptr) {
                    adopt(out, e);
                    top = e;
                } else {
                    adopt(top->m_alternatives, e);
                    // Once a second reading appears, both it and the top entity are marked
                    // ambiguous, which apply_entity_weighting later acts on.
                    e->m_method = CVPQ_Entity::ambiguous;
                    top->m_method = CVPQ_Entity::ambiguous;
                }
                const velnor::text major = get_major_category(*h);
                if (major.length() != 0)
                    create_subentities(e, major, record, j + 1, groups, record.tokens, used);
            }
        }
        // Skips every group starting before the chain's end, including nested groups that no
        // sub-entity took, so those are never reported.
        while (i < groups.size() && groups[i]->start < end)
            ++i;
    }
}

// Consumes entities: each pointer is either moved to out or deleted, and the guard deletes
// whatever is still unconsumed if something throws. Both inputs must be ordered by start. Entities
// ending before a match pass through unchanged. At an overlap, a catalog entity replaces an entity
// that ends before the match or is a proper-name type. An entity covering the match survives, and
// on an exact span it takes the match's record and category.
void PQ_Finder_Impl::merge_with_NC_records(entity_vector& entities, const velnor::sequence<pq_nc_match>& matches,
                                           const std::set<CvPQString>& wanted, entity_vector& out) {
    std::size_t e_index = 0;
    velnor::sequence<pq_nc_match>::const_iterator m = matches.begin();
    // Deletes what is left of the input when something below throws.
    struct remaining {
        entity_vector& entities;
        std::size_t& index;
        ~remaining() {
            for (; index < entities.size(); ++index)
                delete entities[index];
            entities.clear();
        }
    } guard{entities, e_index};

    while (m != matches.end()) {
        for (; e_index < entities.size() && entities[e_index]->m_end < (*m).start; ++e_index)
            out.push_back(entities[e_index]);
        if (e_index == entities.size())
            break;

        CVPQ_Entity* e = entities[e_index];
        const pq_nc_match& match = *m;
        CVPQ_Entity* b;
        bool same_span = false;
        bool from_catalog = false;
        if (e->m_start <= match.start) {
            if (e->m_end < match.end || is_prop(e)) {
                b = allocate_nc_entity(match);
                from_catalog = true;
                // The catalog entity is stored before e is deleted and before e_index moves on. If
                // storing throws, e is still unconsumed and the guard frees it.
                adopt(out, b);
                delete e;
            } else {
                out.push_back(e);
                b = e;
                if (e->m_start == match.start && e->m_end == match.end) {
                    e->m_nc_records.push_back(new CVPQ_EntityPair(match.canonical, match.category));
                    e->m_category = match.category;
                    same_span = true;
                }
            }
            ++e_index;
        } else {
            b = allocate_nc_entity(match);
            from_catalog = true;
            adopt(out, b);
        }
        ++m;
        // A catalog entity of an unwanted category is not reported, unless a
        // match of the same span gives it a wanted one (below).
        if (from_catalog && !wanted.empty() && !wanted_has(wanted, b->text_category()))
            b->m_keep = false;

        // Every further match with the same span adds a record. The first wanted category among
        // them replaces m_category, and an unkept catalog entity is revived under that category.
        bool category_wanted = wanted.empty() || wanted_has(wanted, b->m_category);
        for (; m != matches.end() && (*m).start == b->m_start && (*m).end == b->m_end; ++m) {
            if (!category_wanted && wanted_has(wanted, (*m).category)) {
                b->m_category = (*m).category;
                category_wanted = true;
            }
            if (from_catalog && !b->m_keep && wanted_has(wanted, (*m).category)) {
                b->m_text->second = (*m).category;
                b->m_keep = true;
            }
            b->m_nc_records.push_back(new CVPQ_EntityPair((*m).canonical, (*m).category));
        }

        // A grouper entity that took a catalog match but reports an unwanted category first tries
        // to swap in the category of its first wanted alternative. Failing that, it becomes a pure
        // catalog entity if its catalog category is wanted. Otherwise it stays unkept.
        if (same_span && !wanted.empty() && !wanted_has(wanted, b->text_category())) {
            b->m_keep = false;
            CVPQ_Entity* wanted_alternative = nullptr;
            for (CVPQ_Entity* a : b->m_alternatives)
                if (!wanted_alternative && wanted_has(wanted, a->text_category()))
                    wanted_alternative = a;
            if (wanted_alternative) {
                std::swap(b->m_text->second, wanted_alternative->m_text->second);
                b->m_keep = true;
            } else if (category_wanted) {
                b->delete_alternatives();
                b->m_text->second = b->m_category;
                b->m_keep = true;
                b->m_method = CVPQ_Entity::name_catalog_entity;
            }
        }

        // Entities that start at or before the end of b are overlapped by it and are deleted.
        // Matches that end within b are dropped.
        while (e_index < entities.size() && entities[e_index]->m_start <= b->m_end)
            delete entities[e_index++];
        while (m != matches.end() && (*m).end <= b->m_end)
            ++m;
    }

    // What is left of only one side.
    VELNOR_CHECK(m == matches.end() || e_index == entities.size(), "PQ_Finder_Impl");
    while (m != matches.end()) {
        CVPQ_Entity* b = allocate_nc_entity(*m);
        adopt(out, b);
        if (!wanted.empty() && !wanted_has(wanted, b->text_category()))
            b->m_keep = false;
        for (++m; m != matches.end() && (*m).start == b->m_start && (*m).end == b->m_end; ++m) {
            if (!b->m_keep && wanted_has(wanted, (*m).category)) {
                b->m_text->second = (*m).category;
                b->m_keep = true;
            }
            b->m_nc_records.push_back(new CVPQ_EntityPair((*m).canonical, (*m).category));
        }
        while (m != matches.end() && (*m).end <= b->m_end)
            ++m;
    }
    for (; e_index < entities.size(); ++e_index)
        out.push_back(entities[e_index]);
    // Emptied so the guard has nothing to delete once ownership has all moved to out.
    entities.clear();
}

// Inserts noun-group entities into the gaps between entities. A gap runs from reach, the end of
// the last entity that is not of the conjunction type, to the start of the next such entity. Both
// lists must be in offset order. Example: entities [0,5) and [20,30) with noun groups [7,12) and
// [18,25): [7,12) is inserted before [20,30), while [18,25) overruns 20 and later falls before
// reach 30, so it is dropped. pos is stepped past each insertion so it still names the same
// entity.
void PQ_Finder_Impl::merge_with_noun_groups(doc_meta_data& record, entity_vector& entities) {
    const velnor::vector<pq_group*>& noun_groups = record.noun_groups;
    unsigned long next_group = 0;
    unsigned long reach = 0;  // end of the last entity that is not dropped
    unsigned long start = 0;  // start of the current such entity
    for (std::size_t pos = 0; pos < entities.size(); ++pos) {
        const bool dropped = entities[pos]->text_category() == pp::prop_conj_type;
        if (!dropped)
            start = entities[pos]->m_start;
        if (reach < start) {
            for (; next_group < noun_groups.size(); ++next_group) {
                pq_group* g = noun_groups[next_group];
                if (g->start < reach)
                    continue;
                if (g->end > start)
                    break;
                adopt(entities, pos, allocate_new_entity(record, g, record.tokens));
                ++pos;
            }
        }
        if (!dropped)
            reach = entities[pos]->m_end;
    }
    // Noun groups that start at or after the last reach go after the final entity.
    for (; next_group < noun_groups.size(); ++next_group)
        if (noun_groups[next_group]->start >= reach)
            adopt(entities, allocate_new_entity(record, noun_groups[next_group], record.tokens));
}

// Scores each top-level entity, and its alternatives get the same score. With no alternatives and
// at least one catalog record, the score is 20 when there is no group. With a group it is 25 if a
// record's category equals the group's raw category, else 15. Otherwise: conjectured or partial
// alias 6, full alias 8, any alternatives 3, kind 0 groups 1, everything else 10. Example: a kind
// 2 grouper entity with one alternative scores 3.
void PQ_Finder_Impl::calc_confidence(entity_vector& entities) {
    for (CVPQ_Entity* e : entities) {
        e->m_confidence = 0;
        const std::size_t alternatives = e->m_alternatives.size();
        const std::size_t records = e->m_nc_records.size();
        unsigned short score;
        if (alternatives == 0 && records >= 1 && e->m_group == nullptr) {
            score = 20;
        } else if (alternatives == 0 && records >= 1) {
            const CvPQString group_category(e->m_group->category);
            score = 15;
            for (const CVPQ_EntityPair* r : e->m_nc_records)
                if (r->second == group_category) {
                    score = 25;
                    break;
                }
        } else if (e->m_method == CVPQ_Entity::conjectured || e->m_method == CVPQ_Entity::conjectured_partial_alias) {
            score = 6;
        } else if (e->m_method == CVPQ_Entity::conjectured_full_alias) {
            score = 8;
        } else if (alternatives > 0) {
            score = 3;
        } else if (e->m_group_kind == 0) {
            score = 1;
        } else {
            score = 10;
        }
        e->m_confidence = score;
        if (score != 20)
            for (CVPQ_Entity* a : e->m_alternatives)
                a->m_confidence = score;
    }
}

// Marks unwanted entities unkept, recursing into alternatives and sub-entities; an empty wanted
// set keeps every category. Catalog entities are skipped because the merge already decided them. A
// noun-group entity is also dropped when an adjacent non-conjunction entity overlaps it, and only
// the immediate neighbours are checked. A conjunction-type entity is kept only if some alternative
// has another category. The two then swap categories so the entity reports that one.
void PQ_Finder_Impl::apply_category_filter(entity_vector& entities, const std::set<CvPQString>& wanted) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
        CVPQ_Entity* e = entities[i];
        if (e->m_method == CVPQ_Entity::name_catalog_entity)
            continue;
        if (!wanted.empty() && !wanted_has(wanted, e->text_category()))
            e->m_keep = false;
        if (e->text_category() != pp::prop_conj_type) {
            apply_category_filter(e->m_alternatives, wanted);
            apply_category_filter(e->m_sub_entities, wanted);
            if (e->text_category() == pp::noungroup_type) {
                const CVPQ_Entity* next = i + 1 < entities.size() ? entities[i + 1] : nullptr;
                const CVPQ_Entity* previous = i > 0 ? entities[i - 1] : nullptr;
                if ((next && next->text_category() != pp::prop_conj_type && next->m_start < e->m_end) ||
                    (previous && previous->text_category() != pp::prop_conj_type && previous->m_end > e->m_start))
                    e->m_keep = false;
            }
            continue;
        }
        e->m_keep = false;
        for (CVPQ_Entity* a : e->m_alternatives) {
            if (a->text_category() != pp::prop_conj_type) {
                std::swap(e->m_text->second, a->m_text->second);
                e->m_keep = true;
                break;
            }
        }
    }
}

// Acts only on ambiguous entities. Readings whose category has a weight in the config lose to the
// heaviest known weight, starting from -1. Example: own weight 2 and alternatives weighted 5 and 2
// give heaviest 5, so the entity and the weight-2 alternative become unkept and only the weight-5
// reading remains. Readings with unknown categories are never dropped. Sub-entities are visited
// only under ambiguous entities.
void PQ_Finder_Impl::apply_entity_weighting(entity_vector& entities, const category_config& categories) {
    auto weight_of = [&categories](const CVPQ_Entity* e, int& weight) {
        category_config::category_set::iterator found = categories.categories().find(category_info(e->text_category(), 0));
        if (found == categories.categories().end())
            return false;
        weight = (*found).weight;
        return true;
    };
    for (CVPQ_Entity* q : entities) {
        if (q->m_method != CVPQ_Entity::ambiguous)
            continue;
        int own = 0;
        const bool own_known = weight_of(q, own);
        int heaviest = own_known && own >= -1 ? own : -1;
        for (const CVPQ_Entity* a : q->m_alternatives) {
            int w;
            if (weight_of(a, w))
                heaviest = std::max(heaviest, w);
        }
        for (CVPQ_Entity* a : q->m_alternatives) {
            int w;
            if (weight_of(a, w) && w < heaviest)
                a->m_keep = false;
        }
        if (own_known && own < heaviest)
            q->m_keep = false;
        apply_entity_weighting(q->m_alternatives, categories);
        apply_entity_weighting(q->m_sub_entities, categories);
    }
}

// ---- the pipeline ----

namespace {

// Owners of the kit's stages, each released by its own function.
template <class T, void (*Release)(T*)>
struct released_by {
    // Deleter that hands the stage back to the kit's release function for that stage.
    void operator()(T* p) const { Release(p); }
};
// Stages held this way are released at scope end in reverse order of declaration. A stage built
// from an earlier one, such as tagging from analysis, is therefore released first.
template <class T, void (*Release)(T*)>
using held = std::unique_ptr<T, released_by<T, Release>>;

typedef held<velnor::term_segmentation_interface, velnor::delete_word_segmentation> held_segmentation;
typedef held<velnor::document_analysis_interface, velnor::delete_document_analysis> held_analysis;
typedef held<velnor::tagging_interface, velnor::delete_part_of_speech_tagging> held_tagging;
typedef held<velnor::tagging_interface, velnor::delete_retagging> held_retagging;
typedef held<velnor::term_grouping_interface, velnor::delete_term_grouping> held_grouping;
typedef held<velnor::tokenization_interface, velnor::delete_tokenization> held_tokenization;
typedef held<velnor::fillable_segment_with_offset_interface, velnor::delete_segment> held_segment;

// Entities that nothing else owns yet: deleted unless released.
struct entity_guard {
    std::vector<CVPQ_Entity*>& v;
    ~entity_guard() {
        for (CVPQ_Entity* e : v)
            delete e;
    }
};

}  // namespace

// Runs the whole pipeline for one document. It detects the language and encoding, extracts groups
// and catalog matches into record, builds and merges entities into results, then post-processes
// them. The language and encoding pointers below stay valid only while language_used and
// encoding_used are left unchanged. matches and sentence_ends live in a local arena and die with
// this call.
void PQ_Finder_Impl::find(const char* text, unsigned long length, const char* language, const char* encoding,
                          bool html, const std::set<CvPQString>& wanted, const PQ_NameCatalogImpl* catalog,
                          entity_vector& results, bool clear, bool conjecture, CvPQCString& language_used,
                          CvPQCString& encoding_used, bool aliasing, std::vector<entity_vector>& alias_groups,
                          bool catalog_only, bool relevance, doc_meta_data& record) {
    if (clear)
        results.clear();
    m_identifier.detect(text, length, encoding, language, encoding_used, language_used);
    const char* used_language = language_used.c_str();
    const char* used_encoding = encoding_used.c_str();

    velnor::suballocator arena(1024, 2.0f);
    velnor::sequence<pq_nc_match> matches(arena);
    sentence_end_table sentence_ends(arena);
    const category_config& categories = m_cache.get_category_config(used_language);

    extract_groups(text, length, used_language, used_encoding, html, wanted, catalog, catalog_only, record, matches,
                   sentence_ends, categories);
    entity_vector grouper_entities;
    entity_guard grouper_guard{grouper_entities};
    create_entities(record, wanted, used_language, grouper_entities);
    // Sorted before the sentence ids are assigned and before the merge, since both walk the
    // matches forward only.
    matches.sort();
    update_nc_sent_id(sentence_ends, matches);
    // The merge takes every grouper entity into the results or deletes it.
    entity_vector merging;
    // The swap leaves grouper_entities empty, so its guard deletes nothing once the merge owns the
    // entities. If create_entities throws, the guard frees the partial list.
    merging.swap(grouper_entities);
    merge_with_NC_records(merging, matches, wanted, results);
    merge_with_noun_groups(record, results);

    pq_post_processor post(m_cache.get_aliasing_config(used_language), record, used_language);
    // Conjecture runs before calc_confidence so that conjectured methods receive their own scores.
    if (conjecture)
        post.perform_conjecture(results);
    calc_confidence(results);
    if (aliasing) {
        post.perform_aliasing(results, alias_groups);
        // Ranking reads the alias groups: never without aliasing.
        if (relevance)
            relevance_ranking ranking(results, alias_groups, record, m_cache.get_relevance_config());
    }
    // Filtering and weighting come last and only clear m_keep. Dropped entities stay in results
    // and have already taken part in aliasing and ranking.
    apply_category_filter(results, wanted);
    apply_entity_weighting(results, categories);
}

// sentence_ends holds (byte offset of a sentence end, sentence id) in document order. Each sorted
// match gets the id of the first sentence whose end lies beyond the match's start. Example: with
// ends (40,0) and (95,1), a match starting at 40 gets sentence 1. A match past the last end raises
// an internal assertion. An empty table leaves every id unchanged.
void PQ_Finder_Impl::update_nc_sent_id(const sentence_end_table& sentence_ends,
                                       velnor::sequence<pq_nc_match>& matches) {
    if (sentence_ends.empty())
        return;
    sentence_end_table::const_iterator at = sentence_ends.begin();
    for (velnor::sequence<pq_nc_match>::iterator m = matches.begin(); m != matches.end(); ++m) {
        while (at != sentence_ends.end() && at->first <= m->start)
            ++at;
        if (at == sentence_ends.end())
            throw velnor::internal_assertion_failure(
                "assertion failed (sent_id_iter != offset_to_sent_id_map.end()) in PQ_Finder_Impl");
        m->sentence = at->second;
    }
}

// Forwards to the catalog, which reads the wildcard groups recorded from group_index onward.
void PQ_Finder_Impl::lookup_wildcard_nc(const char* language, const doc_meta_data& record, unsigned long group_index,
                                        const velnor::fillable_segment_with_offset_interface& segment,
                                        const velnor::term_segmentation_interface* terms,
                                        const PQ_NameCatalogImpl& catalog, const std::set<CvPQString>& wanted,
                                        velnor::sequence<pq_nc_match>& matches) {
    catalog.lookup_wildcard_nc(language, record, group_index, segment, terms, wanted, matches);
}

// Forwards to the catalog. The record and the term segmentation are not used on this path.
void PQ_Finder_Impl::lookup_non_wildcard_nc(const char* language, const doc_meta_data&,
                                            const velnor::fillable_segment_with_offset_interface& segment,
                                            const velnor::term_segmentation_interface*,
                                            const PQ_NameCatalogImpl& catalog, const std::set<CvPQString>& wanted,
                                            velnor::sequence<pq_nc_match>& matches, nc_lookup_buffer* buffer) {
    catalog.lookup_non_wildcard_nc(language, segment, wanted, matches, buffer);
}

// Feeds the document through an HTML or plain-text generator and processes it one segment at a
// time. One lookup buffer and one grouper list serve every segment. Each segment gets sentence
// scores, grouper groups (unless catalog_only), wildcard groups with their catalog lookups, and
// plain catalog lookups. The chosen category config picks either the full analysis pipeline or a
// tokenization-only one.
void PQ_Finder_Impl::extract_groups(const char* text, unsigned long length, const char* language,
                                    const char* encoding, bool html, const std::set<CvPQString>& wanted,
                                    const PQ_NameCatalogImpl* catalog, bool catalog_only, doc_meta_data& record,
                                    velnor::sequence<pq_nc_match>& matches, sentence_end_table& sentence_ends,
                                    const category_config& categories) {
    // unique_ptr calls the deleter only for a non-null pointer, so having no catalog needs no
    // special case.
    std::unique_ptr<nc_lookup_buffer, void (*)(nc_lookup_buffer*)> buffer(
        catalog ? catalog->make_lookup_buffer() : nullptr, &PQ_NameCatalogImpl::delete_lookup_buffer);
    grouper_list groupers;
    get_groupers(categories, wanted, catalog, groupers);
    const bool wildcards = catalog != nullptr && catalog->contains_wildcard_patterns();

    velnor::byte_array_byte_stream stream(text, length);
    // Starts empty with the plain-text deleter. The HTML branch installs a captureless lambda,
    // which converts to the same function-pointer type and casts back before releasing.
    std::unique_ptr<velnor::generator_interface, void (*)(velnor::generator_interface*)> generator(
        nullptr, &velnor::delete_plain_text_generator);
    if (html)
        generator = std::unique_ptr<velnor::generator_interface, void (*)(velnor::generator_interface*)>(
            velnor::make_html_generator(m_configuration, *m_platform, stream, 0x10000, false, true),
            [](velnor::generator_interface* g) {
                velnor::delete_html_generator(static_cast<velnor::html_generator_interface*>(g));
            });
    else
        generator.reset(velnor::make_plain_text_generator(m_configuration, *m_platform, stream, false));
    generator->set_language(language);
    generator->set_encoding(encoding);
    // The record's language is what allocate_new_entity later normalises entity text with.
    record.set_language(language);

    while (generator->more()) {
        // Captured before this segment adds anything, so the sort and the wildcard lookup below
        // touch only this segment's groups.
        const unsigned long first_group = record.groups.size();
        const unsigned long first_wildcard = record.wildcard_groups.size();
        held_segment segment(velnor::make_segment(*m_platform));
        generator->generate_segment(*segment);
        // Read before score_sentences advances the counters, so record_groups can recount ids that
        // match the scores.
        const unsigned long first_paragraph = record.paragraph_counter;
        const unsigned long first_sentence = record.sentence_counter;

        // Full pipeline: word segmentation, document analysis and case normalisation, each built
        // on the one before, which therefore must outlive it.
        if (categories.full_pipeline()) {
            held_segmentation words(velnor::make_word_segmentation(m_configuration, *segment, nullptr, true, false));
            held_analysis analysis(velnor::make_document_analysis(m_configuration, *segment, *words, nullptr));
            pq_case_normalization normalization(m_configuration, *analysis, nullptr);
            score_sentences(*segment, *analysis, record, record.paragraph_counter, record.sentence_counter,
                            sentence_ends);
            // catalog_only skips the groupers but still scores sentences and runs the catalog
            // lookups.
            if (!catalog_only) {
                for (const pq_grouper_file_configuration* g : groupers) {
                    held_tagging tags(velnor::make_part_of_speech_tagging(*g, *analysis, normalization, nullptr,
                                                                          g->disambiguate(), false));
                    held_grouping grouping(velnor::make_term_grouping(*g, *analysis, *tags, nullptr, true));
                    record_groups(*segment, *analysis, *grouping, record, first_paragraph, first_sentence,
                                  grouper_group_request, true);
                    // Sub-groupers regroup the output of their parent grouper, not the tags.
                    grouper_list subs;
                    get_sub_groupers(g->name(), categories, subs);
                    for (const pq_grouper_file_configuration* sub : subs) {
                        held_grouping regrouping(
                            velnor::make_term_grouping(*sub, *analysis, *grouping, true, nullptr, true));
                        record_groups(*segment, *analysis, *regrouping, record, first_paragraph, first_sentence,
                                      grouper_group_request, true);
                    }
                }
            }
            // Wildcard patterns need the non-verbal grouper's groups, recorded as wildcard groups,
            // before the catalog matches them.
            if (wildcards) {
                const pq_grouper_file_configuration& nonv = *m_groupers.get_nonv_grouper();
                held_tagging tags(
                    velnor::make_part_of_speech_tagging(nonv, *analysis, normalization, nullptr, true, false));
                held_grouping grouping(velnor::make_term_grouping(nonv, *analysis, *tags, nullptr, true));
                record_groups(*segment, *analysis, *grouping, record, first_paragraph, first_sentence,
                              wildcard_group_request, true);
                lookup_wildcard_nc(language, record, first_wildcard, *segment, words.get(), *catalog, wanted,
                                   matches);
            }
            if (catalog)
                lookup_non_wildcard_nc(language, record, *segment, words.get(), *catalog, wanted, matches,
                                       buffer.get());
        } else {
            // Tokenization-only pipeline: the tokens provide the sentence structure and serve as
            // the tags.
            held_tokenization tokens(velnor::make_tokenization(m_configuration, *segment, nullptr, true, true, false));
            score_sentences(*segment, *tokens, record, record.paragraph_counter, record.sentence_counter,
                            sentence_ends);
            // With the remapper the groupers read the retagged tags.
            auto group_over = [&](const velnor::tagging_interface& tags) {
                for (const pq_grouper_file_configuration* g : groupers) {
                    held_grouping grouping(velnor::make_term_grouping(*g, *tokens, tags, nullptr, true));
                    record_groups(*segment, *tokens, *grouping, record, first_paragraph, first_sentence,
                                  grouper_group_request, false);
                }
            };
            auto wildcard_over = [&](const velnor::tagging_interface& tags) {
                const pq_grouper_file_configuration& nonv = *m_groupers.get_nonv_grouper();
                held_grouping grouping(velnor::make_term_grouping(nonv, *tokens, tags, nullptr, true));
                record_groups(*segment, *tokens, *grouping, record, first_paragraph, first_sentence,
                              wildcard_group_request, false);
                lookup_wildcard_nc(language, record, first_wildcard, *segment, tokens.get(), *catalog, wanted,
                                   matches);
            };
            // With the remapper, grouping and wildcards each build their own retagging, released
            // at the end of its branch.
            if (categories.use_remapper()) {
                if (!catalog_only) {
                    held_retagging retags(velnor::make_retagging(m_configuration, *tokens, *tokens, nullptr));
                    group_over(*retags);
                }
                if (wildcards) {
                    held_retagging retags(velnor::make_retagging(m_configuration, *tokens, *tokens, nullptr));
                    wildcard_over(*retags);
                }
            } else {
                if (!catalog_only)
                    group_over(*tokens);
                if (wildcards)
                    wildcard_over(*tokens);
            }
            if (catalog)
                lookup_non_wildcard_nc(language, record, *segment, tokens.get(), *catalog, wanted, matches,
                                       buffer.get());
        }
        // create_entities and the merges depend on groups ordered by start, and this sort runs per
        // segment.
        record.sort_groups_by_offset(first_group, false);
    }
}

// Appends one sentence-end byte offset per sentence and scores every sentence. Each score starts
// at 0.1. A heading adds the heading and sentence weights. Any other sentence adds the sentence
// weight when it ends with punctuation or has at least the minimum number of terms. Example:
// weights 0.5 and 0.3 give a heading 0.9. The counters are the record's own, passed by reference,
// so ids keep counting across segments.
void PQ_Finder_Impl::score_sentences(const velnor::fillable_segment_with_offset_interface& segment,
                                     const velnor::document_analysis_interface& analysis, doc_meta_data& record,
                                     unsigned long& paragraph_counter, unsigned long& sentence_counter,
                                     sentence_end_table& sentence_ends) {
    const relevance_config& r = m_cache.get_relevance_config();
    for (velnor::paragraph_list::const_iterator p = analysis.first_paragraph(); p != analysis.end_paragraph(); ++p) {
        unsigned long position = 0;
        for (const velnor::sentence* s = p->first_sentence(); s != nullptr && s != p->end_sentence();
             s = s->next(), ++position) {
            sentence_ends.push_back(velnor::pair<unsigned long, unsigned long>(
                segment.get_byte_offset(s->end_char_offset()), sentence_counter));
            double score = 0.1;
            if (s->heading()) {
                score += r.m_heading_weight + r.m_sentence_weight;
            } else {
                relevance_config::sentence_prop length;
                r.sentence_length(s, length);
                if (length.ends_with_punctuation || length.term_count >= r.m_minimum_sentence_length)
                    score += r.m_sentence_weight;
            }
            record.add_sentence_score(sentence_counter, paragraph_counter, position, s->next() == p->end_sentence(),
                                      score);
            ++sentence_counter;
        }
        ++paragraph_counter;
    }
}

// Walks the same paragraphs and sentences as score_sentences, recomputing the ids from the
// counters taken before scoring so each group lands on its scored sentence. request is a local
// copy. The first group's name can switch the whole call to noun groups, or, in the full pipeline,
// make it skip groups in heading sentences.
void PQ_Finder_Impl::record_groups(const velnor::fillable_segment_with_offset_interface& segment,
                                   const velnor::document_analysis_interface& analysis,
                                   const velnor::term_grouping_interface& grouping, doc_meta_data& record,
                                   unsigned long first_paragraph, unsigned long first_sentence, group_type request,
                                   bool full_pipeline) {
    bool first_seen = false;
    bool skip_headings = false;
    unsigned long paragraph = first_paragraph;
    unsigned long sentence = first_sentence;
    for (velnor::paragraph_list::const_iterator p = analysis.first_paragraph(); p != analysis.end_paragraph();
         ++p, ++paragraph) {
        unsigned long position = 0;
        for (const velnor::sentence* s = p->first_sentence(); s != nullptr && s != p->end_sentence();
             s = s->next(), ++position, ++sentence) {
            for (const velnor::group* g = grouping.first_group(s); g != nullptr && g != grouping.end_group(s);
                 g = g->next()) {
                if (!first_seen) {
                    // The first group of the call decides for all of them.
                    first_seen = true;
                    if (text_equal_char_string(g->name(), "NOUN_GROUP"))
                        request = noun_group_request;
                    if (full_pipeline && text_equal_char_string(g->name(), "PROP_MISC"))
                        skip_headings = true;
                }
                if (skip_headings && s->heading())
                    break;
                record.add_group(g, paragraph, sentence, position, request, segment);
            }
        }
    }
}

// With no wanted categories every configured grouper is used. Otherwise each wanted category
// brings its configured groupers. A category known only to the catalog brings none, and one known
// to neither raises PQ_Error. taken keeps each grouper to a single entry.
void PQ_Finder_Impl::get_groupers(const category_config& categories, const std::set<CvPQString>& wanted,
                                  const PQ_NameCatalogImpl* catalog, grouper_list& out) {
    std::set<std::string> taken;
    const category_map& map = categories.categories_to_groupers();
    if (wanted.empty()) {
        for (category_map::const_iterator e = map.begin(); e != map.end(); ++e)
            add_grouper(e->second, taken, out);
        return;
    }
    for (const CvPQString& c : wanted) {
        if (categories.is_in_config_file(c)) {
            auto range = map.equal_range(c);
            for (category_map::const_iterator e = range.first; e != range.second; ++e)
                add_grouper(e->second, taken, out);
        } else if (catalog == nullptr || !catalog->checkCategory(c)) {
            CvPQCString name;
            c.asUTF8(name);
            const std::string message = std::string("The Entity Category, ") + name.c_str() +
                                        ", could not be located in the name catalog and is not a valid Pellquist "
                                        "primitive category.";
            throw PQ_Error(message.c_str(), PQ_UNKNOWN_CATEGORY_ERROR);
        }
    }
}

// Drops the first three characters of the grouper name, the "pq-" that add_grouper puts in front,
// and loads the groupers nested under that entry. Names shorter than three characters, or entries
// with nothing nested, add none.
void PQ_Finder_Impl::get_sub_groupers(const char* grouper_name, const category_config& categories,
                                      grouper_list& out) {
    const std::string name(grouper_name ? grouper_name : "");
    if (name.size() < 3)
        return;
    const category_map& index = categories.grouper_index();
    category_map::const_iterator found = index.find(CvPQString(name.substr(3)));
    if (found == index.end() || found->second.nested() == nullptr)
        return;
    std::set<std::string> taken;
    const category_map& nested = *found->second.nested();
    for (category_map::const_iterator e = nested.begin(); e != nested.end(); ++e)
        add_grouper(e->second, taken, out);
}

// Grouper names get the "pq-" prefix here; a name already in taken is skipped, so each list holds
// a grouper once.
void PQ_Finder_Impl::add_grouper(const grouper_variant& entry, std::set<std::string>& taken, grouper_list& out) {
    const std::string name = std::string("pq-") + std::string(entry.id().c_str(), entry.id().length());
    if (!taken.insert(name).second)
        return;
    out.push_back(m_groupers.add_grouper(CvPQCString(name), entry.disambiguate()));
}
