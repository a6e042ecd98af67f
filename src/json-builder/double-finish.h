/* A double's text in each of the modes the format bits give it, decided once
 * per call: its measure and its writing side by side. The six-digit text is
 * the "%g" text finished so that it reads back as a double, two bytes longer
 * at most than the "%g" text, which is what the measure counts for it. */
#ifndef VANDREL_DOUBLE_FINISH_H
#define VANDREL_DOUBLE_FINISH_H

#include "double-text.h"
#include "exact-double-text.h"
#include "json-builder.h"
#include "six-digits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage, as for the other pieces of the walk's unit.
namespace {

// What json_fmt_exact_doubles and json_fmt_valid_json make of a double.
enum class DoubleMode : unsigned char {
    six_digits,         // the finished "%g" text, infinities and NaNs too
    six_digits_or_null, // the same, but null for infinities and NaNs
    exact,              // the shortest exact text; infinities and NaNs as six_digits
    exact_or_null,      // the shortest exact text; null for infinities and NaNs
};

inline DoubleMode double_mode(int format_bits)
{
    const bool exact = (format_bits & json_fmt_exact_doubles) != 0;
    const bool or_null = (format_bits & json_fmt_valid_json) != 0;
    if (exact)
        return or_null ? DoubleMode::exact_or_null : DoubleMode::exact;
    return or_null ? DoubleMode::six_digits_or_null : DoubleMode::six_digits;
}

// Whether every size the measure gives is the text's own.
inline bool is_exact(DoubleMode mode)
{
    return mode == DoubleMode::exact || mode == DoubleMode::exact_or_null;
}

inline bool has_null(DoubleMode mode)
{
    return mode == DoubleMode::six_digits_or_null || mode == DoubleMode::exact_or_null;
}

// The length of a double's "%g" text, inlined where registers are wide; on
// 32-bit machines the walk would spill its own state around it.
[[gnu::always_inline]] inline size_t measured_g_length(double value)
{
    if constexpr (UINTPTR_MAX > UINT32_MAX)
        return g_text_length(value);
    else
        return double_g_length(value);
}

// The measure of a double in the modes but six_digits: the six-digit text
// counts 2 more than its "%g" text, the others their own length.
size_t measured_length_in_mode(double value, DoubleMode mode)
{
    if (!std::isfinite(value)) {
        if (has_null(mode))
            return 4;
    } else if (is_exact(mode)) {
        return double_exact_length(value);
    } else {
        return measured_g_length(value) + 2;
    }
    char text[double_text_capacity + 2];
    return format_double_number(text, value);
}

// The measure of a double: six_digits, by far the most common, without a
// call where registers are wide.
[[gnu::always_inline]] inline size_t measured_double_length(double value, DoubleMode mode)
{
    if (mode == DoubleMode::six_digits)
        return measured_g_length(value) + 2;
    return measured_length_in_mode(value, mode);
}

json_char *write_six_digits(json_char *out, double value)
{
    char text[double_text_capacity + 2];
    const size_t length = format_double_number(text, value);
    std::memcpy(out, text, length);
    return out + length;
}

// Writes only the text, nothing past it: the measured buffer may end right
// after.
json_char *write_double_in_mode(json_char *out, double value, DoubleMode mode)
{
    if (!std::isfinite(value)) {
        if (has_null(mode)) {
            std::memcpy(out, "null", 4);
            return out + 4;
        }
    } else if (is_exact(mode)) {
        return out + format_double_exact(out, value);
    }
    return write_six_digits(out, value);
}

// The six-digit text straight into out, which has room for
// double_text_capacity + 2 bytes: the formatter's scratch and the ".0".
json_char *write_six_digits_in_room(json_char *out, double value)
{
    return out + format_double_number(out, value);
}

} // namespace

#endif
