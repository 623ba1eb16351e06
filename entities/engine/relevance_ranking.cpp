/*
 * Computes a relevance score for each alias group and writes it into every member. The constructor
 * runs the steps in an order where each needs the one before: per-sentence location scores, then
 * per-group frequency, category weight and PROP_MISC factor, then each group's mean sentence
 * score, then the raw products with their minimum and maximum, and last the scaling to 1..100
 * minus a penalty. Features and location scores live in the object's arena and stay readable
 * through the accessors.
 */
#include "entities/engine/relevance_ranking.h"

#include "entities/engine/types/pq_meta_data.h"
#include "entities/resources/relevance_config.h"

#include <cmath>

relevance_ranking::relevance_ranking(std::vector<CVPQ_Entity*>&, std::vector<std::vector<CVPQ_Entity*>>& groups,
                                     doc_meta_data& record, const relevance_config& configuration)
    : m_arena(1024, 2.0f),
      m_features(groups.size(), feature(), m_arena),
      m_record(record),
      m_min_raw(95.0),
      m_max_raw(0.0),
      m_penalty(0.0),
      m_largest_group(1),
      m_total(0),
      m_configuration(configuration),
      m_location_scores(m_arena),
      m_prop_misc("PROP_MISC") {
    // With no groups the features stay empty, and the division by the group count in set_values is
    // never reached.
    if (groups.empty())
        return;
    // Must run before assign_sentence_score, which reads m_location_scores.
    calculate_sentence_location_score();
    set_values(groups);
    for (std::size_t g = 0; g < groups.size(); ++g)
        m_features[g].sentence_score = assign_sentence_score(groups[g]);
    calculate_raw_score(groups);
    normalize_score();
    set_relevance_score(groups);
}

relevance_ranking::~relevance_ranking() {}

void relevance_ranking::calculate_sentence_location_score() {
    const velnor::vector<sentence_info>& sentences = m_record.sentences;
    m_location_scores.resize(sentences.size(), 0.0);
    const unsigned long intro = m_configuration.m_intro_paragraph.size();
    const unsigned long ending = m_configuration.m_ending_paragraph.size();
    const unsigned long paragraphs = m_record.paragraph_counter;
    for (unsigned long i = 0; i < sentences.size(); ++i) {
        const sentence_info& s = sentences[i];
        const three_float_item* triple = &m_configuration.m_other_paragraph;
        // Intro entries count forward from the first paragraph and ending entries count back from
        // the last; any other paragraph, including one at or past paragraph_counter, uses
        // m_other_paragraph.
        if (s.paragraph < intro) {
            triple = &m_configuration.m_intro_paragraph[s.paragraph];
        } else if (s.paragraph < paragraphs) {
            // q is the distance from the last paragraph: with 10 paragraphs and two ending
            // entries, paragraph 9 takes entry 0, paragraph 8 takes entry 1, and paragraph 7 falls
            // back to the other-paragraph triple.
            const unsigned long q = paragraphs - s.paragraph - 1;
            if (q < ending)
                triple = &m_configuration.m_ending_paragraph[q];
        }
        // Position 0 is tested first, so a sentence that both opens and closes its paragraph gets
        // first_sent.
        m_location_scores[i] = s.position == 0          ? triple->first_sent
                               : s.last_in_paragraph ? triple->end_sent
                                                     : triple->mid_sent;
    }
}

bool relevance_ranking::token_count_greater_than(const std::vector<CVPQ_Entity*>& group, unsigned long n) {
    for (const CVPQ_Entity* e : group)
        if (e->m_group && e->m_group->token_count > n)
            return true;
    return false;
}

