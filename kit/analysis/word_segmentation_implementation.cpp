#include "kit/analysis/word_segmentation_implementation.h"

#include "kit/analysis/word_segmentation.h"
#include "kit/foundation/character_hash.h"
#include "kit/foundation/failure.h"
#include "kit/foundation/unicode_character_utils.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lexicon.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/wordseg_config.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace velnor {

namespace {

const std::uint32_t blank = 0x20;
const start_state_code analyzer_state = 12;

bool is_apostrophe_like(std::uint32_t c) {
    switch (c) {
    case 0x0027: case 0x00B4: case 0x02B9: case 0x02BC: case 0x02C8: case 0x02CA:
    case 0x055A: case 0x055B: case 0x2018: case 0x2019: case 0x2032: case 0x275C:
        return true;
    default:
        return false;
    }
}

bool is_number(std::uint32_t c) {
    const unsigned char category = unicode_character_utils::get_char_attribute(c);
    return category == unicode_character_utils::Nd || category == unicode_character_utils::Nl ||
           category == unicode_character_utils::No;
}

}  // namespace

// The phrase flags of single words, kept with the phrase lexicon from one
// segment to the next: real text repeats its words across segments far more
// than within one, and a word's flags never change while the lexicon lives.
// Each word is one record in one store (its length, its flags, its
// characters), found by open addressing; past its limits the store empties
// and fills again.
class kept_phrase_flags : public lexicon::attachment {
public:
    static constexpr unsigned long entry_limit = 16384;
    static constexpr unsigned long store_limit = 1ul << 18;
    // Longer words are not kept: they would crowd out the others.
    static constexpr unsigned long longest_word = 256;

    kept_phrase_flags() : s_slots(first_slots, 0) {}

    // The lexicon's kept flags, made on first use; null when it keeps
    // something else.
    static kept_phrase_flags* of(lexicon& l) {
        if (lexicon::attachment* a = l.attached())
            return dynamic_cast<kept_phrase_flags*>(a);
        kept_phrase_flags* made = new kept_phrase_flags;
        l.attach(std::unique_ptr<lexicon::attachment>(made));
        return made;
    }

    // The word's flags; `ask` gives them when they are not kept.
    template <class Ask>
    unsigned int flags(const text& word, Ask ask) {
        const unsigned long n = word.length();
        const std::uint64_t h = lookup_memo::hash(word.characters(), n);
        const character* r = lookup_memo_slots::find(s_slots, h, [&](std::uint32_t at) -> const character* {
            const character* record = s_store.data() + at;
            return record[0].code() == n && equal_characters(record + 2, word.characters(), n) ? record : nullptr;
        });
        if (r)
            return r[1].code();
        const unsigned int found = ask();
        if (n <= longest_word)
            add(word, h, found);
        return found;
    }

private:
    static constexpr unsigned long first_slots = 1024;
    void add(const text& word, std::uint64_t h, unsigned int flags);

    // Open addressing, linear probing: 0 is empty, else the high half of
    // the word's hash over the record's place in the store plus one.
    std::vector<std::uint64_t> s_slots;
    std::vector<character> s_store;
    unsigned long s_count = 0;
};

void kept_phrase_flags::add(const text& word, std::uint64_t h, unsigned int flags) {
    const unsigned long n = word.length();
    if (s_count + 1 > entry_limit || s_store.size() + 2 + n > store_limit) {
        std::fill(s_slots.begin(), s_slots.end(), 0);
        s_store.clear();
        s_count = 0;
    }
    if (2 * (s_count + 1) > s_slots.size()) {
        // Twice the slots, every record placed again from its own hash.
        std::vector<std::uint64_t>(2 * s_slots.size(), 0).swap(s_slots);
        for (unsigned long at = 0; at < s_store.size(); at += 2 + s_store[at].code())
            lookup_memo_slots::place(s_slots, lookup_memo::hash(s_store.data() + at + 2, s_store[at].code()), at);
    }
    const unsigned long at = s_store.size();
    s_store.push_back(character(static_cast<std::uint32_t>(n)));
    s_store.push_back(character(flags));
    s_store.insert(s_store.end(), word.characters(), word.characters() + n);
    lookup_memo_slots::place(s_slots, h, at);
    ++s_count;
}

unsigned long four_tokens::count() const {
    unsigned long n = 0;
    for (const text& part : parts)
        if (part.length() > 0)
            ++n;
    return n;
}

