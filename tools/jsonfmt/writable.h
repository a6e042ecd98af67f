/* What the writer cannot put down faithfully: it gives doubles six
 * significant digits ("%g"), infinities a text that is not JSON, and copies
 * control bytes other than \b \t \n \f \r into texts unescaped. */
#ifndef JSONFMT_WRITABLE_H
#define JSONFMT_WRITABLE_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* Throws Failure naming name when a double is infinite or not a number (the
 * parser makes infinities of numbers such as 1e999), or when a text or a
 * member name holds a control byte that would reach the output raw: the
 * output would not be JSON (a NUL one not even for json-parser). Otherwise
 * returns a warning naming how many doubles lose digits and the first of
 * them, or an empty text when none does. */
std::string check_writable(const json_value *root, const std::string &name);

} // namespace jsonfmt

#endif