void relevance_ranking::set_values(const std::vector<std::vector<CVPQ_Entity*>>& groups) {
    for (const std::vector<CVPQ_Entity*>& g : groups) {
        m_total += g.size();
        if (g.size() > m_largest_group)
            m_largest_group = g.size();
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::vector<CVPQ_Entity*>& g = groups[i];
        feature& f = m_features[i];
        // Frequency is the group's share of all grouped entities, so 3 of 12 gives 0.25.
        f.frequency = m_total ? static_cast<double>(g.size()) / static_cast<double>(m_total) : 0.0;
        f.category_weight = g.empty() ? 0.0 : m_configuration.get_category_weight(g.front()->m_category);
        f.prop_misc_factor = 1.0;
        // Halves a group whose first member is PROP_MISC when no member's group has more than two
        // tokens.
        if (!g.empty() && g.front()->m_group && g.front()->m_category == m_prop_misc &&
            !token_count_greater_than(g, 2))
            f.prop_misc_factor = 0.5;
        sum += f.frequency;
    }
    const double n = static_cast<double>(groups.size());
    const double mean = sum / n;
    double squares = 0.0;
    for (std::size_t i = 0; i < groups.size(); ++i)
        squares += (mean - m_features[i].frequency) * (mean - m_features[i].frequency);
    // Frequencies above the mean plus three population standard deviations are clipped to that cap
    // before raw scores are formed.
    const double cap = mean + 3.0 * std::sqrt(squares / n);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (m_features[i].frequency > cap)
            m_features[i].frequency = cap;
}

float relevance_ranking::assign_sentence_score(const std::vector<CVPQ_Entity*>& group) const {
    if (group.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const CVPQ_Entity* e : group) {
        // A sentence outside the document's tables adds nothing.
        if (e->m_sentence < m_record.sentence_scores.size())
            sum += static_cast<float>(m_record.sentence_scores[e->m_sentence]);
        if (e->m_sentence < m_location_scores.size())
            sum += static_cast<float>(m_location_scores[e->m_sentence]);
    }
    // Members whose sentence is outside both tables still count in the divisor, which lowers the
    // mean.
    return sum / static_cast<float>(group.size());
}

void relevance_ranking::calculate_raw_score(const std::vector<std::vector<CVPQ_Entity*>>& groups) {
    m_min_raw = 95.0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        feature& f = m_features[i];
        // A zero in any factor, such as a category weight of 0, makes the raw score zero.
        f.raw_score = f.frequency * f.sentence_score * f.category_weight * f.prop_misc_factor;
        if (f.raw_score > m_max_raw)
            m_max_raw = f.raw_score;
        if (f.raw_score < m_min_raw)
            m_min_raw = f.raw_score;
    }
}

void relevance_ranking::normalize_score() {
    if (m_min_raw < 0.0)
        m_min_raw = 1.0;
    double range = m_max_raw - m_min_raw;
    if (range == 0.0)
        range = 1.0;
    // Without sentences the share of the largest group counts as nothing.
    const double sentences = static_cast<double>(m_record.sentence_scores.size());
    const double share = sentences > 0.0 ? static_cast<double>(m_largest_group) / sentences : 0.0;
    // The penalty falls as the largest group's share of sentences grows, then is clamped between
    // the configured minimum and maximum.
    m_penalty = 100.0 - share * m_configuration.m_negative_score_factor;
    if (m_penalty > m_configuration.m_maximum_negative_score)
        m_penalty = m_configuration.m_maximum_negative_score;
    else if (m_penalty < m_configuration.m_minimum_negative_score)
        m_penalty = m_configuration.m_minimum_negative_score;
    for (std::size_t i = 0; i < m_features.size(); ++i) {
        feature& f = m_features[i];
        // Raw scores map linearly onto 6..100 before the penalty. With range 0.5, a raw score 0.25
        // above the minimum and a penalty of 3, a is 47 + 6 - 3 = 50.
        double a = 94.0 / range * (f.raw_score - m_min_raw) + 1.0 + 5.0 - m_penalty;
        if (!std::isfinite(a))
            a = 1.0;
        const double b = a < 1.0 ? 1.0 : a > 99.99 ? 100.0 : a;
        const double whole = std::floor(b);
        // Rounds half down: because b is at least 1, fmod by its whole part leaves the fraction,
        // so 50.5 stays 50 and 50.6 becomes 51.
        f.final_score = std::fmod(b, whole) > 0.5 ? whole + 1.0 : whole;
    }
}

void relevance_ranking::set_relevance_score(std::vector<std::vector<CVPQ_Entity*>>& groups) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (CVPQ_Entity* e : groups[i])
            e->m_relevance_score = static_cast<int>(m_features[i].final_score);
}
