/*
 * Checks the configuration number parsers. to_integer accepts an optional sign and decimal digits
 * within an inclusive range the caller gives, and to_decimal additionally allows one point. Any
 * other text, spaces included, is refused as error 8, with a message quoting the value and naming
 * the file.
 */
#include "kit/platform/analysis_config.h"

#include "tests/kit/platform/config_reading.h"
#include "tests/kit/platform/config_test_names.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velnor;
using velnor_test::word;

namespace {

// Shown in every refusal as "(file: /kit/numbers)".
const char* const id = "/kit/numbers";

}  // namespace

TEST(ConfigNumbers, IntegersAreSignAndDigitsWithinTheSettingsRange) {
    // Held as long long so that the negative int minimum and the unsigned maximum fit one type.
    const long long i32_min = std::numeric_limits<int>::min();
    const long long i32_max = std::numeric_limits<int>::max();
    const long long u32_max = std::numeric_limits<unsigned int>::max();
    struct accepted {
        const char* value;
        long long low, high, result;
    };
    // An empty value gives 0, and "-0" is allowed in an unsigned range. Both range ends are
    // inclusive: 4294967295 is accepted against the unsigned maximum.
    const accepted good[] = {
        {"12", 0, u32_max, 12},          {"", 0, u32_max, 0},
        {"+7", 0, u32_max, 7},           {"-0", 0, u32_max, 0},
        {"4294967295", 0, u32_max, 4294967295LL},
        {"-2147483648", i32_min, i32_max, i32_min},
        {"2147483647", i32_min, i32_max, i32_max},
        {"-15", i32_min, i32_max, -15},
    };
    for (const accepted& c : good)
        EXPECT_EQ(config_reading::to_integer(word(c.value), c.low, c.high, id), c.result) << c.value;

    struct refused_value {
        const char* value;
        long long low, high;
        const char* message;
    };
    // A value with the right form but past a bound is "not an integer in the allowed range". This
    // includes 23 digits, which exceed even long long. Any character other than a leading sign and
    // digits is "not a decimal integer".
    const refused_value bad[] = {
        {"1x", 0, u32_max, "The value \"1x\" is not a decimal integer (file: /kit/numbers)"},
        {" 12", 0, u32_max, "The value \" 12\" is not a decimal integer (file: /kit/numbers)"},
        {"12 ", 0, u32_max, "The value \"12 \" is not a decimal integer (file: /kit/numbers)"},
        {"1e-3", 0, u32_max, "The value \"1e-3\" is not a decimal integer (file: /kit/numbers)"},
        {"1.0", 0, u32_max, "The value \"1.0\" is not a decimal integer (file: /kit/numbers)"},
        {"-", 0, u32_max, "The value \"-\" is not a decimal integer (file: /kit/numbers)"},
        {"4294967296", 0, u32_max,
         "The value \"4294967296\" is not an integer in the allowed range (file: /kit/numbers)"},
        {"-1", 0, u32_max,
         "The value \"-1\" is not an integer in the allowed range (file: /kit/numbers)"},
        {"2147483648", i32_min, i32_max,
         "The value \"2147483648\" is not an integer in the allowed range (file: /kit/numbers)"},
        {"-2147483649", i32_min, i32_max,
         "The value \"-2147483649\" is not an integer in the allowed range (file: /kit/numbers)"},
        {"99999999999999999999999", 0, u32_max,
         "The value \"99999999999999999999999\" is not an integer in the allowed range (file: "
         "/kit/numbers)"},
    };
    for (const refused_value& c : bad) {
        velnor_test::refusal r = velnor_test::refused(
            [&] { config_reading::to_integer(word(c.value), c.low, c.high, id); });
        EXPECT_EQ(r.number, 8) << c.value;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.resource, id);
    }
}

// A point may lead or trail digits, and an empty value gives 0.0.
TEST(ConfigNumbers, DecimalsAllowOnePoint) {
    struct accepted {
        const char* value;
        double result;
    };
    const accepted good[] = {
        {"0.25", 0.25}, {"-3.5", -3.5}, {"7", 7.0}, {".5", 0.5}, {"5.", 5.0}, {"", 0.0},
        {"+1.5", 1.5},
    };
    for (const accepted& c : good)
        EXPECT_DOUBLE_EQ(config_reading::to_decimal(word(c.value), id), c.result) << c.value;
    // A lone point, a lone sign, a second point, an exponent, a comma or a space is refused.
    for (const char* value : {"1e-3", "1.2.3", ".", "-", " 1", "0,5", "1x"}) {
        velnor_test::refusal r =
            velnor_test::refused([&] { config_reading::to_decimal(word(value), id); });
        EXPECT_EQ(r.number, 8) << value;
        EXPECT_EQ(r.message, std::string("The value \"") + value +
                                 "\" is not a decimal number (file: /kit/numbers)");
    }
    // 400 nines exceed the range of double and are refused with error 8; only the number is
    // checked.
    const std::string huge(400, '9');
    velnor_test::refusal r =
        velnor_test::refused([&] { config_reading::to_decimal(word(huge), id); });
    EXPECT_EQ(r.number, 8);
}
