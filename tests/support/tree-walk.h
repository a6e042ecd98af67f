// Every value of a tree in document order, with an explicit stack: the
// trees may be deeper than the caller's own stack allows.
#ifndef VANDREL_TEST_SUPPORT_TREE_WALK_H
#define VANDREL_TEST_SUPPORT_TREE_WALK_H

#include "json-nodes.h"

#include <cstddef>
#include <vector>

namespace test_support {

// 0 for a scalar.
inline size_t children_of(const json_value *value)
{
    return is_container(value) ? child_count(value) : 0;
}

// Value is json_value or const json_value.
template <typename Value>
Value *child_at(Value *container, size_t index)
{
    if (container->type == json_array)
        return container->u.array.values[index];
    return container->u.object.values[index].value;
}

// Calls visit on root and then on each value under it, a container before
// its children and children in order.
template <typename Value, typename Visit>
void for_each_value(Value *root, Visit visit)
{
    std::vector<Value *> pending{root};
    while (!pending.empty()) {
        Value *value = pending.back();
        pending.pop_back();
        visit(value);
        for (size_t i = children_of(value); i > 0; --i)
            pending.push_back(child_at(value, i - 1));
    }
}

} // namespace test_support

#endif
