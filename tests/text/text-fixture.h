// Small trees and the measure-then-write round that every text test makes.
#ifndef VANDREL_TEXT_FIXTURE_H
#define VANDREL_TEXT_FIXTURE_H

#include "json-builder.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

struct TreeRelease {
    void operator()(json_value *value) const { json_builder_free(value); }
};
using Tree = std::unique_ptr<json_value, TreeRelease>;

inline json_value *array_of(std::initializer_list<json_value *> elements)
{
    json_value *array = json_array_new(elements.size());
    for (json_value *element : elements)
        json_array_push(array, element);
    return array;
}

struct Member {
    std::string name;
    json_value *value;
};

inline json_value *object_of(std::initializer_list<Member> members)
{
    json_value *object = json_object_new(members.size());
    for (const Member &member : members)
        json_object_push_length(object, member.name.size(), member.name.data(), member.value);
    return object;
}

inline json_value *string_of(const std::string &bytes)
{
    return json_string_new_length(bytes.size(), bytes.data());
}

inline json_text_format format_of(int layout, int bits, int width)
{
    return json_text_format{layout, bits, width};
}

struct Written {
    size_t measure;
    std::string text; // up to the first NUL
};

// Writes into a heap block of exactly the measured size, so that the
// sanitizer sees any byte written past the measure.
inline Written measure_and_write(json_value *value, json_text_format format)
{
    const size_t measure = json_measure_ex(value, format);
    char *buffer = static_cast<char *>(std::malloc(measure));
    json_serialize_ex(buffer, value, format);
    Written written{measure, std::string(buffer)};
    std::free(buffer);
    return written;
}

#endif
