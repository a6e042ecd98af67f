/* A double as a JSON number: its "%g" text, finished so that it reads back
 * as a double. Two bytes longer at most than the "%g" text, which is what the
 * measure counts for every double. */
#ifndef VANDREL_DOUBLE_FINISH_H
#define VANDREL_DOUBLE_FINISH_H

#include "double-text.h"
#include "json-builder.h"

#include <cstddef>
#include <cstring>

// Internal linkage, as for the other pieces of the walk's unit.
namespace {

// Turns the "%g" text in place into a JSON number: a decimal comma becomes a
// point, and a text with neither point nor exponent gets ".0". The text has
// room for the two bytes.
size_t finish_double_text(char *text, size_t length)
{
    bool has_point_or_exponent = false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',') {
            text[i] = '.';
            return length;
        }
        if (text[i] == '.' || text[i] == 'e')
            has_point_or_exponent = true;
    }
    if (has_point_or_exponent)
        return length;
    text[length] = '.';
    text[length + 1] = '0';
    return length + 2;
}

// Writes the value's text and returns the end of it.
json_char *write_double(json_char *out, double value)
{
    char text[double_text_capacity + 2];
    const size_t length = finish_double_text(text, format_double_g(text, value));
    std::memcpy(out, text, length);
    return out + length;
}

} // namespace

#endif
