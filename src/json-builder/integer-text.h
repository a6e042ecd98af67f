/* Integers as decimal text: the length without writing, for the measure,
 * and the digits, for the writer. The length is inlined into the measure. */
#ifndef VANDREL_INTEGER_TEXT_H
#define VANDREL_INTEGER_TEXT_H

#include "json-builder.h"

#include <cstddef>
#include <cstdint>

// As unsigned, so that the most negative value has a magnitude too; without
// a branch, since signs in a document follow no pattern a CPU could learn.
inline uint64_t magnitude_of(json_int_t value)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    const uint64_t all_ones_if_negative = 0 - (bits >> 63);
    return (bits ^ all_ones_if_negative) - all_ones_if_negative;
}

inline constexpr uint64_t powers_of_ten[20] = {1,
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

// Writes the value's digits, sign first, and returns the end of the text.
json_char *write_integer(json_char *out, json_int_t value);

#endif
