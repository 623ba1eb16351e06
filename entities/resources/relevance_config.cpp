/*
 * Reads the relevance-scoring settings from a cp_1252 configuration file when the object is
 * constructed, then answers weight and sentence-shape queries. read_config_file dispatches each
 * top-level element by name. Category weights and the sentence-ending punctuation set are item
 * lists. Paragraph location probabilities go to read_sentence_location_score and its helpers. The
 * remaining elements are single numbers stored in fields. Numbers are parsed by is_decimal and
 * decimal_value rather than a library call. Every format error raises PQ_INVALID_ARGUMENT_ERROR
 * out of the constructor. The arena backs both lookup tables and holds the copied punctuation
 * texts.
 */
#include "entities/resources/relevance_config.h"

#include "entities/resources/engine_config_reading.h"
#include "kit/foundation/text.h"
#include "kit/intake/analysis_records.h"

#include <cstdio>

using engine_config::compare;
using engine_config::is_comment;
using engine_config::raise;
using engine_config::utf8;

namespace {

// The quoted file name used in item-list error messages.
const char* const file_label = "\"pq.relevance-config\"";

bool is_digit(unsigned int c) { return c >= '0' && c <= '9'; }

// An optional '-', digits, an optional '.' followed by digits, at least one
// digit in all. Gives the position of the '.' (or the length).
bool is_decimal(const velnor::text& t, unsigned long& point) {
    // Examples: "-12.5" gives true with point 3; "5." gives true with point 1; ".5" gives true
    // with point 0; "-" and "." give false because no digit is seen.
    unsigned long i = 0;
    const unsigned long n = t.length();
    if (i < n && t.characters()[i].code() == '-')
        ++i;
    bool digits = false;
    for (; i < n && is_digit(t.characters()[i].code()); ++i)
        digits = true;
    point = i;
    if (i < n && t.characters()[i].code() == '.')
        for (++i; i < n && is_digit(t.characters()[i].code()); ++i)
            digits = true;
    return digits && i == n;
}

// The value of a checked decimal text: the fraction is accumulated from its
// last digit backwards.
double decimal_value(const velnor::text& t, unsigned long point) {
    // The text must already have passed is_decimal; each digit's value is its code minus 48.
    // Example "12.75" with point 2: the integer part is 12, then the fraction loop reads 5, then 7
    // + 0.5 = 7.5, and stops before the '.'; 7.5 / 10 adds 0.75.
    unsigned long i = 0;
    bool negative = false;
    if (t.length() > 0 && t.characters()[0].code() == '-') {
        negative = true;
        i = 1;
    }
    double value = 0.0;
    for (; i < point; ++i)
        value = value * 10.0 + static_cast<std::uint32_t>(t.characters()[i].code() - 48);
    double fraction = 0.0;
    for (unsigned long k = t.length(); k > point + 1; --k)
        fraction = fraction / 10.0 + static_cast<std::uint32_t>(t.characters()[k - 1].code() - 48);
    value += fraction / 10.0;
    return negative ? -value : value;
}

std::string paragraph_list_error(const velnor::text& list, const std::string& rest) {
    return " Reading <" + utf8(list) + "> list:\n  " + rest;
}

}  // namespace

// Each default holds when its element or its value is absent. The whole file is read inside the
// constructor, so a malformed file means no object is built.
relevance_config::relevance_config(const char* directory, const char* file_name,
                                   velnor::platform_interface& platform)
    : m_arena(1024, 2.0f),
      m_category_weights(m_arena),
      m_sentence_ending_punct(m_arena),
      m_default_category_weight(1.0),
      m_minimum_sentence_length(1),
      m_sentence_weight(1.0),
      m_heading_weight(1.0),
      m_title_weight(1.0),
      m_minimum_negative_score(0.0),
      m_maximum_negative_score(0.0),
      m_negative_score_factor(0.0) {
    engine_config::read_engine_file(platform, directory, file_name, "cp_1252",
                                    [this](const velnor::segment_interface& s) { read_config_file(s); });
}

relevance_config::~relevance_config() {
    m_category_weights.clear();
    m_sentence_ending_punct.clear();
}

// A category not listed in the file gets default-category-weight, which is 1.0 unless set.
double relevance_config::get_category_weight(const CvPQString& category) const {
    auto found = m_category_weights.find(category);
    return found == m_category_weights.end() ? m_default_category_weight : (*found).second;
}

// Counts tokens from first_token up to, but not including, end_token, or until a null next. Only
// the last token's name is checked against the punctuation set. A null sentence gives 0 and false.
void relevance_config::sentence_length(const velnor::sentence* s, sentence_prop& result) const {
    result.term_count = 0;
    result.ends_with_punctuation = false;
    if (s == nullptr)
        return;
    const velnor::term* last = nullptr;
    for (const velnor::term* t = s->first_token(); t != nullptr && t != s->end_token(); t = t->next()) {
        ++result.term_count;
        last = t;
    }
    if (last != nullptr)
        result.ends_with_punctuation =
            m_sentence_ending_punct.find(last->name()) != m_sentence_ending_punct.end();
}

