#include "exact-double-text.h"

#include "digit-pairs.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

/* The shortest digits come from exact integer arithmetic where a double's
 * neighbourhood, scaled by a power of ten into [1e17, 1e19), needs no more
 * than a 64 × 64-bit product and a shift: for doubles from 2^-33 to 2^51,
 * where nearly all data lives. Others go to std::to_chars. */

namespace {

/* A decimal: `digits` (`count` of them, the last not a zero) with the point
 * after the first, times 10^exponent. */
struct decimal {
    uint64_t digits;
    int count;
    int exponent;
};

uint64_t bits_of(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/*--- 128-bit arithmetic -------------------------------------------------*/

struct u128 {
    uint64_t high;
    uint64_t low;
};

u128 multiply(uint64_t a, uint64_t b)
{
#ifdef __SIZEOF_INT128__
    __extension__ using wide = unsigned __int128;
    const wide product = wide{a} * b;
    return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
#else
    const uint64_t a_low = static_cast<uint32_t>(a), a_high = a >> 32;
    const uint64_t b_low = static_cast<uint32_t>(b), b_high = b >> 32;
    const uint64_t low_low = a_low * b_low;
    const uint64_t high_low = a_high * b_low;
    const uint64_t low_high = a_low * b_high;
    const uint64_t middle = (low_low >> 32) + static_cast<uint32_t>(high_low) +
                            static_cast<uint32_t>(low_high);
    return {a_high * b_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | static_cast<uint32_t>(low_low)};
#endif
}

u128 add(u128 a, uint64_t b)
{
    const uint64_t low = a.low + b;
    return {a.high + (low < b), low};
}

u128 subtract(u128 a, uint64_t b)
{
    return {a.high - (a.low < b), a.low - b};
}

/* The bits from `shift` up, 0 < shift < 64; the caller knows they fit. */
uint64_t shift_right(u128 a, int shift)
{
    return (a.high << (64 - shift)) | (a.low >> shift);
}

/*--- Shortest digits by integers ----------------------------------------*/

struct powers_table {
    uint64_t power[28];
};

constexpr powers_table make_powers(uint64_t base, int count)
{
    powers_table table{};
    uint64_t power = 1;
    for (int i = 0; i < count; ++i, power *= base)
        table.power[i] = power;
    return table;
}

/* 5^27 is the largest power of five below 2^63; 10^19 the largest power of
 * ten below 2^64. */
constexpr powers_table powers_of_five = make_powers(5, 28);
constexpr powers_table powers_of_ten = make_powers(10, 20);

constexpr int lowest_fast_binary_exponent = -33;
constexpr int highest_fast_binary_exponent = 50;
constexpr int first_digit_at = 17; /* scaled values start at 10^17 */

/* floor(e2 × log10 2), exact for every binary exponent of a double; the
 * offset keeps the shifted number positive. */
int floor_log10_of_power_of_two(int e2)
{
    constexpr int offset = 400;
    return ((e2 * 78913 + (offset << 18)) >> 18) - offset;
}

/* The count of decimal digits of a number from 1 up: its bit length gives
 * the count or one less (1233 / 4096 is just above log10 2). */
int decimal_digits(uint64_t number)
{
    const int bits = 64 - __builtin_clzll(number);
    const int at_least = (bits * 1233) >> 12;
    return at_least + (number >= powers_of_ten.power[at_least]);
}

/* The doubles that read back as value = m × 2^q lie strictly between the
 * halves to its neighbours, and on them too when m is even (ties go to the
 * even significand). Everything is scaled by 10^k = 5^k × 2^k into
 * [1e17, 1e19) and counted in units of 2^(q + k - 2), so that the halves are
 * integers of at most 118 bits: 4m × 5^k and 2 × 5^k on either side (1 ×
 * 5^k below a power of two). The largest power of ten with a multiple in
 * that range gives the shortest digits; the multiple nearest the value,
 * ties to even, is the one taken. */
bool shortest_in_fast_range(uint64_t bits, decimal &result)
{
    const int e2 = static_cast<int>(bits >> 52) - 1023;
    if (e2 < lowest_fast_binary_exponent || e2 > highest_fast_binary_exponent)
        return false;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const uint64_t significand = fraction | uint64_t{1} << 52;
    const int k = first_digit_at - floor_log10_of_power_of_two(e2);
    const int shift = 52 - e2 - k + 2; /* from 2 to 60 in the fast range */
    const uint64_t five = powers_of_five.power[k];
    const u128 exact = multiply(significand << 2, five);
    const u128 upper_half = add(exact, five << 1);
    const u128 lower_half = subtract(exact, fraction == 0 ? five : five << 1);
    const uint64_t below_shift = (uint64_t{1} << shift) - 1;
    const bool halves_read_back = (significand & 1) == 0;

    uint64_t highest = shift_right(upper_half, shift);
    if ((upper_half.low & below_shift) == 0 && !halves_read_back)
        --highest;
    uint64_t lowest = shift_right(lower_half, shift);
    if ((lower_half.low & below_shift) != 0 || !halves_read_back)
        ++lowest;

    /* Strip digits while a multiple of the next power of ten still lies in
     * [lowest, highest]: that is, above lowest - 1. */
    const uint64_t scaled = shift_right(exact, shift);
    uint64_t top = highest, below = lowest - 1, rounded_down = scaled;
    int stripped = 0;
    while (top / 10 > below / 10) {
        top /= 10;
        below /= 10;
        rounded_down /= 10;
        ++stripped;
    }

    /* Nearest: the part stripped from the exact value against half a unit. */
    const uint64_t exact_fraction = exact.low & below_shift;
    bool round_up;
    if (stripped == 0) {
        const uint64_t half = uint64_t{1} << (shift - 1);
        round_up = exact_fraction > half || (exact_fraction == half && (rounded_down & 1));
    } else {
        const uint64_t unit = powers_of_ten.power[stripped];
        const uint64_t twice_rest = 2 * (scaled - rounded_down * unit);
        round_up = twice_rest > unit ||
                   (twice_rest == unit && (exact_fraction != 0 || (rounded_down & 1)));
    }
    uint64_t digits = rounded_down + round_up;
    /* The nearest may lie just outside; then the one inside is nearest. */
    if (digits > top)
        digits = top;
    if (digits <= below)
        digits = below + 1;
    const int count = decimal_digits(digits);
    result = {digits, count, count - 1 + stripped - k};
    return true;
}

/*--- Shortest digits by to_chars -----------------------------------------*/

/* Reads "d.ddde+XX" back into a decimal; stops at the end of any other text. */
[[gnu::noinline]] decimal shortest_by_to_chars(double magnitude)
{
    char text[exact_double_text_capacity];
    const char *const end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    decimal result = {0, 0, 0};
    const char *at = text;
    for (; at != end && *at != 'e'; ++at) {
        if (*at != '.') {
            result.digits = result.digits * 10 + static_cast<uint64_t>(*at - '0');
            ++result.count;
        }
    }
    if (end - at < 3)
        return result;
    const bool negative = at[1] == '-';
    int exponent = 0;
    for (at += 2; at != end; ++at)
        exponent = exponent * 10 + (*at - '0');
    result.exponent = negative ? -exponent : exponent;
    return result;
}

/* The shortest decimal of a positive finite double. */
decimal shortest_decimal(double magnitude)
{
    decimal result;
    if (!shortest_in_fast_range(bits_of(magnitude), result))
        result = shortest_by_to_chars(magnitude);
    return result;
}

/*--- Text -----------------------------------------------------------------*/

bool has_exponent_form(int exponent)
{
    return exponent < -4 || exponent >= 16;
}

size_t decimal_text_length(decimal value)
{
    int length;
    if (has_exponent_form(value.exponent)) {
        const int magnitude = value.exponent < 0 ? -value.exponent : value.exponent;
        length = value.count + (value.count > 1) + 4 + (magnitude >= 100);
    } else if (value.exponent < 0) {
        length = 1 - value.exponent + value.count;
    } else if (value.count <= value.exponent + 1) {
        length = value.exponent + 3;
    } else {
        length = value.count + 1;
    }
    return static_cast<size_t>(length);
}

/* Fills count digits of number backwards, ending just before end. */
void fill_digits_backwards(char *end, uint32_t number, int count)
{
    for (; count >= 2; count -= 2) {
        const uint32_t rest = number / 100;
        end -= 2;
        std::memcpy(end, &digit_pairs.text[2 * (number - rest * 100)], 2);
        number = rest;
    }
    if (count != 0)
        end[-1] = static_cast<char>('0' + number);
}

/* The digits of a decimal, up to 17 of them, from 32-bit arithmetic after
 * one 64-bit division. */
void write_digits(char *out, decimal value)
{
    constexpr uint32_t eight_digits = 100000000;
    if (value.count > 8) {
        fill_digits_backwards(out + value.count,
                              static_cast<uint32_t>(value.digits % eight_digits), 8);
        fill_digits_backwards(out + value.count - 8,
                              static_cast<uint32_t>(value.digits / eight_digits),
                              value.count - 8);
    } else {
        fill_digits_backwards(out + value.count, static_cast<uint32_t>(value.digits),
                              value.count);
    }
}

/* "e+16", "e-05", "e-324". */
size_t write_exponent(char *out, int exponent)
{
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) {
        out[2] = static_cast<char>('0' + magnitude / 100);
        std::memcpy(out + 3, &digit_pairs.text[2 * (magnitude % 100)], 2);
        return 5;
    }
    std::memcpy(out + 2, &digit_pairs.text[2 * magnitude], 2);
    return 4;
}

size_t write_decimal_text(char *out, decimal value)
{
    char digits[20];
    write_digits(digits, value);
    const int count = value.count;
    if (has_exponent_form(value.exponent)) {
        out[0] = digits[0];
        size_t length = 1;
        if (count > 1) {
            out[1] = '.';
            std::memcpy(out + 2, digits + 1, static_cast<size_t>(count - 1));
            length = static_cast<size_t>(count) + 1;
        }
        return length + write_exponent(out + length, value.exponent);
    }
    if (value.exponent < 0) {
        const size_t zeros = static_cast<size_t>(-value.exponent);
        std::memcpy(out, "0.0000", zeros + 1);
        std::memcpy(out + zeros + 1, digits, static_cast<size_t>(count));
        return zeros + 1 + static_cast<size_t>(count);
    }
    const int whole = value.exponent + 1;
    if (count <= whole) {
        std::memcpy(out, digits, static_cast<size_t>(count));
        std::memset(out + count, '0', static_cast<size_t>(whole - count));
        std::memcpy(out + whole, ".0", 2);
        return static_cast<size_t>(whole) + 2;
    }
    std::memcpy(out, digits, static_cast<size_t>(whole));
    out[whole] = '.';
    std::memcpy(out + whole + 1, digits + whole, static_cast<size_t>(count - whole));
    return static_cast<size_t>(count) + 1;
}

}  // namespace

size_t format_double_exact(char *out, double value)
{
    const size_t sign_length = std::signbit(value);
    /* Overwritten by the first digit when there is no sign. */
    out[0] = '-';
    if (value == 0) {
        std::memcpy(out + sign_length, "0.0", 3);
        return sign_length + 3;
    }
    return sign_length + write_decimal_text(out + sign_length, shortest_decimal(std::fabs(value)));
}

size_t double_exact_length(double value)
{
    const size_t sign_length = std::signbit(value);
    if (value == 0)
        return sign_length + 3;
    return sign_length + decimal_text_length(shortest_decimal(std::fabs(value)));
}
