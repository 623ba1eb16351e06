/*
 * Finds the stems of CJK and Thai words by running this lookup's own morphological tokenizer over
 * each key. The pooled lexicon, tables, transducers, groupers and tokenizer live together in one
 * held bundle. set_aside drops the bundle, take_up rebuilds it, and parts throws while it is
 * absent. Untagged keys are stemmed along the cheapest path. Tagged keys are split into a word and
 * a tag, and each word chain whose unit tag has the tag's part-of-speech index is stemmed.
 */
#include "kit/cjk/cha_stemmer_lexicon.h"

#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <vector>

namespace velnor {

// Members in the order taken; they go in the reverse order, the groupers
// before the transducers they borrow and everything before the pooled
// lexicon. Whatever fails gives back what was taken before it.
struct cha_stemmer_lexicon::held {
    held(platform_implementation& platform, const resource_configuration_interface& configuration,
         const char* language, const char* directory, bool tagged)
        : lexicon(platform, configuration, configuration.stemmer(), language, directory),
          tags(platform.get_tag_table(configuration.tag_table_spec(), language, directory)),
          matrix(platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(), language,
                                           directory)),
          conjugations(platform.get_conjugation_table(configuration.conjugation_form_spec(), language, directory)),
          stem_transducer(platform, configuration.cj_stemmer_spec(), language, directory),
          stem_grouper(stem_transducer),
          tag_transducer(tagged ? new held_transducer(platform, configuration.cj_tagged_stemmer_spec(), language,
                                                      directory)
                                : nullptr),
          tag_grouper(tag_transducer ? *tag_transducer : stem_transducer),
          tokenizer(lexicon.get(), tags, matrix, language, directory) {}

    // Declaration order is construction order: the groupers bind to the transducers above them,
    // and the tokenizer binds to the lexicon and tables. Moving a field ahead of what it uses
    // would bind it to an unbuilt member.
    held_cha_lexicon lexicon;
    const tag_table& tags;
    const matrix_table& matrix;
    const conjugation_table& conjugations;
    held_transducer stem_transducer;
    bunsetu_grouper stem_grouper;
    std::unique_ptr<held_transducer> tag_transducer;  // tagged mode only
    // Untagged there is no tag transducer, so this grouper borrows the stemmer transducer and is
    // bound in both modes.
    bunsetu_grouper tag_grouper;
    cha_morph_tokenizer tokenizer;
};

// The names are kept as owned strings so that a later take_up can ask for the same pooled objects
// after the caller's arguments are gone.
cha_stemmer_lexicon::cha_stemmer_lexicon(platform_implementation& platform,
                                         const resource_configuration_interface& configuration, const char* language,
                                         const char* directory, bool tagged)
    : s_platform(platform), s_tagged(tagged), s_language(stored_language(language)),
      s_directory(directory ? directory : ""), s_map(false, false) {
    take_up(configuration);
}

cha_stemmer_lexicon::~cha_stemmer_lexicon() {}

// Resetting destroys the bundle's members in reverse order, which gives the pooled objects back;
// with nothing held it does nothing.
void cha_stemmer_lexicon::set_aside() { s_held.reset(); }

void cha_stemmer_lexicon::take_up(const resource_configuration_interface& configuration) {
    // A held bundle is kept even when another configuration is passed. If building throws, s_held
    // stays empty, so the lookup remains set aside.
    if (!s_held)
        s_held.reset(new held(s_platform, configuration, s_language.c_str(), s_directory.c_str(), s_tagged));
}

cha_stemmer_lexicon::held& cha_stemmer_lexicon::parts() {
    if (!s_held)
        throw internal_assertion_failure("assertion failed (taken up) in cha_stemmer_lexicon");
    return *s_held;
}

