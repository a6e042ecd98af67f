#include "double-bits.h"
#include "double-text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace {

/* The program never calls setlocale, so snprintf formats in the C locale. */
std::string printf_text(double value)
{
    char text[64];
    int length = std::snprintf(text, sizeof text, "%g", value);
    return std::string(text, static_cast<size_t>(length));
}

std::string our_text(double value)
{
    char text[double_text_capacity];
    size_t length = format_double_g(text, value);
    return std::string(text, length);
}

/* A JSON number reads back as a double: ".0" goes after a text with neither
 * point nor exponent. */
std::string as_number(const std::string &text)
{
    return text.find_first_of(".e") != std::string::npos ? text : text + ".0";
}

std::string our_number(double value)
{
    char text[double_text_capacity + 2];
    size_t length = format_double_number(text, value);
    return std::string(text, length);
}

/* The text, its length without writing, and the text as a JSON number. */
::testing::AssertionResult matches_printf(double value)
{
    std::string expected = printf_text(value);
    std::string actual = our_text(value);
    size_t length = double_g_length(value);
    std::string number = our_number(value);
    if (actual == expected && length == expected.size() && number == as_number(expected))
        return ::testing::AssertionSuccess();
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a = %.17g", value, value);
    return ::testing::AssertionFailure()
           << exact << ": wrote \"" << actual << "\", printf writes \"" << expected
           << "\"; length without writing: " << length << "; as a number: \"" << number << "\"";
}

using test_support::double_of_bits;

/* The double nearest to a decimal text, rounded as a parser would. */
double from_decimal(uint64_t significand, int exponent)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 "e%d", significand, exponent);
    return std::strtod(text, nullptr);
}

/* Checks the value and its neighbours up to `steps` ulps away on each side. */
::testing::AssertionResult neighbourhood_matches_printf(double centre, int steps)
{
    double below = centre, above = centre;
    for (int step = 0; step <= steps; ++step) {
        ::testing::AssertionResult result = matches_printf(below);
        if (result)
            result = matches_printf(above);
        if (!result)
            return result;
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    return ::testing::AssertionSuccess();
}

struct layout_case {
    double value;
    const char *text;
};

/* Names the case in test lists by its value and expected text. */
void PrintTo(const layout_case &c, std::ostream *os)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", c.value);
    *os << value << " as " << c.text;
}

class DoubleTextLayout : public ::testing::TestWithParam<layout_case> {};

