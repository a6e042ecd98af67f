/* A double as a JSON number: its "%g" text, finished so that it reads back
 * as a double. Two bytes longer at most than the "%g" text, which is what the
 * measure counts for every double. */
#ifndef VANDREL_DOUBLE_FINISH_H
#define VANDREL_DOUBLE_FINISH_H

#include "double-text.h"
#include "exact-double-text.h"
#include "json-builder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage, as for the other pieces of the walk's unit.
namespace {

// The high bit of each byte of word that equals byte. Exact for the first
// such byte in memory order, which is all the scan below asks of it: a
// borrow only runs towards later bytes.
inline uint64_t bytes_equal(uint64_t word, unsigned char byte)
{
    const uint64_t ones = ~uint64_t(0) / 0xff;
    const uint64_t differences = word ^ (ones * byte);
    return (differences - ones) & ~differences & (ones * 0x80);
}

// The index of the first ',' among the first length bytes of text, and
// whether they hold '.' or 'e'; two words at a time, as a "%g" text never
// passes 16 bytes.
struct DoubleMarks {
    size_t first_comma; // length when there is none
    bool point_or_exponent;
};

// The lanes of the first count bytes of a word, count from 0 to 8 and more.
inline uint64_t first_lanes(size_t count)
{
    return count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
}

DoubleMarks double_marks(const char *text, size_t length)
{
    DoubleMarks marks{length, false};
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (length <= 16) {
        uint64_t low;
        uint64_t high;
        std::memcpy(&low, text, sizeof low);
        std::memcpy(&high, text + sizeof low, sizeof high);
        const uint64_t low_lanes = first_lanes(length);
        const uint64_t high_lanes = length > 8 ? first_lanes(length - 8) : 0;
        const uint64_t low_commas = bytes_equal(low, ',') & low_lanes;
        const uint64_t high_commas = bytes_equal(high, ',') & high_lanes;
        if ((low_commas | high_commas) != 0)
            marks.first_comma = low_commas != 0
                                    ? static_cast<size_t>(__builtin_ctzll(low_commas)) / 8
                                    : 8 + static_cast<size_t>(__builtin_ctzll(high_commas)) / 8;
        marks.point_or_exponent =
            (((bytes_equal(low, '.') | bytes_equal(low, 'e')) & low_lanes) |
             ((bytes_equal(high, '.') | bytes_equal(high, 'e')) & high_lanes)) != 0;
        return marks;
    }
#endif
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',' && marks.first_comma == length)
            marks.first_comma = i;
        marks.point_or_exponent |= text[i] == '.' || text[i] == 'e';
    }
    return marks;
}

// Turns the "%g" text in place into a JSON number: a decimal comma becomes a
// point, and a text with neither point nor exponent gets ".0". The text has
// room for the two bytes and 16 readable bytes.
size_t finish_double_text(char *text, size_t length)
{
    const DoubleMarks marks = double_marks(text, length);
    if (marks.first_comma != length) {
        text[marks.first_comma] = '.';
        return length;
    }
    if (marks.point_or_exponent)
        return length;
    text[length] = '.';
    text[length + 1] = '0';
    return length + 2;
}

// The finished "%g" text of value in text, which holds double_text_capacity
// + 2 bytes; its first 16 are set first, since the scan reads them whole.
size_t finished_double_text(char *text, double value)
{
    std::memset(text, 0, 2 * sizeof(uint64_t));
    return finish_double_text(text, format_double_g(text, value));
}

json_char *write_double(json_char *out, double value)
{
    char text[double_text_capacity + 2];
    const size_t length = finished_double_text(text, value);
    std::memcpy(out, text, length);
    return out + length;
}

// What the format bits json_fmt_exact_doubles and json_fmt_valid_json make
// of a double: the shortest exact text for a finite one, null for the others
// in valid JSON, and the finished "%g" text otherwise.
struct DoubleBits {
    bool exact;
    bool valid_json;
};

// The exact length of the text write_double_with_bits writes: the text
// itself, on the stack, as a length-only twin would cost 1 KiB of code.
size_t double_length_with_bits(double value, DoubleBits bits)
{
    if (std::isfinite(value)) {
        if (bits.exact) {
            char text[exact_double_text_capacity];
            return format_double_exact(text, value);
        }
    } else if (bits.valid_json) {
        return 4;
    }
    char text[double_text_capacity + 2];
    return finished_double_text(text, value);
}

// Writes only the text, nothing past it: with json_fmt_exact_doubles the
// buffer ends right after.
json_char *write_double_with_bits(json_char *out, double value, DoubleBits bits)
{
    if (std::isfinite(value)) {
        if (bits.exact)
            return out + format_double_exact(out, value);
    } else if (bits.valid_json) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    return write_double(out, value);
}

// write_double straight into out, which has room for double_text_capacity
// + 2 bytes: the formatter's scratch and the ".0".
json_char *write_double_in_room(json_char *out, double value)
{
    return out + finished_double_text(out, value);
}

} // namespace

#endif
