#include "kit/analysis/document_analysis_implementation.h"

#include "kit/analysis/document_analysis.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_character_utils.h"
#include "kit/platform/resource_configuration.h"

#include <new>
#include <vector>

namespace velnor {

namespace {

// Languages in which any word may start a sentence.
const char* const any_word_starts[] = {"japanese", "simplified-chinese", "traditional-chinese",
                                       "korean",   "arabic",             "persian",
                                       nullptr};

bool in_list(const analysis_config::text_set& list, const text& t) { return list.find(t) != list.end(); }

// True only when the name is exactly one character with code c.
bool is_single(const term& t, std::uint32_t c) { return t.name().length() == 1 && t.name()[0].code() == c; }

// True only for a two-character name made of c twice.
bool is_pair_of(const term& t, std::uint32_t c) {
    return t.name().length() == 2 && t.name()[0].code() == c && t.name()[1].code() == c;
}

// Reads the Unicode attribute of the first character; callers must only pass terms with a
// non-empty name.
unsigned char category(const term& t) { return unicode_character_utils::get_char_attribute(t.name()[0].code()); }

// A single character closes when it is 0x3E or has a closing or final-quote category (Pe, Pf); a
// two-character name closes only when it is 0x27 twice.
bool is_close_paren(const term& t) {
    if (t.name().length() == 1) {
        const unsigned char c = category(t);
        return t.name()[0].code() == 0x3E || c == unicode_character_utils::Pe || c == unicode_character_utils::Pf;
    }
    return is_pair_of(t, 0x27);
}

// The mirror of is_close_paren: 0x3C, 0x60 or an opening or initial-quote category (Ps, Pi) for
// one character, or 0x60 twice.
bool is_open_paren(const term& t) {
    if (t.name().length() == 1) {
        const std::uint32_t v = t.name()[0].code();
        const unsigned char c = category(t);
        return v == 0x3C || v == 0x60 || c == unicode_character_utils::Ps || c == unicode_character_utils::Pi;
    }
    return is_pair_of(t, 0x60);
}

// Single-character marks of a fixed set of five codes; step_over_closers passes over them after a
// sentence-ending term.
bool is_sent_end(const term& t) {
    if (t.name().length() != 1)
        return false;
    const std::uint32_t v = t.name()[0].code();
    return v == 0x2A || v == 0x2B || v == 0x2020 || v == 0x2021 || v == 0x2122;
}

// The kit's own case tests of this stage: ASCII letters, Æ and Œ.
bool is_upper(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || c == 0xC6 || c == 0x152; }
bool is_lower(std::uint32_t c) { return (c >= 'a' && c <= 'z') || c == 0xE6 || c == 0x153; }

// Lowers only the letters is_upper accepts, for example 0x152 becomes 0x153 and 'Q' becomes 'q';
// every other code comes back unchanged.
std::uint32_t to_lower(std::uint32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    if (c == 0xC6)
        return 0xE6;
    if (c == 0x152)
        return 0x153;
    return c;
}

// Punctuation and numbers, which bibliography headings leave out.
bool is_punctuation_or_number(std::uint32_t c) {
    // Covers the ASCII punctuation and digit ranges, the Latin-1 range 0xA1 to 0xBF and two
    // general punctuation ranges; a term made only of such codes is skipped by
    // is_bibliography_start.
    return (c >= 0x21 && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E) ||
           (c >= 0xA1 && c <= 0xBF) || (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x2046);
}

// Sentences are handed out as const but are owned by s_sentences, so the passes cast the const
// away to set their next, alternative and flag fields.
sentence* writable(const sentence* s) { return const_cast<sentence*>(s); }

}  // namespace

// The limits and the quote-stripping switch are read once from the markup configuration; a limit
// of 0 turns off that feature in the passes that read it.
document_analysis_implementation::document_analysis_implementation(
    const resource_configuration_interface& configuration, const segment_interface& segment,
    const term_segmentation_interface& segmentation)
    : s_configuration(configuration),
      s_segment(segment),
      s_segmentation(segmentation),
      s_platform(segment.get_platform()),
      s_platform_implementation(implementation_of(s_platform)),
      s_arena(s_platform.get_memory_allocator(), "document analysis", 1024, 2.0f),
      s_markup_config(
          s_platform_implementation.get_analysis_markup_config(configuration.analysis_markup_config(), "", nullptr)),
      s_language_config(nullptr),
      s_has_alternatives(false),
      s_ambiguity_limit(static_cast<unsigned long>(s_markup_config.sentence_ambiguity_limit())),
      s_token_limit(static_cast<unsigned long>(s_markup_config.sentence_token_limit())),
      s_strip_unbalanced_quotes(s_markup_config.strip_unbalanced_quotes()),
      s_next_sentence_number(0),
      s_next_paragraph_number(0),
      s_paragraphs(s_arena),
      s_sentences(s_arena),
      s_language_settings(s_arena),
      s_paragraph_breaks(s_arena),
      s_sentence_breaks(s_arena),
      s_title_regions(s_arena),
      s_query_regions(s_arena),
      s_first_bibliography(nullptr),
      s_end_bibliography(nullptr),
      s_document_end(0),
      s_in_double_quote(false),
      s_in_single_quote(false),
      s_visited(s_arena),
      s_term_info(s_arena),
      s_term_copies(s_arena),
      s_first_sentences(s_arena),
      s_end_sentences(s_arena),
      s_first_sentence(nullptr),
      s_first_language_config(nullptr),
      s_ending_config(nullptr),
      s_ending_first() {
    // The scratch vectors get their first storage block up front so the passes can clear and
    // refill them.
    reserve_first_block(s_walk_terms);
    reserve_first_block(s_made);
    reserve_first_block(s_words);
    // Both per-term arrays are indexed by term->number(), so every term number, alternatives
    // included, must be below term_number_limit.
    const unsigned long terms = s_segmentation.term_number_limit();
    s_visited.resize(terms, false);
    s_term_info.resize(terms, term_info());
    // The settings are copied so insert_language_setting_before edits this stage's own list and
    // not the segment's.
    for (language_setting_list::const_iterator l = segment.first_language_setting();
         l != segment.end_language_setting(); ++l)
        s_language_settings.push_back(*l);
    s_language_setting = s_language_settings.begin();
    // The markup walk must fill the break and region lists before any term pass reads them.
    for (markup_element_list::const_iterator m = segment.first_markup(); m != segment.end_markup(); ++m)
        process_markup_tree(*m);
    // With no terms no pass runs: there are no sentences or paragraphs, first_sentence stays null
    // and the language-setting maps stay empty.
    if (s_segmentation.first_term() == nullptr)
        return;
    // Each pass needs the one before it: sentence cuts read the flags of both boundary passes,
    // abbreviation splits and paragraphs need the sentence chain, and the marking passes need the
    // sentences and their alternatives.
    restart_languages();
    determine_paragraph_starts();
    determine_sentence_starts();
    construct_sentence_list();
    construct_abbreviation_sentence_ambiguity();
    compute_segment_paragraphs();
    mark_regions(s_title_regions, true);
    mark_regions(s_query_regions, false);
    mark_headings_by_capitalisation();
    determine_language_sentences();
}

document_analysis_implementation::~document_analysis_implementation() {}

// ---------------------------------------------------------------------------
// Accessors

language_setting_list::const_iterator document_analysis_implementation::first_language_setting() const {
    return s_language_settings.begin();
}
language_setting_list::iterator document_analysis_implementation::first_language_setting() {
    return s_language_settings.begin();
}
language_setting_list::const_iterator document_analysis_implementation::end_language_setting() const {
    return s_language_settings.end();
}
language_setting_list::iterator document_analysis_implementation::end_language_setting() {
    return s_language_settings.end();
}
void document_analysis_implementation::insert_language_setting_before(language_setting_list::iterator position,
                                                                      const language_setting& setting) {
    // Inserts into the stage's own copy of the settings; sentences already mapped to settings are
    // not recomputed.
    position.insert_before(setting);
}

paragraph_list::const_iterator document_analysis_implementation::first_paragraph() const {
    return s_paragraphs.begin();
}
paragraph_list::const_iterator document_analysis_implementation::end_paragraph() const { return s_paragraphs.end(); }

namespace {

// A region is empty when its start is not before its end.
bool region_empty(const markup& m) { return m.start_region_char_offset() >= m.end_region_char_offset(); }

// The first paragraph whose first sentence starts at or after the offset.
paragraph_list::const_iterator paragraph_from(const paragraph_list& paragraphs, unsigned long offset) {
    // Linear scan of the paragraph list; returns end when every paragraph starts before the
    // offset.
    paragraph_list::const_iterator p = paragraphs.begin();
    while (p != paragraphs.end() && p->first_sentence()->first_token()->start_char_offset() < offset)
        ++p;
    return p;
}

// The first sentence of the chain that starts at or after the offset.
const sentence* sentence_from(const sentence* s, unsigned long offset) {
    // Follows only the next links, so a sentence found here is never an alternative split.
    while (s && s->first_token()->start_char_offset() < offset)
        s = s->next();
    return s;
}

}  // namespace

// For a region [100, 250) and paragraphs starting at 0, 120 and 300, this gives the one at 120 and
// end_paragraph gives the one at 300; an element continued from an earlier one starts at the first
// paragraph, and an empty element that does not continue gives an empty range.
paragraph_list::const_iterator document_analysis_implementation::first_paragraph(
    markup_element_list::const_iterator element) const {
    const markup& m = *element;
    if (m.continued_from_previous())
        return s_paragraphs.begin();
    if (!region_empty(m) || m.continues_to_next())
        return paragraph_from(s_paragraphs, m.start_region_char_offset());
    return s_paragraphs.end();
}

// An element that continues into the next one, or an empty one, runs to the end of the list.
paragraph_list::const_iterator document_analysis_implementation::end_paragraph(
    markup_element_list::const_iterator element) const {
    const markup& m = *element;
    if (m.continues_to_next() || region_empty(m))
        return s_paragraphs.end();
    return paragraph_from(s_paragraphs, m.end_region_char_offset());
}

// Same rules as first_paragraph, with null standing for the end of the sentence chain.
const sentence* document_analysis_implementation::first_sentence(markup_element_list::const_iterator element) const {
    const markup& m = *element;
    if (m.continued_from_previous())
        return s_first_sentence;
    if (!region_empty(m) || m.continues_to_next())
        return sentence_from(s_first_sentence, m.start_region_char_offset());
    return nullptr;
}

const sentence* document_analysis_implementation::end_sentence(markup_element_list::const_iterator element) const {
    const markup& m = *element;
    if (m.continues_to_next() || region_empty(m))
        return nullptr;
    return sentence_from(s_first_sentence, m.end_region_char_offset());
}

// Looks up by the setting's start offset in the map filled by determine_language_sentences; an
// offset that was never recorded gives null.
const sentence* document_analysis_implementation::first_sentence(
    language_setting_list::const_iterator setting) const {
    hash_map<unsigned long, sentence*>::const_iterator i = s_first_sentences.find(setting->start_char_offset());
    return i == s_first_sentences.end() ? nullptr : (*i).second;
}

// Keyed by the setting's end offset; null means the setting runs to the end of the chain or has no
// sentences.
const sentence* document_analysis_implementation::end_sentence(language_setting_list::const_iterator setting) const {
    hash_map<unsigned long, sentence*>::const_iterator i = s_end_sentences.find(setting->end_char_offset());
    return i == s_end_sentences.end() ? nullptr : (*i).second;
}

// ---------------------------------------------------------------------------
// Markup

void document_analysis_implementation::process_markup_tree(const markup& element) {
    // Walks the tree depth-first; paragraph-breaking markup breaks sentences too, and breaks are
    // recorded at the element's start offset.
    const text& name = element.type_name();
    const unsigned long start = element.start_region_char_offset(), end = element.end_region_char_offset();
    if (in_list(s_markup_config.paragraph_breaking_markup(), name)) {
        s_paragraph_breaks.push_back(start);
        s_sentence_breaks.push_back(start);
    } else if (in_list(s_markup_config.sentence_breaking_markup(), name)) {
        s_sentence_breaks.push_back(start);
    }
    // Title and query regions are kept only when they have positive length.
    if (start < end) {
        if (in_list(s_markup_config.title_enclosing_markup(), name))
            s_title_regions.push_back(offset_pair{start, end});
        if (in_list(s_markup_config.query_enclosing_markup(), name))
            s_query_regions.push_back(offset_pair{start, end});
    }
    // The last document-enclosing element with a non-zero end wins; 0 stays the value for no
    // document end, which is_bibliography_end tests.
    if (in_list(s_markup_config.document_enclosing_markup(), name) && end != 0)
        s_document_end = end;
    for (markup_element_list::const_iterator m = element.first_markup(); m != element.end_markup(); ++m)
        process_markup_tree(*m);
}

// ---------------------------------------------------------------------------
// Language settings

void document_analysis_implementation::restart_languages() {
    // Rewinds the cursor to the first setting; the first setting's configuration is fetched once
    // and cached in s_first_language_config.
    s_language_setting = s_language_settings.begin();
    s_language_config = nullptr;
    if (s_language_setting == s_language_settings.end())
        return;
    if (s_first_language_config == nullptr)
        s_first_language_config = &s_platform_implementation.get_analysis_language_config(
            s_configuration.analysis_language_config(), s_language_setting->language(), nullptr);
    s_language_config = s_first_language_config;
}

// Advances the cursor while the term starts after the current setting's end, so between restarts
// terms must come in non-decreasing offset order. With settings [0, 50] and [51, 120], a term at
// 60 moves the cursor to the second setting, and a term at 50 stays in the first. If the settings
// run out, the call throws, and with no settings at all every call throws.
const analysis_language_config& document_analysis_implementation::next_language_configuration(const term* t) {
    while (s_language_setting == s_language_settings.end() ||
           t->start_char_offset() > s_language_setting->end_char_offset()) {
        if (s_language_setting != s_language_settings.end())
            ++s_language_setting;
        if (s_language_setting == s_language_settings.end())
            throw assertion_failure(s_platform.get_memory_allocator(), "Term does not belong to any language-setting.");
        s_language_config = &s_platform_implementation.get_analysis_language_config(
            s_configuration.analysis_language_config(), s_language_setting->language(), nullptr);
    }
    return *s_language_config;
}

// Gives an empty name when the cursor is past the last setting.
const char* document_analysis_implementation::current_language() const {
    const language_setting_list::const_iterator current = s_language_setting;
    return current == s_language_settings.end() ? "" : current->language();
}

bool document_analysis_implementation::current_language_is(const char* const* languages) const {
    return stage_languages::is_one_of(current_language(), languages);
}

// ---------------------------------------------------------------------------
// Term tests

bool document_analysis_implementation::is_open_quote(const term& t) {
    // Changes the quote state: a single 0x22 opens only when no double quote is open and then
    // marks one open, so a second call on the same term returns false. 0x27 works the same way
    // with the single-quote flag.
    if (is_single(t, 0x22) && !s_in_double_quote) {
        s_in_double_quote = true;
        return true;
    }
    if (is_single(t, 0x27) && !s_in_single_quote) {
        s_in_single_quote = true;
        return true;
    }
    return false;
}

// The counterpart of is_open_quote: it closes only an open quote of the same kind and clears its
// flag.
bool document_analysis_implementation::is_close_quote(const term& t) {
    if (is_single(t, 0x22) && s_in_double_quote) {
        s_in_double_quote = false;
        return true;
    }
    if (is_single(t, 0x27) && s_in_single_quote) {
        s_in_single_quote = false;
        return true;
    }
    return false;
}

// Pairs two identical straight quotes, 0x60 with 0x27, 0x3C with 0x3E and the Unicode punctuation
// pairs; for two-character names only 0x60 twice against 0x27 twice.
bool document_analysis_implementation::is_paren_pair(const term& open, const term& close) const {
    if (open.name().length() == 1 && close.name().length() == 1) {
        const std::uint32_t o = open.name()[0].code(), c = close.name()[0].code();
        if ((o == 0x22 && c == 0x22) || (o == 0x27 && c == 0x27) || (o == 0x60 && c == 0x27) ||
            (o == 0x3C && c == 0x3E))
            return true;
        return unicode_character_utils::is_punctuation_pair(o, c);
    }
    return is_pair_of(open, 0x60) && is_pair_of(close, 0x27);
}

// Keeps a 1024-bit filter, 16 words of 64 bits, keyed by the low ten bits of each entry's first
// code. It is rebuilt only when a different configuration object is passed. For a first code of
// 0x3002 the word is (0x3002 >> 6) & 15 = 0 and the bit is 0x3002 & 63 = 2. Codes sharing their
// low ten bits collide, so a passing name still needs the set lookup.
bool document_analysis_implementation::is_sentence_ending_punct_in_list(
    const term& t, const analysis_language_config& configuration) {
    const analysis_config::text_set& list = configuration.sentence_ending_punct();
    if (s_ending_config != &configuration) {
        s_ending_config = &configuration;
        for (std::uint64_t& bits : s_ending_first)
            bits = 0;
        for (analysis_config::text_set::const_iterator e = list.begin(); e != list.end(); ++e) {
            // An empty entry matches only an empty name, which is always looked up.
            if (e->length() == 0)
                continue;
            const std::uint32_t c = e->characters()[0].code();
            s_ending_first[(c >> 6) & 15] |= std::uint64_t(1) << (c & 63);
        }
    }
    const text& name = t.name();
    // A name whose first code fails may_start_ending returns false without the set lookup; an
    // empty name always goes to the set lookup.
    if (name.length() > 0 && !may_start_ending(name.characters()[0].code()))
        return false;
    return in_list(list, name);
}

// A term starts a sentence when it is an opening bracket, a listed start word, or begins with a
// digit or a letter of the file's own upper-case test; any other term starts one only in the
// languages of any_word_starts, so "the" counts in "korean" but not otherwise.
bool document_analysis_implementation::is_sent_start(const term& t, const analysis_language_config& configuration) {
    if (is_open_paren(t) || in_list(configuration.sentence_starts(), t.name()))
        return true;
    if (t.name().length() > 0) {
        const std::uint32_t c = t.name()[0].code();
        if (is_upper(c) || (c >= '0' && c <= '9'))
            return true;
    }
    return current_language_is(any_word_starts);
}

// Returns the last term passed over, so the caller's next() is the candidate sentence start. It
// stops at null, at limit or at a markup sentence start. Each passed closing quote clears its
// quote flag.
const term* document_analysis_implementation::step_over_closers(const term* t, const term* limit) {
    for (const term* n = t->next(); n && n != limit && !info(n).markup_sentence_start &&
                                    (is_close_paren(*n) || is_sent_end(*n) || is_close_quote(*n));
         n = t->next())
        t = n;
    return t;
}

// After a sentence end: the next term starts a sentence when it is a start
// word or an opening quote (tested in this order: the quote test changes
// the quotation state).
bool document_analysis_implementation::starts_sentence(const term* n) {
    const analysis_language_config& configuration = language_configuration(n);
    return is_sent_start(*n, configuration) || is_open_quote(*n);
}

// ---------------------------------------------------------------------------
// Boundaries

void document_analysis_implementation::determine_paragraph_starts() {
    // Two cursors walk the break lists alongside the terms, so breaks must be in ascending offset
    // order. The first term at or after a break gets the flag, and all breaks up to its start are
    // consumed. With breaks at 0, 40 and 45 and terms at 0, 30 and 50, the terms at 0 and 50 are
    // flagged once each.
    unsigned long paragraph = 0, sentence_break = 0;
    const term* first = s_segmentation.first_term();
    for (const term* t = first; t; t = t->next()) {
        const unsigned long start = t->start_char_offset();
        if (paragraph < s_paragraph_breaks.size() && start >= s_paragraph_breaks[paragraph]) {
            info(t).paragraph_start = true;
            while (paragraph < s_paragraph_breaks.size() && s_paragraph_breaks[paragraph] <= start)
                ++paragraph;
        }
        if (sentence_break < s_sentence_breaks.size() && start >= s_sentence_breaks[sentence_break]) {
            info(t).markup_sentence_start = true;
            while (sentence_break < s_sentence_breaks.size() && s_sentence_breaks[sentence_break] <= start)
                ++sentence_break;
        }
    }
    // The first term always starts a paragraph, with or without markup.
    info(first).paragraph_start = true;
}

// Visits the whole lattice breadth-first through each term's next and alternative, and visited
// flags make each term handled once. Straight quotes that are not sentence-ending punctuation
// toggle the quote state, which step_over_closers and starts_sentence read.
void document_analysis_implementation::determine_sentence_starts() {
    restart_languages();
    stage_vector<const term*> queue;
    reserve_first_block(queue);
    const term* first = s_segmentation.first_term();
    s_visited[first->number()] = true;
    queue.push_back(first);
    auto visit = [&](const term* t) {
        if (t && !s_visited[t->number()]) {
            s_visited[t->number()] = true;
            queue.push_back(t);
        }
    };
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const term* current = queue[head];
        for (;;) {
            const analysis_language_config& configuration = language_configuration(current);
            if (!is_sentence_ending_punct(*current, configuration)) {
                if (is_single(*current, 0x22))
                    s_in_double_quote = !s_in_double_quote;
                else if (is_single(*current, 0x27))
                    s_in_single_quote = !s_in_single_quote;
            } else {
                // The sentence end moves onto the last closer, so the closers after a full stop
                // stay in the ending sentence.
                current = step_over_closers(current, nullptr);
                const term* n = current->next();
                // For a cased language an end needs a gap: "end." ending at offset 4 and "The"
                // starting at 5 is a boundary, but a term starting right at 4 is not.
                if (n && !info(n).markup_sentence_start && starts_sentence(n) &&
                    (current_language_is(stage_languages::no_case) ||
                     n->start_char_offset() != current->end_char_offset())) {
                    info(current).sentence_end = true;
                    info(n).sentence_start = true;
                }
            }
            // Any alternative anywhere makes construct_sentence_list check its long sentences for
            // cuts through alternatives.
            if (current->alternative())
                s_has_alternatives = true;
            visit(current->alternative());
            // With nothing else waiting, the next term would be the next
            // one taken from the queue: take it at once.
            const term* n = current->next();
            if (head + 1 == queue.size() && n && !s_visited[n->number()]) {
                s_visited[n->number()] = true;
                current = n;
                continue;
            }
            visit(n);
            break;
        }
    }
}

