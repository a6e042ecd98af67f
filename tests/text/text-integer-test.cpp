// The digit lanes of the integer and exact double writers, the first digit
// in the low lane whatever the machine's byte order: 32-bit machines build
// eight digits from two groups of four, which no 64-bit build takes.
#include "integer-text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string padded(uint32_t number, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, number);
    return text;
}

TEST(IntegerDigits, FourDigitGroupsSpellEveryNumberBelowTenThousand)
{
    for (uint32_t number = 0; number < 10000; ++number) {
        const uint32_t digits = four_digit_lanes(number);
        char text[4];
        for (size_t lane = 0; lane < sizeof text; ++lane)
            text[lane] = static_cast<char>(digits >> 8 * lane);
        ASSERT_EQ(std::string(text, sizeof text), padded(number, 4));
    }
}

TEST(IntegerDigits, EightDigitGroupsSpellNumbersAcrossTheRange)
{
    for (uint32_t number = 0; number < 100000000; number += number < 20000 ? 1 : 99991) {
        char text[8];
        store_little_endian(text, eight_digit_lanes(number));
        ASSERT_EQ(std::string(text, sizeof text), padded(number, 8));
    }
    unsigned char last[8];
    eight_digit_text(last, 99999999);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(last), sizeof last), "99999999");
}

} // namespace
