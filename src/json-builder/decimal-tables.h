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

/* One store of eight bytes, the low byte first whatever the machine's order. */
inline void store_little_endian(char *out, uint64_t bytes)
{
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        bytes = __builtin_bswap64(bytes);
    std::memcpy(out, &bytes, sizeof bytes);
}

#endif
