/* The heap's high-water mark, in bytes asked for: linking peak-heap.c
 * replaces malloc and its kin for the whole program, so it goes only into a
 * binary of its own (the benchmark binary links the test heap hooks). */
#ifndef VANDREL_BENCH_PEAK_HEAP_H
#define VANDREL_BENCH_PEAK_HEAP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts a new watch: the bytes live now are its floor. */
void peak_heap_start(void);

/* The most bytes live at once since peak_heap_start, above its floor. */
size_t peak_heap_since_start(void);

#ifdef __cplusplus
}
#endif

#endif
