/* The executable's malloc, calloc and realloc interpose the C library's for
 * every shared object, libvandrel included, and count each call before
 * handing it to glibc. free needs no wrapper: the blocks are glibc's. */
#include "alloc-counter.h"

#include <stddef.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);

static unsigned long long allocation_count;

static void count_allocation(void)
{
    __atomic_add_fetch(&allocation_count, 1, __ATOMIC_RELAXED);
}

void *malloc(size_t size)
{
    count_allocation();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    count_allocation();
    return __libc_calloc(count, size);
}

void *realloc(void *block, size_t size)
{
    count_allocation();
    return __libc_realloc(block, size);
}

unsigned long long bench_allocation_count(void)
{
    return __atomic_load_n(&allocation_count, __ATOMIC_RELAXED);
}
