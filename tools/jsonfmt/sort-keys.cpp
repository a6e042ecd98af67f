#include "sort-keys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jsonfmt {

namespace {

/* Byte order; a name that is the start of another comes first. */
bool name_before(const json_object_entry &a, const json_object_entry &b)
{
    int order = std::memcmp(a.name, b.name, std::min(a.name_length, b.name_length));
    return order != 0 ? order < 0 : a.name_length < b.name_length;
}

} // namespace

void sort_keys(json_value *root)
{
    std::vector<json_value *> pending{root};
    while (!pending.empty()) {
        json_value *value = pending.back();
        pending.pop_back();
        if (value->type == json_object) {
            json_object_entry *members = value->u.object.values;
            std::stable_sort(members, members + value->u.object.length, name_before);
            for (unsigned int i = 0; i < value->u.object.length; ++i)
                pending.push_back(members[i].value);
        } else if (value->type == json_array) {
            for (unsigned int i = 0; i < value->u.array.length; ++i)
                pending.push_back(value->u.array.values[i]);
        }
    }
}

} // namespace jsonfmt
