#include "kit/cjk/cha_stemmer_lexicon.h"

#include "kit/cjk/cha_lexicon.h"
#include "kit/cjk/conjugation_table.h"
#include "kit/cjk/matrix_table.h"
#include "kit/cjk/tag_table.h"
#include "kit/foundation/internal_assertion.h"
#include "kit/foundation/utf8_transcoders.h"
#include "kit/lexicon/fsm_lexicon.h"
#include "kit/platform/platform.h"
#include "kit/platform/resource_configuration.h"

#include <vector>

namespace velnor {

class cha_stemmer_lexicon::held_lexicon {
public:
    held_lexicon(platform_implementation& platform, cha_lexicon& lexicon) : s_platform(platform), s_lexicon(lexicon) {}
    ~held_lexicon() {
        try {
            s_platform.release_cha_lexicon(s_lexicon);
        } catch (...) {
            // A destructor cannot report the pool's refusal.
        }
    }
    cha_lexicon& get() const { return s_lexicon; }

private:
    platform_implementation& s_platform;
    cha_lexicon& s_lexicon;
};

class cha_stemmer_lexicon::held_transducer {
public:
    // The key is copied first, so that a failure leaves nothing taken.
    held_transducer(platform_implementation& platform, const resource_spec_interface& spec, const char* language,
                    const char* directory)
        : s_platform(platform), s_key(&spec, &platform.get_memory_allocator(), language, directory),
          s_transducer(platform.get_fsm_lexicon(spec, language, directory)) {}
    ~held_transducer() {
        try {
            s_platform.release_fsm_lexicon(s_transducer, *s_key.get_spec(), s_key.get_language(), s_key.get_id());
        } catch (...) {
        }
    }
    fsm_lexicon& get() const { return s_transducer; }
    const char* identification() const {
        return s_platform.get_spec_identification(*s_key.get_spec(), s_key.get_language(), s_key.get_id());
    }

private:
    platform_implementation& s_platform;
    res_spec_pointer s_key;
    fsm_lexicon& s_transducer;
};

cha_stemmer_lexicon::cha_stemmer_lexicon(platform_implementation& platform,
                                         const resource_configuration_interface& configuration, const char* language,
                                         const char* directory, bool tagged)
    : s_platform(platform), s_tagged(tagged), s_map(false, false) {
    // Every pooled object sits in its holder as soon as it is taken, so a
    // failure further on gives back everything taken before it.
    s_lexicon.reset(new held_lexicon(platform, platform.get_cha_lexicon(configuration, configuration.stemmer(),
                                                                        language, directory)));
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

text cha_stemmer_lexicon::decoded(const std::string& utf8, suballocator& arena) const {
    utf8_to_unicode decoder;
    const unsigned long room = decoder.unicode_string_size(utf8.size()) + 1;
    character* chars = static_cast<character*>(arena.allocate(room * sizeof(character)));
    const unsigned long n = decoder.convert_byte_string(reinterpret_cast<const unsigned char*>(utf8.data()),
                                                        utf8.size(), chars, true);
    return text(chars, n);
}

text cha_stemmer_lexicon::get_stem(const unsigned char* word, unsigned long length, suballocator& arena) {
    s_tokenizer->tokenize(word, length, false);
    const cha_hmm& hmm = s_tokenizer->hmm();
    std::vector<unit_morph> unit;
    for (long p = hmm.best(); p >= 0; p = hmm.at(p).next)
        unit.push_back(unit_morph{s_tokenizer->morphs()[hmm.at(p).morph_index], word + hmm.at(p).start});
    const unit_result stem =
        unit_stem(*s_stem_grouper, *s_tags, *s_conjugations, unit, transducer_use::when_flagged_and_several);
    return decoded(stem.text, arena);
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
            position = position.insert_before(decoded(stem.text, arena));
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
