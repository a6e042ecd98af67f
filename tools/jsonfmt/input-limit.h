/* How large an input jsonfmt reads unless --max-size says otherwise. */
#ifndef JSONFMT_INPUT_LIMIT_H
#define JSONFMT_INPUT_LIMIT_H

#include <cstddef>

namespace jsonfmt {

/* The library loader's own limit. */
const size_t loader_max_size = size_t(1) << 31;

/* A text and its tree take up to about 7 times the bytes of the text on
 * armhf (10 on 64-bit machines): a sixteenth of memory leaves room for both
 * and for the rest of the device. */
const unsigned long long memory_share = 16;

/* The default --max-size for a machine of physical_bytes of memory (0 when
 * unknown): the smaller of loader_max_size and physical_bytes /
 * memory_share. */
size_t default_max_size(unsigned long long physical_bytes);

/* The machine's physical memory in bytes; 0 when it cannot be told. */
unsigned long long physical_memory();

} // namespace jsonfmt

#endif
