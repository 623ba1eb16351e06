/*
 * Gives each sentence of a document analysis its own copy of its term graph, with case variants
 * added as alternatives of the copied terms. The constructor does all the work: it walks each
 * paragraph's sentences breadth first, once each, and normalize_sentence copies one sentence,
 * either straight along a chain or through a queue and a table of copies indexed by source term
 * number. Variants for headings and queries are added while copying, and sentence-start variants
 * by a walk over the finished copy. Each variant is a new term placed as the first alternative of
 * the term it varies. Every new term takes the next number from s_next_number, so
 * term_number_limit covers them all, and the per-sentence working vectors are reused from sentence
 * to sentence.
 */
#include "kit/analysis/case_normalization.h"

#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_utilities.h"

#include <algorithm>
#include <new>

namespace velnor {

namespace {

// Indexed by term number, and filled for every segment: a paragraph has a
// hundred terms or so, and a longer one doubles the table as it goes.
const unsigned long first_copy_table_size = 128;

typedef unicode_utilities uu;

bool upper(std::uint32_t c) { return uu::is_upper_case(c); }
bool lower(std::uint32_t c) { return uu::is_lower_case(c); }

// False for an empty name, so the test never reads a character that is not there.
bool first_is(const term& t, bool (*test)(std::uint32_t)) {
    return t.name().length() > 0 && test(t.name()[0].code());
}


// The ASCII apostrophe and the right single quotation mark.
bool is_apostrophe(std::uint32_t c) { return c == 0x27 || c == 0x2019; }

// Exactly two characters: an apostrophe of either kind, then a lower-case 's'.
bool is_apostrophe_s(const term& t) {
    return t.name().length() == 2 && is_apostrophe(t.name()[0].code()) && t.name()[1].code() == 's';
}

bool begin_with_apostrophe(const term& t) { return t.name().length() > 0 && is_apostrophe(t.name()[0].code()); }

// No character in the given case, leaving out in terms that are not purely
// alphabetic the marks that joined words carry.
template <class InCase>
bool none_in_case(const term& t, InCase in_case) {
    // Punctuation counts as having the case, so it is neither all capitals nor all lower case.
    if (t.is_punctuation())
        return false;
    for (unsigned long i = 0; i < t.name().length(); ++i) {
        const std::uint32_t c = t.name()[i].code();
        // Example: in the non-alphabetic term "U.S.-BASED" the dots and the dash are passed over
        // and only the letters are tested.
        if (!t.is_alphabetic() &&
            (c == '/' || c == '-' || c == '.' || uu::is_white_space(c) || (c >= 0x300 && c <= 0x361)))
            continue;
        if (in_case(c))
            return false;
    }
    return true;
}

// Also true for a term with no lower-case letter at all, such as "A1"; every caller of
// expand_uppercase_term has already checked that the first letter is upper case.
bool all_capitalized(const term& t) {
    return none_in_case(t, [](std::uint32_t c) { return lower(c); });
}
bool all_lowercase(const term& t) {
    return none_in_case(t, [](std::uint32_t c) { return upper(c); });
}

// Only '/' and white space count here, whereas the capitalised form in expand_uppercase_term also
// starts a part after '.' or '-'.
bool word_separator(std::uint32_t c) { return c == '/' || uu::is_white_space(c); }

}  // namespace

case_normalization_implementation::case_normalization_implementation(const document_analysis_interface& analysis)
    : s_platform(analysis.get_platform()),
      s_analysis(analysis),
      s_arena(s_platform.get_memory_allocator(), "case normalization", 1024, 2.0f),
      s_visited(analysis.sentence_number_limit(), false, s_arena),
      s_copies(first_copy_table_size, nullptr, s_arena),
      s_first_terms(analysis.sentence_number_limit(), nullptr, s_arena),
      s_next_number(0),
      s_walk(0) {
    reserve_first_block(s_queue);
    reserve_first_block(s_pending);
    reserve_first_block(s_reached);
    reserve_first_block(s_form);
    // Decided once, from the analysis's first language setting; with no settings at all, case
    // variants are made.
    const bool no_case =
        analysis.first_language_setting() != analysis.end_language_setting() &&
        stage_languages::is_one_of(analysis.first_language_setting()->language(), stage_languages::no_case);
    stage_vector<const sentence*> queue;
    reserve_first_block(queue);
    // s_visited spans all paragraphs, so a sentence reached from two paragraphs is normalised only
    // once.
    for (paragraph_list::const_iterator p = analysis.first_paragraph(); p != analysis.end_paragraph(); ++p) {
        if (p->first_sentence() == p->end_sentence())
            continue;
        queue.clear();
        auto visit = [&](const sentence* s) {
            if (s && !s_visited[s->number()]) {
                s_visited[s->number()] = true;
                queue.push_back(s);
            }
        };
        visit(p->first_sentence());
        // The queue grows while it is read, so its size is taken anew each round; a sentence
        // reached by both a next and an alternative link is queued only once.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const sentence* s = queue[head];
            // An empty sentence would leave no first term to copy.
            if (s->first_token() == s->end_token())
                throw assertion_failure(s_platform.get_memory_allocator(), stage_messages::empty_sentence);
            normalize_sentence(*s, no_case);
            // Next links stop at the paragraph's end sentence, which keeps the walk inside the
            // paragraph.
            if (s->next() != p->end_sentence())
                visit(s->next());
            visit(s->alternative());
        }
    }
}

