#include "double-text.h"

#include <charconv>

size_t format_double_g(char *out, double value)
{
    std::to_chars_result result =
        std::to_chars(out, out + double_text_capacity, value, std::chars_format::general, 6);
    return static_cast<size_t>(result.ptr - out);
}
