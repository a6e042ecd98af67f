/* A double rounded to six significant digits, the fast path of its "%g"
 * text, and the length of that text: inline for the text's unit and for the
 * measure, which takes the length without a call where registers are
 * plenty. */
#ifndef VANDREL_SIX_DIGITS_H
#define VANDREL_SIX_DIGITS_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

/* The fast path scales the value by one power of ten that a double holds
 * exactly, so the scaled value is the exact one rounded once, and lands in
 * [1e5, 1e6]. The half between two six-digit results is a double there too,
 * and rounding never crosses a double, so the scaled value lies on the same
 * side of that half as the exact one. Only a scaled value right on the half
 * leaves the side open; the exact error of the scaling then decides. Values
 * outside the powers' reach go to to_chars. */

inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* Out of line, for the rare cases: a scaled value that may lie on a half,
 * and the values beyond the fast path's reach. */
uint32_t round_exactly(double magnitude, int scale, double scaled);
size_t length_off_the_fast_path(double value);

namespace {

/* The analysis needs every operation rounded once to double, which excess
 * precision (x87) would break. */
constexpr bool doubles_round_once = FLT_EVAL_METHOD == 0;

struct six_digits {
    uint32_t digits; /* 100000 ... 999999; 0 when there are none */
    int exponent;    /* decimal exponent of the first digit */
};

inline uint64_t bits_of(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline int binary_exponent(double magnitude)
{
    return static_cast<int>(bits_of(magnitude) >> 52) - 1023;
}

/* floor(e2 × log10 2), exact for every binary exponent of a normal double;
 * the offset keeps the shifted number positive. */
inline int floor_log10_of_power_of_two(int e2)
{
    constexpr int offset = 400;
    return ((e2 * 78913 + (offset << 18)) >> 18) - offset;
}

/* magnitude × 10^scale, rounded once. */
inline double scale_by_power_of_ten(double magnitude, int scale)
{
    return scale >= 0 ? magnitude * exact_powers_of_ten[scale]
                      : magnitude / exact_powers_of_ten[-scale];
}

/* Binary exponents whose decimal exponent has an exact power of ten that
 * scales it into [1e5, 1e6). Below the lowest, the smaller of the two
 * decimal exponents a binary one may have has none. */
constexpr int lowest_fast_binary_exponent = -56;
constexpr int highest_fast_binary_exponent = 93;
constexpr int largest_exact_power = 22;

inline double from_bits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

/* Adding 2^52 to a double in [0, 2^52) leaves its nearest integer, ties to
 * even, in the low bits. */
inline uint32_t nearest_integer(double value)
{
    return static_cast<uint32_t>(bits_of(value + 0x1p52));
}

/* Whether a scaled value in [1e5, 1e6], given by its bits, may lie on a
 * half: a half there has no set bit below 2^-1, which is bit 32 or above of
 * the significand. */
inline bool may_be_half(uint64_t scaled_bits)
{
    return static_cast<uint32_t>(scaled_bits) == 0;
}

/* Rounds a positive double to six significant digits, or returns zero
 * digits when it is beyond the powers' reach, as zero, infinities, NaNs and
 * subnormals are. */
inline six_digits round_to_six_digits(double magnitude)
{
    int e2 = binary_exponent(magnitude);
    if (!doubles_round_once || e2 < lowest_fast_binary_exponent ||
        e2 > highest_fast_binary_exponent)
        return {};
    /* The decimal exponent is `lower` or one more. Both scalings are made
     * and one is picked afterwards, so neither waits for the choice. At the
     * top of the range the one for the exponent above has no exact power;
     * its digits then come out too many and are refused below. */
    int lower = floor_log10_of_power_of_two(e2);
    int lower_scale = 5 - lower;
    int upper_scale = std::max(4 - lower, -largest_exact_power);
    double at_lower = scale_by_power_of_ten(magnitude, lower_scale);
    double at_upper = scale_by_power_of_ten(magnitude, upper_scale);
    /* Positive doubles order as their bits do. */
    bool is_upper = bits_of(at_lower) >= bits_of(1e6);
    uint64_t scaled_bits = is_upper ? bits_of(at_upper) : bits_of(at_lower);
    uint32_t digits = is_upper ? nearest_integer(at_upper) : nearest_integer(at_lower);
    if (may_be_half(scaled_bits))
        digits =
            round_exactly(magnitude, is_upper ? upper_scale : lower_scale, from_bits(scaled_bits));
    /* A value that rounds up to the next power of ten, rare, is left to the
     * fallback; so is anything else with other than six digits. */
    if (digits - 100000 >= 900000)
        return {};
    return {digits, lower + is_upper};
}

/* The same from the digits themselves, for the length alone: most doubles
 * have six, which one remainder shows. */
inline int significant_digits_of(uint32_t digits)
{
    int significant = 6;
    for (; digits % 10 == 0; digits /= 10)
        --significant;
    return significant;
}

/* The length of six digits with a point after the first `whole_digits` (1 to
 * 6), trailing zeros and a bare point dropped. */
inline int point_form_length(int significant, int whole_digits)
{
    return std::max(significant, whole_digits) + (significant > whole_digits);
}

/* "%g" uses the exponent form outside [1e-4, 1e6). The fast path's exponents
 * never need a third digit. */
inline bool has_exponent_form(int exponent)
{
    return exponent < -4 || exponent >= 6;
}

/* The length of "%g"'s text of six digits: the exponent form, leading zeros
 * after the point below 1, or the point form. */
inline size_t six_digit_text_length(int exponent, int significant)
{
    int length;
    if (has_exponent_form(exponent))
        length = point_form_length(significant, 1) + 4;
    else if (exponent < 0)
        length = 1 - exponent + significant;
    else
        length = point_form_length(significant, exponent + 1);
    return static_cast<size_t>(length);
}

/* The length of the "%g" text of a double. */
[[gnu::always_inline]] inline size_t g_text_length(double value)
{
    six_digits rounded = round_to_six_digits(std::fabs(value));
    if (rounded.digits == 0)
        return length_off_the_fast_path(value);
    int significant = significant_digits_of(rounded.digits);
    return std::signbit(value) + six_digit_text_length(rounded.exponent, significant);
}

} // namespace

#endif