TEST_P(DoubleTextLayout, WritesPrintfText)
{
    EXPECT_EQ(our_text(GetParam().value), GetParam().text);
    EXPECT_TRUE(matches_printf(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    HardCases, DoubleTextLayout,
    ::testing::Values(layout_case{0.0, "0"}, layout_case{-0.0, "-0"}, layout_case{1.0, "1"},
                      layout_case{-2.5, "-2.5"}, layout_case{100000.0, "100000"},
                      layout_case{999999.0, "999999"}, layout_case{999999.5, "1e+06"},
                      layout_case{999998.5, "999998"}, layout_case{1234565.0, "1.23456e+06"},
                      layout_case{1234575.0, "1.23458e+06"}, layout_case{123456.5, "123456"},
                      layout_case{123457.5, "123458"}, layout_case{9.999995e-5, "0.0001"},
                      layout_case{9.99999e-5, "9.99999e-05"}, layout_case{1e-4, "0.0001"},
                      layout_case{0.1, "0.1"}, layout_case{123456789012.0, "1.23457e+11"},
                      layout_case{0.0001234567, "0.000123457"}, layout_case{1e-5, "1e-05"},
                      layout_case{-65.613616999999977, "-65.6136"}, layout_case{1e16, "1e+16"},
                      layout_case{1e21, "1e+21"}, layout_case{1e22, "1e+22"},
                      layout_case{1e23, "1e+23"}, layout_case{1.5e-17, "1.5e-17"},
                      layout_case{1.5e28, "1.5e+28"}, layout_case{DBL_MAX, "1.79769e+308"},
                      layout_case{DBL_MIN, "2.22507e-308"},
                      layout_case{DBL_TRUE_MIN, "4.94066e-324"},
                      layout_case{double_of_bits(0x000fffffffffffff), "2.22507e-308"},
                      layout_case{-DBL_TRUE_MIN * 3, "-1.4822e-323"}, layout_case{INFINITY, "inf"},
                      layout_case{-INFINITY, "-inf"},
                      layout_case{std::numeric_limits<double>::quiet_NaN(), "nan"},
                      layout_case{-std::numeric_limits<double>::quiet_NaN(), "-nan"}));

/* Every power of ten a double reaches, and the doubles around it, where the
 * exponent of the text changes. */
TEST(DoubleText, MatchesPrintfAroundPowersOfTen)
{
    for (int exponent = -323; exponent <= 308; ++exponent) {
        double power = from_decimal(1, exponent);
        ASSERT_TRUE(neighbourhood_matches_printf(power, 3));
        ASSERT_TRUE(neighbourhood_matches_printf(from_decimal(9999995, exponent - 6), 3));
    }
}

/* Every binary exponent, subnormals included, where the choice between the
 * fast path and the fallback is made. */
TEST(DoubleText, MatchesPrintfAroundPowersOfTwo)
{
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        ASSERT_TRUE(neighbourhood_matches_printf(std::ldexp(1.0, exponent), 2));
}

/* Six digits and a half: the doubles nearest the tie, where rounding the
 * scaled value once could land on the wrong side. */
void check_six_digit_ties(uint64_t seed, int lowest_exponent, int highest_exponent,
                          int ties_per_exponent, int steps)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<uint64_t> six_digits(100000, 999999);
    for (int exponent = lowest_exponent; exponent <= highest_exponent; ++exponent) {
        for (int i = 0; i < ties_per_exponent; ++i) {
            double tie = from_decimal(six_digits(random) * 10 + 5, exponent);
            ASSERT_TRUE(neighbourhood_matches_printf(tie, steps));
        }
    }
}

TEST(DoubleText, MatchesPrintfAroundSixDigitTies)
{
    check_six_digit_ties(6, -330, 305, 40, 2);
}

/* Random bit patterns spread evenly over the binary exponents, subnormals
 * and NaNs included. */
void check_random_bit_patterns(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    for (long i = 0; i < count; ++i)
        ASSERT_TRUE(matches_printf(double_of_bits(random())));
}

/* Decimal-looking values with 1 to 17 digits at any decimal exponent, like
 * those parsed from JSON text. */
void check_random_decimals(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> digit_count(1, 17);
    std::uniform_int_distribution<int> exponent(-340, 310);
    for (long i = 0; i < count; ++i) {
        uint64_t limit = 1;
        for (int digits = digit_count(random); digits > 0; --digits)
            limit *= 10;
        uint64_t significand = random() % limit;
        ASSERT_TRUE(matches_printf(from_decimal(significand, exponent(random))));
    }
}

/* Uniform doubles in the ranges the fast path covers, at every scale. */
void check_random_magnitudes(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 30);
    for (long i = 0; i < count; ++i) {
        double value = unit(random) * std::pow(10.0, exponent(random));
        ASSERT_TRUE(matches_printf(random() & 1 ? value : -value));
    }
}

TEST(DoubleText, MatchesPrintfOnRandomBitPatterns)
{
    check_random_bit_patterns(1, DOUBLE_TEXT_SAMPLE);
}

TEST(DoubleText, MatchesPrintfOnRandomDecimals)
{
    check_random_decimals(2, DOUBLE_TEXT_SAMPLE);
}

TEST(DoubleText, MatchesPrintfOnRandomMagnitudes)
{
    check_random_magnitudes(3, DOUBLE_TEXT_SAMPLE);
}

/* The long run, 1.79e7 values in all: not part of the suite; run it with
 * --gtest_also_run_disabled_tests --gtest_filter='*LongRun*'. */
constexpr long long_run_count = 3400000;

TEST(DoubleText, DISABLED_LongRunOnRandomBitPatterns)
{
    check_random_bit_patterns(101, long_run_count);
}

TEST(DoubleText, DISABLED_LongRunOnRandomDecimals)
{
    check_random_decimals(102, long_run_count);
}

TEST(DoubleText, DISABLED_LongRunOnRandomMagnitudes)
{
    check_random_magnitudes(103, long_run_count);
}

/* Ties at every decimal exponent the fast path reaches, and a little beyond. */
TEST(DoubleText, DISABLED_LongRunAroundSixDigitTies)
{
    check_six_digit_ties(104, -24, 30, 20000, 3);
}

} // namespace