// Builds sentences from the main next chain only and resets the visited flags for
// copies_before_cut.
void document_analysis_implementation::construct_sentence_list() {
    // The lattice cuts below tell the terms they walk from the others by
    // these flags.
    for (unsigned long i = 0; i < s_visited.size(); ++i)
        s_visited[i] = false;
    const term* first = s_segmentation.first_term();
    info(first).sentence_start = true;
    const term* f = first;
    const term* previous = first;
    // count is the number of terms from f up to t, excluding t; it starts at 1 for the first term.
    unsigned long count = 1;
    bool pending_alternatives = false;
    for (const term* t = first->next(); t; previous = t, t = t->next(), ++count) {
        if (t->alternative())
            pending_alternatives = true;
        // A cut at a punctuation boundary is checked against the lattice only when an alternative
        // was seen inside the piece; a markup cut never is.
        if (info(previous).sentence_end && info(t).sentence_start) {
            construct_single_sentence(f, t, count, s_has_alternatives && pending_alternatives);
        } else if (info(t).markup_sentence_start) {
            construct_single_sentence(f, t, count, false);
        } else {
            continue;
        }
        f = t;
        count = 0;
        pending_alternatives = false;
    }
    // The last piece runs to the end of the chain.
    construct_single_sentence(f, nullptr, count, s_has_alternatives);
    sentence* last = nullptr;
    // Only this function has made sentences so far, so insertion order is chain order; sentences
    // made later are not linked in here.
    for (sequence<sentence>::iterator s = s_sentences.begin(); s != s_sentences.end(); ++s) {
        if (last)
            last->set_next(&*s);
        else
            s_first_sentence = &*s;
        last = &*s;
    }
}