case_normalization_implementation::~case_normalization_implementation() {}

const term* case_normalization_implementation::first_term(const sentence* s) const {
    return entry_for(s_first_terms, s);
}

// Numbers run in allocation order from 0, and term_number_limit reports the count. The copy keeps
// the source's attribute and character offsets and points back at the source.
inline term* case_normalization_implementation::allocate_new_term(const text& name, const term& source) {
    return new_term(s_arena, name.characters(), name.length(), source.attribute(), source.start_char_offset(),
                    source.end_char_offset(), &source, s_next_number++);
}

// The single copy of source within the current sentence, made and queued on first request, so the
// queue lists every copy in order of creation.
term* case_normalization_implementation::copy_of(const term* source) {
    const unsigned long n = static_cast<unsigned long>(source->number());
    // Grows to the larger of n + 1 and twice the size: with 128 entries, term 130 takes the table
    // to 256 and term 300 to 301.
    if (n >= s_copies.size())
        s_copies.resize(n + 1 > 2 * s_copies.size() ? n + 1 : 2 * s_copies.size(), nullptr);
    term*& copy = s_copies[n];
    if (copy == nullptr) {
        copy = allocate_new_term(source->name(), *source);
        s_queue.push_back(std::make_pair(source, copy));
    }
    return copy;
}

namespace {

// Whether the sentence's terms form a single chain: no term has an
// alternative inside the sentence.
bool is_chain(const term* first, const term* end) {
    // Only next links are followed; an alternative equal to end just closes a path and does not
    // count.
    for (const term* t = first; t && t != end; t = t->next())
        if (t->alternative() && t->alternative() != end)
            return false;
    return true;
}

}  // namespace

void case_normalization_implementation::expand_for_region(term& copy, bool heading, bool query) {
    if (heading) {
        if (first_is(copy, upper))
            expand_uppercase_term(copy);
    } else if (query) {
        if (first_is(copy, lower))
            expand_lowercase_term(copy);
    }
}

void case_normalization_implementation::normalize_sentence(const sentence& s, bool no_case) {
    const term* const end = s.end_token();
    const bool heading = !no_case && s.heading();
    const bool query = !no_case && !heading && s.query();
    // With no_case all three flags are false, so the copy gets no variants at all; a heading or a
    // query never gets start variants.
    const bool start_variants = !no_case && !s.heading() && !s.query();
    if (is_chain(s.first_token(), end)) {
        // Most sentences: copied term after term, in the order (and so with
        // the numbers) the general way below gives, without its table of
        // copies, and walked straight through for the start variants.
        term* first = allocate_new_term(s.first_token()->name(), *s.first_token());
        s_first_terms[s.number()] = first;
        term* copy = first;
        for (const term* source = s.first_token();;) {
            const term* next = source->next();
            term* next_copy = nullptr;
            // The next link is set before the current copy is expanded, because each variant takes
            // its term's next: expanding first would leave the variants with a null next.
            if (next && next != end) {
                next_copy = allocate_new_term(next->name(), *next);
                copy->set_next(next_copy);
            }
            // Headings and queries only: the other sentences' copies stay as
            // they are here.
            if (heading || query)
                expand_for_region(*copy, heading, query);
            // The last copy keeps a null next; the sentence's end term is not copied.
            if (!next_copy)
                break;
            source = next;
            copy = next_copy;
        }
        if (start_variants) {
            bool walked = false, after_punct = false;
            for (term* t = first; t; t = next_term(t))
                sentence_start_step(*t, walked, after_punct);
        }
        return;
    }
    // The general way copies breadth first every term reachable by next and alternative links,
    // stopping at end. At the end s_copies is emptied again, entry by entry from the queue, so a
    // later sentence reaching the same source term makes its own copy instead of linking to this
    // one.
    s_queue.clear();
    term* first = copy_of(s.first_token());
    s_first_terms[s.number()] = first;
    for (std::size_t head = 0; head < s_queue.size(); ++head) {
        const term* source = s_queue[head].first;
        term* copy = s_queue[head].second;
        const term* next = source->next();
        if (next && next != end)
            copy->set_next(copy_of(next));
        const term* alternative = source->alternative();
        if (alternative && alternative != end)
            copy->set_alternative(copy_of(alternative));
        // Both links are set before expanding, because each variant takes its term's next and
        // current alternative.
        expand_for_region(*copy, heading, query);
    }
    if (start_variants)
        add_sentence_start_variants(first);
    // Every term copied for this sentence stands in the queue.
    for (const std::pair<const term*, term*>& copied : s_queue)
        s_copies[static_cast<unsigned long>(copied.first->number())] = nullptr;
}

