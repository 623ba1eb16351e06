#ifndef VELNOR_CJK_CHA_STEMMER_LEXICON_H
#define VELNOR_CJK_CHA_STEMMER_LEXICON_H

// The Japanese, Chinese and Thai stemming lexicon: a lookup of the kit's
// lexicon trees that analyses a word with its own tokenizer and answers its
// stem. Untagged, a word's one stem comes from the cheapest analysis.
// Tagged, the key is the word, U+FFFFFFFE, a tag and U+FFFFFFFF, and the
// stems come from every chain of consecutive words whose unit tag is that
// tag.

#include "kit/cjk/utf8_map.h"
#include "kit/lexicon/lookup_tree.h"
#include "kit/platform/resource_names.h"

#include <memory>
#include <string>

namespace velnor {

class platform_implementation;
class resource_configuration_interface;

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

    // While the kit lexicon that owns this lookup waits in the platform's
    // pool, the pooled objects go back for others to use; the lookup takes
    // them again through the configuration of the request that lends it
    // out, and a lookup in between is an internal assertion failure.
    // Setting aside twice, or taking up what is held, changes nothing; a
    // failed take-up leaves it set aside.
    void set_aside();
    void take_up(const resource_configuration_interface& configuration);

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
    // What is taken from the platform, and what works over it.
    struct held;

    held& parts();

    platform_implementation& s_platform;
    bool s_tagged;
    // The names the pooled objects are taken under (the platform reads a
    // null language as "no_language" and a null directory as "").
    std::string s_language;
    std::string s_directory;
    std::unique_ptr<held> s_held;
    unicode_to_utf8_map s_map;
};

// A new stemmer lookup, owned by the caller; the kit's lexicons install it
// for "simplified-chinese", "traditional-chinese", "japanese" and "thai".
spec_lookup* make_cha_stemmer_lookup(platform_implementation& platform,
                                     const resource_configuration_interface& configuration, const char* language,
                                     const char* directory, bool tagged);

}  // namespace velnor

#endif