// Splits a run of count terms into pieces of s_token_limit. With a limit of 100 and 250 terms the
// pieces hold 100, 100 and 50 terms. With exactly 200 terms, first reaches end and no empty
// sentence is made.
void document_analysis_implementation::construct_single_sentence(const term* first, const term* end,
                                                                 unsigned long count, bool lattice) {
    // A limit of 0 sets none.
    while (s_token_limit != 0 && count > s_token_limit) {
        const term* cut = first;
        for (unsigned long i = 0; i < s_token_limit; ++i)
            cut = cut->next();
        term_pair piece{first, cut};
        // When an alternative crosses the cut, the piece is built over copied terms so the
        // original chain keeps its links.
        if (lattice) {
            if (const term* copies = copies_before_cut(first, cut))
                piece.first = copies;
        }
        make_sentence(piece);
        first = cut;
        count -= s_token_limit;
    }
    if (first != end)
        make_sentence(term_pair{first, end});
}

// Marks the piece's terms visited and gathers every alternative of each one, following alternative
// chains. An alternative spans the cut when it is not on the piece and ends past the cut's start.
// Without one it returns null, otherwise the first of the copies.
const term* document_analysis_implementation::copies_before_cut(const term* first, const term* cut) {
    stage_vector<const term*>& alternatives = s_walk_terms;
    alternatives.clear();
    const term* t = first;
    for (unsigned long i = 0; i < s_token_limit; ++i, t = t->next()) {
        s_visited[t->number()] = true;
        for (const term* a = t->alternative(); a; a = a->alternative())
            alternatives.push_back(a);
    }
    bool spans = false;
    for (const term* a : alternatives)
        spans = spans || (!s_visited[a->number()] && a->end_char_offset() > cut->start_char_offset());
    if (!spans)
        return nullptr;
    term* first_copy = nullptr;
    term* last_copy = nullptr;
    t = first;
    // Each copy keeps the original's name, attribute, offsets, corresponding term and number; the
    // last copy is linked to the cut, so the copied piece ends where the original would.
    for (unsigned long i = 0; i < s_token_limit; ++i, t = t->next()) {
        term copy(t->name().characters(), t->name().length(), t->attribute(), t->start_char_offset(),
                  t->end_char_offset(), t->corresponding_term(), t->number());
        term* made = &*s_term_copies.insert(s_term_copies.end(), copy);
        if (last_copy)
            last_copy->set_next(made);
        else
            first_copy = made;
        last_copy = made;
    }
    last_copy->set_next(cut);
    return first_copy;
}