// An empty value reads as 0 rather than raising; any other non-decimal text raises.
double relevance_config::convert_to_number(const velnor::text& value, const std::string& parameter) const {
    if (value.length() == 0)
        return 0.0;
    unsigned long point = 0;
    if (!is_decimal(value, point))
        raise("Value of parameter \"" + parameter + "\"= \"" + utf8(value) +
                  "\" is not a number in pq.relevance-config.",
              PQ_INVALID_ARGUMENT_ERROR);
    return decimal_value(value, point);
}

// Accepts the range (0, 1]: 1.0 passes, while 0, a negative value, 1.5 or an empty value (read as
// 0) raise.
double relevance_config::weight_in_range(const velnor::text& value, const std::string& parameter) const {
    const double v = convert_to_number(value, parameter);
    if (!(v > 0.0 && v <= 1.0)) {
        char printed[512];
        std::snprintf(printed, sizeof printed, "%f", v);
        raise("Value of parameter \"" + parameter + "\"= \"" + printed +
                  "\" is out of range in pq.relevance-config. The value should be greater than 0 and less than 1 ",
              PQ_INVALID_ARGUMENT_ERROR);
    }
    return v;
}

// Unknown element names are skipped without error, and a repeated element overwrites the earlier
// value.
void relevance_config::read_config_file(const velnor::segment_interface& segment) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const velnor::markup& m = *e;
        const velnor::text& name = m.type_name();
        if (compare(name, "category-weight")) {
            read_category_weights(e);
            continue;
        }
        if (compare(name, "sentence-location-score")) {
            read_sentence_location_score(e);
            continue;
        }
        if (compare(name, "sentence-ending-punct")) {
            read_sentence_ending_punct(e);
            continue;
        }
        // The single values sit in the element's first attribute, whatever
        // its name; an element without one leaves the default.
        double* weight = engine_config::by_name<double>(name, {{"default-category-weight", &m_default_category_weight},
                                                               {"heading-weight", &m_heading_weight},
                                                               {"title-weight", &m_title_weight},
                                                               {"sentence-weight", &m_sentence_weight}});
        double* score = engine_config::by_name<double>(name, {{"minimum-negative-score", &m_minimum_negative_score},
                                                              {"maximum-negative-score", &m_maximum_negative_score},
                                                              {"negative-score-factor", &m_negative_score_factor}});
        const bool length = compare(name, "minimum-sentence-length");
        // A known name with no attributes keeps its current value, just like an unknown name.
        if ((!weight && !score && !length) || m.first_attribute() == m.end_attribute())
            continue;
        const velnor::text& value = (*m.first_attribute()).value();
        if (weight) {
            *weight = weight_in_range(value, utf8(name));
        } else if (score) {
            *score = convert_to_number(value, utf8(name));
        } else {
            // Fractions are truncated: 3.9 gives 3, 0.5 gives 0, -2 gives 0, and 2e19 gives the
            // largest unsigned long.
            const double v = convert_to_number(value, utf8(name));
            // A negative length means no minimum; a huge one stays huge.
            m_minimum_sentence_length = v <= 0.0    ? 0ul
                                        : v >= 1e19 ? static_cast<unsigned long>(-1)
                                                    : static_cast<unsigned long>(v);
        }
    }
}

namespace {

// The checks both item lists make: comments pass (false), anything but an
// item with `key` first is refused.
bool is_keyed_item(const velnor::markup& item) {
    // Shared by the category-weight and punctuation lists. Only the first attribute's name is
    // checked here; its value is read by the caller.
    if (is_comment(item))
        return false;
    if (!compare(item.type_name(), "item"))
        raise(std::string("Only \"item\" or comments can be nested in ") + file_label, PQ_INVALID_ARGUMENT_ERROR);
    if (item.first_attribute() == item.end_attribute())
        raise(std::string("No first attribute found within the \"item\" markup in ") + file_label,
              PQ_INVALID_ARGUMENT_ERROR);
    if (!compare((*item.first_attribute()).attribute(), "key"))
        raise(std::string("The first attribute in the \"item\" markup must be \"key\" in ") + file_label,
              PQ_INVALID_ARGUMENT_ERROR);
    return true;
}

}  // namespace

// Each item's key is a category and its second attribute must be weight, in (0, 1]. Attributes
// after the second are ignored, and a repeated category keeps its last weight.
void relevance_config::read_category_weights(iterator element) {
    for (iterator i = (*element).first_markup(); i != (*element).end_markup(); ++i) {
        const velnor::markup& item = *i;
        if (!is_keyed_item(item))
            continue;
        velnor::markup::attribute_list::const_iterator a = item.first_attribute();
        const velnor::text& category = (*a).value();
        ++a;
        if (a == item.end_attribute())
            raise("Attribute \"weight\" not specified for category \"" + utf8(category) + "\" in " + file_label,
                  PQ_INVALID_ARGUMENT_ERROR);
        if (!compare((*a).attribute(), "weight"))
            raise("Unknown attribute \"" + utf8((*a).attribute()) + "\" for category \"" + utf8(category) +
                      "\" in " + file_label,
                  PQ_INVALID_ARGUMENT_ERROR);
        const double weight = weight_in_range((*a).value(), utf8(category));
        m_category_weights[CvPQString(category)] = weight;
    }
}