const resource_spec_interface& safely_get_simple_spec(const lexicon_spec& spec, const char* what) {
    if (spec.type() != lexicon_spec::simple) {
        message m(1024);
        m << "the resource_spec_interface::" << what
          << "() method must return a simple spec for an FSM, that is, it must return a lexicon spec containing "
             "only a simple resource spec.  No combinations, or use of client dictionaries is allowed for the "
          << what << " FSM.  Check your resource_spec_interface::" << what
          << "() method to make sure it is returning a simple spec.";
        throw assertion_failure(m);
    }
    return spec.get_simple_spec();  // a simple spec without a resource raises "s_spec != 0" there
}

// ---------------------------------------------------------------------------
// segmenter

segmenter::segmenter(suballocator& arena, fsm_lexicon& fsm, lexicon& abbreviations, const wordseg_config& config,
                     const char* language)
    : s_arena(arena),
      s_outputs(s_fsm_outputs.get()),
      s_abbreviation_results(s_fsm_outputs.get()),
      s_fsm(fsm),
      s_abbreviations(abbreviations),
      s_config(config),
      s_language(language) {}

// Inline: nearly every token of the text is made here.
inline void segmenter::append_new(const character* characters, unsigned long length,
                                  term::attribute_type attribute, unsigned long start, unsigned long end,
                                  token_list_type& list) {
    list.append(new_term(s_arena, characters, length, attribute, start, end, nullptr, list.next_number));
}

void segmenter::tokenize(const text& input, unsigned long offset, token_list_type& list) {
    const character* c = input.characters();
    const unsigned long n = input.length();
    unsigned long i = 0;
    while (i < n) {
        while (i < n && atmospheric_char(c[i]))
            ++i;
        if (i == n)
            break;
        const unsigned long chunk = i;
        unsigned long run_end = i;
        term::attribute_type attribute = term::unknown;
        if (word_char(c[run_end])) {
            attribute = term::alphabetic;
            while (run_end < n && word_char(c[run_end]))
                ++run_end;
        } else {
            while (run_end < n && unicode_utilities::is_digit(c[run_end].code()))
                ++run_end;
        }
        // A run standing alone.
        if (run_end == n || atmospheric_char(c[run_end])) {
            if (run_end > chunk)
                append_new(c + chunk, run_end - chunk, attribute, offset + chunk, offset + run_end, list);
            i = run_end;
            continue;
        }
        // A punctuation mark that is a token by itself.
        if (run_end == chunk && handle_punct_char(c[chunk])) {
            append_new(c + chunk, 1, term::punctuation, offset + chunk, offset + chunk + 1, list);
            i = chunk + 1;
            continue;
        }
        // A run followed by such marks only.
        unsigned long marks_end = run_end;
        while (marks_end < n && handle_punct_char(c[marks_end]))
            ++marks_end;
        if (marks_end == n || atmospheric_char(c[marks_end])) {
            if (run_end > chunk)
                append_new(c + chunk, run_end - chunk, attribute, offset + chunk, offset + run_end, list);
            for (unsigned long p = run_end; p < marks_end; ++p)
                append_new(c + p, 1, term::punctuation, offset + p, offset + p + 1, list);
            i = marks_end;
            continue;
        }
        // Anything else is left to the segmenter FSM, up to the next
        // separator or just past a comma between two letters.
        unsigned long chunk_end = chunk;
        while (chunk_end < n && !atmospheric_char(c[chunk_end])) {
            const bool comma_between_letters = c[chunk_end].code() == 0x2C && chunk_end > chunk &&
                                               word_char(c[chunk_end - 1]) && chunk_end + 1 < n &&
                                               word_char(c[chunk_end + 1]);
            ++chunk_end;
            if (comma_between_letters)
                break;
        }
        tokenize_using_fsm(text(c + chunk, chunk_end - chunk), offset + chunk, list);
        i = chunk_end;
    }
}

void segmenter::tokenize_using_fsm(const text& chunk, unsigned long offset, token_list_type& list) {
    s_fsm.lookup(chunk, analyzer_state, false, true, s_outputs.end(), s_fsm_outputs.get());
    const text output = s_outputs.empty() ? chunk : s_outputs.front();
    scan_fsm_output_for_offsets(output, chunk, offset, list);
    s_outputs.clear();
    s_fsm_outputs.recycle();
}