// Returns null when stripping leaves nothing; sentence numbers are consumed only by sentences
// actually made.
sentence* document_analysis_implementation::make_sentence(term_pair piece) {
    if (s_strip_unbalanced_quotes)
        piece = remove_unbalanced_punctuation(piece.first, piece.end);
    if (piece.first == piece.end)
        return nullptr;
    sentence made(piece.first, piece.end, false, false, static_cast<int>(s_next_sentence_number++));
    return &*s_sentences.insert(s_sentences.end(), made);
}

// Trims unpaired opening brackets and quotes at the front and unpaired closing ones at the back of
// [first, end). Both passes reset the quote flags, because the quote tests change them.
document_analysis_implementation::term_pair document_analysis_implementation::remove_unbalanced_punctuation(
    const term* first, const term* end) {
    s_in_double_quote = s_in_single_quote = false;
    const term* new_first = first;
    // Every front opener with no matching closer later in the range moves new_first past it and
    // past any opener before it, so in ( " text ) the unpaired quote trims the paired bracket too.
    for (const term* t = first; t != end && (is_open_paren(*t) || is_open_quote(*t)); t = t->next()) {
        bool paired = false;
        for (const term* later = t->next(); later != end && !paired; later = later->next())
            paired = (is_close_paren(*later) || is_close_quote(*later)) && is_paren_pair(*t, *later);
        if (!paired)
            new_first = t->next();
    }
    if (new_first == end)
        return term_pair{end, end};
    stage_vector<const term*>& range = s_walk_terms;
    range.clear();
    for (const term* t = first; t != end; t = t->next())
        range.push_back(t);
    s_in_double_quote = s_in_single_quote = false;
    const term* new_end = end;
    // Walking backwards swaps the quote roles. With the flags cleared, a trailing straight quote
    // passes is_open_quote and sets its flag, and is_close_quote then matches an earlier quote of
    // the same kind.
    for (std::size_t i = range.size(); i-- > 0;) {
        const term& closing = *range[i];
        if (!is_close_paren(closing) && !is_open_quote(closing))
            break;
        bool paired = false;
        for (std::size_t j = i; j-- > 0 && !paired;)
            paired = (is_open_paren(*range[j]) || is_close_quote(*range[j])) && is_paren_pair(*range[j], closing);
        // new_end is exclusive, so the unpaired closer and everything after it are cut off.
        if (!paired)
            new_end = range[i];
    }
    // The two ends may cross (a term both opens and closes); nothing is
    // left then.
    for (const term* t = new_first; t != new_end; t = t->next())
        if (t == end)
            return term_pair{end, end};
    return term_pair{new_first, new_end};
}

