/* Integers as decimal text: the length without writing, for the measure,
 * and the digits, two at a time from the pair table, for the writer. */
#ifndef VANDREL_INTEGER_TEXT_H
#define VANDREL_INTEGER_TEXT_H

#include "digit-pairs.h"
#include "json-builder.h"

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

constexpr uint64_t powers_of_ten[20] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000,
                                        10000000000000000000u};

// The count of a magnitude's digits without dividing: its bit length gives
// the count or one less (1233 / 4096 is just above log10 2), and one
// comparison settles which. An odd magnitude has the count of its even
// neighbour below, and zero then counts as one digit.
inline size_t decimal_digits(uint64_t magnitude)
{
    const uint64_t odd = magnitude | 1;
    const unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(odd));
    const unsigned at_least = (bits * 1233) >> 12;
    return at_least + (odd >= powers_of_ten[at_least] ? 1 : 0);
}

inline size_t integer_length(json_int_t value)
{
    return (value < 0 ? 1 : 0) + decimal_digits(magnitude_of(value));
}

// Digits come from 32-bit arithmetic: on 32-bit ARM each 64-bit division by
// a constant is a chain of multiplies. A magnitude above UINT32_MAX has at
// least ten digits, so splitting off its low nine costs one 64-bit division
// and leaves a shorter number.
const uint32_t nine_digits = 1000000000;

// Fills count digits of magnitude backwards, ending just before end,
// leading zeros included.
void fill_digits_backwards(json_char *end, uint32_t magnitude, size_t count)
{
    for (; count >= 2; count -= 2) {
        const uint32_t rest = magnitude / 100;
        end -= 2;
        std::memcpy(end, &digit_pairs.text[2 * (magnitude - rest * 100)], 2);
        magnitude = rest;
    }
    // An odd digit left over, stored without a branch: with none, the first
    // digit is stored again over itself.
    json_char *const at = end - count;
    const unsigned keep = static_cast<unsigned>(count) - 1; // all ones when no digit is left
    *at = static_cast<json_char>((static_cast<unsigned char>(*at) & keep) |
                                 (('0' + magnitude) & ~keep));
}

// Writes the value's digits, sign first, and returns the end of the text.
json_char *write_integer(json_char *out, json_int_t value)
{
    uint64_t magnitude = magnitude_of(value);
    // A first digit always follows, and overwrites the sign of a value that has none.
    *out = '-';
    out += value < 0 ? 1 : 0;
    const size_t digits = decimal_digits(magnitude);
    json_char *end = out + digits;
    size_t leading_digits = digits;
    for (; magnitude > UINT32_MAX; magnitude /= nine_digits, end -= 9, leading_digits -= 9)
        fill_digits_backwards(end, static_cast<uint32_t>(magnitude % nine_digits), 9);
    fill_digits_backwards(end, static_cast<uint32_t>(magnitude), leading_digits);
    return out + digits;
}

} // namespace

#endif
