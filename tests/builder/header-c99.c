/* The public header as a strict C99 translation unit (built with -pedantic
 * -Werror); it also reports the extension size as C lays it out. */
#include "json-builder.h"

size_t builder_extra_seen_by_c(void);

size_t builder_extra_seen_by_c(void)
{
    return sizeof(json_build_node) - sizeof(json_value);
}
