/* The shortest text that reads back as the same double, independent of the
 * process locale. */
#ifndef VANDREL_EXACT_DOUBLE_TEXT_H
#define VANDREL_EXACT_DOUBLE_TEXT_H

#include <stddef.h>

/* Room for the longest text: sign, "0.0000", 17 digits. */
enum { exact_double_text_capacity = 32 };

/* Writes the shortest digits that strtod reads back (round to nearest) as
 * the same finite double, closest to it among the shortest, with no NUL, and
 * returns the length; no byte past the text is written. The text is Python's
 * repr: decimal notation for exponents -4 to 15, with ".0" after a whole
 * number ("100.0", "-0.0", "0.0001"), otherwise one digit, the others after
 * a point, and an exponent of at least two digits with its sign ("1e+16",
 * "1.5e-05", "5e-324"). Infinities and NaNs are the caller's. */
size_t format_double_exact(char *out, double value);

/* The length format_double_exact returns, without writing the text. */
size_t double_exact_length(double value);

#endif
