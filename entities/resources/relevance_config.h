#ifndef ENTITIES_RESOURCES_RELEVANCE_CONFIG_H
#define ENTITIES_RESOURCES_RELEVANCE_CONFIG_H

// The weights and bounds of relevance ranking, read from
// "pq.relevance-config".

#include "entities/engine/types/cvpq_string.h"
#include "kit/foundation/arena_hash.h"
#include "kit/foundation/heap_array.h"
#include "kit/foundation/rb_tree.h"
#include "kit/intake/segment.h"

namespace velnor {
class platform_interface;
class sentence;
}

// Probabilities of a sentence's position in a paragraph, each rounded to
// single precision.
struct three_float_item {
    three_float_item() noexcept : first_sent(0.0), mid_sent(0.0), end_sent(0.0) {}
    three_float_item(float first, float mid, float end) noexcept
        : first_sent(first), mid_sent(mid), end_sent(end) {}
    double first_sent;
    double mid_sent;
    double end_sent;
};

class relevance_config {
public:
    struct text_cmp {
        bool operator()(const velnor::text& a, const velnor::text& b) const { return a < b; }
    };
    typedef velnor::markup_element_list::const_iterator iterator;

    // The result of sentence_length.
    struct sentence_prop {
        unsigned long term_count;
        bool ends_with_punctuation;
    };

    // Reads directory + file_name at once.
    relevance_config(const char* directory, const char* file_name, velnor::platform_interface& platform);
    ~relevance_config();

    relevance_config(const relevance_config&) = delete;
    relevance_config& operator=(const relevance_config&) = delete;

    // The category's weight, or the default weight when it is not listed.
    double get_category_weight(const CvPQString& category) const;
    // Counts the sentence's terms and tells whether its last term is listed
    // sentence-ending punctuation.
    void sentence_length(const velnor::sentence* s, sentence_prop& result) const;

    velnor::suballocator m_arena;
    velnor::hash_map<CvPQString, double, CvPQString_hash> m_category_weights;
    velnor::set<velnor::text, text_cmp> m_sentence_ending_punct;
    double m_default_category_weight;
    unsigned long m_minimum_sentence_length;
    double m_sentence_weight;
    double m_heading_weight;
    double m_title_weight;
    double m_minimum_negative_score;
    double m_maximum_negative_score;
    double m_negative_score_factor;
    velnor::resizable_array<three_float_item> m_intro_paragraph;
    velnor::resizable_array<three_float_item> m_ending_paragraph;
    three_float_item m_other_paragraph;

private:
    void read_config_file(const velnor::segment_interface& segment);
    void read_category_weights(iterator element);
    void read_sentence_ending_punct(iterator element);
    void read_sentence_location_score(iterator element);
    void read_other_paragraph(iterator element);
    three_float_item read_probability_item(iterator item, const velnor::text& list_name) const;
    // The scalar of a key, checked to be a number; the parameter names the
    // value in the failure's text.
    double convert_to_number(const velnor::text& value, const std::string& parameter) const;
    double weight_in_range(const velnor::text& value, const std::string& parameter) const;
};

#endif
