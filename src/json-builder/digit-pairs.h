/* "00" to "99", two characters each: one division by 100 gives two digits.
 * Shared by the integer and double writers. */
#ifndef VANDREL_DIGIT_PAIRS_H
#define VANDREL_DIGIT_PAIRS_H

#include <cstdint>
#include <cstring>

struct DigitPairs {
    char text[200];
};

extern const DigitPairs digit_pairs;

/* One store of eight bytes, the low byte first whatever the machine's order. */
inline void store_little_endian(char *out, uint64_t bytes)
{
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        bytes = __builtin_bswap64(bytes);
    std::memcpy(out, &bytes, sizeof bytes);
}

#endif
