/*
 * Marks which morphemes end a unit and which are heads. The morpheme tags are written into one
 * character string, and the first output of a transducer lookup from the bound analyzer start
 * state is read for marks. group adds an EOS tag and reads '|' as a unit end, falling back to
 * shorter stretches when the walk overflows; decide_heads reads '*' as a head. grouper_answers,
 * keyed by tag string, and unit_answers, keyed by tag-table positions, can skip the lookup. The
 * free functions turn head marks into a unit's tag text or stem.
 */
#include "kit/cjk/bunsetu_grouper.h"

#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/arena_vector.h"
#include "kit/foundation/character_hash.h"
#include "kit/lexicon/fsm_failures.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/lexicon/lookup_tree.h"

#include <algorithm>

namespace velnor {

bunsetu_grouper::bunsetu_grouper(fsm_lexicon& transducer, const char* identification)
    : s_transducer(&transducer), s_code(analyzer_start_state(transducer)) {
    // A transducer without the analyzer start state goes to refuse_missing_analyzer with its
    // identification.
    if (s_code == nonexistent_start_state)
        refuse_missing_analyzer(identification);
    s_tag_string.reserve(512);
    s_marks.reserve(512);
}

bunsetu_grouper::bunsetu_grouper(const held_transducer& transducer) : bunsetu_grouper() { bind(transducer); }

// An unbound grouper has no transducer, so bind must come before any lookup.
bunsetu_grouper::bunsetu_grouper() : s_transducer(nullptr), s_code(nonexistent_start_state) {
    s_tag_string.reserve(512);
    s_marks.reserve(512);
}

void bunsetu_grouper::bind(const held_transducer& transducer) {
    const start_state_code code = analyzer_start_state(transducer.get());
    // The members are written only after the start state has been checked.
    if (code == nonexistent_start_state)
        refuse_missing_analyzer(transducer.identification());
    s_transducer = &transducer.get();
    s_code = code;
}

void bunsetu_grouper::clear() {
    s_tag_string.clear();
    s_tag_starts.clear();
    s_marks.clear();
}

void bunsetu_grouper::add(const char* tag_name) {
    // The start is recorded before the characters, so s_tag_starts[k] is where morpheme k's tag
    // begins; group_in_stretches cuts the string at these offsets.
    s_tag_starts.push_back(s_tag_string.size());
    s_tag_string.push_back(character(open_tag));
    s_tag_string.push_back(character('^'));
    for (const char* b = tag_name; *b; ++b)
        s_tag_string.push_back(character(static_cast<unsigned char>(*b)));
    s_tag_string.push_back(character(close_tag));
    // One zeroed mark per tag keeps s_marks parallel to s_tag_starts.
    s_marks.push_back(morph_info{0, 0});
}

void bunsetu_grouper::add_tag(const text& lookup_name) {
    s_tag_starts.push_back(s_tag_string.size());
    // The lookup name is copied as it stands, without the bracketing and '^' that add writes.
    s_tag_string.insert(s_tag_string.end(), lookup_name.characters(),
                        lookup_name.characters() + lookup_name.length());
    s_marks.push_back(morph_info{0, 0});
}

bool bunsetu_grouper::run(const text& tags, std::vector<character>& output) {
    // The lookup's working memory starts in the scratch block, so a short
    // phrase costs no heap allocation for it.
    suballocator arena(s_scratch, sizeof s_scratch, 1024, 2.0f);
    sequence<text> results(arena);
    // Only the first output is read: the walk stops there rather than
    // trying every other way through the tags.
    s_transducer->lookup(tags, s_code, false, true, results.end(), arena);
    // No output means the transducer does not know this tag sequence; the caller applies its own
    // default.
    if (results.empty()) {
        output.clear();
        return false;
    }
    const text& first = results.front();
    // The output is copied out because its characters live in arena, which ends with this call.
    output.assign(first.characters(), first.characters() + first.length());
    return true;
}

void bunsetu_grouper::read_marks(const text& output, character mark, std::vector<morph_info>& marks, bool heads) {
    unsigned long closed = 0;
    // A mark belongs to the morpheme whose close tag came just before it: after two close tags a
    // mark sets marks[1]. Marks before the first close tag, or past the end of marks, are ignored.
    for (unsigned long i = 0; i < output.length(); ++i) {
        if (output[i] == character(close_tag)) {
            ++closed;
        } else if (output[i] == mark && closed > 0 && closed - 1 < marks.size()) {
            if (heads)
                marks[closed - 1].is_head = 1;
            else
                marks[closed - 1].ends_unit = 1;
        }
    }
}

void bunsetu_grouper::group() {
    // EOS takes one mark entry too, so s_marks has one entry more than there are morphemes.
    add("EOS");
    std::vector<character>& output = s_output;
    try {
        if (run(text(s_tag_string.data(), s_tag_string.size()), output))
            read_marks(text(output.data(), output.size()), character('|'), s_marks, false);
        else if (s_marks.size() >= 2)
            s_marks.front().is_head = 1;
    } catch (const stack_overflow&) {
        // Nothing was marked: the walk failed before its first output.
        group_in_stretches();
    }
    // The morpheme before EOS always ends a unit: no text is left out.
    if (s_marks.size() >= 2)
        s_marks[s_marks.size() - 2].ends_unit = 1;
}

bool bunsetu_grouper::answer_from_kept(const tag_table& tags, const std::vector<unsigned long>& positions) {
    // On a hit, find has already filled s_marks; the tag string is cleared because no lookup will
    // read it.
    if (!s_unit_answers || !s_unit_answers->find(s_transducer->index(), s_code, tags, positions, s_marks))
        return false;
    s_tag_string.clear();
    s_tag_starts.clear();
    return true;
}

void bunsetu_grouper::group(const tag_table& tags, const std::vector<unsigned long>& positions) {
    if (answer_from_kept(tags, positions))
        return;
    // As add_tag of each, with the tag string sized once and the names
    // copied in: a sentence's tags come one after the other, and appending
    // them one at a time was most of the cost of writing the string.
    std::size_t length = 0;
    // Total length first, so the string is resized once instead of growing.
    for (unsigned long pos : positions)
        length += tags.lookup_name(pos).length();
    s_tag_string.resize(length);
    s_tag_starts.resize(positions.size());
    // One zeroed mark per morpheme; group adds the EOS entry.
    s_marks.assign(positions.size(), morph_info{0, 0});
    character* const string = s_tag_string.data();
    std::size_t at = 0;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const text name = tags.lookup_name(positions[k]);
        s_tag_starts[k] = at;
        std::copy(name.characters(), name.characters() + name.length(), string + at);
        at += name.length();
    }
    group();
    // The stored marks include the EOS entry.
    if (s_unit_answers)
        s_unit_answers->keep(s_transducer->index(), s_code, tags, positions, s_marks);
}

