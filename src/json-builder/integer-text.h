/* Integers as decimal text: the length without writing, for the measure,
 * and the digits, two at a time from the pair table, for the writer. */
#ifndef VANDREL_INTEGER_TEXT_H
#define VANDREL_INTEGER_TEXT_H

#include "decimal-tables.h"
#include "json-builder.h"
#include "text-machine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage: the walk's unit is the only user, and calls inside one
// unit may skip saving registers the callee leaves alone.
namespace {

// As unsigned, so that the most negative value has a magnitude too; without
// a branch, since signs in a document follow no pattern a CPU could learn.
inline uint64_t magnitude_of(json_int_t value)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    const uint64_t all_ones_if_negative = 0 - (bits >> 63);
    return (bits ^ all_ones_if_negative) - all_ones_if_negative;
}

// The count of a magnitude's digits without dividing: its bit length gives
// the count or one less (1233 / 4096 is just above log10 2), and one
// comparison settles which. An odd magnitude has the count of its even
// neighbour below, and zero then counts as one digit.
inline size_t decimal_digits(uint64_t magnitude)
{
    const uint64_t odd = magnitude | 1;
    const unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(odd));
    const unsigned at_least = (bits * 1233) >> 12;
    return at_least + (odd >= powers_of_ten.power[at_least] ? 1 : 0);
}

inline size_t integer_length(json_int_t value)
{
    return (value < 0 ? 1 : 0) + decimal_digits(magnitude_of(value));
}

// Digits come from 32-bit arithmetic. A magnitude above UINT32_MAX has at
// least ten digits, so splitting off its low eight leaves a shorter number.
const uint32_t eight_digits = 100000000;

// The high half of a 64 x 64-bit product.
inline uint64_t high_product(uint64_t a, uint64_t b)
{
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Product;
    return static_cast<uint64_t>((Product{a} * b) >> 64);
#else
    const uint64_t a_low = a & UINT32_MAX;
    const uint64_t a_high = a >> 32;
    const uint64_t b_low = b & UINT32_MAX;
    const uint64_t b_high = b >> 32;
    const uint64_t high_low = a_high * b_low;
    const uint64_t low_high = a_low * b_high;
    const uint64_t middle =
        ((a_low * b_low) >> 32) + (high_low & UINT32_MAX) + (low_high & UINT32_MAX);
    return a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32);
#endif
}

// magnitude / 10^8 by a multiply, exact for every 64-bit magnitude: on
// 32-bit ARM a 64-bit division is a call of a library function.
inline uint64_t divided_by_eight_digits(uint64_t magnitude)
{
    const uint64_t reciprocal = 0xabcc77118461cefd; // 2^90 / 10^8, rounded up
    return high_product(magnitude, reciprocal) >> 26;
}

// Eight digits of a number below 10^8, leading zeros included.
inline void eight_digit_text(unsigned char *text, uint32_t number)
{
    store_little_endian(reinterpret_cast<char *>(text), eight_digit_lanes(number));
}

// The last count digits of a number below 10^8, count from 4 to 8, as two
// words that overlap.
inline void put_four_to_eight_digits(json_char *out, uint32_t number, size_t count)
{
    unsigned char text[8];
    eight_digit_text(text, number);
    std::memcpy(out, text + 8 - count, 4);
    std::memcpy(out + count - 4, text + 4, 4);
}

inline void put_digit_pair(json_char *out, uint32_t pair)
{
    std::memcpy(out, &digit_pairs.text[2 * pair], 2);
}

// The count digits of a number below 10^count, count from 1 to 3.
inline void put_up_to_three_digits(json_char *out, uint32_t number, size_t count)
{
    if (count == 3) {
        const uint32_t hundreds = (number * 41) >> 12; // number / 100 below 1000
        out[0] = static_cast<json_char>('0' + hundreds);
        put_digit_pair(out + 1, number - hundreds * 100);
    } else if (count == 2) {
        put_digit_pair(out, number);
    } else {
        out[0] = static_cast<json_char>('0' + number);
    }
}

// A magnitude that fits 32 bits: four to eight digits at the end (the whole
// of a magnitude of four to eight, the low eight of one of nine or ten) and
// up to three before them. Returns the end of the digits. Inlined on 64-bit
// machines, whose registers hold the walk's state beside it, with a copy of
// the long part for exactly eight digits; on 32-bit ARM one shared copy,
// with one place for the long part, is smaller at about the same speed.
VANDREL_INLINED_OR_LEFT_TO_COMPILER json_char *write_magnitude(json_char *out, uint32_t magnitude)
{
    constexpr bool has_wide_registers = sizeof(uintptr_t) >= sizeof(uint64_t);
    const size_t count = decimal_digits(magnitude);
    json_char *const end = out + count;
    if (count > 8) {
        const uint32_t high = magnitude / eight_digits;
        put_up_to_three_digits(out, high, count - 8);
        magnitude -= high * eight_digits;
        if constexpr (has_wide_registers) {
            put_four_to_eight_digits(end - 8, magnitude, 8);
            return end;
        }
        out = end - 8;
    } else if (count < 4) {
        put_up_to_three_digits(out, magnitude, count);
        return end;
    }
    put_four_to_eight_digits(out, magnitude, static_cast<size_t>(end - out));
    return end;
}

// The end of a magnitude's digits, and its leading part, which fits 32 bits.
struct LeadingDigits {
    json_char *end;
    uint32_t magnitude;
};

// Puts down the low eight digits of a magnitude above UINT32_MAX, as often
// as it takes to leave a leading part that fits 32 bits; the leading part
// has exactly the digits left, as its first digit is the magnitude's.
// Out of line: few values need it, and on 32-bit ARM its 64-bit division is
// a call.
[[gnu::noinline]] LeadingDigits write_low_digits(json_char *out, uint64_t magnitude)
{
    json_char *const end = out + decimal_digits(magnitude);
    json_char *group = end;
    while (magnitude > UINT32_MAX) {
        const uint64_t high = divided_by_eight_digits(magnitude);
        // The low digits are below 2^32, so 32 bits of the product suffice.
        const uint32_t low =
            static_cast<uint32_t>(magnitude) - static_cast<uint32_t>(high) * eight_digits;
        group -= 8;
        put_four_to_eight_digits(group, low, 8);
        magnitude = high;
    }
    return {end, static_cast<uint32_t>(magnitude)};
}

// Writes the value's digits, sign first, and returns the end of the text.
// Inlined where the writer puts a scalar down, which saves the call.
[[gnu::always_inline]] inline json_char *write_integer(json_char *out, json_int_t value)
{
    const uint64_t magnitude = magnitude_of(value);
    // A first digit always follows, and overwrites the sign of a value that has none.
    *out = '-';
    out += value < 0 ? 1 : 0;
    const bool is_long = magnitude > UINT32_MAX;
    LeadingDigits leading{nullptr, static_cast<uint32_t>(magnitude)};
    if (is_long)
        leading = write_low_digits(out, magnitude);
    json_char *const leading_end = write_magnitude(out, leading.magnitude);
    return is_long ? leading.end : leading_end;
}

} // namespace

#endif