// Groups the main chain into paragraphs with a cursor over paragraph-start terms, starting after
// the first term, which always opens one.
void document_analysis_implementation::compute_segment_paragraphs() {
    const sentence* first = s_first_sentence;
    if (first == nullptr)
        return;
    if (first->first_token()->start_char_offset() < s_segmentation.first_term()->start_char_offset())
        throw assertion_failure("First paragraph of the segment must start at (or after) the first token.");
    auto next_paragraph_start = [this](const term* t) {
        for (t = t->next(); t && !info(t).paragraph_start; t = t->next()) {
        }
        return t;
    };
    const term* c = next_paragraph_start(s_segmentation.first_term());
    const sentence* opened = first;
    for (const sentence* s = first->next(); s && c; s = s->next()) {
        // A paragraph start at or before the sentence's first term opens a
        // paragraph with it, also when the sentence lost leading quotes.
        bool starts = false;
        // Sentences starting at 0, 40 and 85 with paragraph starts at 0 and 80 give the paragraphs
        // [0, 85) and [85, end); a start at 80 on a stripped quote still opens the paragraph at a
        // sentence starting at 81.
        while (c && c->start_char_offset() <= s->first_token()->start_char_offset()) {
            starts = true;
            c = next_paragraph_start(c);
        }
        if (starts) {
            s_paragraphs.push_back(paragraph(opened, s, static_cast<int>(s_next_paragraph_number++)));
            opened = s;
        }
    }
    // The open paragraph runs to the end of the chain, including when no paragraph start follows.
    s_paragraphs.push_back(paragraph(opened, nullptr, static_cast<int>(s_next_paragraph_number++)));
}