void bunsetu_grouper::group_in_stretches() {
    // Runs only after the full walk overflowed; count excludes EOS.
    const std::size_t count = s_marks.size() - 1;  // the morphemes before EOS
    const character* tags = s_tag_string.data();
    const std::size_t eos = s_tag_starts[count];
    std::vector<character> stretch, output;
    std::vector<morph_info> marks;
    // The whole sequence was too long; halve the stretch until the walk
    // takes it, and keep that length while it does.
    std::size_t length = count / 2 > 0 ? count / 2 : 1;
    std::size_t first = 0;
    while (first < count) {
        const std::size_t end = first + length < count ? first + length : count;
        stretch.assign(tags + s_tag_starts[first], tags + s_tag_starts[end]);
        // Every stretch ends with the sentence's EOS tag, so each is looked up as a whole
        // sentence.
        stretch.insert(stretch.end(), tags + eos, tags + s_tag_string.size());
        // One mark per morpheme in the stretch, plus one for its EOS.
        marks.assign(end - first + 1, morph_info{0, 0});
        bool answered;
        try {
            answered = run(text(stretch.data(), stretch.size()), output);
        } catch (const stack_overflow&) {
            // Even a single morpheme overflowing cannot be split further, so the failure goes back
            // to the caller.
            if (length == 1)
                throw;
            length /= 2;
            continue;
        }
        if (answered)
            read_marks(text(output.data(), output.size()), character('|'), marks, false);
        else
            marks.front().is_head = 1;
        // Up to the last unit that ends before the stretch's own last
        // morpheme, whose end only the stretch's EOS decided; the last
        // stretch, and one that holds no such end, are taken whole.
        std::size_t kept = end - first;
        if (end < count) {
            // The search starts at the stretch's second-to-last morpheme. With length 5 and unit
            // ends at stretch indices 1 and 3, kept is 4 and the next stretch starts at index 3's
            // successor.
            for (std::size_t k = end - first - 1; k-- > 0;) {
                if (marks[k].ends_unit) {
                    kept = k + 1;
                    break;
                }
            }
            // With no earlier end, kept stays the full stretch and its last morpheme is forced to
            // end a unit. kept is at least 1, so each pass moves on.
            marks[kept - 1].ends_unit = 1;
        }
        std::copy(marks.begin(), marks.begin() + kept, s_marks.begin() + first);
        first += kept;
    }
}

