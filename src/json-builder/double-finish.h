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

json_char *write_double(json_char *out, double value)
{
    char text[double_text_capacity + 2];
    const size_t length = format_double_number(text, value);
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

// The exact length of the text write_double_with_bits writes.
size_t double_length_with_bits(double value, DoubleBits bits)
{
    if (std::isfinite(value)) {
        if (bits.exact)
            return double_exact_length(value);
    } else if (bits.valid_json) {
        return 4;
    }
    char text[double_text_capacity + 2];
    return format_double_number(text, value);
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
    return out + format_double_number(out, value);
}

} // namespace

#endif
