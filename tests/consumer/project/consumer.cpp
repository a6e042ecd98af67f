// Uses both halves of the library and json-parser, which comes with it.
#include <JsonData.h>
#include <json-builder.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Runs a small example through the binding, the builder and the parser, prints a result for each
// and returns 1 if one of them fails.
bool binding_works()
{
    static const char text[] = "{\"name\": \"sensor\", \"port\": 8080}";
    JsonData record;
    return record.parseJsonContents(text, sizeof text - 1) == 0 &&
           std::strcmp(record.GetString("name"), "sensor") == 0 && record.GetInt("port") == 8080;
}

bool building_works()
{
    json_value *root = json_object_new(1);
    json_object_push(root, "port", json_integer_new(8080));
    json_text_format format = {json_layout_compact, 0, 0};
    // The measured size has to include the terminator, since the serialised text is compared with
    // strcmp below.
    std::vector<char> text(json_measure_ex(root, format));
    json_serialize_ex(text.data(), root, format);
    json_builder_free(root);
    return std::strcmp(text.data(), "{\"port\":8080}") == 0;
}

bool parser_works()
{
    json_value *value = json_parse("[1]", 3);
    bool parsed = value && value->type == json_array;
    json_value_free(value);
    return parsed;
}

} // namespace

int main()
{
    // All three run before the check, so the printed line shows each result even when an earlier
    // one failed.
    bool binding = binding_works();
    bool building = building_works();
    bool parser = parser_works();
    std::printf("binding %d, building %d, parser %d\n", binding, building, parser);
    if (!binding || !building || !parser)
        return 1;
    std::puts("consumer: ok");
    return 0;
}
