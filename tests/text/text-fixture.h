// Small trees and the measure-then-write round that every text test makes.
// These tests are built with their own copy of the text unit, so that the
// one-pass writers can be held to json_serialize_ex's text in chunks of any
// size.
#ifndef VANDREL_TEXT_FIXTURE_H
#define VANDREL_TEXT_FIXTURE_H

#include "json-builder.h"
#include "json-text.h"
#include "text-oracle.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using test_support::Tree;
using test_support::Written;

// json_serialize_ex's text and measure, expecting (a test failure
// otherwise) that json_serialize_alloc and json_serialize_to, and the
// chunked writer in chunks of 1, 7 and json_write_chunk bytes, give the same
// text and leave the tree sound.
inline Written expect_writers_agree(json_value *value, json_text_format format)
{
    const Written written = test_support::write_in_measured_block(value, format);
    EXPECT_EQ(test_support::one_pass_fault(value, format, written.text, serialize_in_chunks), "")
        << "layout " << format.layout << " bits " << format.format_bits << " width "
        << format.indent_width;
    return written;
}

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

#endif
