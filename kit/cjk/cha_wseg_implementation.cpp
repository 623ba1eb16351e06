/*
 * Builds the CJK word-segmentation stage entirely inside its constructor. A local analysis borrows
 * the pooled lexicon, transducers, tables and loaned work, and the UTF-8 map converts the segment.
 * Each nonempty sentence is run through the lattice tokenizer, with the unit ends inside it as
 * forced breaks. The chosen path then becomes terms, either one per morpheme or one per bunsetu
 * unit when grouping applies, with optional tag assignments and stem terms. The lookup methods
 * later read the per-term tables, which are keyed by the sequential term, tag and stem numbers set
 * while those terms were made.
 */
#include "kit/cjk/cha_wseg_implementation.h"

#include "kit/analysis/stage_support.h"
#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/cjk/utf8_map.h"
#include "kit/foundation/unicode_utilities.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"
#include "kit/platform/wordseg_config.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace velnor {

namespace {

// The lattice tokenizer, the groupers and the buffers of a sentence, kept
// with the pooled lexicon so that a segment's analysis works in the room
// that earlier segments' analyses grew, instead of building and freeing
// them each time.
struct segmentation_work : kept_work {
    // The tokenizer for the tables and the language: the kept one when it
    // was made for them, else a new one. It reads nothing else when it is
    // made but the lexicon, which keeps this work. The tables are known by
    // their serial numbers: a table read later may take a freed one's
    // place.
    cha_morph_tokenizer& tokenizer_for(cha_lexicon& lexicon, const tag_table& t, const matrix_table& m,
                                       const char* l, const char* directory) {
        // A null language is compared as the empty string, but the constructor still receives the
        // original pointer, null included.
        const char* name = l ? l : "";
        // Any one difference forces a rebuild. For example, with the same tables, a change of
        // language from "" to "japanese" builds a new tokenizer.
        if (!tokenizer || tags != t.serial() || matrix != m.serial() || language != name) {
            // Emptying the pointer first destroys the old tokenizer before the new one is built,
            // so the two never hold memory at the same time.
            tokenizer.reset();
            tokenizer.reset(new cha_morph_tokenizer(lexicon, t, m, l, directory));
            tags = t.serial();
            matrix = m.serial();
            language = name;
        }
        return *tokenizer;
    }
    // The UTF-8 map with the rules (the word-segmentation configuration's
    // two switches, all it reads of them): the kept one when it has them.
    utf8_text_to_doc_map& map_for(const segment_interface& segment, bool merge_scripts, bool break_hiragana_lines) {
        // The map is rebuilt whenever either switch differs from those it was made with; the
        // segment itself is not part of this check.
        if (!map || map_merges != merge_scripts || map_breaks != break_hiragana_lines) {
            map.reset();
            map.reset(new utf8_text_to_doc_map(segment, merge_scripts, break_hiragana_lines));
            map_merges = merge_scripts;
            map_breaks = break_hiragana_lines;
        }
        return *map;
    }

    // Serial numbers of the tables the kept tokenizer was built for; 0 means none has been built
    // yet.
    unsigned long long tags = 0;
    unsigned long long matrix = 0;
    std::string language;
    std::unique_ptr<cha_morph_tokenizer> tokenizer;
    bool map_merges = false;
    bool map_breaks = false;
    std::unique_ptr<utf8_text_to_doc_map> map;
    bunsetu_grouper units;
    bunsetu_grouper tag_grouper;
    bunsetu_grouper stem_grouper;
    std::vector<const path*> chosen;
    std::vector<unsigned long> positions;
    std::vector<unsigned long> breaks;
    std::vector<unit_morph> unit;
    std::string stem;
};

// The kept work, taken out of the lexicon for one segment (or made) and put
// back when the segment is done. A failed analysis leaves it half-used, and
// a very long sentence or segment leaves its lattice or map large: neither
// is put back.
class work_loan {
public:
    // Longer sentences and segments (UTF-8 bytes) grow the lattice and the
    // map past what is worth keeping.
    static constexpr unsigned long longest_kept_sentence = 1ul << 14;
    // 1ul << 14 is 16384 bytes for a sentence and 1ul << 16 is 65536 bytes for a whole segment;
    // the limits are inclusive.
    static constexpr unsigned long longest_kept_segment = 1ul << 16;

