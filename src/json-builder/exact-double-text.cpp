#include "exact-double-text.h"

#include "decimal-tables.h"
#include "text-machine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

/* The shortest digits come from exact integer arithmetic where a double's
 * neighbourhood, scaled by a power of ten into [1e17, 1e19), needs no more
 * than a 64 × 64-bit product and a shift: for doubles from 2^-33 to 2^51,
 * where nearly all data lives. Others go to std::to_chars. */

namespace {

/* A decimal: the first `count` of the `length` digits of `digits` (the
 * others zeros), with the point after the first, times 10^exponent. */
struct decimal {
    uint64_t digits;
    int length;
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

/* One shared copy on 32-bit ARM, where it is four multiplies and their
 * carries, and every division by a constant calls it. */
VANDREL_INLINE_OR_CALLED u128 multiply(uint64_t a, uint64_t b)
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
    const uint64_t middle =
        (low_low >> 32) + static_cast<uint32_t>(high_low) + static_cast<uint32_t>(low_high);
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

/* floor(2^(64 + shift) / divisor) + 1, by long division. */
constexpr uint64_t reciprocal(uint64_t divisor, int shift)
{
    uint64_t remainder = 1, quotient = 0;
    for (int bit = 0; bit < 64 + shift; ++bit) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
    }
    return quotient + 1;
}

/* number / divisor by a multiply, exact below 2^62 with the shift at
 * floor(log2 divisor): on 32-bit ARM a 64-bit division is a long call. */
template <uint64_t divisor>
uint64_t divided(uint64_t number)
{
    constexpr int shift = 63 - __builtin_clzll(divisor);
    constexpr uint64_t factor = reciprocal(divisor, shift);
    return multiply(number, factor).high >> shift;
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

/* 5^27 is the largest power of five below 2^63. */
constexpr powers_table powers_of_five = make_powers(5, 28);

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

/* Removing zero digits from the end by steps of 2^i digits, largest first:
 * n is a multiple of 10^s when n × 5^-s (mod 2^bits), turned right by s
 * bits, is at most the largest word / 10^s; that product is then n / 10^s. */
template <typename word>
struct zero_steps {
    word inverse[4];
    word limit[4];
    int digits[4];
};

template <typename word, int steps>
constexpr zero_steps<word> make_zero_steps()
{
    zero_steps<word> table{};
    for (int i = 0; i < steps; ++i) {
        const int digits = 1 << (steps - 1 - i);
        word five = 1, ten = 1;
        for (int d = 0; d < digits; ++d) {
            five *= 5;
            ten *= 10;
        }
        word inverse = five; /* right in the low 3 bits; each step doubles that */
        for (int step = 0; step < 5; ++step)
            inverse *= static_cast<word>(word{2} - five * inverse);
        table.inverse[i] = inverse;
        table.limit[i] = static_cast<word>(~word{0}) / ten;
        table.digits[i] = digits;
    }
    return table;
}

/* The zero digits at the end of a number from 1 up, fewer than 2^steps
 * (steps up to 4). */
template <typename word, int steps>
int trailing_zeros_by_steps(word number)
{
    constexpr zero_steps<word> table = make_zero_steps<word, steps>();
    constexpr int bits = 8 * sizeof(word);
    int zeros = 0;
    for (int i = 0; i < steps; ++i) {
        const word product = number * table.inverse[i];
        const int digits = table.digits[i];
        const word turned = static_cast<word>(product >> digits | product << (bits - digits));
        const bool multiple = turned <= table.limit[i];
        number = multiple ? turned : number;
        zeros += multiple ? digits : 0;
    }
    return zeros;
}

/* The zero digits at the end of a number from 1 below 10^16: on 32-bit
 * machines from the word that holds the last nonzero one of its two halves
 * of eight digits. */
int trailing_zeros(uint64_t number)
{
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t))
        return trailing_zeros_by_steps<uint64_t, 4>(number);
    constexpr uint32_t eight_digits = 100000000;
    const uint64_t high = divided<eight_digits>(number);
    const uint32_t low = static_cast<uint32_t>(number - high * eight_digits);
    const bool low_all_zeros = low == 0;
    return (low_all_zeros ? 8 : 0) +
           trailing_zeros_by_steps<uint32_t, 3>(low_all_zeros ? static_cast<uint32_t>(high) : low);
}

