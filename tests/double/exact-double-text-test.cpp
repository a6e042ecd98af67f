#include "double-bits.h"
#include "exact-double-text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

namespace {

std::string our_text(double value)
{
    char text[exact_double_text_capacity];
    size_t length = format_double_exact(text, value);
    return std::string(text, length);
}

/* Python's repr of the shortest digits std::to_chars finds, built as text. */
std::string expected_text(double value)
{
    char scientific[64];
    char *end = std::to_chars(scientific, scientific + sizeof scientific, value,
                              std::chars_format::scientific)
                    .ptr;
    std::string text(scientific, end);
    std::string sign;
    if (text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); /* the point */
    if (exponent < -4 || exponent >= 16) {
        std::string mantissa =
            digits.size() > 1 ? digits.substr(0, 1) + "." + digits.substr(1) : digits;
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return sign + mantissa + tail;
    }
    if (exponent < 0)
        return sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    size_t whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole)
        return sign + digits + std::string(whole - digits.size(), '0') + ".0";
    return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

using test_support::bits_of;
using test_support::double_of_bits;

/* Reads back bit for bit, is the shortest (to_chars' digits) and measures
 * what it writes. */
::testing::AssertionResult reads_back_exactly(double value)
{
    std::string text = our_text(value);
    size_t length = double_exact_length(value);
    double back = std::strtod(text.c_str(), nullptr);
    std::string expected = expected_text(value);
    if (bits_of(back) == bits_of(value) && text == expected && length == text.size())
        return ::testing::AssertionSuccess();
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a = %.17g", value, value);
    return ::testing::AssertionFailure()
           << exact << ": wrote \"" << text << "\", expected \"" << expected
           << "\", which reads back as " << back << "; length without writing: " << length;
}

/* The value and its finite neighbours up to `steps` ulps away on each side. */
::testing::AssertionResult neighbourhood_reads_back(double centre, int steps)
{
    double below = centre, above = centre;
    for (int step = 0; step <= steps; ++step) {
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (std::isfinite(below))
            result = reads_back_exactly(below);
        if (result && std::isfinite(above))
            result = reads_back_exactly(above);
        if (!result)
            return result;
        below = std::nextafter(below, -INFINITY);
        above = std::nextafter(above, INFINITY);
    }
    return ::testing::AssertionSuccess();
}

double from_decimal(uint64_t significand, int exponent)
{
    char text[48];
    std::snprintf(text, sizeof text, "%" PRIu64 "e%d", significand, exponent);
    return std::strtod(text, nullptr);
}

struct text_case {
    double value;
    const char *text;
};

void PrintTo(const text_case &c, std::ostream *os)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", c.value);
    *os << value << " as " << c.text;
}

class ExactDoubleText : public ::testing::TestWithParam<text_case> {};

TEST_P(ExactDoubleText, WritesShortestText)
{
    EXPECT_EQ(our_text(GetParam().value), GetParam().text);
    EXPECT_TRUE(reads_back_exactly(GetParam().value));
}

/* The texts Python's repr gives for the same values. */
INSTANTIATE_TEST_SUITE_P(
    Layout, ExactDoubleText,
    ::testing::Values(
        text_case{0.0, "0.0"}, text_case{-0.0, "-0.0"}, text_case{1.0, "1.0"},
        text_case{100.0, "100.0"}, text_case{-2.5, "-2.5"}, text_case{0.1, "0.1"},
        text_case{2.0 / 3.0, "0.6666666666666666"}, text_case{52.520008, "52.520008"},
        text_case{1703426400.123, "1703426400.123"},
        text_case{-65.613616999999977, "-65.61361699999998"}, text_case{0.0001, "0.0001"},
        text_case{0.00012345678901234567, "0.00012345678901234567"}, text_case{0.00001, "1e-05"},
        text_case{1.5e-5, "1.5e-05"}, text_case{1e-7, "1e-07"},
        text_case{1e15, "1000000000000000.0"}, text_case{9999999999999998.0, "9999999999999998.0"},
        text_case{9007199254740993.0, "9007199254740992.0"}, text_case{1e16, "1e+16"},
        text_case{123456789012345678.0, "1.2345678901234568e+17"}, text_case{1e23, "1e+23"},
        text_case{1e100, "1e+100"}, text_case{0x1p-33, "1.1641532182693481e-10"},
        text_case{0x1p51, "2251799813685248.0"}, text_case{DBL_MAX, "1.7976931348623157e+308"},
        text_case{-DBL_MAX, "-1.7976931348623157e+308"},
        text_case{DBL_MIN, "2.2250738585072014e-308"}, text_case{DBL_TRUE_MIN, "5e-324"},
        text_case{-DBL_TRUE_MIN, "-5e-324"}));

