#include "sort-keys.h"

#include "walk.h"

#include <algorithm>
#include <cstring>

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
    visit_values(root, [](json_value &value) {
        if (value.type == json_object)
            std::stable_sort(value.u.object.values, value.u.object.values + value.u.object.length,
                             name_before);
    });
}

} // namespace jsonfmt
