/* Counts the bytes each block was asked for in a header before it, so that
 * free knows what leaves, and forwards to glibc's own entry points, which
 * need no lookup. One thread allocates at a time in the program that links
 * this. */
#include "peak-heap.h"

#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);

/* Sits just before the block handed out; offset leads back to what glibc
 * gave, which an aligned block starts earlier than 16 bytes before. */
struct header {
    size_t size;
    size_t offset;
};

enum { header_room = 16 };

static size_t live_bytes;
static size_t peak_bytes;
static size_t floor_bytes;

void peak_heap_start(void)
{
    floor_bytes = live_bytes;
    peak_bytes = live_bytes;
}

size_t peak_heap_since_start(void)
{
    return peak_bytes - floor_bytes;
}

static struct header *header_of(void *block)
{
    return (struct header *)((char *)block - sizeof(struct header));
}

static void count_in(size_t size)
{
    live_bytes += size;
    if (live_bytes > peak_bytes)
        peak_bytes = live_bytes;
}

/* Marks the block inside what glibc gave, at offset, as size bytes live. */
static void *handed_out(void *given, size_t offset, size_t size)
{
    if (given == NULL)
        return NULL;
    void *block = (char *)given + offset;
    struct header *header = header_of(block);
    header->size = size;
    header->offset = offset;
    count_in(size);
    return block;
}

static void *aligned_block(size_t alignment, size_t size)
{
    size_t room = alignment > header_room ? alignment : header_room;
    if (size > SIZE_MAX - room)
        return NULL;
    return handed_out(__libc_memalign(room, size + room), room, size);
}

void *malloc(size_t size)
{
    if (size > SIZE_MAX - header_room)
        return NULL;
    return handed_out(__libc_malloc(size + header_room), header_room, size);
}

void free(void *block)
{
    if (block == NULL)
        return;
    struct header *header = header_of(block);
    live_bytes -= header->size;
    __libc_free((char *)block - header->offset);
}

void *calloc(size_t count, size_t size)
{
    if (count != 0 && size > (SIZE_MAX - header_room) / count)
        return NULL;
    return handed_out(__libc_calloc(1, count * size + header_room), header_room, count * size);
}

/* An aligned block moves by copy: glibc's realloc would not keep its
 * alignment. */
static void *moved_by_copy(void *block, size_t size)
{
    void *moved = malloc(size);
    if (moved == NULL)
        return NULL;
    size_t kept = header_of(block)->size;
    memcpy(moved, block, kept < size ? kept : size);
    free(block);
    return moved;
}

void *realloc(void *block, size_t size)
{
    if (block == NULL)
        return malloc(size);
    if (size == 0) {
        free(block);
        return NULL;
    }
    struct header *header = header_of(block);
    if (header->offset != header_room)
        return moved_by_copy(block, size);
    if (size > SIZE_MAX - header_room)
        return NULL;
    size_t old_size = header->size;
    void *moved = __libc_realloc((char *)block - header_room, size + header_room);
    if (moved == NULL)
        return NULL;
    live_bytes -= old_size;
    return handed_out(moved, header_room, size);
}

void *memalign(size_t alignment, size_t size)
{
    return aligned_block(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return aligned_block(alignment, size);
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    void *block = aligned_block(alignment, size);
    if (block == NULL)
        return ENOMEM;
    *result = block;
    return 0;
}

/* glibc's would read its own chunk header, which is not where ours is. */
size_t malloc_usable_size(void *block)
{
    return block == NULL ? 0 : header_of(block)->size;
}