/* The ways the integer path finds the digits: the one multiple of 1000 in
 * range, with zeros dropped from its low eight digits, all of them, or more
 * (into the high half); else the nearest multiple of 100 (16 digits) or of
 * 10 (17). Then the doubles at both ends of the path and around 2^53. */
INSTANTIATE_TEST_SUITE_P(
    IntegerPath, ExactDoubleText,
    ::testing::Values(text_case{123456.7, "123456.7"}, text_case{12345678.9, "12345678.9"},
                      text_case{1234567.0, "1234567.0"}, text_case{52.5, "52.5"},
                      text_case{1.5, "1.5"}, text_case{0.1 + 0.2, "0.30000000000000004"},
                      text_case{4.35, "4.35"}, text_case{3.0000000000000004, "3.0000000000000004"},
                      text_case{100.00000000000001, "100.00000000000001"},
                      text_case{9.999999999999999e-05, "9.999999999999999e-05"},
                      text_case{0x1.fffffffffffffp-34, "1.164153218269348e-10"},
                      text_case{0x1.0000000000001p-33, "1.1641532182693484e-10"},
                      text_case{0x1p50, "1125899906842624.0"},
                      text_case{0x1.fffffffffffffp50, "2251799813685247.8"},
                      text_case{9007199254740991.0, "9007199254740991.0"},
                      text_case{9007199254740994.0, "9007199254740994.0"},
                      text_case{-9007199254740991.0, "-9007199254740991.0"}));

/* Every count of digits from 1 to 17, so every count of zeros after them,
 * at every decimal exponent the integer path covers and past its ends. */
TEST(ExactDoubleText, ReadsBackAtEveryDigitCount)
{
    const uint64_t pattern = 12345678901234567;
    for (int digits = 1; digits <= 17; ++digits) {
        uint64_t significand = pattern;
        for (int drop = 17 - digits; drop > 0; --drop)
            significand /= 10;
        for (uint64_t last = 1; last <= 9; last += 4) {
            const uint64_t value = significand - significand % 10 + last;
            for (int exponent = -12; exponent <= 17; ++exponent)
                ASSERT_TRUE(neighbourhood_reads_back(from_decimal(value, exponent - digits), 1));
        }
    }
}

/* Every power of ten a double reaches, and the doubles around it. */
TEST(ExactDoubleText, ReadsBackAroundPowersOfTen)
{
    for (int exponent = -323; exponent <= 308; ++exponent)
        ASSERT_TRUE(neighbourhood_reads_back(from_decimal(1, exponent), 3));
}

/* Every binary exponent, subnormals included: the edges of the integer path
 * and the narrower gap below each power of two. */
TEST(ExactDoubleText, ReadsBackAroundPowersOfTwo)
{
    for (int exponent = -1074; exponent <= 1023; ++exponent) {
        ASSERT_TRUE(neighbourhood_reads_back(std::ldexp(1.0, exponent), 3));
        ASSERT_TRUE(neighbourhood_reads_back(-std::ldexp(1.0, exponent), 1));
    }
}

/* The largest doubles, the subnormals at both ends and the normals next to
 * them. */
TEST(ExactDoubleText, ReadsBackAtTheEnds)
{
    ASSERT_TRUE(neighbourhood_reads_back(DBL_MAX, 20));
    ASSERT_TRUE(neighbourhood_reads_back(DBL_MIN, 20));
    ASSERT_TRUE(neighbourhood_reads_back(double_of_bits(0x000fffffffffffff), 20));
    for (uint64_t bits = 1; bits < 2000; ++bits)
        ASSERT_TRUE(reads_back_exactly(double_of_bits(bits)));
}

/* Decimals that end in 5 past the 15th to 17th digit: the doubles nearest
 * them sit right by a tie of the digits left when one is stripped. */
