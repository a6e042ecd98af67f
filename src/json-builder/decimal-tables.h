/* Decimal tables shared by the integer and double writers, one copy each in
 * the library. */
#ifndef VANDREL_DECIMAL_TABLES_H
#define VANDREL_DECIMAL_TABLES_H

#include <cstdint>
#include <cstring>

/* "00" to "99", two characters each: one division by 100 gives two digits. */
struct DigitPairs {
    char text[200];
};

/* 10^0 to 10^19, the last the largest power of ten below 2^64. */
struct PowersOfTen {
    uint64_t power[20];
};

// Hidden: reached without the global offset table from inside the library.
[[gnu::visibility("hidden")]] extern const DigitPairs digit_pairs;
[[gnu::visibility("hidden")]] extern const PowersOfTen powers_of_ten;

/* Four digits of a number below 10000, leading zeros included, the first
 * in the low byte: one multiply splits it into two pairs, one lane each,
 * and another splits both pairs into tens and ones. No lane carries into
 * the next. */
inline uint32_t four_digit_lanes(uint32_t group)
{
    const uint32_t high_pair = (group * 5243) >> 19; // group / 100 below 43699
    const uint32_t pairs = high_pair | (group - high_pair * 100) << 16;
    const uint32_t tens = ((pairs * 103) >> 10) & 0x000f000f; // pair / 10 below 179
    return (tens | (pairs - tens * 10) << 8) | 0x30303030;
}

/* The same for eight digits: with 64-bit registers in lanes of 32, then 16,
 * then 8 bits; on 32-bit machines as two words of four. */
inline uint64_t eight_digit_lanes(uint32_t number)
{
    const uint32_t high = number / 10000;
    const uint32_t low = number - high * 10000;
    if constexpr (sizeof(uintptr_t) < sizeof(uint64_t))
        return four_digit_lanes(high) | uint64_t{four_digit_lanes(low)} << 32;
    const uint64_t quads = high | uint64_t{low} << 32;
    const uint64_t high_pairs = ((quads * 10486) >> 20) & 0x0000007f0000007f; // / 100
    const uint64_t pairs = high_pairs | (quads - high_pairs * 100) << 16;
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000f;
    return (tens | (pairs - tens * 10) << 8) | 0x3030303030303030;
}

/* One store of eight bytes, the low byte first whatever the machine's order. */
inline void store_little_endian(char *out, uint64_t bytes)
{
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        bytes = __builtin_bswap64(bytes);
    std::memcpy(out, &bytes, sizeof bytes);
}

#endif
