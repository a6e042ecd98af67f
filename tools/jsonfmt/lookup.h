/* --get: one member of a parsed document. */
#ifndef JSONFMT_LOOKUP_H
#define JSONFMT_LOOKUP_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* The value at path (NAME[.NAME...]) under root, each name the first member
 * of that name in an object; null when there is none. */
json_value *find_member(json_value *root, const std::string &path);

/* Whether path is an RFC 6901 JSON Pointer: empty, or starting with '/'. */
bool is_pointer(const std::string &path);

/* The value that pointer, a valid JSON Pointer, names under root: "" is root
 * itself, each "/TOKEN" (~1 standing for '/', ~0 for '~') the first member
 * of that name in an object or, in an array, the element at that index,
 * written in decimal with no leading zero. Null when there is none, with
 * the reason in miss. */
json_value *find_pointed(json_value *root, const std::string &pointer, std::string &miss);

/* Whether value is a text or a non-empty list of texts, printed as lines
 * of their bytes (Output::lines); every other value is printed as JSON. */
bool prints_as_lines(const json_value &value);

} // namespace jsonfmt

#endif
