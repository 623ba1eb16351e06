#ifndef VELNOR_CJK_BUNSETU_GROUPER_H
#define VELNOR_CJK_BUNSETU_GROUPER_H

// Phrase units and their heads, decided by a transducer over the tags of a
// sequence of morphemes. The grouper writes each morpheme as its tag
// between the tag characters (open tag, '^', the name, close tag), runs the
// transducer from "analyzer" and reads two marks out of the first output:
// '|' after a tag ends a unit there, '*' makes that morpheme a head.
//
// The unit rules below take the tag and the stem of a unit from its heads;
// word segmentation, the CJK stemmer and tagger and the stemmer lexicon
// share them.

#include "kit/foundation/suballocator.h"
#include "kit/foundation/text.h"
#include "kit/lexicon/fsmindex.h"
#include "kit/lexicon/morph.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velnor {

class conjugation_table;
class fsm_lexicon;
class held_transducer;
class tag_table;
struct unit_morph;

struct morph_info {
    std::uint8_t is_head;
    std::uint8_t ends_unit;
};

// The first outputs of transducers for the tag strings of units, kept from
// one stage to the next: a unit's heads are asked for its tag and again for
// its stem, in every segment, and a document's units have few distinct tag
// strings (a megabyte of Japanese, 67). Keyed by the transducer's index (its
// serial number) and start state as well as the tags: the output depends on
// nothing else. Bounded: past its limits it empties and fills again. Text
// whose tag strings outnumber the answers kept (generated text, many
// distinct units) would pay for keeping them for nothing: when a round of
// lookups finds few of its answers kept, the answers rest (neither found
// nor kept) for a while.
class grouper_answers {
public:
    static constexpr std::size_t entry_limit = 4096;
    // Tag strings longer than this are not kept.
    static constexpr std::size_t longest_kept = 256;
    static constexpr std::uint32_t round_length = 4096;
    static constexpr std::uint32_t rest_length = 16 * round_length;

    // The kept answer for the tags: null when none is kept, else whether
    // there was an output and the output.
    struct answer {
        unsigned long long index;  // its serial number
        start_state_code code;
        std::vector<character> tags;
        bool answered;
        std::vector<character> output;
    };
    // Counts the lookup towards its round.
    const answer* find(const fsmindex& index, start_state_code code, const text& tags);
    void keep(const fsmindex& index, start_state_code code, const text& tags, bool answered,
              const std::vector<character>& output);
    std::size_t size() const { return s_count; }

private:
    // By hash; the rare collisions side by side.
    std::unordered_map<std::uint64_t, std::vector<answer>> s_answers;
    std::size_t s_count = 0;
    std::uint32_t s_probes = 0;
    std::uint32_t s_hits = 0;
    std::uint32_t s_resting = 0;
};

// The unit marks of whole sequences (sentences) that the unit grouper
// found, kept from one segment to the next: text often says a sentence
// again (a heading, a line of a list, a paragraph quoted twice; in a
// megabyte of manual pages two sentences in three came before), and the
// transducer's walk over a sentence is the dearest step of grouping. A
// sequence is keyed by its morphemes' tag numbers; the answers belong to
// one transducer (index and start state) and one tag table, which names
// the numbers, at a time (the index and the table known by their serial
// numbers), and start afresh when asked about others. Bounded: past their
// limits they empty and fill again.
class unit_answers {
public:
    // Sequences of more morphemes than this are not kept.
    static constexpr std::size_t longest_kept = 1024;
    static constexpr std::size_t entry_limit = 8192;
    // Words of the kept sequences and their marks together.
    static constexpr std::size_t word_limit = std::size_t(1) << 18;

    // The marks kept for the tag numbers into `marks`; false when none are
    // kept.
    bool find(const fsmindex& index, start_state_code code, const tag_table& tags,
              const std::vector<unsigned long>& positions, std::vector<morph_info>& marks) const;
    void keep(const fsmindex& index, start_state_code code, const tag_table& tags,
              const std::vector<unsigned long>& positions, const std::vector<morph_info>& marks);
    std::size_t size() const { return s_count; }

private:
    struct slot {
        std::uint32_t check;
        std::uint32_t at;  // one past the entry's first word; 0: empty
    };
    static constexpr std::size_t slot_count = 2 * entry_limit;
    static bool keepable(const std::vector<unsigned long>& positions);
    static std::uint64_t hash(const std::vector<unsigned long>& positions);
    bool same_owner(const fsmindex& index, start_state_code code, const tag_table& tags) const;
    void empty();

    // Serial numbers; 0: none yet.
    unsigned long long s_index = 0;
    start_state_code s_code = 0;
    unsigned long long s_tags = 0;
    // Per entry: the count of tag numbers and of marks, the tag numbers,
    // the marks two bits each.
    std::vector<std::uint32_t> s_words;
    std::vector<slot> s_slots;  // made on first keep
    std::size_t s_count = 0;
};

class bunsetu_grouper {
public:
    static const std::uint32_t open_tag = 0xFFFFFFFE;
    static const std::uint32_t close_tag = 0xFFFFFFFF;

    // The transducer is borrowed. resource_mangled "All resources must  be
    // valid with the  start_state_code of \"analyzer\" " naming
    // `identification` when its index has no valid "analyzer" start state.
    bunsetu_grouper(fsm_lexicon& transducer, const char* identification);
    // The same over a held transducer, whose identification is asked for
    // only when it is refused.
    explicit bunsetu_grouper(const held_transducer& transducer);
    // Bound to no transducer: bind before use. Kept from one segment to the
    // next, a grouper keeps the room its buffers grew to.
    bunsetu_grouper();
    // Runs the held transducer from now on, on the terms of the
    // constructor; the kept answers in use are left as they are.
    void bind(const held_transducer& transducer);

