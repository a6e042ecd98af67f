/*
 * Makes JSON objects from lists of names, either as text for the parser or through the builder,
 * and reads objects back into vectors that tests can compare. Member i carries an integer derived
 * from i, so the integers read back later show where each member went. A container's fields, names
 * and child pointers can also be captured in one value, taken before an operation and compared
 * with another taken after it.
 */
#include "builder-fixtures.h"

namespace builder_test {

static std::string quoted(const std::string &name)
{
    std::string text = "\"";
    for (char c : name) {
        if (c == '\0')
            text += "\\u0000";
        else
            text += c;
    }
    return text + "\"";
}

// Names {"b", "a"} give {"b":0,"a":1}. Only NUL is escaped, so a name must hold no quote,
// backslash or other control character.
std::string object_text(const std::vector<std::string> &names)
{
    std::string text = "{";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? "," : "") + quoted(names[i]) + ":" + std::to_string(i);
    return text + "}";
}

json_value *built_object(const std::vector<std::string> &names, size_t reserve,
                         json_int_t first_tag)
{
    json_value *object = json_object_new(reserve);
    for (size_t i = 0; i < names.size(); ++i)
        json_object_push_length(object, names[i].size(), names[i].data(),
                                json_integer_new(first_tag + static_cast<json_int_t>(i)));
    return object;
}

std::vector<std::string> names_of(const json_value *object)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < object->u.object.length; ++i) {
        const json_object_entry &member = object->u.object.values[i];
        names.emplace_back(member.name, member.name_length);
    }
    return names;
}

// Reads the integer without testing the value's type, so each member must hold an integer.
std::vector<json_int_t> tags_of(const json_value *object)
{
    std::vector<json_int_t> tags;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        tags.push_back(object->u.object.values[i].value->u.integer);
    return tags;
}

bool ContainerState::operator==(const ContainerState &other) const
{
    return type == other.type && length == other.length && spare_slots == other.spare_slots &&
           vector == other.vector && parent == other.parent && names == other.names &&
           children == other.children;
}

// A value that is neither object nor array keeps length 0, a null vector and empty lists, so
// scalars can be captured too.
ContainerState state_of(json_value *container)
{
    ContainerState state{
        container->type, 0, node(container)->spare_slots, nullptr, container->parent, {}, {}};
    if (container->type == json_object) {
        state.length = container->u.object.length;
        state.vector = container->u.object.values;
        state.names = names_of(container);
        for (unsigned i = 0; i < container->u.object.length; ++i)
            state.children.push_back(container->u.object.values[i].value);
    } else if (container->type == json_array) {
        state.length = container->u.array.length;
        state.vector = container->u.array.values;
        state.children.assign(container->u.array.values,
                              container->u.array.values + container->u.array.length);
    }
    return state;
}

// The pointers are borrowed from the object; they serve for comparing addresses.
std::vector<const char *> name_pointers(const json_value *object)
{
    std::vector<const char *> pointers;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        pointers.push_back(object->u.object.values[i].name);
    return pointers;
}

} // namespace builder_test
