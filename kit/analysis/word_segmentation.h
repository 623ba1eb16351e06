#ifndef VELNOR_ANALYSIS_WORD_SEGMENTATION_H
#define VELNOR_ANALYSIS_WORD_SEGMENTATION_H

// Word segmentation: the first stage of the pipeline, turning a segment's
// text into a chain of terms. The factory chooses the stage:
// - with the ZELT flag, n-gram segmentation (zelt_implementation), whatever
//   the language;
// - for a first language "japanese", "simplified-chinese", "thai" or
//   "traditional-chinese", the CJK stage (cjk_stage_makers.h);
// - otherwise the lexicon-driven stage (word_segmentation_implementation).
// Every form fails with the message of get_language when the segment has no
// language setting.

#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"

namespace velnor {

class resource_configuration_interface;

// The name of the segment's first language setting (owned by the segment).
const char* get_language(const segment_interface& segment);

term_segmentation_interface* make_word_segmentation(const resource_configuration_interface& configuration,
                                                    const segment_interface& segment, const char* directory,
                                                    bool multiword, bool zelt);
void delete_word_segmentation(term_segmentation_interface* stage);

// Owns one word segmentation stage.
class word_segmentation : public term_segmentation_interface {
public:
    word_segmentation(const resource_configuration_interface& configuration, const segment_interface& segment,
                      const char* directory, bool multiword, bool zelt);
    ~word_segmentation() override;

    word_segmentation() = delete;
    word_segmentation(const word_segmentation&) = delete;
    word_segmentation& operator=(const word_segmentation&) = delete;

    VELNOR_FORWARD_TERM_CHAIN(*s_implementation)
    VELNOR_FORWARD_TERM_LIMIT(*s_implementation)
    VELNOR_FORWARD_PLATFORM(*s_implementation)

    term_segmentation_interface* get_implementation() const { return s_implementation; }

private:
    term_segmentation_interface* s_implementation;
};

}  // namespace velnor

#endif
