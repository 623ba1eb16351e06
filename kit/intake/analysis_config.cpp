// Declared with the platform, which caches it (kit/platform/analysis_config.h); the code
// is here, beside the markup records that the strict reader makes of the file.

#include "kit/platform/analysis_config.h"

#include "kit/foundation/failure.h"
#include "kit/intake/config_reading.h"

#include <cmath>
#include <limits>

namespace velnor {

namespace config_reading {

// Matches only on equal length and then the same code in each position, each keyword byte read as
// unsigned char, so the match is exact and case-sensitive; an empty keyword matches only an empty
// name.
bool is_keyword(const text& name, const char* keyword) {
    const unsigned long n = char_ptr_utils::char_ptr_length(keyword);
    if (name.length() != n)
        return false;
    for (unsigned long i = 0; i < n; ++i)
        if (name.characters()[i].code() != static_cast<unsigned char>(keyword[i]))
            return false;
    return true;
}

// Never returns: it always throws resource_wrong_syntax, and a null identification becomes an
// empty string.
void refuse(const char* message_text, const char* identification) {
    throw resource_wrong_syntax(message_text, identification ? identification : "");
}

namespace {

bool is_digit(const character& c) { return c.code() >= '0' && c.code() <= '9'; }

// Builds the text shown to the user, e.g. for "12x" and "a decimal integer": The value "12x" is
// not a decimal integer (file: ...), then throws through refuse.
[[noreturn]] void refuse_number(const text& value, const char* what, const char* identification) {
    message m(4096);
    m << "The value \"" << value << "\" is not " << what << " (file: "
      << (identification ? identification : "") << ")";
    refuse(m, identification);
}

}  // namespace

// Reads an optional sign and then decimal digits only, refusing a lone sign, any other character
// and any value outside [low, high]. An empty value reads as 0, so it passes only when 0 lies in
// the range.
long long to_integer(const text& value, long long low, long long high, const char* identification) {
    const unsigned long n = value.length();
    unsigned long i = 0;
    bool negative = false;
    if (n > 0 && (value[0].code() == '-' || value[0].code() == '+')) {
        negative = value[0].code() == '-';
        i = 1;
        if (n == 1)
            refuse_number(value, "a decimal integer", identification);
    }
    // The magnitude is gathered in unsigned 64-bit arithmetic and refused
    // before it could wrap.
    unsigned long long magnitude = 0;
    for (; i < n; ++i) {
        if (!is_digit(value[i]))
            refuse_number(value, "a decimal integer", identification);
        const unsigned long long digit = value[i].code() - '0';
        // magnitude * 10 + digit stays within the maximum exactly when magnitude is at most (max -
        // digit) / 10 in integer division, so the test comes before the multiplication.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            refuse_number(value, "an integer in the allowed range", identification);
        magnitude = magnitude * 10 + digit;
    }
    long long result = 0;
    // A nonzero negative value needs magnitude <= |low|. With low = INT_MIN: -(low + 1) + 1 =
    // 2147483647 + 1 = 2147483648, so "-2147483648" passes and "-2147483649" is refused. Any low
    // >= 0 refuses every nonzero negative value.
    if (negative && magnitude != 0) {
        // |low| without overflowing when low is the smallest long long.
        if (low >= 0 || magnitude > static_cast<unsigned long long>(-(low + 1)) + 1)
            refuse_number(value, "an integer in the allowed range", identification);
        // Built as -(m - 1) - 1 so that a magnitude equal to |LLONG_MIN| is never cast to long
        // long itself.
        result = -static_cast<long long>(magnitude - 1) - 1;
    } else {
        if (high < 0 || magnitude > static_cast<unsigned long long>(high))
            refuse_number(value, "an integer in the allowed range", identification);
        result = static_cast<long long>(magnitude);
    }
    // Catches what the branches above do not, such as "-0" or "5" read against a positive low.
    if (result < low || result > high)
        refuse_number(value, "an integer in the allowed range", identification);
    return result;
}

// Accepts an optional sign, digits and at most one '.', with no exponent; a second '.' fails as a
// non-digit. An empty value returns 0.0, while "." or "-" alone are refused because no digit was
// seen. ".5" and "5." are both accepted.
double to_decimal(const text& value, const char* identification) {
    const unsigned long n = value.length();
    if (n == 0)
        return 0.0;
    unsigned long i = 0;
    bool negative = false;
    if (value[0].code() == '-' || value[0].code() == '+') {
        negative = value[0].code() == '-';
        i = 1;
    }
    unsigned long point = n;
    unsigned long digits = 0;
    for (unsigned long k = i; k < n; ++k) {
        if (value[k].code() == '.' && point == n)
            point = k;
        else if (is_digit(value[k]))
            ++digits;
        else
            refuse_number(value, "a decimal number", identification);
    }
    if (digits == 0)
        refuse_number(value, "a decimal number", identification);
    double whole = 0.0;
    for (unsigned long k = i; k < point; ++k)
        whole = whole * 10.0 + (value[k].code() - '0');
    double fraction = 0.0;
    // Walks the fraction digits from the last back to the first, dividing by ten each time. For
    // "3.25": 5, then 5 / 10 + 2 = 2.5, and the line below gives 3 + 0.25.
    for (unsigned long k = n; point < n && k > point + 1; --k)
        fraction = fraction / 10.0 + (value[k - 1].code() - '0');
    double result = whole + fraction / 10.0;
    // Enough whole digits push whole to infinity, which is refused here.
    if (!std::isfinite(result))
        refuse_number(value, "a decimal number in the allowed range", identification);
    return negative ? -result : result;
}

// The returned reference points into the item's own attribute list. An item with no attributes, or
// whose first attribute is not exactly "key", is refused.
const markup::attribute_value_pair& item_key(element item, const char* identification) {
    if ((*item).first_attribute() == (*item).end_attribute())
        refuse("No first attribute found within the \"item\" markup", identification);
    const markup::attribute_value_pair& key = *(*item).first_attribute();
    if (!is_keyword(key.attribute(), "key"))
        refuse("The first attribute in the \"item\" markup must be \"key\"", identification);
    return key;
}

// Same rule as item_key, with messages that name the "list" markup.
const markup::attribute_value_pair& list_key(element list, const char* identification) {
    if ((*list).first_attribute() == (*list).end_attribute())
        refuse("No first attribute found within the \"list\" markup", identification);
    const markup::attribute_value_pair& key = *(*list).first_attribute();
    if (!is_keyword(key.attribute(), "key"))
        refuse("The first attribute in the \"list\" markup must be \"key\"", identification);
    return key;
}

}  // namespace config_reading

// analysis_config

analysis_config::analysis_config(const char* identification)
    : c_identification(identification ? identification : ""), c_sub(1024, 2.0f) {}

analysis_config::~analysis_config() {}

bool analysis_config::compare(const text& name, const char* keyword) const {
    return config_reading::is_keyword(name, keyword);
}

void analysis_config::refuse(const char* message_text) const {
    config_reading::refuse(message_text, c_identification.ptr());
}

// The set keeps the text that text_suballocation over c_sub gives back, not t itself.
text analysis_config::copy_text(const text& t) { return text_suballocation(c_sub, t).get_text(); }

// A value already in the set is skipped, so copy_text runs once per distinct text.
void analysis_config::add_text(text_set& set, const text& t) {
    if (set.find(t) == set.end())
        set.insert(copy_text(t));
}

// A matching top-level name sets state before read_list runs, so each read_item call knows which
// field its items fill. Names found in no table row are skipped without error, but "item" or
// "list" at this level is always refused.
void analysis_config::read_top_level(const segment_interface& segment, const keyword_state* table,
                                     std::size_t count, int& state) {
    for (iterator e = segment.first_markup(); e != segment.end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item") || compare(name, "list"))
            refuse("An \"item\" or \"list\" markup must be nested");
        for (std::size_t k = 0; k < count; ++k) {
            if (compare(name, table[k].keyword)) {
                state = table[k].state;
                read_list(e);
                break;
            }
        }
    }
}

// Only items are read. The "!" markup is passed over, a nested list is refused, and any other
// markup is refused too.
void analysis_config::read_list(iterator element) {
    for (iterator e = (*element).first_markup(); e != (*element).end_markup(); ++e) {
        const text& name = (*e).type_name();
        if (compare(name, "item"))
            read_item(e);
        else if (compare(name, "list"))
            refuse("Document analysis configuration does not expect a nested \"list\" markup");
        else if (!compare(name, "!"))
            refuse("Only \"item\" or \"list\" markup or comments can be nested");
    }
}

// analysis_markup_config

namespace {

// One default-constructed comparator is shared by every text set of both config classes.
const analysis_config::text_set::key_compare text_order{};

}  // namespace

// Without a config file, the limits stay 15 and 1000 and quotes are not stripped.
analysis_markup_config::analysis_markup_config(const char* identification)
    : analysis_config(identification), c_state(0), c_sentence_ambiguity_limit(15),
      c_sentence_token_limit(1000), c_strip_unbalanced_quotes(false),
      c_paragraph_breaking(text_order, c_sub), c_sentence_breaking(text_order, c_sub),
      c_title_enclosing(text_order, c_sub), c_query_enclosing(text_order, c_sub),
      c_document_enclosing(text_order, c_sub),
      c_markup_identification(identification ? identification : "") {}

analysis_markup_config::~analysis_markup_config() {
    c_paragraph_breaking.clear();
    c_sentence_breaking.clear();
    c_title_enclosing.clear();
    c_query_enclosing.clear();
    c_document_enclosing.clear();
}

// The state numbers 1 to 8 are the cases of read_item's switch. Each row's keyword must match a
// top-level markup name exactly.
void analysis_markup_config::read_config_file(const segment_interface& segment) {
    static const keyword_state table[] = {
        {"paragraph-breaking-markup", 3}, {"sentence-breaking-markup", 4},
        {"title-enclosing-markup", 7},    {"query-enclosing-markup", 8},
        {"document-enclosing-markup", 6}, {"sentence-ambiguity-limit", 1},
        {"sentence-token-limit", 2},      {"strip-unbalanced-quotes", 5},
    };
    read_top_level(segment, table, sizeof(table) / sizeof(table[0]), c_state);
}

// The value of the item's key attribute goes to the field that the last matched top-level keyword
// chose.
void analysis_markup_config::read_item(iterator item) {
    const text& value = config_reading::item_key(item, c_markup_identification.ptr()).value();
    // The limits are 32-bit values widened with their sign.
    const long long low = std::numeric_limits<int>::min();
    const long long high = std::numeric_limits<int>::max();
    switch (c_state) {
    case 1:
        c_sentence_ambiguity_limit = static_cast<long>(
            config_reading::to_integer(value, low, high, c_markup_identification.ptr()));
        break;
    case 2:
        c_sentence_token_limit = static_cast<long>(
            config_reading::to_integer(value, low, high, c_markup_identification.ptr()));
        break;
    case 3:
        add_text(c_paragraph_breaking, value);
        break;
    case 4:
        add_text(c_sentence_breaking, value);
        break;
    // Only the exact value "true" sets the flag. Any other value leaves it as it was, so a later
    // item never clears it.
    case 5:
        if (compare(value, "true"))
            c_strip_unbalanced_quotes = true;
        break;
    case 6:
        add_text(c_document_enclosing, value);
        break;
    case 7:
        add_text(c_title_enclosing, value);
        break;
    case 8:
        add_text(c_query_enclosing, value);
        break;
    default:
        break;
    }
}

// analysis_language_config

analysis_language_config::analysis_language_config(const char* identification)
    : analysis_config(identification), c_state(0), c_sentence_ending_punct(text_order, c_sub),
      c_start_bibliography(text_order, c_sub), c_end_bibliography(text_order, c_sub),
      c_non_sentence_ending_abbrev(text_order, c_sub), c_sentence_starts(text_order, c_sub),
      c_sentence_endings(text_order, c_sub), c_uncapitalized_title_words(text_order, c_sub),
      c_language_identification(identification ? identification : "") {}

analysis_language_config::~analysis_language_config() {
    c_sentence_ending_punct.clear();
    c_start_bibliography.clear();
    c_end_bibliography.clear();
    c_non_sentence_ending_abbrev.clear();
    c_sentence_starts.clear();
    c_sentence_endings.clear();
    c_uncapitalized_title_words.clear();
}

// States 9 to 15 keep this table apart from the markup config's 1 to 8; each one selects a case in
// the read_item below.
void analysis_language_config::read_config_file(const segment_interface& segment) {
    static const keyword_state table[] = {
        {"sentence-ending-punct", 9},       {"start-bibliography-section", 10},
        {"end-bibliography-section", 11},   {"non-sentence-ending-abbrev", 12},
        {"sentence-starts", 13},            {"sentence-endings", 14},
        {"uncapitalized-title-words", 15},
    };
    read_top_level(segment, table, sizeof(table) / sizeof(table[0]), c_state);
}

// Each item's key value is added, without duplicates, to the set chosen by the last matched
// keyword.
void analysis_language_config::read_item(iterator item) {
    const text& value = config_reading::item_key(item, c_language_identification.ptr()).value();
    switch (c_state) {
    case 9:
        add_text(c_sentence_ending_punct, value);
        break;
    case 10:
        add_text(c_start_bibliography, value);
        break;
    case 11:
        add_text(c_end_bibliography, value);
        break;
    case 12:
        add_text(c_non_sentence_ending_abbrev, value);
        break;
    case 13:
        add_text(c_sentence_starts, value);
        break;
    case 14:
        add_text(c_sentence_endings, value);
        break;
    case 15:
        add_text(c_uncapitalized_title_words, value);
        break;
    default:
        break;
    }
}

}  // namespace velnor
