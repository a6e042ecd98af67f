/* Integer digits, two at a time from the pair table. */
#include "integer-text.h"

#include "digit-pairs.h"

#include <cstring>

namespace {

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
    *at = static_cast<json_char>((static_cast<unsigned char>(*at) & keep) | (('0' + magnitude) & ~keep));
}

} // namespace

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
