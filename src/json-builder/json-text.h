/* The one-pass writer with a chunk of any size up to json_write_chunk, for
 * the tests that put a chunk's end at every place of a text. */
#ifndef VANDREL_JSON_TEXT_H
#define VANDREL_JSON_TEXT_H

#include "json-builder.h"

#include <cstddef>

// json_serialize_to in chunks of chunk_bytes, from 1 to json_write_chunk.
int serialize_in_chunks(json_value *value, json_text_format format, json_write_fn write,
                        void *context, size_t chunk_bytes);

#endif