namespace {

std::uint64_t answer_hash(const fsmindex& index, start_state_code code, const text& tags) {
    // The transducer's serial and start state seed the hash, so equal tag strings from different
    // transducers or states hash apart.
    const std::uint64_t identity = index.serial() ^ (static_cast<std::uint64_t>(code) << 56);
    return hash_characters(tags.characters(), tags.length(), identity * 0x9E3779B97F4A7C15ull);
}

}  // namespace

const grouper_answers::answer* grouper_answers::find(const fsmindex& index, start_state_code code,
                                                     const text& tags) {
    // Strings longer than longest_kept are never cached.
    if (tags.length() > longest_kept)
        return nullptr;
    // While resting, each find skips the table and counts one rest step down.
    if (s_resting > 0) {
        --s_resting;
        return nullptr;
    }
    if (++s_probes == round_length) {
        // After round_length probes with fewer than one hit per 16, finds and keeps pause for
        // rest_length calls.
        if (s_hits < round_length / 16)
            s_resting = rest_length;
        s_probes = 0;
        s_hits = 0;
    }
    const auto i = s_answers.find(answer_hash(index, code, tags));
    if (i == s_answers.end())
        return nullptr;
    for (const answer& a : i->second)
        if (a.index == index.serial() && a.code == code && text(a.tags.data(), a.tags.size()) == tags) {
            ++s_hits;
            return &a;
        }
    return nullptr;
}

void grouper_answers::keep(const fsmindex& index, start_state_code code, const text& tags, bool answered,
                           const std::vector<character>& output) {
    if (tags.length() > longest_kept || s_resting > 0)
        return;
    // At the entry limit the whole table is dropped, not single entries.
    if (s_count >= entry_limit) {
        s_answers.clear();
        s_count = 0;
    }
    // No check for an equal key is made before adding.
    s_answers[answer_hash(index, code, tags)].push_back(
        answer{index.serial(), code, std::vector<character>(tags.characters(), tags.characters() + tags.length()),
               answered, output});
    ++s_count;
}

bool unit_answers::same_owner(const fsmindex& index, start_state_code code, const tag_table& tags) const {
    return s_index == index.serial() && s_code == code && s_tags == tags.serial();
}

bool unit_answers::keepable(const std::vector<unsigned long>& positions) {
    if (positions.size() > longest_kept)
        return false;
    for (unsigned long pos : positions)
        if (pos > 0xFFFFFFFFul)
            return false;
    return true;
}

std::uint64_t unit_answers::hash(const std::vector<unsigned long>& positions) {
    const std::uint64_t mix = 0x9E3779B97F4A7C15ull;
    // The count is mixed in first, so prefixes of one sequence hash apart.
    std::uint64_t h = positions.size() * mix;
    for (unsigned long pos : positions)
        h = (h ^ pos) * mix;
    return (h ^ (h >> 29)) * mix;
}

bool unit_answers::find(const fsmindex& index, start_state_code code, const tag_table& tags,
                        const std::vector<unsigned long>& positions, std::vector<morph_info>& marks) const {
    // A zero count also covers slots that were never allocated.
    if (s_count == 0 || !same_owner(index, code, tags) || !keepable(positions))
        return false;
    const std::uint64_t h = hash(positions);
    const std::uint32_t check = static_cast<std::uint32_t>(h);
    const std::size_t count = positions.size();
    // Linear probing starts at the hash's high 32 bits; an empty slot ends the search with a miss.
    for (std::size_t i = static_cast<std::size_t>(h >> 32) % slot_count;; i = (i + 1) % slot_count) {
        const slot& s = s_slots[i];
        if (s.at == 0)
            return false;
        // at is one-based into s_words, so 0 can mean an empty slot.
        const std::uint32_t* entry = s_words.data() + s.at - 1;
        // The slot's low 32 hash bits and the stored count reject most mismatches before positions
        // are compared.
        if (s.check != check || entry[0] != count)
            continue;
        std::size_t k = 0;
        while (k < count && entry[2 + k] == positions[k])
            ++k;
        if (k < count)
            continue;
        const std::uint32_t* packed = entry + 2 + count;
        const std::size_t mark_count = entry[1];
        marks.resize(mark_count);
        for (std::size_t m = 0; m < mark_count; ++m) {
            // Two bits per mark, 16 per word: bit 0 is is_head, bit 1 is ends_unit. Mark 17 is in
            // word 1 at shift 2.
            const std::uint32_t bits = packed[m / 16] >> (2 * (m % 16));
            marks[m] = morph_info{static_cast<std::uint8_t>(bits & 1), static_cast<std::uint8_t>((bits >> 1) & 1)};
        }
        return true;
    }
}

