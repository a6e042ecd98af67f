/* Measuring and writing JSON text. Placeholder until the writer lands. */
#include "json-builder.h"

extern "C" {
const int f_spaces_around_brackets = 1;
const int f_spaces_after_commas = 2;
const int f_spaces_after_colons = 4;
const int f_tabs = 8;
}

size_t json_measure_ex(json_value *, json_text_format)
{
    return 1;
}

size_t json_measure(json_value *value)
{
    return json_measure_ex(value, json_text_format{json_layout_one_line, 0, 3});
}

void json_serialize_ex(json_char *buffer, json_value *, json_text_format)
{
    buffer[0] = 0;
}

void json_serialize(json_char *buffer, json_value *value)
{
    json_serialize_ex(buffer, value, json_text_format{json_layout_one_line, 0, 3});
}
