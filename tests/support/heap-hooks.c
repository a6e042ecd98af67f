/* Defines the C heap's entry points for the whole process, so calls from the
 * library and from json-parser pass through here, and forwards each to the
 * next definition in lookup order: glibc's, or AddressSanitizer's in the asan
 * build. */
#define _GNU_SOURCE
#include "heap-hooks.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>

typedef void *malloc_fn(size_t);
typedef void *calloc_fn(size_t, size_t);
typedef void *realloc_fn(void *, size_t);
typedef void free_fn(void *);
typedef void *aligned_fn(size_t, size_t);
typedef int posix_memalign_fn(void **, size_t, size_t);

static malloc_fn *next_malloc;
static calloc_fn *next_calloc;
static realloc_fn *next_realloc;
static free_fn *next_free;
static aligned_fn *next_aligned_alloc;
static aligned_fn *next_memalign;
static posix_memalign_fn *next_posix_memalign;

/* dlsym may allocate while it looks the functions up; those requests are
 * served from here and never reach the next free. */
static char bootstrap_arena[4096] __attribute__((aligned(16)));
static size_t bootstrap_used;
static int resolving;

static long fail_at;
static long calls_seen;
static unsigned long long calls_ever;
static int armed;
static long live_blocks;

enum { realloc_record_capacity = 64 };
static size_t realloc_sizes[realloc_record_capacity];
static size_t reallocs_recorded;
static int recording;

static void *bootstrap_alloc(size_t size)
{
    size_t rounded = (size + 15) & ~(size_t)15;
    if (rounded > sizeof bootstrap_arena - bootstrap_used)
        return NULL;
    void *block = bootstrap_arena + bootstrap_used;
    bootstrap_used += rounded;
    return block; /* static storage: already zero */
}

static int in_bootstrap_arena(const void *block)
{
    uintptr_t address = (uintptr_t)block;
    uintptr_t start = (uintptr_t)bootstrap_arena;
    return address >= start && address < start + sizeof bootstrap_arena;
}

static void resolve_next(void)
{
    if (next_free != NULL)
        return;
    resolving = 1;
    next_malloc = (malloc_fn *)dlsym(RTLD_NEXT, "malloc");
    next_calloc = (calloc_fn *)dlsym(RTLD_NEXT, "calloc");
    next_realloc = (realloc_fn *)dlsym(RTLD_NEXT, "realloc");
    next_aligned_alloc = (aligned_fn *)dlsym(RTLD_NEXT, "aligned_alloc");
    next_memalign = (aligned_fn *)dlsym(RTLD_NEXT, "memalign");
    next_posix_memalign = (posix_memalign_fn *)dlsym(RTLD_NEXT, "posix_memalign");
    next_free = (free_fn *)dlsym(RTLD_NEXT, "free");
    resolving = 0;
}

/* A plain load and store, not a locked add: the counts stay exact while one
 * thread at a time allocates, as in the tests, and cost the benchmarks that
 * link the hooks next to nothing. AddressSanitizer allocates through here
 * before its shadow memory exists, so this access goes unchecked. */
__attribute__((no_sanitize_address)) static void bump(long *counter, long change)
{
    __atomic_store_n(counter, __atomic_load_n(counter, __ATOMIC_RELAXED) + change,
                     __ATOMIC_RELAXED);
}

static int this_call_fails(void)
{
    __atomic_store_n(&calls_ever, __atomic_load_n(&calls_ever, __ATOMIC_RELAXED) + 1,
                     __ATOMIC_RELAXED);
    if (!__atomic_load_n(&armed, __ATOMIC_RELAXED))
        return 0;
    bump(&calls_seen, 1);
    return __atomic_load_n(&calls_seen, __ATOMIC_RELAXED) == fail_at;
}

static void count_blocks(long change)
{
    bump(&live_blocks, change);
}

/* A new block, counted when the next allocator gave one. */
static void *counted(void *block)
{
    if (block != NULL)
        count_blocks(1);
    return block;
}

/* True when this call is to fail; resolves the next allocator otherwise. */
static int refused(void)
{
    resolve_next();
    return this_call_fails();
}

void *malloc(size_t size)
{
    if (resolving)
        return bootstrap_alloc(size);
    return refused() ? NULL : counted(next_malloc(size));
}

void *calloc(size_t count, size_t size)
{
    if (resolving)
        return count != 0 && size > SIZE_MAX / count ? NULL : bootstrap_alloc(count * size);
    return refused() ? NULL : counted(next_calloc(count, size));
}

static void record_realloc(size_t size)
{
    if (recording && reallocs_recorded < realloc_record_capacity)
        realloc_sizes[reallocs_recorded++] = size;
}

void *realloc(void *block, size_t size)
{
    resolve_next();
    record_realloc(size);
    if (this_call_fails())
        return NULL;
    void *moved = next_realloc(block, size);
    if (block == NULL && moved != NULL)
        count_blocks(1);
    else if (block != NULL && moved == NULL && size == 0)
        count_blocks(-1); /* realloc(p, 0) released p */
    return moved;
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return refused() ? NULL : counted(next_aligned_alloc(alignment, size));
}

void *memalign(size_t alignment, size_t size)
{
    return refused() ? NULL : counted(next_memalign(alignment, size));
}

int posix_memalign(void **block, size_t alignment, size_t size)
{
    if (refused())
        return ENOMEM;
    int status = next_posix_memalign(block, alignment, size);
    if (status == 0)
        count_blocks(1);
    return status;
}

void free(void *block)
{
    if (block == NULL || in_bootstrap_arena(block))
        return;
    resolve_next();
    count_blocks(-1);
    next_free(block);
}

void heap_hooks_arm(long call_to_fail)
{
    fail_at = call_to_fail;
    __atomic_store_n(&calls_seen, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&armed, 1, __ATOMIC_RELAXED);
}

long heap_hooks_disarm(void)
{
    __atomic_store_n(&armed, 0, __ATOMIC_RELAXED);
    fail_at = 0;
    return __atomic_load_n(&calls_seen, __ATOMIC_RELAXED);
}

unsigned long long heap_calls_ever(void)
{
    return __atomic_load_n(&calls_ever, __ATOMIC_RELAXED);
}

long heap_live_blocks(void)
{
    return __atomic_load_n(&live_blocks, __ATOMIC_RELAXED);
}

void heap_record_reallocs(void)
{
    reallocs_recorded = 0;
    recording = 1;
}

size_t heap_stop_recording(void)
{
    recording = 0;
    return reallocs_recorded;
}

size_t heap_recorded_realloc(size_t index)
{
    return index < reallocs_recorded ? realloc_sizes[index] : 0;
}