/* The doubles that read back as value = m × 2^q lie strictly between the
 * halves to its neighbours, and on them too when m is even (ties go to the
 * even significand). Everything is scaled by 10^k = 5^k × 2^k into
 * [1e17, 1e19) and counted in units of 2^(q + k - 2), so that the halves are
 * integers of at most 118 bits: 4m × 5^k and 2 × 5^k on either side (1 ×
 * 5^k below a power of two). The largest power of ten with a multiple in
 * that range gives the shortest digits; the multiple nearest the value,
 * ties to even, is the one taken. Every multiple there has as many digits
 * (a power of ten among them would be a multiple of the next power), so
 * the length alone needs no rounding: without `nearest` the count and the
 * exponent are right, the digits are not.
 *
 * At this scale the range holds 15 to 223 integers: a multiple of 10 always
 * lies in it, and at most one of 1000. When there is one of 1000, it is the
 * only candidate at every power from there up, so its digits are the
 * shortest with their zeros dropped; only a range without one needs the
 * rounding. */
[[gnu::always_inline]] inline bool shortest_in_fast_range(uint64_t bits, bool nearest,
                                                          decimal &result)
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

    /* Without branches: the significand's last bit follows no pattern. */
    const bool upper_on_integer = (upper_half.low & below_shift) == 0;
    const bool lower_on_integer = (lower_half.low & below_shift) == 0;
    const uint64_t highest = shift_right(upper_half, shift) -
                             static_cast<uint64_t>(upper_on_integer & !halves_read_back);
    const uint64_t lowest = shift_right(lower_half, shift) +
                            static_cast<uint64_t>(!lower_on_integer | !halves_read_back);

    const uint64_t thousands = divided<1000>(highest);
    uint64_t digits = thousands;
    int stripped = 3, zeros = 0;
    if (thousands * 1000 >= lowest) {
        zeros = trailing_zeros(thousands);
    } else {
        const uint64_t hundreds = divided<100>(highest);
        const bool by_hundreds = hundreds * 100 >= lowest;
        const uint64_t unit = by_hundreds ? 100 : 10;
        stripped = by_hundreds ? 2 : 1;
        const uint64_t top = by_hundreds ? hundreds : divided<10>(highest);
        digits = top;
        if (nearest) {
            /* The part stripped from the exact value against half a unit;
             * the fraction below the shift only breaks a tie. */
            const uint64_t scaled = shift_right(exact, shift);
            const uint64_t rounded_down = by_hundreds ? divided<100>(scaled) : divided<10>(scaled);
            const uint64_t twice_rest = 2 * (scaled - rounded_down * unit);
            const bool odd = (rounded_down & 1) != 0;
            const bool exact_below = (exact.low & below_shift) != 0;
            const bool up = (twice_rest > unit) | ((twice_rest == unit) & (exact_below | odd));
            digits = rounded_down + static_cast<uint64_t>(up);
            /* The nearest may lie just outside; then the one inside is
             * nearest. */
            digits += static_cast<uint64_t>(digits * unit < lowest);
            digits = std::min(digits, top);
        }
    }
    const int length = decimal_digits(digits);
    result = {digits, length, length - zeros, length - 1 + stripped - k};
    return true;
}

/*--- Shortest digits by to_chars -----------------------------------------*/

/* Reads "d.ddde+XX" back into a decimal; stops at the end of any other text.
 * Rarely run: cold, which also builds it for size. */
[[gnu::noinline, gnu::cold]] decimal shortest_by_to_chars(double magnitude)
{
    char text[exact_double_text_capacity];
    const char *const end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
    decimal result = {0, 0, 0, 0};
    const char *at = text;
    for (; at != end && *at != 'e'; ++at) {
        if (*at != '.') {
            result.digits = result.digits * 10 + static_cast<uint64_t>(*at - '0');
            ++result.length;
        }
    }
    result.count = result.length;
    if (end - at < 3)
        return result;
    const bool negative = at[1] == '-';
    int exponent = 0;
    for (at += 2; at != end; ++at)
        exponent = exponent * 10 + (*at - '0');
    result.exponent = negative ? -exponent : exponent;
    return result;
}

/* The shortest decimal of a positive finite double; without `nearest`, its
 * count and exponent only. Inlined into the text and the length on 64-bit
 * machines; on 32-bit ARM, where its 64-bit arithmetic is long, both share
 * one copy. */
