/* The one walk over a tree that jsonfmt's checks and edits share. */
#ifndef JSONFMT_WALK_H
#define JSONFMT_WALK_H

#include "json-builder.h"

#include <vector>

namespace jsonfmt {

/* Calls visit on root and on every value under it, each before its
 * children, in document order; Value is json_value or const json_value.
 * The stack is a vector, so no nesting depth can exhaust the call stack.
 * visit may reorder an object's members: they are walked in their new
 * order. */
template <typename Value, typename Visit>
void visit_values(Value *root, Visit visit)
{
    std::vector<Value *> pending{root};
    while (!pending.empty()) {
        Value *value = pending.back();
        pending.pop_back();
        visit(*value);
        /* Last child first, so that the first comes off the stack first. */
        if (value->type == json_object) {
            for (unsigned int i = value->u.object.length; i > 0; --i)
                pending.push_back(value->u.object.values[i - 1].value);
        } else if (value->type == json_array) {
            for (unsigned int i = value->u.array.length; i > 0; --i)
                pending.push_back(value->u.array.values[i - 1]);
        }
    }
}

} // namespace jsonfmt

#endif
