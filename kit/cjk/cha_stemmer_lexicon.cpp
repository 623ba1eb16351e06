#include "kit/cjk/cha_stemmer_lexicon.h"

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/cha_pooled.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <vector>

namespace velnor {

cha_stemmer_lexicon::cha_stemmer_lexicon(platform_implementation& platform,
                                         const resource_configuration_interface& configuration, const char* language,
                                         const char* directory, bool tagged)
    : s_platform(platform), s_tagged(tagged), s_map(false, false) {
    // Every pooled object sits in its holder as soon as it is taken, so a
    // failure further on gives back everything taken before it.
    s_lexicon.reset(new held_cha_lexicon(platform, configuration, configuration.stemmer(), language, directory));
    s_tags = &platform.get_tag_table(configuration.tag_table_spec(), language, directory);
    s_matrix = &platform.get_matrix_table(configuration.matrix_spec(), configuration.matrix_table_spec(), language,
                                          directory);
    s_conjugations = &platform.get_conjugation_table(configuration.conjugation_form_spec(), language, directory);
    s_stem_transducer.reset(new held_transducer(platform, configuration.cj_stemmer_spec(), language, directory));
    s_stem_grouper.reset(new bunsetu_grouper(s_stem_transducer->get(), s_stem_transducer->identification()));
    if (tagged) {
        s_tag_transducer.reset(
            new held_transducer(platform, configuration.cj_tagged_stemmer_spec(), language, directory));
        s_tag_grouper.reset(new bunsetu_grouper(s_tag_transducer->get(), s_tag_transducer->identification()));
    } else {
        s_tag_grouper.reset(new bunsetu_grouper(s_stem_transducer->get(), s_stem_transducer->identification()));
    }
    s_tokenizer.reset(new cha_morph_tokenizer(s_lexicon->get(), *s_tags, *s_matrix, language, directory));
}

cha_stemmer_lexicon::~cha_stemmer_lexicon() {
    // The groupers go before the transducers they borrow, and everything
    // before the pooled lexicon.
    s_tokenizer.reset();
    s_tag_grouper.reset();
    s_tag_transducer.reset();
    s_stem_grouper.reset();
    s_stem_transducer.reset();
    s_lexicon.reset();
}

text cha_stemmer_lexicon::get_stem(const unsigned char* word, unsigned long length, suballocator& arena) {
    s_tokenizer->tokenize(word, length, false);
    const cha_hmm& hmm = s_tokenizer->hmm();
    std::vector<unit_morph> unit;
    for (long p = hmm.best(); p >= 0; p = hmm.at(p).next)
        unit.push_back(unit_morph{s_tokenizer->morphs()[hmm.at(p).morph_index], word + hmm.at(p).start});
    const unit_result stem =
        unit_stem(*s_stem_grouper, *s_tags, *s_conjugations, unit, transducer_use::when_flagged_and_several);
    return decode_utf8(stem.text, arena);
}

sequence<text>::iterator cha_stemmer_lexicon::get_stems(sequence<text>::iterator position, const unsigned char* word,
                                                        unsigned long length, unsigned long pos, suballocator& arena) {
    s_tokenizer->tokenize(word, length, true);
    for (const std::vector<one_word_path>& chain : s_tokenizer->word_paths()) {
        if (chain.empty())
            continue;
        std::vector<unit_morph> unit;
        for (const one_word_path& e : chain)
            unit.push_back(unit_morph{s_tokenizer->morphs()[e.morph_index], word + e.start});
        const unit_result tag = unit_tag(*s_tag_grouper, *s_tags, unit, transducer_use::when_flagged);
        if (s_tags->get_pos_index(tag.text.c_str()) != pos)
            continue;
        const unit_result stem = unit_stem(*s_stem_grouper, *s_tags, *s_conjugations, unit, transducer_use::always);
        if (!stem.text.empty())
            position = position.insert_before(decode_utf8(stem.text, arena));
    }
    return position;
}

sequence<text>::iterator cha_stemmer_lexicon::lookup(sequence<text>::iterator position, suballocator& arena,
                                                     const text& key) {
    if (!s_tagged) {
        unsigned long length = 0;
        const unsigned char* word = s_map.convert(key, &length);
        const text stem = get_stem(word, length, arena);
        return stem.length() == 0 ? position : position.insert_before(stem);
    }
    if (key.length() == 0)
        throw internal_assertion_failure("assertion failed (initial_allocation > 0) in cha_stemmer_lexicon");
    unsigned long open = 0;
    while (open < key.length() && key[open] != character(bunsetu_grouper::open_tag))
        ++open;
    unsigned long close = open < key.length() ? open + 1 : open;
    while (close < key.length() && key[close] != character(bunsetu_grouper::close_tag))
        ++close;
    const unsigned long tag_start = open < key.length() ? open + 1 : open;
    const unsigned long pos = s_tags->get_pos_index(text(key.characters() + tag_start, close - tag_start));
    unsigned long length = 0;
    const unsigned char* word = s_map.convert(text(key.characters(), open), &length);
    return get_stems(position, word, length, pos, arena);
}

spec_lookup* make_cha_stemmer_lookup(platform_implementation& platform,
                                     const resource_configuration_interface& configuration, const char* language,
                                     const char* directory, bool tagged) {
    return new cha_stemmer_lexicon(platform, configuration, language, directory, tagged);
}

}  // namespace velnor
