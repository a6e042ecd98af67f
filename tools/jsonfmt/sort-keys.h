/* -S: every object's members in the byte order of their names. */
#ifndef JSONFMT_SORT_KEYS_H
#define JSONFMT_SORT_KEYS_H

#include "json-builder.h"

namespace jsonfmt {

/* Sorts the members of every object under root, root included; members of
 * the same name keep their order. Iterative, so that no nesting depth can
 * exhaust the stack. */
void sort_keys(json_value *root);

} // namespace jsonfmt

#endif