unsigned long segmenter::next_token(const text& t, unsigned long i) {
    const unsigned long n = t.length();
    while (i < n && t[i].code() != blank)
        ++i;
    return i < n ? i + 1 : n;
}

unsigned long segmenter::find_match_for(const text& output, unsigned long start, const text& input,
                                        unsigned long from) {
    const unsigned long out_n = output.length(), in_n = input.length();
    unsigned long token_end = start;
    while (token_end < out_n && output[token_end].code() != blank)
        ++token_end;
    for (unsigned long p = from; p < in_n; ++p) {
        unsigned long k = 0;
        while (start + k < token_end && p + k < in_n && output[start + k] == input[p + k])
            ++k;
        if (start + k == token_end)
            return p;
    }
    return in_n;
}

void segmenter::scan_fsm_output_for_offsets(const text& output, const text& input, unsigned long offset,
                                            token_list_type& list) {
    const unsigned long out_n = output.length(), in_n = input.length();
    // Runs of blanks separate tokens as one blank does: an empty token makes
    // no term (this also covers an output that is only a blank).
    auto skip_blanks = [&](unsigned long g) {
        while (g < out_n && output[g].code() == blank)
            ++g;
        return g;
    };
    unsigned long g = skip_blanks(0), h = g, m = 0, l = 0;
    while (h < out_n) {
        // Both sides advance while they agree; never past either end.
        while (g < out_n && output[g].code() != blank && m < in_n && output[g] == input[m]) {
            ++g;
            ++m;
        }
        if (g == out_n || output[g].code() == blank) {
            // The token stands unchanged in the input.
            insert_token(input.characters() + l, m - l, offset + l, offset + m, list);
            h = skip_blanks(next_token(output, g));
            if (h == out_n)
                return;
            if (!(m < in_n && output[h] == input[m])) {
                const unsigned long found = find_match_for(output, h, input, l);
                if (found < in_n)
                    m = found;
            }
            l = m;
            g = h;
            continue;
        }
        // The FSM changed the token: its characters are the output's.
        unsigned long token_end = g;
        while (token_end < out_n && output[token_end].code() != blank)
            ++token_end;
        g = skip_blanks(next_token(output, token_end));
        if (g == out_n || m >= in_n)
            m = in_n;
        else
            m = find_match_for(output, g, input, l);
        insert_token(copy_characters(output.characters() + h, token_end - h), token_end - h, offset + l,
                     offset + m, list);
        h = g;
        l = m;
    }
}

const character* segmenter::copy_characters(const character* characters, unsigned long length) {
    character* copy = static_cast<character*>(s_arena.allocate((length ? length : 1) * sizeof(character)));
    for (unsigned long i = 0; i < length; ++i)
        copy[i] = characters[i];
    return copy;
}

void segmenter::insert_token(const character* characters, unsigned long length, unsigned long start,
                             unsigned long end, token_list_type& list) {
    if (length == 0)
        return;
    const std::uint32_t last = characters[length - 1].code();
    if (length >= 2 && (last == 0x2E || last == 0x21)) {
        const bool known = s_abbreviations.lookup(text(characters, length), s_abbreviation_results.end(),
                                                  s_fsm_outputs.get()) != s_abbreviation_results.end();
        s_abbreviation_results.clear();
        if (!known) {
            // The token without its mark goes through all of this again
            // (it cannot qualify for the split at parentheses, since "."
            // and "!" keep a token out of it); the mark becomes a token.
            // A changed token may span less input than it has characters:
            // its pieces stay inside its span.
            const unsigned long cut = end > start ? end - 1 : start;
            insert_token(characters, length - 1, start, cut, list);
            insert_token(characters + length - 1, 1, cut, end, list);
            return;
        }
    }
    term::attribute_type attribute = determine_token_attribute(characters, length);
    // Parentheses are not word characters: a token made only of word
    // characters holds none.
    if (attribute != term::alphabetic && alphabetic_contains_embedded_parentheses(characters, length)) {
        const four_tokens parts = remove_parentheses_from_token(characters, length);
        if (!parts.joined && parts.count() > 1) {
            insert_parts(parts, start, end, list);
            return;
        }
        characters = parts.parts[0].characters();
        length = parts.parts[0].length();
        attribute = determine_token_attribute(characters, length);
    }
    append_new(characters, length, attribute, start, end, list);
}