VANDREL_INLINED_OR_ONE_COPY decimal shortest_decimal(double magnitude, bool nearest)
{
    decimal result;
    if (!shortest_in_fast_range(bits_of(magnitude), nearest, result))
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

/* Eight digits, leading zeros included, as the little-endian number of
 * their bytes: inline on 64-bit machines, one copy on 32-bit ARM, where
 * four places call it. */
VANDREL_INLINED_OR_CALLED uint64_t eight_digit_bytes(uint32_t number)
{
    return eight_digit_lanes(number);
}

/* The length digits of a decimal (up to 17) at out, in 8 bytes at least:
 * exactly length bytes from 8 digits up, scratch past them below. One
 * 64-bit division by a multiply, then 32-bit arithmetic. */
void write_digits(char *out, decimal value)
{
    constexpr uint32_t eight_digits = 100000000;
    const int count = value.length;
    if (count <= 8) {
        store_little_endian(out, eight_digit_bytes(static_cast<uint32_t>(value.digits)) >>
                                     (8 * (8 - count)));
        return;
    }
    const uint32_t high = static_cast<uint32_t>(divided<eight_digits>(value.digits));
    if (count <= 16) {
        store_little_endian(out, eight_digit_bytes(high) >> (8 * (16 - count)));
    } else {
        out[0] = static_cast<char>('0' + high / eight_digits);
        store_little_endian(out + 1, eight_digit_bytes(high % eight_digits));
    }
    store_little_endian(out + count - 8, eight_digit_bytes(static_cast<uint32_t>(
                                             value.digits - uint64_t{high} * eight_digits)));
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

/* The text into a scratch block of 48 bytes, moved in pieces of fixed size:
 * at most 17 digits, 16 of them after the point. */
size_t compose_decimal_text(char *text, decimal value)
{
    char digits[32];
    write_digits(digits, value);
    const int count = value.count;
    if (has_exponent_form(value.exponent)) {
        text[0] = digits[0];
        text[1] = '.';
        std::memcpy(text + 2, digits + 1, 16);
        const size_t length = count > 1 ? static_cast<size_t>(count) + 1 : 1;
        return length + write_exponent(text + length, value.exponent);
    }
    if (value.exponent < 0) {
        const size_t zeros = static_cast<size_t>(-value.exponent);
        std::memcpy(text, "0.000000", 8);
        std::memcpy(text + zeros + 1, digits, 24);
        return zeros + 1 + static_cast<size_t>(count);
    }
    const int whole = value.exponent + 1;
    std::memcpy(text, digits, 24);
    if (count <= whole) {
        std::memset(text + count, '0', 16);
        std::memcpy(text + whole, ".0", 2);
        return static_cast<size_t>(whole) + 2;
    }
    text[whole] = '.';
    std::memcpy(text + whole + 1, digits + whole, 16);
    return static_cast<size_t>(count) + 1;
}

/* Copies up to 32 bytes and writes none past them: two pieces of a power of
 * two that overlap when the length is not one. */
void copy_text(char *out, const char *text, size_t length)
{
    if (length >= 16) {
        std::memcpy(out, text, 16);
        std::memcpy(out + length - 16, text + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(out, text, 8);
        std::memcpy(out + length - 8, text + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(out, text, 4);
        std::memcpy(out + length - 4, text + length - 4, 4);
    } else {
        out[0] = text[0];
        out[length / 2] = text[length / 2];
        out[length - 1] = text[length - 1];
    }
}

size_t write_decimal_text(char *out, decimal value)
{
    char text[48];
    const size_t length = compose_decimal_text(text, value);
    copy_text(out, text, length);
    return length;
}

} // namespace

size_t format_double_exact(char *out, double value)
{
    const size_t sign_length = std::signbit(value);
    /* Overwritten by the first digit when there is no sign. */
    out[0] = '-';
    if (value == 0) {
        std::memcpy(out + sign_length, "0.0", 3);
        return sign_length + 3;
    }
    return sign_length +
           write_decimal_text(out + sign_length, shortest_decimal(std::fabs(value), true));
}

size_t double_exact_length(double value)
{
    const size_t sign_length = std::signbit(value);
    if (value == 0)
        return sign_length + 3;
    return sign_length + decimal_text_length(shortest_decimal(std::fabs(value), false));
}
