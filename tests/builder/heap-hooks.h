/* Test hooks on the process heap: a countdown that fails one chosen call of
 * malloc, calloc or realloc, a count of live blocks and a record of realloc
 * sizes. Plain C so the interposer needs no C++ runtime. */
#ifndef VANDREL_TEST_HEAP_HOOKS_H
#define VANDREL_TEST_HEAP_HOOKS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Starts counting malloc, calloc and realloc calls from zero; call number
 * fail_at (1-based) then fails, 0 fails none. */
void heap_hooks_arm(long fail_at);
/* Stops counting and failing; returns the calls made since heap_hooks_arm. */
long heap_hooks_disarm(void);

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
