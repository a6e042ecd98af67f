#include "lookup.h"

#include <cstring>
#include <vector>

namespace jsonfmt {

namespace {

std::vector<std::string> split_path(const std::string &path)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        names.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

json_value *member_named(const json_value &object, const std::string &name)
{
    for (unsigned int i = 0; i < object.u.object.length; ++i) {
        const json_object_entry &member = object.u.object.values[i];
        if (member.name_length == name.size() &&
            std::memcmp(member.name, name.data(), name.size()) == 0)
            return member.value;
    }
    return nullptr;
}

bool is_text_list(const json_value &value)
{
    if (value.type != json_array || value.u.array.length == 0)
        return false;
    for (unsigned int i = 0; i < value.u.array.length; ++i)
        if (value.u.array.values[i]->type != json_string)
            return false;
    return true;
}

} // namespace

json_value *find_member(json_value *root, const std::string &path)
{
    json_value *value = root;
    for (const std::string &name : split_path(path)) {
        if (value->type != json_object)
            return nullptr;
        value = member_named(*value, name);
        if (!value)
            return nullptr;
    }
    return value;
}

bool prints_as_lines(const json_value &value)
{
    return value.type == json_string || is_text_list(value);
}

} // namespace jsonfmt