// Records for every setting null first and end sentences and then fills them with one forward
// sentence cursor, so settings must come in ascending offset order.
void document_analysis_implementation::determine_language_sentences() {
    const sentence* sent_ptr = s_first_sentence;
    language_setting_list::const_iterator li = s_language_settings.begin();
    if (sent_ptr && li != s_language_settings.end())
        VELNOR_CHECK(sent_ptr->first_token()->start_char_offset() >= li->start_char_offset(), "document-analysis");
    for (; li != s_language_settings.end(); ++li) {
        const unsigned long b = li->start_char_offset(), a = li->end_char_offset();
        s_first_sentences[b] = nullptr;
        s_end_sentences[a] = nullptr;
        if (b >= a || sent_ptr == nullptr)
            continue;
        // A setting gets sentences only when the cursor's sentence starts inside [b, a). Settings
        // [0, 100) and [100, 200) with sentences at 0, 60 and 130 give first 0 and end 130 for the
        // first setting, and first 130 and end null for the second.
        const unsigned long start = sent_ptr->first_token()->start_char_offset();
        if (start < b || start >= a)
            continue;
        s_first_sentences[b] = writable(sent_ptr);
        // A sentence belongs to the setting it starts in, also when it
        // runs on into the next one.
        while (sent_ptr && sent_ptr->first_token()->start_char_offset() < a)
            sent_ptr = sent_ptr->next();
        s_end_sentences[a] = writable(sent_ptr);
    }
}

