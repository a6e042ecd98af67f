/* Our writers as the benchmarks call them, through one library's entry
 * points: each returns the bytes of text written, terminator excluded. */
#ifndef VANDREL_BENCH_OUR_WRITERS_H
#define VANDREL_BENCH_OUR_WRITERS_H

#include "ours.h"

#include <cstddef>
#include <vector>

namespace bench {

/* A buffer kept across calls that each piece of a text is appended to, as a
 * caller sending the text on would copy it once. */
struct ReusedText {
    std::vector<json_char> bytes;
    size_t length = 0;
};

/* json_measure_ex, malloc, json_serialize_ex and free, as a caller does for
 * each text; textLength is what it returns. */
size_t measureAllocateWrite(const OurLibrary &library, json_value *tree, json_text_format format,
                            size_t textLength);

/* Measures and writes into a buffer kept across calls, grown when short. */
size_t measureWriteReused(const OurLibrary &library, json_value *tree, json_text_format format,
                          std::vector<json_char> &buffer, size_t textLength);

/* json_serialize_alloc and free. */
size_t serializeAlloc(const OurLibrary &library, json_value *tree, json_text_format format);

/* json_serialize_to appending to text, emptied first. */
size_t serializeTo(const OurLibrary &library, json_value *tree, json_text_format format,
                   ReusedText &text);

} // namespace bench

#endif