void unit_answers::empty() {
    s_words.clear();
    std::fill(s_slots.begin(), s_slots.end(), slot{0, 0});
    s_count = 0;
}

void unit_answers::keep(const fsmindex& index, start_state_code code, const tag_table& tags,
                        const std::vector<unsigned long>& positions, const std::vector<morph_info>& marks) {
    const std::size_t count = positions.size();
    // longest_kept + 1 leaves room for the EOS entry that group's marks carry.
    if (!keepable(positions) || marks.size() > longest_kept + 1)
        return;
    // Slots are allocated on the first keep.
    if (s_slots.empty())
        s_slots.assign(slot_count, slot{0, 0});
    // Entries from another transducer, state or tag table are dropped before adopting the new
    // owner.
    if (!same_owner(index, code, tags)) {
        empty();
        s_index = index.serial();
        s_code = code;
        s_tags = tags.serial();
    }
    // Layout: count, mark count, the positions, then the packed marks.
    const std::size_t words = 2 + count + (marks.size() + 15) / 16;
    // Over the entry or word limit, everything is dropped and storage starts again.
    if (s_count >= entry_limit || s_words.size() + words > word_limit)
        empty();
    const std::uint64_t h = hash(positions);
    std::size_t i = static_cast<std::size_t>(h >> 32) % slot_count;
    // The first empty slot from the hash's home slot is taken, with no search for an existing
    // equal key.
    while (s_slots[i].at != 0)
        i = (i + 1) % slot_count;
    s_slots[i] = slot{static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(s_words.size() + 1)};
    s_words.push_back(static_cast<std::uint32_t>(count));
    s_words.push_back(static_cast<std::uint32_t>(marks.size()));
    for (unsigned long pos : positions)
        s_words.push_back(static_cast<std::uint32_t>(pos));
    const std::size_t packed = s_words.size();
    s_words.resize(packed + (marks.size() + 15) / 16, 0);
    for (std::size_t m = 0; m < marks.size(); ++m)
        s_words[packed + m / 16] |= static_cast<std::uint32_t>((marks[m].is_head ? 1u : 0u) |
                                                               (marks[m].ends_unit ? 2u : 0u))
                                    << (2 * (m % 16));
    ++s_count;
}

// Uses the tags the caller already added through add or add_tag.
void bunsetu_grouper::mark_head_word() { decide_heads(); }

void bunsetu_grouper::mark_head_word(const tag_table& tags, const unit_morph* unit, std::size_t count) {
    s_positions.clear();
    for (std::size_t k = 0; k < count; ++k)
        s_positions.push_back(unit[k].m->pos);
    // A cached answer leaves its head marks in s_marks.
    if (answer_from_kept(tags, s_positions))
        return;
    clear();
    for (unsigned long pos : s_positions)
        add(tags.at(pos).name.c_str());
    // Only decided results are kept: an overflow depends on the walk's limit, not on the
    // positions.
    if (decide_heads() && s_unit_answers)
        s_unit_answers->keep(s_transducer->index(), s_code, tags, s_positions, s_marks);
}

bool bunsetu_grouper::decide_heads() {
    std::vector<character>& output = s_output;
    bool answered = false;
    const text tags(s_tag_string.data(), s_tag_string.size());
    // A cached answer replays its stored output through the same '*' reading, or falls back to the
    // first morpheme.
    if (const grouper_answers::answer* kept = s_answers ? s_answers->find(s_transducer->index(), s_code, tags)
                                                        : nullptr) {
        if (kept->answered)
            read_marks(text(kept->output.data(), kept->output.size()), character('*'), s_marks, true);
        else if (!s_marks.empty())
            s_marks.front().is_head = 1;
        return true;
    }
    bool decided = true;
    try {
        answered = run(tags, output);
        // Unanswered results are kept as well, so an unknown tag string is not looked up again.
        if (s_answers)
            s_answers->keep(s_transducer->index(), s_code, tags, answered, output);
    } catch (const stack_overflow&) {
        // Heads are not decided in pieces: a unit this long (a run of
        // symbols) gets the rule for a unit the transducer does not
        // know. Not kept: the walk's limit decides, not the tags.
        decided = false;
    }
    // An overflow leaves answered false, so the first morpheme becomes the head.
    if (answered)
        read_marks(text(output.data(), output.size()), character('*'), s_marks, true);
    else if (!s_marks.empty())
        s_marks.front().is_head = 1;
    return decided;
}

