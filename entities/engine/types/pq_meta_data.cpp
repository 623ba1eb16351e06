/*
 * Fills the per-document record during group extraction. Each add_group call turns a grouper's tag
 * assignments into tokens and one group built on the arena, and it drops repeats by category and
 * character span through m_group_keys. sort_groups_by_offset then orders the groups and clears
 * those keys, so repeats are judged only between two clears. Token texts and group names are
 * pooled, and sentences and scores are kept as parallel vectors indexed by sentence number.
 */
#include "entities/engine/types/pq_meta_data.h"

#include "entities/engine/types/text_compare.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/intake/segment.h"

#include <algorithm>

int pq_group::kind_of(const velnor::text& name) {
    if (text_equal_char_string(name, "PROP_MISC") || text_equal_char_string(name, "PROP_DROP"))
        return 0;
    // The length test excludes a bare "AA_", which gets 2 like any other name.
    if (name.length() > 3 && name[0].code() == 'A' && name[1].code() == 'A' && name[2].code() == '_')
        return 4;
    return 2;
}

bool group_compare(const pq_group* a, const pq_group* b) {
    if (a->start != b->start)
        return a->start < b->start;
    // For one start, the larger end comes first: [5,20) sorts before [5,12), so an enclosing group
    // precedes the groups inside it.
    if (a->end != b->end)
        return a->end > b->end;
    if (a->kind != b->kind)
        return a->kind > b->kind;
    return a->category < b->category;
}

doc_meta_data::doc_meta_data()
    : m_arena(1024, 2.0f),
      m_language(""),
      sentence_counter(0),
      paragraph_counter(0),
      tokens(m_arena),
      combined_tokens(m_arena),
      groups(m_arena),
      noun_groups(m_arena),
      wildcard_tokens(m_arena),
      wildcard_groups(m_arena),
      sentence_scores(m_arena),
      sentences(m_arena),
      m_names(text_less(), m_arena),
      m_texts(m_arena),
      m_group_keys(group_info_less(), m_arena) {
    // Room up front for a document of ordinary size.
    tokens.reserve(32768);
    groups.reserve(8192);
    noun_groups.reserve(8192);
    wildcard_groups.reserve(8192);
    sentences.reserve(1024);
}

doc_meta_data::~doc_meta_data() {}

void doc_meta_data::set_language(const char* language) { m_language = velnor::char_ptr(language ? language : ""); }

velnor::text doc_meta_data::pooled_name(const velnor::text& name) {
    // An equal name returns the arena copy already stored, so all groups with that name share one
    // copy.
    velnor::set<velnor::text, text_less>::iterator found = m_names.find(name);
    if (found != m_names.end())
        return *found;
    velnor::text copy = velnor::text_suballocation(m_arena, name).get_text();
    m_names.insert(copy);
    return copy;
}

velnor::text doc_meta_data::pooled_token_text(const velnor::text& t) {
    velnor::hash_map<velnor::text, CvPQString*>::iterator found = m_texts.find(t);
    if (found != m_texts.end())
        return (*found).first;
    const unsigned long cur_size = m_texts.size();
    velnor::text copy = velnor::text_suballocation(m_arena, t).get_text();
    m_texts.insert(velnor::hash_map<velnor::text, CvPQString*>::value_type(copy, nullptr));
    const velnor::hash_map<velnor::text, CvPQString*>& token_to_string_map = m_texts;
    // The find above missed, so the insert must have added an entry; the size check confirms it.
    VELNOR_CHECK(cur_size < token_to_string_map.size(), "pq-meta-data");
    return copy;
}

void doc_meta_data::add_token(const velnor::text& t, unsigned long start, unsigned long end,
                              velnor::term::attribute_type attribute, const velnor::tag_assignment*,
                              velnor::vector<pq_token*>& target) {
    const velnor::text pooled = pooled_token_text(t);
    // The token is built in place on arena memory, so it lasts as long as the record's arena.
    pq_token* token = static_cast<pq_token*>(m_arena.allocate(sizeof(pq_token)));
    new (token) pq_token(pooled, start, end, attribute);
    target.push_back(token);
}

