#ifndef VELNOR_ANALYSIS_RETAGGING_H
#define VELNOR_ANALYSIS_RETAGGING_H

// Retagging: the tags of an upstream tagging stage mapped to another tag
// set. Each upstream tag and its alternatives is looked up with every
// spelling of its word as a word-and-tag key (word, 0xFFFFFFFE, tag,
// 0xFFFFFFFF) in the language setting's remapper lexicon, and failing that
// in its remapper guesser; the tags found form one alternative chain per
// word, each name once. A word whose tags neither knows keeps its first
// upstream tag. A remapper that knows the key "^U^T^F^8" is keyed by the
// UTF-8 bytes of the words, one character per byte.

#include "kit/analysis/stage_forwarding.h"
#include "kit/analysis/stage_interfaces.h"
#include "kit/analysis/stage_support.h"
#include "kit/foundation/converter.h"

#include <vector>

namespace velnor {

class resource_configuration_interface;

class retagging_implementation : public tagging_interface {
public:
    retagging_implementation(const resource_configuration_interface& configuration,
                             const document_analysis_interface& analysis, const tagging_interface& upstream,
                             const char* directory);
    ~retagging_implementation() override;

    retagging_implementation(const retagging_implementation&) = delete;
    retagging_implementation& operator=(const retagging_implementation&) = delete;

    const tag_assignment* first_tag_assignment(const sentence* s) const override;
    const tag_assignment* end_tag_assignment(const sentence*) const override { return nullptr; }
    unsigned int tag_assignment_number_limit() const override { return s_count; }
    bool found(const tag_assignment&) const override { return false; }
    platform_interface& get_platform() const override { return s_analysis.get_platform(); }

private:
    tag_assignment* retag_sentence(const sentence& s);
    // The chain of new tags for q and its alternatives from one lexicon,
    // or null.
    tag_assignment* make_retag_assignments(const tag_assignment& q, lexicon& remapper);
    // Looks up word and tag, inserting the results at the end of the list.
    void word_tag_lookup(lexicon& remapper, const text& word, const text& tag);
    // The word's UTF-8 bytes as characters, in a buffer grown to fit.
    text convert_to_utf8(const text& word);
    void remove_duplicates(tag_assignment* chain);
    tag_assignment* new_assignment(const text& name, const term* t);

    platform_implementation& s_platform;
    const document_analysis_interface& s_analysis;
    const tagging_interface& s_upstream;
    suballocator s_arena;
    // Held while one language setting is retagged.
    lexicon* s_remapper;
    lexicon* s_guesser;
    vector<tag_assignment*> s_heads;
    vector<bool> s_tagged;
    unsigned int s_count;
    unicode_to_x_converter s_converter;
    std::vector<unsigned char> s_bytes;
    std::vector<character> s_characters;
    bool s_utf8;
    // Working storage.
    scratch_arena s_scratch;
    sequence<text> s_results;
    std::vector<character> s_key;
};

tagging_interface* make_retagging(const resource_configuration_interface& configuration,
                                  const document_analysis_interface& analysis, const tagging_interface& upstream,
                                  const char* directory);
void delete_retagging(tagging_interface* stage);

// Owns one retagging stage.
class retagging : public tagging_interface {
public:
    retagging(const resource_configuration_interface& configuration, const document_analysis_interface& analysis,
              const tagging_interface& upstream, const char* directory);
    ~retagging() override;

    retagging() = delete;
    retagging(const retagging&) = delete;
    retagging& operator=(const retagging&) = delete;

    VELNOR_FORWARD_TAGS(*s_implementation)
    VELNOR_FORWARD_PLATFORM(*s_implementation)

    tagging_interface* get_implementation() const { return s_implementation; }

private:
    tagging_interface* s_implementation;
};

}  // namespace velnor

#endif
