/* --get: one member of a document, looked up through JsonData. */
#ifndef JSONFMT_LOOKUP_H
#define JSONFMT_LOOKUP_H

#include "JsonData.h"
#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* The text to print for path (NAME[.NAME...]): a text or an integer on a
 * line, a text list one per line, a record or record list as JSON in
 * format. Throws Failure naming name on a miss. */
std::string look_up(JsonData &root, const std::string &path, const std::string &name,
                    json_text_format format);

} // namespace jsonfmt

#endif