    bunsetu_grouper(const bunsetu_grouper&) = delete;
    bunsetu_grouper& operator=(const bunsetu_grouper&) = delete;

    // Empties the tag string and the marks before a new sequence.
    void clear();
    // Appends a morpheme by its tag name.
    void add(const char* tag_name);
    // Appends a morpheme by its tag's lookup name (as the tag table keeps it).
    void add_tag(const text& lookup_name);

    // Marks unit ends. The last morpheme always ends a unit, so no morpheme
    // is left outside one; without output the first morpheme is the head.
    // A sequence too long for the walk's stack is grouped in stretches:
    // each stretch is run with EOS after it and keeps its units up to the
    // last one that ends inside it, the next stretch starting after that
    // end, so a unit is decided with what follows it in view.
    void group();
    // As clear, add_tag of each tag number's lookup name and group; with
    // kept unit answers, a sequence met before takes the marks kept for it
    // (and the tag string is left empty).
    void group(const tag_table& tags, const std::vector<unsigned long>& positions);
    // Marks heads; without output the first morpheme is the head. A unit
    // too long for the walk's stack counts as one without output. With
    // kept answers (use_answers), a tag string met before is answered from
    // them.
    void mark_head_word();
    // As clear, add of each morpheme's tag name and mark_head_word; with
    // kept unit answers (use_unit_answers), a unit met before takes the
    // heads kept for it (and the tag string is left empty). A unit too long
    // for the walk is not kept.
    void mark_head_word(const tag_table& tags, const unit_morph* unit, std::size_t count);
    // Answers kept by an owner that outlives this grouper's use of them;
    // null: none.
    void use_answers(grouper_answers* answers) { s_answers = answers; }
    // Unit answers for group or mark_head_word over tag numbers (one
    // store for one of them), on the same terms; null: none.
    void use_unit_answers(unit_answers* answers) { s_unit_answers = answers; }

    // One per morpheme added (group adds one for EOS).
    const std::vector<morph_info>& marks() const { return s_marks; }
    const std::vector<character>& tag_string() const { return s_tag_string; }

    // Sets `flag` of morpheme k - 1 for every `mark` that follows the k-th
    // close tag of the output; marks before the first close tag or beyond
    // the morphemes are ignored.
    static void read_marks(const text& output, character mark, std::vector<morph_info>& marks, bool heads);

private:
    // The first output of the transducer for the tags; false (and `output`
    // empty) when there is none. stack_overflow when the tags are too many
    // for the walk.
    bool run(const text& tags, std::vector<character>& output);
    // mark_head_word; false when the unit was too long for the walk.
    bool decide_heads();
    // Takes the marks kept for the tag numbers, leaving the tag string
    // empty; false when none are kept.
    bool answer_from_kept(const tag_table& tags, const std::vector<unsigned long>& positions);
    // Groups the morphemes before EOS in stretches short enough for the
    // walk.
    void group_in_stretches();

    fsm_lexicon* s_transducer;
    start_state_code s_code;
    grouper_answers* s_answers = nullptr;
    unit_answers* s_unit_answers = nullptr;
    std::vector<character> s_tag_string;
    // Where each morpheme's tag starts in the tag string.
    std::vector<std::size_t> s_tag_starts;
    std::vector<morph_info> s_marks;
    std::vector<unsigned long> s_positions;
    // The transducer's output, read for marks; its room serves again.
    std::vector<character> s_output;
    alignas(16) char s_scratch[2048];
};

// One morpheme of a unit: the morph and its surface bytes.
struct unit_morph {
    const morph* m;
    const unsigned char* surface;
};

// When the unit rules consult the transducer: always, when the first
// morpheme's tag carries the table's flag, or only then and when the unit
// has at least two morphemes.
enum class transducer_use { always, when_flagged, when_flagged_and_several };

struct unit_result {
    std::string text;  // the tag name, or the stem as UTF-8
    bool found;
};

// The tag of a unit: the first head's tag cut before its first '+'; after a
// numeral head, '_' and the first following "Case" tag (cut the same way).
// Without a head (or without the transducer), the first morpheme's tag.
// The found flag is the supplying morpheme's. The flag consulted is the
// tag table's tagger flag.
unit_result unit_tag(bunsetu_grouper& grouper, const tag_table& tags, const std::vector<unit_morph>& unit,
                     transducer_use use);

// The morphemes that supply a unit's tag by the rule of unit_tag: the head
// (or first) morpheme, and the "Case" morpheme after a numeral head (the
// unit's size when there is none). For a non-empty unit.
struct unit_tag_source {
    std::size_t head;
    std::size_t case_morph;
};
unit_tag_source find_unit_tag_source(bunsetu_grouper& grouper, const tag_table& tags,
                                     const std::vector<unit_morph>& unit, transducer_use use);
// The tag those morphemes make.
std::string unit_tag_text(const tag_table& tags, const std::vector<unit_morph>& unit, unit_tag_source source);

// The stem of a unit: the stems of its heads, or of every morpheme when
// none is marked; found when every morpheme taken was found. The flag
// consulted is the stemmer flag.
unit_result unit_stem(bunsetu_grouper& grouper, const tag_table& tags, const conjugation_table& conjugations,
                      const std::vector<unit_morph>& unit, transducer_use use);
// The same into `stem` (emptied first, so that its room serves again);
// returns the found flag.
bool unit_stem_into(std::string& stem, bunsetu_grouper& grouper, const tag_table& tags,
                    const conjugation_table& conjugations, const std::vector<unit_morph>& unit, transducer_use use);

// A tag name cut before its first '+'.
std::string tag_before_plus(const std::string& name);

}  // namespace velnor

#endif
