/* The builder record behind a json_value, and the container questions the
 * builder and the walk both ask. C99 and C++. */
#ifndef VANDREL_JSON_NODES_H
#define VANDREL_JSON_NODES_H

#include "json-builder.h"

#include <stdbool.h>
#include <stdint.h>

/* Every value the library touches carries the extension behind it. */
static inline json_build_node *node_of(json_value *value)
{
    return (json_build_node *)value;
}

static inline const json_build_node *const_node_of(const json_value *value)
{
    return (const json_build_node *)value;
}

static inline bool is_container(const json_value *value)
{
    return value->type == json_array || value->type == json_object;
}

/* An object's length and an array's open both members, in the same place
 * (a common initial sequence, readable through either): no type test. */
static inline uint32_t child_count(const json_value *container)
{
    return container->u.array.length;
}

#endif
