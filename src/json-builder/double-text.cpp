#include "double-text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

/* The fast path scales the value by one power of ten that a double holds
 * exactly, so the scaled value is the exact one rounded once, and lands in
 * [1e5, 1e7). The half between two six-digit results is a double there too,
 * and rounding never crosses a double, so the scaled value lies on the same
 * side of that half as the exact one. Only a scaled value right on the half
 * leaves the side open; the exact error of the scaling then decides. Values
 * outside the powers' reach go to to_chars. */

namespace {

constexpr double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int largest_exact_power = 22;

/* The analysis needs every operation rounded once to double, which excess
 * precision (x87) would break. */
constexpr bool doubles_round_once = FLT_EVAL_METHOD == 0;

/* So would fused multiply-adds, which break the exact error of a product. */
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

struct six_digits {
    uint32_t digits;  /* 100000 ... 999999 */
    int exponent;     /* decimal exponent of the first digit */
};

int binary_exponent(double magnitude)
{
    uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    return static_cast<int>(bits >> 52) - 1023;
}

/* floor(e2 × log10 2), exact for every binary exponent of a normal double;
 * the offset keeps the shifted number positive. */
int floor_log10_of_power_of_two(int e2)
{
    constexpr int offset = 400;
    return ((e2 * 78913 + (offset << 18)) >> 18) - offset;
}

/* magnitude × 10^scale, rounded once. */
double scale_by_power_of_ten(double magnitude, int scale)
{
    return scale >= 0 ? magnitude * exact_powers_of_ten[scale]
                      : magnitude / exact_powers_of_ten[-scale];
}

/* A double as the sum of two halves of at most 26 bits each, whose products
 * are exact (Veltkamp's split). */
struct split_double {
    double high;
    double low;
};

split_double split(double value)
{
    double spread = 134217729.0 * value;  /* 2^27 + 1 */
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

/* Rounds a positive double to six significant digits, or returns false when
 * it is beyond the powers' reach. Infinities, NaNs and subnormals have binary
 * exponents far outside it. */
bool round_to_six_digits(double magnitude, six_digits &result)
{
    /* The decimal exponent of the value is this or one more. At the ends of
     * the powers' reach the nearest power may still bring it into range. */
    int lower_exponent = floor_log10_of_power_of_two(binary_exponent(magnitude));
    int scale = std::clamp(5 - lower_exponent, -largest_exact_power, largest_exact_power);
    double scaled = scale_by_power_of_ten(magnitude, scale);
    if (!(scaled >= 1e5 && scaled < 1e7))
        return false;

    uint32_t whole = static_cast<uint32_t>(scaled);
    /* Exact, as is every step down to from_half. */
    double dropped = scaled - whole;
    double half = 0.5;
    result.exponent = 5 - scale;
    if (whole >= 1000000) {
        dropped += whole % 10;
        whole /= 10;
        half = 5;
        ++result.exponent;
    }
    double from_half = dropped - half;
    bool rounds_up = from_half > 0;
    if (from_half == 0) {
        int side = side_of_exact_value(magnitude, scale, scaled);
        /* An exact half goes to the even neighbour, as printf's does. */
        rounds_up = side > 0 || (side == 0 && (whole & 1) != 0);
    }
    result.digits = whole + rounds_up;
    if (result.digits == 1000000) {
        result.digits = 100000;
        ++result.exponent;
    }
    return true;
}

/* "00" to "99", two bytes each. */
struct digit_pair_table {
    char text[200];
    constexpr digit_pair_table() : text()
    {
        for (int pair = 0; pair < 100; ++pair) {
            text[2 * pair] = static_cast<char>('0' + pair / 10);
            text[2 * pair + 1] = static_cast<char>('0' + pair % 10);
        }
    }
};
constexpr digit_pair_table digit_pairs;

void put_digit_pair(char *out, uint32_t pair)
{
    std::memcpy(out, digit_pairs.text + 2 * pair, 2);
}

void put_six_digits(char *out, uint32_t digits)
{
    uint32_t low_four = digits % 10000;
    put_digit_pair(out, digits / 10000);
    put_digit_pair(out + 2, low_four / 100);
    put_digit_pair(out + 4, low_four % 100);
}

char *drop_trailing_zeros(char *end)
{
    while (end[-1] == '0')
        --end;
    return end;
}

/* The six digits, with a point after the first `whole_digits` (1 to 6), then
 * trailing zeros and a bare point dropped. Uses up to 13 bytes at `out`. */
char *write_point_form(char *out, uint32_t digits, int whole_digits)
{
    char text[12];
    put_six_digits(text, digits);
    /* Fixed-size copies: the bytes beyond the seventh are scratch. */
    std::memcpy(out, text, 6);
    std::memcpy(out + whole_digits + 1, text + whole_digits, 6);
    out[whole_digits] = '.';
    char *end = drop_trailing_zeros(out + 7);
    return end[-1] == '.' ? end - 1 : end;
}

/* "e+05", "e-17", "e+123": sign and at least two digits. */
char *write_exponent(char *out, int exponent)
{
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    uint32_t magnitude = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent);
    if (magnitude >= 100) {
        *out++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    put_digit_pair(out, magnitude);
    return out + 2;
}

/* Lays out six digits as "%g" does: the exponent form outside [1e-4, 1e6),
 * leading zeros after the point below 1. */
char *write_six_digits(char *out, six_digits value)
{
    if (value.exponent < -4 || value.exponent >= 6)
        return write_exponent(write_point_form(out, value.digits, 1), value.exponent);
    if (value.exponent < 0) {
        std::memcpy(out, "0.0000", 6);
        char *first_digit = out + 1 - value.exponent;
        put_six_digits(first_digit, value.digits);
        return drop_trailing_zeros(first_digit + 6);
    }
    return write_point_form(out, value.digits, value.exponent + 1);
}

size_t format_with_to_chars(char *out, double value)
{
    std::to_chars_result result =
        std::to_chars(out, out + double_text_capacity, value, std::chars_format::general, 6);
    return static_cast<size_t>(result.ptr - out);
}

}  // namespace

size_t format_double_g(char *out, double value)
{
    char *next = out;
    double magnitude = value;
    if (std::signbit(value)) {
        *next++ = '-';
        magnitude = -value;
    }
    if (magnitude == 0) {
        *next++ = '0';
        return static_cast<size_t>(next - out);
    }
    six_digits rounded;
    if (!doubles_round_once || !round_to_six_digits(magnitude, rounded))
        return format_with_to_chars(out, value);
    return static_cast<size_t>(write_six_digits(next, rounded) - out);
}
