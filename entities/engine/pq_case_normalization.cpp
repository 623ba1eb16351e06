/*
 * Builds, for each sentence of an analysed document, an arena-allocated linked copy of its terms.
 * Unless the first language setting names one of four caseless languages, each capitalised copy
 * that opens a sentence also gets a lower-cased alternative. The constructor drives everything: it
 * walks the sentences, normalize_sentence copies each one and records its head by sentence number,
 * and expand_uppercase_term adds the variant.
 */
#include "entities/engine/pq_case_normalization.h"

#include "kit/analysis/case_normalization.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"

namespace {

bool no_case_language(const char* language) {
    static const char* const languages[] = {"japanese", "simplified-chinese", "traditional-chinese", "korean"};
    for (const char* l : languages)
        if (velnor::char_ptr_utils::char_ptr_equal(language, l))
            return true;
    return false;
}

}  // namespace

pq_case_normalization::pq_case_normalization(const velnor::resource_configuration_interface&,
                                             const velnor::document_analysis_interface& analysis, const char*)
    : m_platform(analysis.get_platform()),
      m_analysis(analysis),
      m_arena(1024, 2.0f),
      m_queued(analysis.sentence_number_limit(), false, m_arena),
      m_first_terms(analysis.sentence_number_limit(), static_cast<velnor::term*>(nullptr), m_arena),
      m_term_count(0) {
    bool no_case_change = false;
    // With no language setting at all, case change stays on; only the first setting is consulted.
    if (analysis.first_language_setting() != analysis.end_language_setting())
        no_case_change = no_case_language((*analysis.first_language_setting()).language());

    // Every sentence reachable from a paragraph's first sentence, once, in
    // queue order.
    for (velnor::paragraph_list::const_iterator p = analysis.first_paragraph(); p != analysis.end_paragraph(); ++p)
        velnor::walk_sentences_breadth_first((*p).first_sentence(), (*p).end_sentence(), m_queued,
                                             [&](const velnor::sentence& s) { normalize_sentence(&s, no_case_change); });
}

pq_case_normalization::~pq_case_normalization() {}

const velnor::term* pq_case_normalization::first_term(const velnor::sentence* s) const {
    return velnor::entry_for(m_first_terms, s);
}

bool pq_case_normalization::is_new_sentence_punct(const velnor::term* t) {
    return velnor::is_new_sentence_punct(*t);
}

// Code 0x27 is the ASCII apostrophe and 0x2019 the right single quotation mark; an empty name
// never counts.
bool pq_case_normalization::begin_with_apostrophe(const velnor::term* t) {
    return t->name().length() > 0 && (t->name()[0].code() == 0x27 || t->name()[0].code() == 0x2019);
}

velnor::term* pq_case_normalization::allocate_new_term(const velnor::text& name, const velnor::term* source) {
    // The term is constructed in place in the arena; copies and variants share one counter, so
    // term numbers run 0, 1, 2 across the document and term_number_limit is their count.
    velnor::term* t = static_cast<velnor::term*>(m_arena.allocate(sizeof(velnor::term)));
    return new (t) velnor::term(name.characters(), name.length(), source->attribute(), source->start_char_offset(),
                                source->end_char_offset(), source, static_cast<int>(m_term_count++));
}

void pq_case_normalization::normalize_sentence(const velnor::sentence* s, bool no_case_change) {
    if (s->first_token() == s->end_token())
        throw velnor::assertion_failure(m_platform.get_memory_allocator(), velnor::stage_messages::empty_sentence);

    velnor::term* previous = nullptr;
    // Copies are made even for caseless languages, and the head is stored under the sentence's
    // number for first_term.
    for (const velnor::term* t = s->first_token(); t != nullptr && t != s->end_token(); t = t->next()) {
        velnor::term* copy = allocate_new_term(t->name(), t);
        if (previous)
            previous->set_next(copy);
        else
            m_first_terms[s->number()] = copy;
        previous = copy;
    }
    if (no_case_change)
        return;

    bool at_sentence_start = true;
    // The variants added below share their term's next link but are never linked into the chain,
    // so this walk never reaches them.
    for (const velnor::term* c = m_first_terms[s->number()]; c != nullptr; c = c->next()) {
        velnor::term* copy = const_cast<velnor::term*>(c);
        // A term such as 'tis, led by an apostrophe, is passed over and leaves the start state on,
        // so the word after it can still get a variant.
        if (is_new_sentence_punct(copy) || begin_with_apostrophe(copy)) {
            at_sentence_start = true;
            continue;
        }
        if (at_sentence_start && copy->name().length() > 0 &&
            velnor::unicode_utilities::is_upper_case(copy->name()[0].code()))
            expand_uppercase_term(copy);
        // Any other term, capitalised or not, ends the start state.
        at_sentence_start = false;
    }
}

// Every upper-case character is lowered, not only the first: The gives the, USA gives usa.
void pq_case_normalization::expand_uppercase_term(velnor::term* t) {
    const velnor::text& name = t->name();
    velnor::character* lowered =
        static_cast<velnor::character*>(m_arena.allocate(sizeof(velnor::character) * (name.length() + 1)));
    for (unsigned long i = 0; i < name.length(); ++i) {
        const std::uint32_t c = name[i].code();
        lowered[i] = velnor::character(velnor::unicode_utilities::is_upper_case(c)
                                           ? velnor::unicode_utilities::to_lower_case(c)
                                           : c);
    }
    // The variant takes the copy's source and goes to the front of the copy's alternatives, with
    // older ones behind it; its next link matches the copy's.
    velnor::term* variant = allocate_new_term(velnor::text(lowered, name.length()), t->corresponding_term());
    variant->set_alternative(t->alternative());
    t->set_alternative(variant);
    variant->set_next(t->next());
}
