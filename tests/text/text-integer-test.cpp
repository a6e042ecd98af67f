// The digit groups of the integer writer in memory order, on the host's
// byte order: the writer takes four-digit groups only on 32-bit machines,
// so no big-endian build writes an integer through them.
#include "integer-text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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
        const uint32_t digits = four_digit_bytes(number);
        char text[4];
        std::memcpy(text, &digits, sizeof text);
        ASSERT_EQ(std::string(text, sizeof text), padded(number, 4));
    }
}

TEST(IntegerDigits, EightDigitGroupsSpellNumbersAcrossTheRange)
{
    for (uint32_t number = 0; number < 100000000; number += number < 20000 ? 1 : 99991) {
        const uint64_t digits = eight_digit_bytes(number);
        char text[8];
        std::memcpy(text, &digits, sizeof text);
        ASSERT_EQ(std::string(text, sizeof text), padded(number, 8));
    }
    unsigned char last[8];
    eight_digit_text(last, 99999999);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(last), sizeof last), "99999999");
}

} // namespace
