/* --get: one member of a parsed document. */
#ifndef JSONFMT_LOOKUP_H
#define JSONFMT_LOOKUP_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* The value at path (NAME[.NAME...]) under root, each name the first member
 * of that name in an object; null when there is none. */
json_value *find_member(json_value *root, const std::string &path);

/* A text or a list of texts printed as lines of their bytes, as a shell
 * script wants them; empty for every other value, which is printed as JSON. */
std::string text_lines(const json_value &value);

} // namespace jsonfmt

#endif