// ---------------------------------------------------------------------------
// Abbreviation ambiguity

void document_analysis_implementation::construct_abbreviation_sentence_ambiguity() {
    // Walks only main-chain sentences; the splits made here hang off them as alternatives and are
    // not revisited.
    if (s_ambiguity_limit == 0 || s_first_sentence == nullptr)
        return;
    restart_languages();
    vector<term_pair> pieces(s_arena);
    for (sentence* s = s_first_sentence; s; s = writable(s->next())) {
        pieces.erase(pieces.begin(), pieces.end());
        split_at_abbreviations(*s, pieces);
        // A sentence with more pieces than s_ambiguity_limit gets no alternatives at all.
        if (pieces.size() >= 2 && pieces.size() <= s_ambiguity_limit)
            make_alternative_splits(*s, pieces);
    }
}

// A split point is a term flagged as an abbreviation, longer than two characters, ending in 0x2E
// and not listed as non-sentence-ending, followed by a term that passes the same start test as
// determine_sentence_starts.
void document_analysis_implementation::split_at_abbreviations(sentence& s, vector<term_pair>& pieces) {
    const term* c = s.first_token();
    const term* end = s.end_token();
    for (const term* e = c; e != end; e = e->next()) {
        const text& name = e->name();
        if (!(e->attribute() & term::abbreviation) || name.length() <= 2 || name[name.length() - 1].code() != 0x2E)
            continue;
        if (in_list(language_configuration(e).non_sentence_ending_abbrev(), name))
            continue;
        // Only closers inside the sentence are stepped over, and the
        // sentence's end is no place for a split.
        const term* last = step_over_closers(e, end);
        const term* n = last->next();
        if (n && n != end && !info(n).markup_sentence_start && starts_sentence(n) &&
            (current_language_is(stage_languages::no_case) || n->start_char_offset() != last->end_char_offset())) {
            pieces.push_back(term_pair{c, n});
            c = n;
        }
        // Skipping to the last closer keeps the stepped-over terms from being tested as
        // abbreviations.
        e = last;
    }
    if (pieces.empty())
        return;
    pieces.push_back(term_pair{c, end});
    // Without quote stripping every piece keeps at least one term, so no merging is needed.
    if (!s_strip_unbalanced_quotes)
        return;
    // A piece that quote stripping would empty stays with the piece before
    // it (the first with the one after it).
    for (unsigned long i = 0; i < pieces.size() && pieces.size() > 1;) {
        const term_pair stripped = remove_unbalanced_punctuation(pieces[i].first, pieces[i].end);
        if (stripped.first != stripped.end) {
            ++i;
            continue;
        }
        if (i > 0)
            pieces[i - 1].end = pieces[i].end;
        else
            pieces[1].first = pieces[0].first;
        pieces.erase(pieces.begin() + i);
    }
    // A single piece is no split, and an empty list tells the caller to skip the sentence.
    if (pieces.size() == 1)
        pieces.erase(pieces.begin(), pieces.end());
}

// Makes the pieces from last to first so each can link to its successor. The last piece links to
// s.next(), so a split path rejoins the main chain.
void document_analysis_implementation::make_alternative_splits(sentence& s, const vector<term_pair>& pieces) {
    const unsigned long k = pieces.size();
    stage_vector<sentence*>& made = s_made;
    made.assign(k, nullptr);
    for (unsigned long i = k; i-- > 0;) {
        made[i] = make_sentence(pieces[i]);
        // Pieces that stripping would empty were merged into their
        // neighbours.
        VELNOR_CHECK(made[i] != nullptr, "document-analysis");
        made[i]->set_next(i + 1 < k ? made[i + 1] : s.next());
    }
    s.set_alternative(made[0]);
    // Each piece gets alternatives that merge it with the pieces after it. For pieces P0, P1 and
    // P2 the paths are s, P0 P1 P2, P0P1 P2 and P0 P1P2. Merging all three would equal s, so that
    // merge is skipped.
    for (unsigned long j = 0; j + 1 < k; ++j) {
        sentence* z = made[j];
        for (unsigned long r = 0; r < k - j - 1; ++r) {
            const sentence* following = z->next();
            // The merge of everything is the sentence itself.
            if (z->first_token() == s.first_token() && following->end_token() == s.end_token())
                break;
            sentence* merged = make_sentence(term_pair{z->first_token(), following->end_token()});
            VELNOR_CHECK(merged != nullptr, "document-analysis");
            merged->set_next(following->next());
            z->set_alternative(merged);
            z = merged;
        }
    }
}

