/* Counts heap allocations of the whole process, the library's included. */
#ifndef VANDREL_BENCH_ALLOC_COUNTER_H
#define VANDREL_BENCH_ALLOC_COUNTER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Calls of malloc, calloc and realloc since the process started. */
unsigned long long bench_allocation_count(void);

#ifdef __cplusplus
}
#endif

#endif