    // Takes the lexicon's kept work when it is a segmentation_work, leaving the lexicon's slot
    // empty while it is loaned; any other kind of kept work is discarded and fresh work is made.
    explicit work_loan(cha_lexicon& lexicon) : s_lexicon(lexicon) {
        std::unique_ptr<kept_work>& kept = lexicon.kept_segmentation_work();
        if (dynamic_cast<segmentation_work*>(kept.get())) {
            s_work.reset(static_cast<segmentation_work*>(kept.release()));
        } else {
            kept.reset();
            s_work.reset(new segmentation_work);
        }
    }
    // Work is returned only when done() allowed it, so an exception that skips done() destroys the
    // work with the loan.
    ~work_loan() {
        if (s_keep)
            s_lexicon.kept_segmentation_work() = std::move(s_work);
    }

    work_loan(const work_loan&) = delete;
    work_loan& operator=(const work_loan&) = delete;

    segmentation_work& get() const { return *s_work; }
    // Both sizes must be within the limits. For example, a 20000-byte sentence exceeds 16384, so
    // the grown lattice is dropped, whatever the segment's size.
    void done(unsigned long longest_sentence, unsigned long segment_bytes) {
        s_keep = longest_sentence <= longest_kept_sentence && segment_bytes <= longest_kept_segment;
    }

private:
    cha_lexicon& s_lexicon;
    std::unique_ptr<segmentation_work> s_work;
    bool s_keep = false;
};

// Returns the same grouper, so that a reference member can be bound and initialised in one step of
// the initialiser list.
bunsetu_grouper& bound(bunsetu_grouper& grouper, const held_transducer& transducer) {
    grouper.bind(transducer);
    return grouper;
}

}  // namespace

// What the analysis needs while the stage is built: the pooled lexicon and
// transducers, the tables, the groupers, the UTF-8 map and the tokenizer.
// It goes when the construction ends, giving the pooled objects back; the
// configuration and the names outlive it, so the transducers' keys borrow
// them.
class cha_wseg_implementation::analysis {
public:
    // Members are initialised in declaration order, and each step depends on earlier ones: work
    // takes lexicon.get(), the groupers need their transducers, map_for reads config, and
    // tokenizer_for needs tags and matrix. Without a tagger or stemmer, the matching grouper is
    // bound to the bunsetu transducer instead.
    analysis(platform_implementation& platform, const resource_configuration_interface& configuration,
             const segment_interface& segment, const char* language, const char* directory, bool tagging,
             bool stemming)
        : lexicon(platform, configuration, configuration.segmenter(), language, directory),
          bunsetu(held_transducer::borrowing(), platform, configuration.cj_bunsetu_spec(), language, directory),
          tags(platform.get_tag_table(configuration.tag_table_spec(), language, directory)),
          matrix(platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(),
                                           language, directory)),
          work(lexicon.get()),
          units(bound(work.get().units, bunsetu)),
          tagger(tagging ? new held_transducer(held_transducer::borrowing(), platform, configuration.cj_tagger_spec(),
                                               language, directory)
                         : nullptr),
          tag_grouper(bound(work.get().tag_grouper, tagger ? *tagger : bunsetu)),
          stemmer(stemming ? new held_transducer(held_transducer::borrowing(), platform,
                                                 configuration.cj_tagged_stemmer_spec(), language, directory)
                           : nullptr),
          stem_grouper(bound(work.get().stem_grouper, stemmer ? *stemmer : bunsetu)),
          conjugations(platform.get_conjugation_table(configuration.conjugation_form_spec(), language, directory)),
          config(platform.get_wordseg_config(configuration.word_seg_config(), "", nullptr)),
          map(work.get().map_for(segment, !config.segment_whitespace(), config.segment_hiragana_on_newline())),
          tokenizer(work.get().tokenizer_for(lexicon.get(), tags, matrix, language, directory)),
          chosen(work.get().chosen),
          positions(work.get().positions),
          breaks(work.get().breaks),
          unit(work.get().unit),
          stem(work.get().stem) {
        // The two groupers share one answer store kept in the lexicon, while each keeps its own
        // head store.
        tag_grouper.use_answers(&lexicon.get().kept_grouper_answers());
        stem_grouper.use_answers(&lexicon.get().kept_grouper_answers());
        units.use_unit_answers(&lexicon.get().kept_unit_answers());
        tag_grouper.use_unit_answers(&lexicon.get().kept_tagger_heads());
        stem_grouper.use_unit_answers(&lexicon.get().kept_stemmer_heads());
    }

    // Declared before work, so the lexicon is destroyed after the loan; the loan's destructor can
    // then still hand the work back to it.
    held_cha_lexicon lexicon;
    held_transducer bunsetu;
    const tag_table& tags;
    const matrix_table& matrix;
    work_loan work;
    bunsetu_grouper& units;
    std::unique_ptr<held_transducer> tagger;
    bunsetu_grouper& tag_grouper;
    std::unique_ptr<held_transducer> stemmer;
    bunsetu_grouper& stem_grouper;
    const conjugation_table& conjugations;
    const wordseg_config& config;
    utf8_text_to_doc_map& map;
    cha_morph_tokenizer& tokenizer;

    // The current sentence: its UTF-8 buffer and chosen path.
    const unsigned char* buffer = nullptr;
    // These are references into the loaned work's buffers, so a sentence's analysis reuses room
    // grown by earlier segments.
    std::vector<const path*>& chosen;
    // The tag numbers of the chosen path's morphemes.
    std::vector<unsigned long>& positions;
    // The breaks of the current sentence.
    std::vector<unsigned long>& breaks;
    // The morphemes of the current unit and its UTF-8 stem.
    std::vector<unit_morph>& unit;
    std::string& stem;
};