text cha_stemmer_lexicon::get_stem(const unsigned char* word, unsigned long length, suballocator& arena) {
    held& h = parts();
    // false asks for the whole word as one run with a cheapest path, not for word chains.
    h.tokenizer.tokenize(word, length, false);
    const cha_hmm& hmm = h.tokenizer.hmm();
    std::vector<unit_morph> unit;
    // The path list is walked from best() along next links until -1. Each morph takes as its
    // surface the word's bytes from its path start.
    for (long p = hmm.best(); p >= 0; p = hmm.at(p).next)
        unit.push_back(unit_morph{h.tokenizer.morphs()[hmm.at(p).morph_index], word + hmm.at(p).start});
    const unit_result stem =
        unit_stem(h.stem_grouper, h.tags, h.conjugations, unit, transducer_use::when_flagged_and_several);
    return decode_utf8(stem.text, arena);
}

sequence<text>::iterator cha_stemmer_lexicon::get_stems(sequence<text>::iterator position, const unsigned char* word,
                                                        unsigned long length, unsigned long pos, suballocator& arena) {
    held& h = parts();
    // true collects, in word_paths, every chain of consecutive words that starts at byte 0; no
    // cheapest path is computed.
    h.tokenizer.tokenize(word, length, true);
    for (const std::vector<one_word_path>& chain : h.tokenizer.word_paths()) {
        if (chain.empty())
            continue;
        std::vector<unit_morph> unit;
        for (const one_word_path& e : chain)
            unit.push_back(unit_morph{h.tokenizer.morphs()[e.morph_index], word + e.start});
        const unit_result tag = unit_tag(h.tag_grouper, h.tags, unit, transducer_use::when_flagged);
        // Chains whose unit tag names another part of speech are skipped. Only matching chains are
        // stemmed, and those always through the transducer.
        if (h.tags.get_pos_index(tag.text.c_str()) != pos)
            continue;
        const unit_result stem = unit_stem(h.stem_grouper, h.tags, h.conjugations, unit, transducer_use::always);
        // An empty stem adds nothing to the sequence.
        if (!stem.text.empty())
            position = position.insert_before(decode_utf8(stem.text, arena));
    }
    return position;
}

sequence<text>::iterator cha_stemmer_lexicon::lookup(sequence<text>::iterator position, suballocator& arena,
                                                     const text& key) {
    // Untagged, the key is converted through the map and its one stem is inserted only when it is
    // non-empty.
    if (!s_tagged) {
        unsigned long length = 0;
        const unsigned char* word = s_map.convert(key, &length);
        const text stem = get_stem(word, length, arena);
        return stem.length() == 0 ? position : position.insert_before(stem);
    }
    if (key.length() == 0)
        throw internal_assertion_failure("assertion failed (initial_allocation > 0) in cha_stemmer_lexicon");
    // Example: for a key of two word characters, the open mark, N and the close mark, open stops
    // at 2 and close at 4, so the tag is the one character at 3. With no open mark, open, close
    // and tag_start all equal the key's length: the tag is empty and the whole key is the word.
    unsigned long open = 0;
    while (open < key.length() && key[open] != character(bunsetu_grouper::open_tag))
        ++open;
    unsigned long close = open < key.length() ? open + 1 : open;
    while (close < key.length() && key[close] != character(bunsetu_grouper::close_tag))
        ++close;
    const unsigned long tag_start = open < key.length() ? open + 1 : open;
    const unsigned long pos = parts().tags.get_pos_index(text(key.characters() + tag_start, close - tag_start));
    unsigned long length = 0;
    // Only the characters before the open mark are converted and analysed; the tag never reaches
    // the tokenizer.
    const unsigned char* word = s_map.convert(text(key.characters(), open), &length);
    return get_stems(position, word, length, pos, arena);
}

spec_lookup* make_cha_stemmer_lookup(platform_implementation& platform,
                                     const resource_configuration_interface& configuration, const char* language,
                                     const char* directory, bool tagged) {
    return new cha_stemmer_lexicon(platform, configuration, language, directory, tagged);
}

}  // namespace velnor
