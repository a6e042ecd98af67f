/* What the writer cannot put down faithfully without json_fmt_exact_doubles
 * and json_fmt_valid_json (--six-digits): it then gives doubles six
 * significant digits ("%g") and copies control bytes other than
 * \b \t \n \f \r into texts unescaped. */
#ifndef JSONFMT_WRITABLE_H
#define JSONFMT_WRITABLE_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* What to do about doubles that lose digits in a format without exact
 * doubles. */
enum class LostDigits { warn, refuse };

/* Throws Failure naming name when a text or a member name holds a control
 * byte that format would write raw: the output would not be JSON (a NUL one
 * not even for json-parser). When format writes doubles with six digits and
 * some lose digits, throws for LostDigits::refuse, or else returns a warning
 * naming how many and the first of them. Returns an empty text otherwise. */
std::string check_writable(const json_value *root, const std::string &name, json_text_format format,
                           LostDigits lost_digits);

} // namespace jsonfmt

#endif