// All segmentation happens here. The analysis is local, so pooled objects return when construction
// ends, while terms and tags live in s_arena. Only the exact language string "japanese" sets
// s_japanese.
cha_wseg_implementation::cha_wseg_implementation(const resource_configuration_interface& configuration,
                                                 const segment_interface& segment, const char* language,
                                                 const char* directory, bool tagging, bool stemming,
                                                 bool basic_only)
    : s_platform(segment.get_platform()),
      s_arena(s_platform.get_memory_allocator(), "cjk word segmentation", 5120, 2.0f),
      s_tagging(tagging),
      s_stemming(stemming),
      s_japanese(language != nullptr && std::strcmp(language, "japanese") == 0),
      s_basic_only(basic_only),
      s_tag_found(s_arena),
      s_stem_found(s_arena),
      s_tag_of_term(s_arena),
      s_stem_of_term(s_arena) {
    analysis a(implementation_of(s_platform), configuration, segment, language, directory, tagging, stemming);
    make_terms(a, segment);
}

cha_wseg_implementation::~cha_wseg_implementation() {}

platform_interface& cha_wseg_implementation::get_platform() const { return s_platform; }

// Converts the segment to UTF-8 and analyses each sentence, with the unit ends strictly inside it
// as breaks plus the sentence's own end. For a sentence [10, 30) with unit ends 5, 15, 25 and 30,
// the breaks are 15, 25 and 30.
void cha_wseg_implementation::make_terms(analysis& a, const segment_interface& segment) {
    a.buffer = a.map.convert(segment);
    const std::vector<unsigned long>& ends = a.map.unit_ends();
    std::vector<unsigned long>& breaks = a.breaks;
    std::size_t next_end = 0;
    unsigned long longest = 0;
    for (const unicode_to_utf8_map::sentence_info& s : a.map.sentences()) {
        // Empty sentences build no lattice and produce no terms.
        if (s.start == s.end)
            continue;
        // Sentences ascend, so the unit ends before this one are passed.
        while (next_end < ends.size() && ends[next_end] <= s.start)
            ++next_end;
        breaks.clear();
        // Only ends below s.end are copied, so the sentence end, pushed next, is never listed
        // twice.
        for (std::size_t k = next_end; k < ends.size() && ends[k] < s.end; ++k)
            breaks.push_back(ends[k]);
        breaks.push_back(s.end);
        // The longest sentence and the map's size decide whether the loaned work is kept.
        longest = std::max(longest, s.end - s.start);
        get_ccj_tokens(a, s.start, s.end, breaks);
    }
    a.work.done(longest, a.map.size());
}

