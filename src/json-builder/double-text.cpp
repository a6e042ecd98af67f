#include "double-text.h"

#include "decimal-tables.h"
#include "six-digits.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

/* The exact error of a product needs it rounded once: this unit is built
 * with -ffp-contract=off, so no multiply-add is fused. */

/* A double as the sum of two halves of at most 26 bits each, whose products
 * are exact (Veltkamp's split). */
struct split_double {
    double high;
    double low;
};

split_double split(double value)
{
    double spread = 134217729.0 * value; /* 2^27 + 1 */
    double high = spread - (spread - value);
    return {high, value - high};
}

/* a × b − product, exactly, where product is a × b rounded once (Dekker). */
double product_error(double a, double b, double product)
{
    split_double x = split(a);
    split_double y = split(b);
    return ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low;
}

/* The sign of magnitude × 10^scale − scaled, for scaled that value rounded
 * once. A quotient's sign is its remainder's: magnitude − scaled × 10^-scale,
 * whose first difference is exact (the two are that close). */
int side_of_exact_value(double magnitude, int scale, double scaled)
{
    double difference;
    if (scale >= 0) {
        difference = product_error(magnitude, exact_powers_of_ten[scale], scaled);
    } else {
        double power = exact_powers_of_ten[-scale];
        double product = scaled * power;
        difference = (magnitude - product) - product_error(scaled, power, product);
    }
    return (difference > 0) - (difference < 0);
}

/* Two digits as the little-endian number of their bytes. */
inline uint64_t digit_pair_bytes(uint32_t pair)
{
    uint16_t bytes;
    std::memcpy(&bytes, &digit_pairs.text[2 * pair], sizeof bytes);
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        bytes = __builtin_bswap16(bytes);
    return bytes;
}

/* Six digits as the little-endian number of their bytes; the top two bytes
 * are zero. */
inline uint64_t six_digit_bytes(uint32_t digits)
{
    /* Quotients by multiplication, exact in these ranges; only the first
     * needs a 32 × 32 → 64-bit product, one instruction on either machine. */
    uint32_t first_two = static_cast<uint32_t>((uint64_t{digits} * 429497) >> 32);
    uint32_t last_four = digits - first_two * 10000;
    uint32_t middle_two = (last_four * 5243) >> 19;
    uint32_t last_two = last_four - middle_two * 100;
    return digit_pair_bytes(first_two) | digit_pair_bytes(middle_two) << 16 |
           digit_pair_bytes(last_two) << 32;
}

/* 1 to 6: the digits up to the last that is not a zero. The first digit
 * never is. */
int significant_digits(uint64_t digit_bytes)
{
    constexpr uint64_t six_zeros = 0x303030303030;
    int highest_bit = 63 - __builtin_clzll(digit_bytes ^ six_zeros);
    return highest_bit / 8 + 1;
}

/* Writes the six digits with the point after the first `whole_digits`, 8
 * bytes in all; those past the point form's length are scratch. */
void write_point_form(char *out, uint64_t digit_bytes, int whole_digits)
{
    int point_shift = 8 * whole_digits;
    uint64_t before_point = (uint64_t{1} << point_shift) - 1;
    store_little_endian(out, (digit_bytes & before_point) | uint64_t{'.'} << point_shift |
                                 (digit_bytes & ~before_point) << 8);
}

/* "e+05", "e-17". */
void write_exponent(char *out, int exponent)
{
    const char *pair = &digit_pairs.text[2 * (exponent < 0 ? -exponent : exponent)];
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    out[2] = pair[0];
    out[3] = pair[1];
}

/* Writes the text and returns its length; up to 13 bytes are used. As a
 * JSON number, a point form without a point gets ".0": its digits after the
 * point are zeros, so only the 0 after a sixth whole digit is stored.
 * Inlined into its one caller, whose call it would otherwise cost. */
[[gnu::always_inline]] inline size_t write_six_digits(char *out, six_digits value, bool as_number)
{
    uint64_t digit_bytes = six_digit_bytes(value.digits);
    int significant = significant_digits(digit_bytes);
    if (has_exponent_form(value.exponent)) {
        write_point_form(out, digit_bytes, 1);
        write_exponent(out + point_form_length(significant, 1), value.exponent);
    } else if (value.exponent < 0) {
        std::memcpy(out, "0.0000", 6);
        store_little_endian(out + 1 - value.exponent, digit_bytes);
    } else {
        int whole_digits = value.exponent + 1;
        write_point_form(out, digit_bytes, whole_digits);
        if (as_number && significant <= whole_digits) {
            out[whole_digits + 1] = '0';
            return static_cast<size_t>(whole_digits + 2);
        }
    }
    return six_digit_text_length(value.exponent, significant);
}

/* Zero and the values beyond the fast path's reach, kept out of line so
 * that the fast path needs no stack frame. */
[[gnu::noinline]] size_t format_off_the_fast_path(char *out, double value)
{
    if (value != 0) {
        std::to_chars_result result =
            std::to_chars(out, out + double_text_capacity, value, std::chars_format::general, 6);
        return static_cast<size_t>(result.ptr - out);
    }
    size_t sign_length = std::signbit(value);
    out[0] = '-';
    out[sign_length] = '0';
    return sign_length + 1;
}

/* The same as a JSON number: ".0" after a text with neither point nor
 * exponent (zero, a large integer, an infinity or a NaN). */
[[gnu::noinline]] size_t number_off_the_fast_path(char *out, double value)
{
    size_t length = format_off_the_fast_path(out, value);
    if (std::memchr(out, '.', length) != nullptr || std::memchr(out, 'e', length) != nullptr)
        return length;
    out[length] = '.';
    out[length + 1] = '0';
    return length + 2;
}

size_t format_double(char *out, double value, bool as_number)
{
    six_digits rounded = round_to_six_digits(std::fabs(value));
    if (rounded.digits == 0)
        return as_number ? number_off_the_fast_path(out, value)
                         : format_off_the_fast_path(out, value);
    size_t sign_length = std::signbit(value);
    /* Overwritten by the first digit when there is no sign. */
    out[0] = '-';
    return sign_length + write_six_digits(out + sign_length, rounded, as_number);
}

} // namespace

/* Rounds the exact value of which `scaled` is the rounded image to an
 * integer, ties to even. */
[[gnu::noinline]] uint32_t round_exactly(double magnitude, int scale, double scaled)
{
    uint32_t whole = static_cast<uint32_t>(scaled);
    /* Exact: the fraction and the half are multiples of the scaled value's
     * unit in the last place. */
    double from_half = (scaled - whole) - 0.5;
    if (from_half != 0)
        return whole + (from_half > 0);
    int side = side_of_exact_value(magnitude, scale, scaled);
    /* An exact half goes to the even neighbour, as printf's does. */
    return whole + (side > 0 || (side == 0 && (whole & 1) != 0));
}

[[gnu::noinline]] size_t length_off_the_fast_path(double value)
{
    char text[double_text_capacity];
    return format_off_the_fast_path(text, value);
}

size_t format_double_g(char *out, double value)
{
    return format_double(out, value, false);
}

size_t format_double_number(char *out, double value)
{
    return format_double(out, value, true);
}

size_t double_g_length(double value)
{
    return g_text_length(value);
}
