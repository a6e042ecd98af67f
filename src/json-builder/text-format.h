/* A json_text_format reduced to what both passes need of it, once per call:
 * the spacing of the layout, and what the format bits make of values'
 * text. */
#ifndef VANDREL_TEXT_FORMAT_H
#define VANDREL_TEXT_FORMAT_H

#include "double-finish.h"
#include "json-builder.h"

#include <cstddef>

// Internal linkage: the walk's unit is the only user.
namespace {

int flags_for_layout(json_text_format format)
{
    const int bits = format.format_bits;
    switch (format.layout) {
    case json_layout_compact:
        return 0;
    case json_layout_indented:
        return ((bits & json_fmt_tab_indent) ? f_tabs : 0) |
               ((bits & json_fmt_tight_colons) ? 0 : f_spaces_after_colons);
    default:
        return ((bits & json_fmt_tight_brackets) ? 0 : f_spaces_around_brackets) |
               ((bits & json_fmt_tight_commas) ? 0 : f_spaces_after_commas) |
               ((bits & json_fmt_tight_colons) ? 0 : f_spaces_after_colons);
    }
}

// What both passes need of a format, worked out once per call.
struct Spacing {
    bool bracket_space;
    bool comma_space;
    bool colon_space;
    bool indented;
    bool crlf;
    char indent_char;
    size_t indent_width; // a negative width counts as 0
    // The bits that change values' text, in every layout.
    bool valid_json;
    DoubleMode double_mode;
};

// Inlined into each entry point, which then keeps the fields it uses in
// registers.
[[gnu::always_inline]] inline Spacing spacing_for(json_text_format format)
{
    const int flags = flags_for_layout(format);
    const bool indented = format.layout == json_layout_indented;
    Spacing spacing;
    spacing.bracket_space = (flags & f_spaces_around_brackets) != 0;
    spacing.comma_space = (flags & f_spaces_after_commas) != 0;
    spacing.colon_space = (flags & f_spaces_after_colons) != 0;
    spacing.indented = indented;
    spacing.crlf = indented && (format.format_bits & json_fmt_crlf_breaks) != 0;
    spacing.indent_char = (flags & f_tabs) ? '\t' : ' ';
    spacing.indent_width = format.indent_width > 0 ? static_cast<size_t>(format.indent_width) : 0;
    spacing.valid_json = (format.format_bits & json_fmt_valid_json) != 0;
    spacing.double_mode = double_mode(format.format_bits);
    return spacing;
}

} // namespace

#endif