void cha_wseg_implementation::get_ccj_tokens(analysis& a, unsigned long start, unsigned long end,
                                             const std::vector<unsigned long>& breaks) {
    // Runs the lattice over the sentence and collects the chosen path by following next links from
    // best(). Grouping is always used for Japanese, and otherwise only when some chosen morpheme's
    // tag has the grouper flag.
    a.tokenizer.tokenize(a.buffer, start, end, breaks.data(), breaks.size());
    const cha_hmm& hmm = a.tokenizer.hmm();
    a.chosen.clear();
    bool grouped = s_japanese;
    // best() is -1 for an empty path, so chosen stays empty and no terms follow.
    for (long p = hmm.best(); p >= 0; p = hmm.at(p).next) {
        a.chosen.push_back(&hmm.at(p));
        grouped = grouped || a.tags.at(morph_of(a, *a.chosen.back()).pos).grouper;
    }
    if (s_basic_only || !grouped) {
        create_basic_morphemes(a);
        return;
    }
    // The unit grouper sees only the tag numbers of the chosen morphemes and marks where units
    // end.
    a.positions.clear();
    for (const path* p : a.chosen)
        a.positions.push_back(morph_of(a, *p).pos);
    a.units.group(a.tags, a.positions);
    create_words(a);
}

// morph_index indexes the tokenizer's morph vector, which stays valid only until the tokenizer's
// next run.
const morph& cha_wseg_implementation::morph_of(const analysis& a, const path& p) {
    return *a.tokenizer.morphs()[p.morph_index];
}

// Makes one term per chosen morpheme, taking its tag from the morpheme's main tag and its stem
// from morph_stem decoded through the lexicon's kept stem texts.
void cha_wseg_implementation::create_basic_morphemes(analysis& a) {
    for (const path* p : a.chosen) {
        const morph& m = morph_of(a, *p);
        term* t = make_term(a, p->start, p->end);
        // A whitespace term is skipped before tagging and stemming, so it gets neither a tag nor a
        // stem.
        if (is_space_token(*t))
            continue;
        if (s_tagging)
            make_tag_assignment(copy_text(a.tags.at(m.pos).main_tag), m.is_found != 0, t);
        if (s_stemming)
            make_stem_term(a.lexicon.get().kept_stem_texts().decode(morph_stem(m, a.buffer + p->start, a.conjugations),
                                                                    s_arena),
                           m.is_found != 0, t);
        s_tokens.append(t);
    }
}

// Makes one term per unit, spanning from the first morpheme after the previous unit end to the
// morpheme marked as ending the unit. With ends marked at indices 1 and 4, the terms cover
// morphemes 0–1 and 2–4.
void cha_wseg_implementation::create_words(analysis& a) {
    // The marks belong to the unit grouper; the unit rules use the others.
    const std::vector<morph_info>& marks = a.units.marks();
    std::vector<unit_morph>& unit = a.unit;
    std::size_t first = 0;
    // Bounded by both vectors, so no mark is read beyond the grouper's output.
    for (std::size_t i = 0; i < a.chosen.size() && i < marks.size(); ++i) {
        if (!marks[i].ends_unit)
            continue;
        term* t = make_term(a, a.chosen[first]->start, a.chosen[i]->end);
        if (!is_space_token(*t)) {
            unit.clear();
            for (std::size_t k = first; k <= i; ++k)
                unit.push_back(unit_morph{&morph_of(a, *a.chosen[k]), a.buffer + a.chosen[k]->start});
            if (s_tagging) {
                const unit_tag_source source =
                    find_unit_tag_source(a.tag_grouper, a.tags, unit, transducer_use::when_flagged);
                const morph& head = *unit[source.head].m;
                // A single head's tag is kept decoded in the table.
                const text tag = source.case_morph < unit.size()
                                     ? decode_utf8(unit_tag_text(a.tags, unit, source), s_arena)
                                     : copy_text(a.tags.at(head.pos).main_tag);
                make_tag_assignment(tag, head.is_found != 0, t);
            }
            if (s_stemming) {
                // The stem is built into the shared buffer, and the returned flag becomes the
                // stem's found flag.
                const bool found = unit_stem_into(a.stem, a.stem_grouper, a.tags, a.conjugations, unit,
                                                  transducer_use::when_flagged);
                make_stem_term(a.lexicon.get().kept_stem_texts().decode(a.stem, s_arena), found, t);
            }
            s_tokens.append(t);
        }
        // The start still advances past a skipped whitespace unit, so the next unit does not
        // absorb it.
        first = i + 1;
    }
}

