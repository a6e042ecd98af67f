/*
 * Parses text with json_builder_extra bytes reserved per value; the parser's error message is
 * discarded.
 */
#include "trees.h"

namespace test_support {

json_value *parse_with_extension(const std::string &text)
{
    json_settings settings = {};
    settings.value_extra = json_builder_extra;
    char error[json_error_max];
    return json_parse_ex(&settings, text.data(), text.size(), error);
}

} // namespace test_support