// One term of the sentence-start walk, reached for the first time.
inline void case_normalization_implementation::sentence_start_step(term& t, bool& walked, bool& after_punct) {
    // At the first term walked, or right after opening punctuation, a capital may come from the
    // place.
    const bool after_opening = !walked || after_punct;
    walked = true;
    if (is_new_sentence_punct(t)) {
        after_punct = true;
    } else if (after_opening && is_apostrophe_s(t)) {
        after_punct = true;
    } else {
        // Example: at a sentence start "The" gains the variant "the", while "the" gets none.
        if (first_is(t, upper) && after_opening)
            expand_uppercase_term(t);
        after_punct = false;
    }
}

void case_normalization_implementation::add_sentence_start_variants(term* first) {
    // Depth first: next links, then the latest alternative left behind.
    // `after_punct` says whether the term walked last (on whichever path)
    // was opening punctuation; `walked` whether there was one.
    s_pending.clear();
    // Once the counter wraps to 0, the table is cleared, so a mark left before the wrap cannot
    // equal the new walk number.
    if (++s_walk == 0) {
        std::fill(s_reached.begin(), s_reached.end(), 0u);
        s_walk = 1;
    }
    bool walked = false, after_punct = false;
    // Every term the walk meets was made for this sentence, after `first`:
    // the table counts from its number and stays as small as a sentence.
    const int base = first->number();
    auto first_reach = [&](const term* t) {
        VELNOR_CHECK(t->number() >= base, "case-normalization");
        const unsigned long n = static_cast<unsigned long>(t->number() - base);
        if (n >= s_reached.size())
            s_reached.resize(n + 1 > 2 * s_reached.size() ? n + 1 : 2 * s_reached.size(), 0u);
        if (s_reached[n] == s_walk)
            return false;
        s_reached[n] = s_walk;
        return true;
    };
    for (term* t = first;;) {
        while (t) {
            // A term reached before ends this path; the walk goes on from the latest pending
            // alternative.
            if (!first_reach(t)) {
                // Another path joins here.
                if (!is_new_sentence_punct(*t) && !begin_with_apostrophe(*t) && first_is(*t, upper)) {
                    VELNOR_CHECK(walked, "case-normalization");
                    // An alternative that rejoins at t's next, as every variant made by
                    // add_variant does, shows that t was expanded already; expanding again would
                    // add duplicates.
                    const bool variants_there = t->alternative() && t->alternative()->next() == t->next();
                    // A word first reached mid-sentence, and reached again after opening
                    // punctuation on another path, still gains its variants.
                    if (after_punct && !variants_there)
                        expand_uppercase_term(*t);
                }
                break;
            }
            // The alternative is read before the step, which may put a new variant in front of it;
            // the new variant itself is never walked.
            if (t->alternative())
                s_pending.push_back(const_cast<term*>(t->alternative()));
            sentence_start_step(*t, walked, after_punct);
            t = next_term(t);
        }
        if (s_pending.empty())
            break;
        t = s_pending.back();
        s_pending.pop_back();
    }
}

void case_normalization_implementation::insert_variant(term& t, const term& source, const character* characters,
                                                       unsigned long length) {
    // At least one character is allocated, so a zero length still gets an arena pointer. The copy
    // is needed because callers pass s_form, which the next variant overwrites.
    character* own = static_cast<character*>(s_arena.allocate((length ? length : 1) * sizeof(character)));
    for (unsigned long i = 0; i < length; ++i)
        own[i] = characters[i];
    add_variant(t, source, own, length);
}

void case_normalization_implementation::add_variant(term& t, const term& source, const character* own,
                                                    unsigned long length) {
    // The variant takes t's next and alternative and then becomes t's alternative, so variants
    // stack newest first: after two inserts t leads to the second, then the first, then its former
    // alternative.
    term* variant = allocate_new_term(text(own, length), source);
    variant->set_next(t.next());
    variant->set_alternative(t.alternative());
    t.set_alternative(variant);
}