// The start offset goes from the byte to its character and then to the document offset, while the
// end uses the map's end conversion. The characters are decoded into arena room sized from the
// byte length.
term* cha_wseg_implementation::make_term(analysis& a, unsigned long begin, unsigned long end) {
    const unsigned long start_offset = a.map.unicode_to_doc_offset(a.map.char_of_byte(begin));
    const unsigned long end_offset = a.map.end_doc_offset(end);
    character* characters = static_cast<character*>(s_arena.allocate((end - begin + 1) * sizeof(character)));
    const unsigned long length = cha_utf8_to_unicode::convert_whole(a.buffer + begin, end - begin, characters);
    // Terms are numbered sequentially, and these numbers index the tag and stem tables.
    return new_term(s_arena, characters, length, get_attribute(characters, length), start_offset, end_offset,
                    nullptr, s_term_counter++);
}

// Copies the characters into the arena with one spare slot; the returned text's length excludes
// that slot.
text cha_wseg_implementation::copy_text(const std::vector<character>& characters) {
    character* copy = static_cast<character*>(s_arena.allocate((characters.size() + 1) * sizeof(character)));
    std::copy(characters.begin(), characters.end(), copy);
    return text(copy, characters.size());
}

// The assignment is numbered by s_tag_counter; its found flag is stored under that number and the
// assignment under the token's number.
void cha_wseg_implementation::make_tag_assignment(const text& tag, bool found, term* token) {
    void* place = s_arena.allocate(sizeof(tag_assignment));
    tag_assignment* assignment = new (place) tag_assignment(tag, token, static_cast<int>(s_tag_counter++));
    set_flag(s_tag_found, assignment->number(), found);
    put_at(s_tag_of_term, token->number(), assignment);
    s_tags.append(assignment);
}

void cha_wseg_implementation::make_stem_term(const text& stem, bool found, term* token) {
    // An empty stem falls back to the token's own name.
    const text& name = stem.length() ? stem : token->name();
    // The stem term keeps the token's attribute and document offsets and links back to the token.
    term* t = new_term(s_arena, name.characters(), name.length(), token->attribute(), token->start_char_offset(),
                       token->end_char_offset(), token, s_stem_counter++);
    set_flag(s_stem_found, t->number(), found);
    put_at(s_stem_of_term, token->number(), t);
    s_stems.append(t);
}

bool cha_wseg_implementation::found(const tag_assignment& assignment) const {
    return flag_at(s_tag_found, assignment.number());
}

// A null stem answers false without any lookup.
bool cha_wseg_implementation::found(const term* stem) const { return stem && flag_at(s_stem_found, stem->number()); }

const term* cha_wseg_implementation::get_corresponding_stem(const term* token) const {
    return token ? at_number(s_stem_of_term, token->number()) : nullptr;
}

tag_assignment* cha_wseg_implementation::tag_of_term(const term* token) const {
    return token ? at_number(s_tag_of_term, token->number()) : nullptr;
}