TEST(ExactDoubleText, ReadsBackAroundDigitTies)
{
    std::mt19937_64 random(7);
    for (int digits = 15; digits <= 17; ++digits) {
        uint64_t low = 1;
        for (int i = 1; i < digits; ++i)
            low *= 10;
        std::uniform_int_distribution<uint64_t> significand(low, 10 * low - 1);
        for (int exponent = -330; exponent <= 300; exponent += 3)
            ASSERT_TRUE(neighbourhood_reads_back(
                from_decimal(significand(random) * 10 + 5, exponent - digits), 2));
    }
}

/* Doubles exactly on a tie between two shortest candidates: small integers
 * and halves, whose every digit is exact. */
TEST(ExactDoubleText, ReadsBackOnExactValues)
{
    for (uint64_t whole = 1; whole < 100000; whole += 7) {
        ASSERT_TRUE(reads_back_exactly(static_cast<double>(whole)));
        ASSERT_TRUE(reads_back_exactly(static_cast<double>(whole) + 0.5));
        ASSERT_TRUE(reads_back_exactly(static_cast<double>(whole) / 1024.0));
        ASSERT_TRUE(reads_back_exactly(static_cast<double>(whole << 40)));
    }
}

/* Random bit patterns over every binary exponent; infinities and NaNs are
 * skipped, they are not the formatter's. */
void check_random_bit_patterns(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    for (long i = 0; i < count; ++i) {
        double value = double_of_bits(random());
        if (std::isfinite(value)) {
            ASSERT_TRUE(reads_back_exactly(value));
        }
    }
}

/* Random significands and signs at the binary exponents the integer path
 * covers, and a few beyond each end. */
void check_random_integer_path_patterns(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<uint64_t> biased_exponent(1023 - 36, 1023 + 53);
    for (long i = 0; i < count; ++i) {
        uint64_t bits = random();
        bits = (bits & 0x800fffffffffffff) | biased_exponent(random) << 52;
        ASSERT_TRUE(reads_back_exactly(double_of_bits(bits)));
    }
}

/* Decimal-looking values with 1 to 17 digits, as parsed from JSON text. */
void check_random_decimals(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> digit_count(1, 17);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (long i = 0; i < count; ++i) {
        uint64_t limit = 1;
        for (int digits = digit_count(random); digits > 0; --digits)
            limit *= 10;
        ASSERT_TRUE(reads_back_exactly(from_decimal(random() % limit, exponent(random))));
    }
}

/* Uniform doubles in [1, 10) at the scales data has. */
void check_random_magnitudes(uint64_t seed, long count)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 17);
    for (long i = 0; i < count; ++i) {
        double value = unit(random) * std::pow(10.0, exponent(random));
        ASSERT_TRUE(reads_back_exactly(random() & 1 ? value : -value));
    }
}

TEST(ExactDoubleText, ReadsBackOnRandomBitPatterns)
{
    check_random_bit_patterns(11, DOUBLE_TEXT_SAMPLE);
}

TEST(ExactDoubleText, ReadsBackOnRandomIntegerPathPatterns)
{
    check_random_integer_path_patterns(14, DOUBLE_TEXT_SAMPLE);
}

TEST(ExactDoubleText, ReadsBackOnRandomDecimals)
{
    check_random_decimals(12, DOUBLE_TEXT_SAMPLE);
}

TEST(ExactDoubleText, ReadsBackOnRandomMagnitudes)
{
    check_random_magnitudes(13, DOUBLE_TEXT_SAMPLE);
}

/* The long run, 10^7 random bit patterns over all doubles and 10^7 where
 * the integer path works: not part of the suite; run it with
 * --gtest_also_run_disabled_tests --gtest_filter='*LongRun*'. */
TEST(ExactDoubleText, DISABLED_LongRunOnRandomBitPatterns)
{
    check_random_bit_patterns(111, 10000000);
}

TEST(ExactDoubleText, DISABLED_LongRunOnRandomIntegerPathPatterns)
{
    check_random_integer_path_patterns(113, 10000000);
}

TEST(ExactDoubleText, DISABLED_LongRunOnRandomDecimals)
{
    check_random_decimals(112, 3000000);
}

} // namespace
