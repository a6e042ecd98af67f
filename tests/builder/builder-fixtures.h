// Small helpers shared by the builder tests: building objects from name
// lists, and reading members back.
#ifndef VANDREL_TEST_BUILDER_FIXTURES_H
#define VANDREL_TEST_BUILDER_FIXTURES_H

#include "json-builder.h"
#include "trees.h"

#include <string>
#include <vector>

namespace builder_test {

inline json_build_node *node(json_value *value)
{
    return reinterpret_cast<json_build_node *>(value);
}

using test_support::parse_with_extension;

// A JSON object text whose member i has name names[i] and the integer i.
std::string object_text(const std::vector<std::string> &names);

// A built object with reserve slots whose member i has name names[i] and the
// integer first_tag + i.
json_value *built_object(const std::vector<std::string> &names, size_t reserve,
                         json_int_t first_tag = 0);

// The object's member names, and the integer of each member value.
std::vector<std::string> names_of(const json_value *object);
std::vector<json_int_t> tags_of(const json_value *object);

// What a failed operation must leave alone: the container's fields and its
// members (names by content, since a completed adoption copies them).
struct ContainerState {
    json_type type;
    unsigned length;
    uint32_t spare_slots;
    const void *vector;
    json_value *parent;
    std::vector<std::string> names;
    std::vector<json_value *> children;
    bool operator==(const ContainerState &other) const;
};
ContainerState state_of(json_value *container);

// The name pointers of an object, to tell copies from the parser's names.
std::vector<const char *> name_pointers(const json_value *object);

} // namespace builder_test

#endif