namespace {

// Both bounds are inclusive.
bool in(unsigned long c, unsigned long first, unsigned long last) { return c >= first && c <= last; }

// The checks short-circuit, so kana and common ideographs are decided by the first two range
// tests.
bool is_letter(unsigned long c) {
    // Kana and the common ideographs first: they are most of the text.
    return in(c, 0x3040, 0x30FF) || in(c, 0x4E00, 0x9FFF) ||
           unicode_utilities::is_alphabetic(static_cast<unsigned int>(c)) ||
           unicode_utilities::is_combining_diacritic(static_cast<unsigned int>(c)) || in(c, 0x3220, 0x3240) ||
           in(c, 0x3280, 0x32FE) || in(c, 0x3300, 0x337F) || in(c, 0x33E0, 0x33FE) || in(c, 0x0E40, 0x0E5B);
}

// Inclusive ranges, ascending.
const unsigned long punctuation_ranges[][2] = {
    {0x0021, 0x0023}, {0x0025, 0x002A}, {0x002C, 0x002F}, {0x003A, 0x003B}, {0x003F, 0x0040}, {0x005B, 0x005D},
    {0x005F, 0x005F}, {0x007B, 0x007B}, {0x007D, 0x007D}, {0x00A1, 0x00A1}, {0x00AB, 0x00AB}, {0x00AD, 0x00AD},
    {0x00B7, 0x00B7}, {0x00BB, 0x00BB}, {0x00BF, 0x00BF}, {0x2010, 0x2027}, {0x2030, 0x2043}, {0x2045, 0x2046},
    {0x2048, 0x204D}, {0x207D, 0x207E}, {0x208D, 0x208E}, {0x2329, 0x232A}, {0x3001, 0x3003}, {0x3008, 0x3011},
    {0x3014, 0x301F}, {0x3030, 0x3030}, {0x30FB, 0x30FB}, {0xFE30, 0xFE44}, {0xFE49, 0xFE52}, {0xFE54, 0xFE61},
    {0xFE63, 0xFE63}, {0xFE68, 0xFE68}, {0xFE6A, 0xFE6B}, {0xFF01, 0xFF03}, {0xFF05, 0xFF0A}, {0xFF0C, 0xFF0F},
    {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF20}, {0xFF3B, 0xFF3D}, {0xFF3F, 0xFF3F}, {0xFF5B, 0xFF5B}, {0xFF5D, 0xFF5D},
    {0xFF61, 0xFF65},
};

}  // namespace

// Relies on the ranges ascending: once c falls below a range's start, no later range can hold it.
// For example, 0x0024 passes {0x0021, 0x0023} and is below 0x0025, so it answers false.
bool cha_wseg_implementation::is_punctuation_char(unsigned long c) {
    for (const auto& r : punctuation_ranges) {
        if (c < r[0])
            return false;
        if (c <= r[1])
            return true;
    }
    return false;
}

// Any character that is neither a letter nor punctuation makes the term unknown at once. Letters
// mixed with punctuation also give unknown, letters alone give alphabetic, and punctuation alone
// or an empty text gives punctuation.
term::attribute_type cha_wseg_implementation::get_attribute(const character* characters, unsigned long length) {
    bool letters = false, punctuation = false;
    for (unsigned long i = 0; i < length; ++i) {
        const unsigned long c = characters[i].code();
        if (is_letter(c))
            letters = true;
        else if (is_punctuation_char(c))
            punctuation = true;
        else
            return term::unknown;
    }
    if (letters)
        return punctuation ? term::unknown : term::alphabetic;
    return term::punctuation;
}

// An alphabetic term is never a space token. Otherwise every character must be white space, line
// feed, form feed or the line separator, so an empty name counts as space.
bool cha_wseg_implementation::is_space_token(const term& t) {
    if (t.attribute() == term::alphabetic)
        return false;
    const text& name = t.name();
    for (unsigned long i = 0; i < name.length(); ++i) {
        const unsigned int c = name.characters()[i].code();
        if (!unicode_utilities::is_white_space(c) && c != 0x0A && c != 0x0C && c != 0x2028)
            return false;
    }
    return true;
}

}  // namespace velnor