void segmenter::insert_parts(const four_tokens& parts, unsigned long start, unsigned long end,
                             token_list_type& list) {
    auto within = [end](unsigned long offset) { return offset < end ? offset : end; };
    for (const text& part : parts.parts) {
        if (part.length() == 0)
            continue;
        insert_token(part.characters(), part.length(), within(start), within(start + part.length()), list);
        start += part.length();
    }
}

term::attribute_type segmenter::determine_token_attribute(const character* characters, unsigned long length) {
    bool all_word = true, all_punctuation = true;
    for (unsigned long i = 0; i < length && (all_word || all_punctuation); ++i) {
        all_word = all_word && word_char(characters[i]);
        all_punctuation = all_punctuation && unicode_utilities::is_punctuation(characters[i].code());
    }
    if (all_word)
        return term::alphabetic;
    if (all_punctuation)
        return term::punctuation;
    if (length == 0 || characters[length - 1].code() != 0x2E)
        return term::unknown;
    for (unsigned long i = 0; i < length; ++i) {
        const std::uint32_t c = characters[i].code();
        if (word_char(characters[i]))
            continue;
        if (c == 0x2E) {
            if (i == 0 || !word_char(characters[i - 1]))
                return term::unknown;
        } else if (c != 0x2F && !unicode_utilities::is_hyphen(c)) {
            return term::unknown;
        }
    }
    return term::abbreviation;
}

bool segmenter::alphabetic_contains_embedded_parentheses(const character* characters, unsigned long length) {
    if (length <= 2)
        return false;
    // Most tokens hold no parenthesis at all.
    if (std::none_of(characters, characters + length,
                     [](character c) { return c.code() == 0x28 || c.code() == 0x29; }))
        return false;
    unsigned long opening = 0, closing = 0;
    bool inner = false;
    for (unsigned long i = 0; i < length; ++i) {
        const std::uint32_t c = characters[i].code();
        if (c == 0x28 || c == 0x29) {
            (c == 0x28 ? opening : closing)++;
            if (i != 0 && i != length - 1)
                inner = true;
        } else if (!word_char(characters[i]) && !unicode_utilities::is_hyphen(c) && !atmospheric_char(c)) {
            return false;
        }
    }
    return inner && opening == closing;
}

four_tokens segmenter::remove_parentheses_from_token(const character* characters, unsigned long length) {
    four_tokens result;
    unsigned long open = 0;
    while (open < length && characters[open].code() != 0x28)
        ++open;
    unsigned long close = open;
    while (close < length && characters[close].code() != 0x29)
        ++close;
    const bool paired = open < length && close < length;
    const text inside(characters + open + 1, paired ? close - open - 1 : 0);
    auto join = [&](const text& a, const text& b) {
        character* joined = static_cast<character*>(s_arena.allocate((a.length() + b.length()) * sizeof(character)));
        for (unsigned long i = 0; i < a.length(); ++i)
            joined[i] = a[i];
        for (unsigned long i = 0; i < b.length(); ++i)
            joined[a.length() + i] = b[i];
        result.parts[0] = text(joined, a.length() + b.length());
        result.joined = true;
    };
    if (paired && open >= 2 && close == length - 1) {
        const text before(characters, open);
        if (s_config.is_suffix_morpheme(s_language, inside)) {
            join(before, inside);
        } else {
            result.parts[0] = before;
            result.parts[1] = text(characters + open, 1);
            result.parts[2] = inside;
            result.parts[3] = text(characters + close, 1);
        }
    } else if (paired && open == 0 && length - close - 1 >= 2) {
        const text rest(characters + close + 1, length - close - 1);
        if (s_config.is_prefix_morpheme(s_language, inside)) {
            join(inside, rest);
        } else {
            result.parts[0] = text(characters, 1);
            result.parts[1] = inside;
            result.parts[2] = text(characters + close, 1);
            result.parts[3] = rest;
        }
    } else {
        result.parts[0] = text(characters, length);
    }
    return result;
}

void segmenter::append_token(term* t, token_list_type& list) { list.append(t); }

// ---------------------------------------------------------------------------
// word_segmentation_implementation

