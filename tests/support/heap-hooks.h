/* Test hooks on the process heap: a countdown that fails one chosen
 * allocation call (malloc, calloc, realloc, aligned_alloc, memalign,
 * posix_memalign), counts of calls and of live blocks, and a record of
 * realloc sizes. Plain C so the interposer needs no C++ runtime. Linking
 * them replaces the heap's entry points for the whole program. */
#ifndef VANDREL_TEST_HEAP_HOOKS_H
#define VANDREL_TEST_HEAP_HOOKS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts counting allocation calls from zero; call number
 * fail_at (1-based) then fails, 0 fails none. */
void heap_hooks_arm(long fail_at);
/* Stops counting and failing; returns the calls made since heap_hooks_arm. */
long heap_hooks_disarm(void);

/* Allocation calls since the process started, armed or not. */
unsigned long long heap_calls_ever(void);

/* Blocks handed out and not yet freed, over the whole process. */
long heap_live_blocks(void);

/* Clears the realloc record and starts recording the sizes asked for. */
void heap_record_reallocs(void);
/* Stops recording; returns how many reallocs were recorded. */
size_t heap_stop_recording(void);
/* The size that recorded realloc number index asked for. */
size_t heap_recorded_realloc(size_t index);

#ifdef __cplusplus
}
#endif

#endif