void case_normalization_implementation::expand_uppercase_term(term& t) {
    const text& name = t.name();
    const unsigned long n = name.length();
    const bool unknown = t.attribute() == term::unknown;
    // Example: "NASA" gains "nasa" and then "Nasa", which ends up first among its alternatives; a
    // single capital such as "A" takes the branch below.
    if (all_capitalized(t) && n >= 2) {
        s_form.assign(n, character());
        for (unsigned long i = 0; i < n; ++i)
            s_form[i] = upper(name[i].code()) ? character(uu::to_lower_case(name[i].code())) : name[i];
        insert_variant(t, t, s_form.data(), n);
        // The capitalised form: the first letter kept; a word of several
        // parts keeps the capitals that begin its parts.
        bool differs = false;
        s_form[0] = name[0];
        for (unsigned long i = 1; i < n; ++i) {
            const std::uint32_t previous = name[i - 1].code();
            // Only for terms of unknown attribute: "NEW-YORK" then gives "New-York" rather than
            // "New-york".
            const bool part_start = unknown && (previous == '/' || previous == '.' || previous == '-' ||
                                                uu::is_white_space(previous));
            s_form[i] = upper(name[i].code()) && !part_start ? character(uu::to_lower_case(name[i].code()))
                                                             : name[i];
            differs = differs || s_form[i] != name[i];
        }
        // "A1" yields "a1" but no capitalised form, which would equal the name.
        if (differs)
            insert_variant(t, t, s_form.data(), n);
        return;
    }
    // The first letter lowered ("I" with a combining dot above becomes
    // "i"), and in a word of several parts the capitals that begin them;
    // written straight into the variant's own characters.
    const unsigned long skip = n >= 2 && name[0].code() == 'I' && name[1].code() == 0x307 ? 1 : 0;
    const unsigned long length = n - skip;
    // Callers reach this only for a term whose first letter is upper case, so the length is at
    // least 1.
    character* own = static_cast<character*>(s_arena.allocate(length * sizeof(character)));
    own[0] = skip ? character('i') : character(uu::to_lower_case(name[0].code()));
    for (unsigned long i = 1 + skip; i < n; ++i)
        own[i - skip] = unknown && word_separator(name[i - 1].code()) && upper(name[i].code())
                            ? character(uu::to_lower_case(name[i].code()))
                            : name[i];
    add_variant(t, t, own, length);
}

void case_normalization_implementation::expand_lowercase_term(term& t) {
    const text& name = t.name();
    const unsigned long n = name.length();
    const bool unknown = t.attribute() == term::unknown;
    s_form.assign(name.characters(), name.characters() + n);
    // The capitalised variant: "paris" gives "Paris", and an unknown "and/or" gives "And/Or".
    s_form[0] = character(uu::to_upper_case(name[0].code()));
    for (unsigned long i = 1; unknown && i < n; ++i)
        if (name[i - 1].code() == '/' && lower(name[i].code()))
            s_form[i] = character(uu::to_upper_case(name[i].code()));
    insert_variant(t, t, s_form.data(), n);
    // A term with any capital, or of a single character, gets only the capitalised variant.
    if (!all_lowercase(t) || n < 2)
        return;
    // The variant just inserted is t's first alternative; the all-capitals form goes behind it, so
    // t leads to "Paris" and then "PARIS".
    term& capitalised = *const_cast<term*>(t.alternative());
    bool differs = false;
    for (unsigned long i = 0; i < n; ++i) {
        const character c = lower(name[i].code()) ? character(uu::to_upper_case(name[i].code())) : name[i];
        // The comparison is with the capitalised form, not the name: "a1" gives "A1" both ways, so
        // no second variant is made.
        differs = differs || c != s_form[i];
        s_form[i] = c;
    }
    if (differs)
        insert_variant(capitalised, t, s_form.data(), n);
}

normalization_interface* make_case_normalization(const resource_configuration_interface&,
                                                 const document_analysis_interface& analysis, const char*) {
    return new case_normalization_implementation(analysis);
}

void delete_case_normalization(normalization_interface* stage) { delete stage; }

case_normalization::case_normalization(const resource_configuration_interface& configuration,
                                       const document_analysis_interface& analysis, const char* directory)
    : s_impl(make_case_normalization(configuration, analysis, directory)) {}

case_normalization::~case_normalization() { delete_case_normalization(s_impl); }

}  // namespace velnor
