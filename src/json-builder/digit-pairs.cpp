/*
 * Computes the pair table at compile time; without the header's extern declaration the constexpr
 * definition would have internal linkage.
 */
#include "digit-pairs.h"

namespace {

constexpr DigitPairs make_digit_pairs()
{
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

} // namespace

constexpr DigitPairs digit_pairs = make_digit_pairs();