word_segmentation_implementation::word_segmentation_implementation(
    const resource_configuration_interface& configuration, const segment_interface& segment,
    const char* directory, bool multiword)
    : term_list_segmentation(segment.get_platform()),
      s_segment(segment),
      s_segmenter_spec(configuration.segmenter()),
      s_abbrev_spec(configuration.abbrev()),
      s_multiword_spec(configuration.multiword()),
      s_arena(s_platform.get_memory_allocator(), "word segmentation", 1024, 2.0f),
      s_platform_implementation(implementation_of(s_platform)),
      s_language(get_language(segment)),
      s_config(s_platform_implementation.get_wordseg_config(configuration.word_seg_config(), "", nullptr)),
      s_segmenter_fsm(s_platform_implementation, safely_get_simple_spec(s_segmenter_spec, "segmenter"),
                      s_language, directory),
      s_abbreviations(s_platform_implementation,
                      s_platform_implementation.get_lexicon(s_abbrev_spec, s_language, directory, false)),
      s_multiwords(s_platform_implementation,
                   s_platform_implementation.get_lexicon(s_multiword_spec, s_language, directory, false)),
      s_segmenter(s_arena, s_segmenter_fsm.get(), *s_abbreviations, s_config, s_language),
      s_phrase_results(s_phrase_arena.get()),
      s_lookups_since_recycle(0),
      s_word_flags(nullptr),
      s_word_flags_mask(0),
      s_word_flags_room(0) {
    for (text_unit_list::const_iterator unit = s_segment.first_text_unit(); unit != s_segment.end_text_unit();
         ++unit) {
        term* previous_last = s_list.last;
        s_segmenter.tokenize(unit->characters(), unit->start_char_offset(), s_list);
        term* first_new = previous_last ? next_term(previous_last) : s_list.first;
        if (first_new)
            adjust_offsets(*unit, first_new);
    }
    if (multiword) {
        // Words are looked up alone in every segment: their flags are kept
        // with the lexicon. The analyser's lexicons answer for themselves.
        if (!lexicon::built_by_analyser(s_language, false))
            s_kept_flags = kept_phrase_flags::of(*s_multiwords);
        find_phrases();
    }
}

word_segmentation_implementation::~word_segmentation_implementation() {}

void word_segmentation_implementation::adjust_offsets(const text_unit& unit, term* first_new) {
    text_unit::gap_list::const_iterator gap = unit.first_text_gap();
    const text_unit::gap_list::const_iterator end = unit.end_text_gap();
    if (gap == end)
        return;
    auto position = [&unit](text_unit::gap_list::const_iterator g) {
        return unit.start_char_offset() + g->start_offset();
    };
    unsigned long shift = 0;
    for (term* t = first_new; t; t = next_term(t)) {
        const unsigned long start = t->start_char_offset(), term_end = t->end_char_offset();
        for (; gap != end && position(gap) <= start; ++gap)
            shift += gap->length();
        t->set_start_char_offset(start + shift);
        for (; gap != end && position(gap) < term_end; ++gap)
            shift += gap->length();
        unsigned long shifted_end = term_end + shift;
        if (gap != end && position(gap) == term_end) {
            // A gap right after the term: passed, and taken into the term
            // when it is not markup.
            shift += gap->length();
            if (gap->not_tag())
                shifted_end += gap->length();
            ++gap;
        }
        t->set_end_char_offset(shifted_end);
    }
}

namespace {

// What one result of the phrase lexicon says: 1 a phrase may start here,
// 2 a phrase ends here, 4 (A). The tag's first letter stands after the
// opening tag character; a shorter result says nothing.
unsigned int phrase_flags_of(const text& r) {
    if (r.length() < 2)
        return 0;
    switch (r.characters()[1].code()) {
    case 'P': return 1;
    case 'C': return 2;
    case 'A': return 4;
    default: return 0;
    }
}

}  // namespace

unsigned int word_segmentation_implementation::lookup_phrase_type(const text& words) {
    sequence<text>& results = s_phrase_results;
    // The flags gather over all results: the lexicon's sorting and removal
    // of duplicates would change nothing.
    s_multiwords->lookup_tree().lookup(results.end(), s_phrase_arena.get(), words);
    unsigned int flags = 0;
    for (sequence<text>::const_iterator r = results.begin(); r != results.end(); ++r)
        flags |= phrase_flags_of(*r);
    // Most words have no results and leave little or nothing in the arena:
    // recycling after each of them cost as much as the rest of this
    // function, so those recycle only now and then.
    const bool found = !results.empty();
    results.clear();
    if (found || ++s_lookups_since_recycle == 64) {
        s_phrase_arena.recycle();
        s_lookups_since_recycle = 0;
    }
    return flags;
}