// ---------------------------------------------------------------------------
// Headings, queries, bibliography

void document_analysis_implementation::mark_regions(const vector<offset_pair>& regions, bool heading) {
    // Each region on its own: every sentence of the main chain that starts
    // inside it, with its alternatives.
    restart_languages();
    // Every region scans the whole main chain, so when several regions hold bibliography bounds
    // the last one found wins.
    for (const offset_pair& region : regions) {
        for (sentence* s = s_first_sentence; s; s = writable(s->next())) {
            const unsigned long start = s->first_token()->start_char_offset();
            if (start < region.start || start >= region.end)
                continue;
            if (heading && is_bibliography_start(*s))
                s_first_bibliography = s;
            // The flag goes to the sentence and each sentence down its alternative chain, not to
            // the pieces that follow those alternatives.
            for (sentence* x = s; x; x = writable(x->alternative()))
                heading ? x->set_heading(true) : x->set_query(true);
            if (heading && is_bibliography_end(*s))
                s_end_bibliography = s->next();
        }
    }
}

void document_analysis_implementation::mark_headings_by_capitalisation() {
    // Skipped when there are no settings or the first setting's language has no case.
    if (s_language_settings.empty() ||
        stage_languages::is_one_of(s_language_settings.begin()->language(), stage_languages::no_case))
        return;
    restart_languages();
    // Walks every sentence made, abbreviation pieces and merges included, in creation order.
    for (sequence<sentence>::iterator s = s_sentences.begin(); s != s_sentences.end(); ++s) {
        if (is_title_by_rubrics(*s)) {
            s->set_heading(true);
            if (is_bibliography_start(*s))
                s_first_bibliography = &*s;
        }
        // The end test runs for every sentence, heading or not, and a later match overwrites an
        // earlier one.
        if (is_bibliography_end(*s))
            s_end_bibliography = s->next();
    }
}

// A sentence is a title when each term starting with a lower-case letter of this file's narrow
// test is a listed uncapitalised title word; "Results and Discussion" passes when "and" is listed,
// and a sentence with no lower-case words always passes.
bool document_analysis_implementation::is_title_by_rubrics(const sentence& s) {
    for (const term* t = s.first_token(); t && t != s.end_token(); t = t->next()) {
        if (t->name().length() == 0 || !is_lower(t->name()[0].code()))
            continue;
        if (!in_list(language_configuration(t).uncapitalized_title_words(), t->name()))
            return false;
    }
    return true;
}

// Builds a lower-cased text of the sentence's words, joined by one 0x20 and skipping terms made
// only of punctuation or digits. The terms "1", "." and "References" give "references". List
// entries match only when written in that form.
bool document_analysis_implementation::is_bibliography_start(const sentence& s) {
    const term* first = s.first_token();
    if (first == nullptr)
        return false;
    stage_vector<character>& words = s_words;
    words.clear();
    for (const term* t = first; t && t != s.end_token(); t = t->next()) {
        const text& name = t->name();
        bool only_marks = true;
        for (unsigned long i = 0; i < name.length() && only_marks; ++i)
            only_marks = is_punctuation_or_number(name[i].code());
        if (only_marks)
            continue;
        if (words.size() > 0)
            words.push_back(character(0x20));
        for (unsigned long i = 0; i < name.length(); ++i)
            words.push_back(character(to_lower(name[i].code())));
    }
    const text heading(words.data(), words.size());
    return in_list(language_configuration(first).start_bibliography_section(), heading);
}

bool document_analysis_implementation::is_bibliography_end(const sentence& s) {
    // Without a document end, a sentence ends the bibliography when its first term is listed as a
    // bibliography end.
    if (s_document_end == 0) {
        const term* first = s.first_token();
        return first && in_list(language_configuration(first).end_bibliography_section(), first->name());
    }
    // The sentence the document's end falls in (or after): the
    // bibliography ends with the first sentence past it.
    const sentence* next = s.next();
    // With a document end at 500, a sentence at 450 whose next starts at 520 is the match; the
    // last sentence of a chain never matches.
    return next && s.first_token()->start_char_offset() <= s_document_end &&
           s_document_end < next->first_token()->start_char_offset();
}

// ---------------------------------------------------------------------------
// Factory and handle

document_analysis_interface* make_document_analysis(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment,
                                                    const term_segmentation_interface& segmentation,
                                                    const char*) {
    // The directory is ignored; the caller owns the stage and frees it with
    // delete_document_analysis.
    return new document_analysis_implementation(configuration, segment, segmentation);
}

void delete_document_analysis(document_analysis_interface* stage) { delete stage; }

document_analysis::document_analysis(const resource_configuration_interface& configuration,
                                     const segment_interface& segment,
                                     const term_segmentation_interface& segmentation, const char* directory)
    : s_impl(make_document_analysis(configuration, segment, segmentation, directory)) {}

// The handle owns the stage it made and frees it here; the header deletes copying, so only one
// handle ever deletes it.
document_analysis::~document_analysis() { delete_document_analysis(s_impl); }

}  // namespace velnor
