#ifndef VELNOR_CJK_CHA_STEMMER_LEXICON_H
#define VELNOR_CJK_CHA_STEMMER_LEXICON_H

// The Japanese, Chinese and Thai stemming lexicon: a lookup of the kit's
// lexicon trees that analyses a word with its own tokenizer and answers its
// stem. Untagged, a word's one stem comes from the cheapest analysis.
// Tagged, the key is the word, U+FFFFFFFE, a tag and U+FFFFFFFF, and the
// stems come from every chain of consecutive words whose unit tag is that
// tag.

#include "kit/cjk/bunsetu_grouper.h"
#include "kit/cjk/cha_tokenizer.h"
#include "kit/cjk/utf8_map.h"
#include "kit/lexicon/lookup_tree.h"
#include "kit/platform/resource_names.h"

#include <memory>
#include <string>

namespace velnor {

class cha_lexicon;
class conjugation_table;
class fsm_lexicon;
class held_cha_lexicon;
class held_transducer;
class matrix_table;
class platform_implementation;
class resource_configuration_interface;
class tag_table;

class cha_stemmer_lexicon : public spec_lookup {
public:
    // Takes, in this order, the pooled CJK lexicon of the configuration's
    // "stemmer" lexicon, the tag, matrix and conjugation tables, the
    // "stemmer" transducer and (tagged) the "tagged-stemmer" transducer.
    // Whatever fails gives back every pooled object taken so far.
    cha_stemmer_lexicon(platform_implementation& platform, const resource_configuration_interface& configuration,
                        const char* language, const char* directory, bool tagged);
    // Gives back the pooled objects.
    ~cha_stemmer_lexicon() override;

    sequence<text>::iterator lookup(sequence<text>::iterator position, suballocator& arena,
                                    const text& key) override;
    unsigned long get_bytes_allocated() const override { return 0; }

    // The stem of the cheapest analysis of the word (possibly empty).
    text get_stem(const unsigned char* word, unsigned long length, suballocator& arena);
    // The stems of the word's chains whose tag is part of speech `pos`,
    // inserted before `position`; the first inserted, or `position`.
    sequence<text>::iterator get_stems(sequence<text>::iterator position, const unsigned char* word,
                                       unsigned long length, unsigned long pos, suballocator& arena);

    bool tagged() const { return s_tagged; }

private:
    platform_implementation& s_platform;
    bool s_tagged;
    std::unique_ptr<held_cha_lexicon> s_lexicon;
    const tag_table* s_tags = nullptr;
    const matrix_table* s_matrix = nullptr;
    const conjugation_table* s_conjugations = nullptr;
    std::unique_ptr<held_transducer> s_stem_transducer;
    std::unique_ptr<bunsetu_grouper> s_stem_grouper;
    std::unique_ptr<held_transducer> s_tag_transducer;  // tagged mode only
    std::unique_ptr<bunsetu_grouper> s_tag_grouper;
    unicode_to_utf8_map s_map;
    std::unique_ptr<cha_morph_tokenizer> s_tokenizer;
};

// A new stemmer lookup, owned by the caller; the kit's lexicons install it
// for "simplified-chinese", "traditional-chinese", "japanese" and "thai".
spec_lookup* make_cha_stemmer_lookup(platform_implementation& platform,
                                     const resource_configuration_interface& configuration, const char* language,
                                     const char* directory, bool tagged);

}  // namespace velnor

#endif