void relevance_config::read_sentence_ending_punct(iterator element) {
    for (iterator i = (*element).first_markup(); i != (*element).end_markup(); ++i) {
        if (!is_keyed_item(*i))
            continue;
        // Only the key's value is used; the set stores the arena copy, not the segment's own text.
        velnor::text_suballocation copy(m_arena, (*(*i).first_attribute()).value());
        m_sentence_ending_punct.insert(copy.get_text());
    }
}

// Items of intro and ending lists are appended in order, so a repeated list adds to the earlier
// one; other-paragraph holds a single item and is replaced.
void relevance_config::read_sentence_location_score(iterator element) {
    for (iterator list = (*element).first_markup(); list != (*element).end_markup(); ++list) {
        const velnor::markup& m = *list;
        if (is_comment(m))
            continue;
        const bool intro = compare(m.type_name(), "intro-paragraph");
        if (intro || compare(m.type_name(), "ending-paragraph")) {
            velnor::resizable_array<three_float_item>& target = intro ? m_intro_paragraph : m_ending_paragraph;
            for (iterator i = m.first_markup(); i != m.end_markup(); ++i)
                if (!is_comment(*i))
                    target.push_back(read_probability_item(i, m.type_name()));
        } else if (compare(m.type_name(), "other-paragraph")) {
            read_other_paragraph(list);
        } else {
            raise("Reading <sentence-location-score> list:\nUnknown sentence-location-score, <" +
                      utf8(m.type_name()) + ">",
                  PQ_INVALID_ARGUMENT_ERROR);
        }
    }
}

// The first non-comment child must be a paragraph-prob item, or read_probability_item raises. Any
// later non-comment child raises. A list with only comments leaves m_other_paragraph unchanged.
void relevance_config::read_other_paragraph(iterator element) {
    bool read = false;
    for (iterator i = (*element).first_markup(); i != (*element).end_markup(); ++i) {
        if (is_comment(*i))
            continue;
        if (!read) {
            m_other_paragraph = read_probability_item(i, (*element).type_name());
            read = true;
        } else if (compare((*i).type_name(), "paragraph-prob")) {
            raise("Reading <other-paragraph> list:\nAccepts comments and *one* <paragraph-prob> item.",
                  PQ_INVALID_ARGUMENT_ERROR);
        } else {
            raise("Reading <other-paragraph> list:\nUnknown item, <" + utf8((*i).type_name()) + ">",
                  PQ_INVALID_ARGUMENT_ERROR);
        }
    }
}

// Example: first-sent="0.5" mid-sent="0.2" end-sent="0.3" gives the item (0.5, 0.2, 0.3). The
// values are narrowed to float and have no upper bound.
three_float_item relevance_config::read_probability_item(iterator item, const velnor::text& list_name) const {
    const velnor::markup& m = *item;
    if (!compare(m.type_name(), "paragraph-prob"))
        raise(paragraph_list_error(list_name, "expects <paragraph-prob> instead of <" + utf8(m.type_name()) + ">."),
              PQ_INVALID_ARGUMENT_ERROR);
    static const char* const names[3] = {"first-sent", "mid-sent", "end-sent"};
    float values[3];
    // Exactly the three names, in this order.
    velnor::markup::attribute_list::const_iterator a = m.first_attribute();
    int matched = 0;
    // The scan stops at the first name out of order. Attributes first-sent then end-sent give
    // matched 1 and raise; a fourth attribute leaves a short of the end and also raises.
    for (; a != m.end_attribute() && matched < 3 && compare((*a).attribute(), names[matched]); ++a)
        ++matched;
    if (matched != 3 || a != m.end_attribute())
        raise(paragraph_list_error(list_name, "expects <paragraph-prob> with 3 attributes: "
                                              "\"first-sent\", \"mid-sent\", and \"end-sent\""),
              PQ_INVALID_ARGUMENT_ERROR);
    // The second pass can step three times without checks because the first pass proved there are
    // exactly three attributes.
    a = m.first_attribute();
    for (int k = 0; k < 3; ++k, ++a) {
        const velnor::text& value = (*a).value();
        unsigned long point = 0;
        if (!is_decimal(value, point) || decimal_value(value, point) < 0.0)
            raise(paragraph_list_error(list_name, "expects 3 non negative floating point values."),
                  PQ_INVALID_ARGUMENT_ERROR);
        values[k] = static_cast<float>(decimal_value(value, point));
    }
    return three_float_item(values[0], values[1], values[2]);
}
