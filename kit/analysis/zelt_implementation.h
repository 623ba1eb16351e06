#ifndef VELNOR_ANALYSIS_ZELT_IMPLEMENTATION_H
#define VELNOR_ANALYSIS_ZELT_IMPLEMENTATION_H

// N-gram (ZELT) segmentation for languages without a segmenter lexicon:
// each text unit is cut at white space and punctuation as the language's
// entry of the unsupported-language configuration says, and each run
// becomes one term (order 0) or all its overlapping n-grams (order 1 to 5),
// leaving out the language's filter words. Offsets are positions in the
// unit's text plus the unit's start: gaps do not shift them.

#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/word_segmentation_implementation.h"

namespace velnor {

class resource_configuration_interface;
class unsupported_config;

class zelt_implementation : public term_list_segmentation {
public:
    static const unsigned int largest_order = 5;

    zelt_implementation(const resource_configuration_interface& configuration, const segment_interface& segment,
                        const char* language);
    ~zelt_implementation() override;

    zelt_implementation(const zelt_implementation&) = delete;
    zelt_implementation& operator=(const zelt_implementation&) = delete;

private:
    void tokenize_using_zelt(const text& characters, unsigned long offset, token_list_type& list);
    void tokenize_using_ngrams(const character* characters, unsigned long from, unsigned long to,
                               unsigned long offset, token_list_type& list);
    bool separator(character c) const;
    void append(const character* characters, unsigned long length, unsigned long start, token_list_type& list);

    platform_implementation& s_platform_implementation;
    const segment_interface& s_segment;
    suballocator s_arena;
    const unsupported_config& s_config;
    char_ptr s_language;
    unsigned int s_order;
    bool s_split_at_white_space;
    bool s_split_at_punctuation;
};

}  // namespace velnor

#endif
