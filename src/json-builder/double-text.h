/* The "%g" text of a double, independent of the process locale. */
#ifndef VANDREL_DOUBLE_TEXT_H
#define VANDREL_DOUBLE_TEXT_H

#include <stddef.h>

/* Room for the longest "%g" text: sign, six digits, point, "e-308". */
enum { double_text_capacity = 32 };

/* Writes what printf("%.6g") writes in the C locale, with no NUL, and
 * returns its length. `out` holds double_text_capacity bytes; those past the
 * text may be used as scratch. */
size_t format_double_g(char *out, double value);

/* The same text made a JSON number, which reads back as a double: ".0"
 * after a text with neither point nor exponent. `out` holds
 * double_text_capacity + 2 bytes. */
size_t format_double_number(char *out, double value);

/* The length format_double_g returns, without writing the text. */
size_t double_g_length(double value);

#endif
