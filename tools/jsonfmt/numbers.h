/* Doubles the writer cannot put down faithfully: it gives them six
 * significant digits ("%g"), and infinities a text that is not JSON. */
#ifndef JSONFMT_NUMBERS_H
#define JSONFMT_NUMBERS_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* Throws Failure naming name when a double is infinite or not a number (the
 * parser makes infinities of numbers such as 1e999). Otherwise returns a
 * warning naming how many doubles lose digits and the first of them, or an
 * empty text when none does. */
std::string check_numbers(const json_value *root, const std::string &name);

} // namespace jsonfmt

#endif
