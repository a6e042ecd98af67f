/*
 * Fills both tables at compile time; the header's extern declarations give these constexpr
 * definitions the external linkage other units need.
 */
#include "decimal-tables.h"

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

constexpr PowersOfTen make_powers_of_ten()
{
    PowersOfTen powers{};
    uint64_t power = 1;
    for (uint64_t &entry : powers.power) {
        entry = power;
        // The product after 10^19 wraps, as unsigned arithmetic may, and is never stored.
        power *= 10;
    }
    return powers;
}

} // namespace

constexpr DigitPairs digit_pairs = make_digit_pairs();
constexpr PowersOfTen powers_of_ten = make_powers_of_ten();