// Inline: find_phrases asks for nearly every term.
inline unsigned int word_segmentation_implementation::word_phrase_type(const text& word) {
    if (s_kept_flags)
        return s_kept_flags->flags(word, [this, &word] { return lookup_phrase_type(word); });
    return segment_phrase_type(word);
}

unsigned int word_segmentation_implementation::segment_phrase_type(const text& word) {
    const unsigned long h = hash_characters(word.characters(), word.length(), word.length());
    for (unsigned long i = (h >> 32) & s_word_flags_mask;; i = (i + 1) & s_word_flags_mask) {
        word_flags& entry = s_word_flags[i];
        if (entry.characters == nullptr) {
            const unsigned int flags = lookup_phrase_type(word);
            // An empty word has no characters to mark its entry with.
            if (word.length() > 0 && s_word_flags_room > 0) {
                entry = word_flags{word.characters(), word.length(), flags};
                --s_word_flags_room;
            }
            return flags;
        }
        if (text(entry.characters, entry.length) == word)
            return entry.flags;
    }
}

void word_segmentation_implementation::find_phrases() {
    if (s_kept_flags == nullptr) {
        // Room for every term's word, the table at most half full; segments
        // of many distinct words stop remembering when the room is used.
        const unsigned long most_entries = 1ul << 14;
        unsigned long size = 16;
        while (size < 2ul * s_list.next_number && size < most_entries)
            size *= 2;
        s_word_flags = static_cast<word_flags*>(s_arena.allocate(size * sizeof(word_flags)));
        std::fill_n(s_word_flags, size, word_flags{nullptr, 0, 0});
        s_word_flags_mask = size - 1;
        s_word_flags_room = size / 2;
    }
    term* previous = nullptr;
    term* t = s_list.first;
    while (t) {
        if (!t->is_punctuation() && (word_phrase_type(t->name()) & 1)) {
            s_phrase.clear();
            for (unsigned long i = 0; i < t->name().length(); ++i)
                s_phrase.push_back(t->name()[i]);
            term* phrase_last = nullptr;
            unsigned long phrase_length = 0;
            for (term* u = next_term(t); u; u = next_term(u)) {
                s_phrase.push_back(character(blank));
                for (unsigned long i = 0; i < u->name().length(); ++i)
                    s_phrase.push_back(u->name()[i]);
                const unsigned int flags = lookup_phrase_type(text(s_phrase.ptr(), s_phrase.size()));
                if (flags & 2) {
                    phrase_last = u;
                    phrase_length = s_phrase.size();
                }
                if (!(flags & 1))
                    break;
            }
            if (phrase_last) {
                // Blanks that the words' own spelling does not have: before
                // an apostrophe or a comma that a non-number follows, and
                // after an apostrophe.
                character* tidy = static_cast<character*>(s_arena.allocate(phrase_length * sizeof(character)));
                unsigned long n = 0;
                const character* p = s_phrase.ptr();
                for (unsigned long i = 0; i < phrase_length; ++i) {
                    if (p[i].code() == blank) {
                        const bool before_mark = i + 2 < phrase_length &&
                                                 (is_apostrophe_like(p[i + 1].code()) || p[i + 1].code() == 0x2C) &&
                                                 !is_number(p[i + 2].code());
                        const bool after_apostrophe = i > 0 && is_apostrophe_like(p[i - 1].code());
                        if (before_mark || after_apostrophe)
                            continue;
                    }
                    tidy[n++] = p[i];
                }
                t = replace_with_phrase(previous, t, phrase_last, tidy, n);
            }
        }
        previous = t;
        t = next_term(t);
    }
}

term* word_segmentation_implementation::replace_with_phrase(term* previous, term* first, term* last,
                                                            const character* characters, unsigned long length) {
    term* phrase = new_term(s_arena, characters, length, term::unknown, first->start_char_offset(),
                            last->end_char_offset(), nullptr, s_list.next_number++);
    if (previous)
        previous->set_next(phrase);
    else
        s_list.first = phrase;
    phrase->set_next(last->next());
    if (s_list.last == last)
        s_list.last = phrase;
    return phrase;
}

}  // namespace velnor
