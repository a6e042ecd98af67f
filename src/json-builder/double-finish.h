/* A double as a JSON number: its "%g" text, finished so that it reads back
 * as a double. Two bytes longer at most than the "%g" text, which is what the
 * measure counts for every double. */
#ifndef VANDREL_DOUBLE_FINISH_H
#define VANDREL_DOUBLE_FINISH_H

#include "json-builder.h"

#include <cstddef>

// Writes the value's text and returns the end of it.
json_char *write_double(json_char *out, double value);

#endif