void doc_meta_data::add_group(const velnor::group* g, unsigned long, unsigned long sentence, unsigned long,
                              group_type request, const velnor::fillable_segment_with_offset_interface& segment) {
    const velnor::tag_assignment* first = g->first_tag_assignment();
    const velnor::tag_assignment* end = g->end_tag_assignment();
    if (first == nullptr || first == end)
        return;
    const velnor::term* last_term = first->corresponding_term();
    // This walks to the last assignment before end, so the span runs from the first term's start
    // to the last term's end.
    for (const velnor::tag_assignment* a = first; a != nullptr && a != end; a = a->next())
        last_term = a->corresponding_term();
    const unsigned long start_char = first->corresponding_term()->start_char_offset();
    const unsigned long end_char = last_term->end_char_offset();

    const velnor::text name = pooled_name(g->name());
    group_info key = {name, start_char, end_char};
    // The key is the pooled name with character offsets. A later group with the same key is
    // skipped before any token is made.
    if (!m_group_keys.insert(key).second)
        return;

    const unsigned long start_byte = segment.get_byte_offset(start_char);
    const unsigned long end_byte = segment.get_byte_offset(end_char);

    velnor::vector<pq_token*>& target = request == wildcard_group_request ? wildcard_tokens : tokens;
    // Tokens are appended to the chosen vector, so the group's tokens are the entries from this
    // index up to the vector's new size.
    const unsigned long first_token = target.size();
    for (const velnor::tag_assignment* a = first; a != nullptr && a != end; a = a->next()) {
        const velnor::term* t = a->corresponding_term();
        const velnor::text& word = t->name();
        const unsigned long span = t->end_char_offset() - t->start_char_offset();
        // A term is split only when its attribute is unknown, it has at least three characters and
        // its span is no shorter than its text. Any other term becomes one token.
        if (t->attribute() != velnor::term::unknown || word.length() < 3 || span < word.length()) {
            add_token(word, segment.get_byte_offset(t->start_char_offset()),
                      segment.get_byte_offset(t->end_char_offset()), t->attribute(), a, target);
            continue;
        }
        // A multiword term: one token per blank-separated piece, each with
        // the byte offsets of its own characters.
        unsigned long piece = 0;
        // Tracing "New York" at character 100: the blank at 3 gives "New" over characters 100 to
        // 103, and the end at 8 gives "York" over 104 to 108. Each pair is then turned into byte
        // offsets.
        for (unsigned long i = 0; i <= word.length(); ++i) {
            const bool at_end = i == word.length();
            if (!at_end && word[i].code() != 0x20)
                continue;
            // After a trailing blank, piece equals the length here, and the loop stops instead of
            // making an empty token.
            if (at_end && piece == i)
                break;
            add_token(velnor::text(word.characters() + piece, i - piece),
                      segment.get_byte_offset(t->start_char_offset() + piece),
                      segment.get_byte_offset(t->start_char_offset() + i), t->attribute(), a, target);
            piece = i + 1;
        }
    }

    pq_group* made = static_cast<pq_group*>(m_arena.allocate(sizeof(pq_group)));
    new (made) pq_group(name, sentence, start_byte, end_byte, first_token, target.size() - first_token);
    // Any request other than wildcard or noun, grouper requests included, goes to groups.
    if (request == wildcard_group_request)
        wildcard_groups.push_back(made);
    else if (request == noun_group_request)
        noun_groups.push_back(made);
    else
        groups.push_back(made);
}

void doc_meta_data::add_sentence_score(unsigned long doc_sent_id, unsigned long paragraph,
                                       unsigned long position_in_paragraph, bool last_in_paragraph, double score) {
    // Sentence numbers must arrive as 0, 1, 2 and so on, which keeps sentences and sentence_scores
    // the same length and indexed alike.
    VELNOR_CHECK(sentence_scores.size() == doc_sent_id, "pq-meta-data");
    sentence_info info = {doc_sent_id, paragraph, position_in_paragraph, last_in_paragraph};
    sentences.push_back(info);
    sentence_scores.push_back(score);
}

void doc_meta_data::sort_groups_by_offset(unsigned long first, bool) {
    // The sort is stable, so groups that compare equal keep their insertion order. Groups before
    // index first are left untouched, and the keys are cleared even when nothing is sorted.
    if (!groups.empty() && first < groups.size())
        std::stable_sort(groups.begin() + first, groups.end(), group_compare);
    m_group_keys.clear();
}