// Gives the part before the first '+', or the whole name if there is none: "Noun+Sfx" gives
// "Noun".
std::string tag_before_plus(const std::string& name) { return name.substr(0, name.find('+')); }

namespace {

bool consults_transducer(transducer_use use, bool flagged, std::size_t morphemes) {
    // always consults the transducer; otherwise only a flagged first morpheme does, under
    // when_flagged or in a unit of two or more morphemes.
    return use == transducer_use::always ||
           (flagged && (use == transducer_use::when_flagged || morphemes >= 2));
}

void mark_heads(bunsetu_grouper& grouper, const tag_table& tags, const std::vector<unit_morph>& unit) {
    grouper.mark_head_word(tags, unit.data(), unit.size());
}

}  // namespace

unit_tag_source find_unit_tag_source(bunsetu_grouper& grouper, const tag_table& tags,
                                     const std::vector<unit_morph>& unit, transducer_use use) {
    // unit must not be empty; unit_tag checks this before calling.
    const tag_table::entry& first = tags.at(unit[0].m->pos);
    if (consults_transducer(use, first.tagger != 0, unit.size())) {
        mark_heads(grouper, tags, unit);
        const std::vector<morph_info>& marks = grouper.marks();
        for (std::size_t h = 0; h < unit.size() && h < marks.size(); ++h) {
            if (!marks[h].is_head)
                continue;
            // A case_morph equal to unit.size() means the unit has no case morpheme.
            unit_tag_source source{h, unit.size()};
            // For a numeral head, the first later morpheme whose tag name starts with "Case" is
            // taken.
            if (tags.at(unit[h].m->pos).numeral) {
                for (std::size_t c = h + 1; c < unit.size(); ++c) {
                    if (tags.at(unit[c].m->pos).name.compare(0, 4, "Case") == 0) {
                        source.case_morph = c;
                        break;
                    }
                }
            }
            return source;
        }
    }
    // No consultation or no head marked: the first morpheme stands as head.
    return unit_tag_source{0, unit.size()};
}

unit_result unit_tag(bunsetu_grouper& grouper, const tag_table& tags, const std::vector<unit_morph>& unit,
                     transducer_use use) {
    // An empty unit gives empty text and found false.
    if (unit.empty())
        return unit_result{"", false};
    const unit_tag_source source = find_unit_tag_source(grouper, tags, unit, use);
    // found follows the head morpheme alone.
    return unit_result{unit_tag_text(tags, unit, source), unit[source.head].m->is_found != 0};
}

std::string unit_tag_text(const tag_table& tags, const std::vector<unit_morph>& unit, unit_tag_source source) {
    std::string text = tag_before_plus(tags.at(unit[source.head].m->pos).name);
    // A numeral head "Num+X" with case "CaseA+Y" gives "Num_CaseA".
    if (source.case_morph < unit.size())
        text += "_" + tag_before_plus(tags.at(unit[source.case_morph].m->pos).name);
    return text;
}

unit_result unit_stem(bunsetu_grouper& grouper, const tag_table& tags, const conjugation_table& conjugations,
                      const std::vector<unit_morph>& unit, transducer_use use) {
    unit_result r{"", true};
    r.found = unit_stem_into(r.text, grouper, tags, conjugations, unit, use);
    return r;
}

bool unit_stem_into(std::string& stem, bunsetu_grouper& grouper, const tag_table& tags,
                    const conjugation_table& conjugations, const std::vector<unit_morph>& unit, transducer_use use) {
    stem.clear();
    bool found = true;
    // An empty unit gives an empty stem that counts as found.
    if (unit.empty())
        return found;
    if (consults_transducer(use, tags.at(unit[0].m->pos).stemmer != 0, unit.size())) {
        mark_heads(grouper, tags, unit);
        const std::vector<morph_info>& marks = grouper.marks();
        for (std::size_t i = 0; i < unit.size() && i < marks.size(); ++i) {
            if (marks[i].is_head) {
                // Head stems are appended in unit order; found holds only if every head was found.
                append_morph_stem(stem, *unit[i].m, unit[i].surface, conjugations);
                found = found && unit[i].m->is_found;
            }
        }
    }
    // If no head added text, every morpheme's stem is appended, and found also requires each of
    // them to have been found.
    if (stem.empty()) {
        for (const unit_morph& u : unit) {
            append_morph_stem(stem, *u.m, u.surface, conjugations);
            found = found && u.m->is_found;
        }
    }
    return found;
}

}  // namespace velnor
